#pragma once
// BakeSkinMeshRenderer: bakes the current pose of a hierarchy's skinned meshes into static combined
// meshes, one child object per shared material. See docs/render-effects.md.

#include "zoq/engine/core/component.hpp"

namespace zoq::game {

class BakeSkinMeshRenderer : public Behaviour {
  ZOQ_OBJECT(BakeSkinMeshRenderer, Behaviour)
public:
  bool ActiveBake = false;

  /// With `ActiveBake` set, bakes again and adds a further set of objects.
  void onEnable() override;
};

} // namespace zoq::game
