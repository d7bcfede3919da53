#pragma once
// The gaze ray: placed on the viewer's camera, it casts a ray along the view every frame against
// the "UI" layer and tells the gaze button it hits that it is pointed at. Sliding from one button
// onto another hands the pointing over within the frame; a collider without a button leaves the
// button pointed at before as it was.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/layer_mask.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/game/vr/ui_vr_button.hpp"

namespace zoq::game {

class UIVRCam final : public Behaviour {
  ZOQ_OBJECT(UIVRCam, Behaviour)
public:
  /// The layers the ray tests; set to the "UI" layer before the first frame.
  LayerMask layerMask;
  /// Ray length in metres.
  float tailleRayon = 100.0f;
  /// The button pointed at, or none.
  Handle<UIVRButton> lastButton;

  /// Computes `layerMask` from the layer named "UI" (layer 31 when there is none, with an error).
  void Activate();

  void start() override;
  void update() override;
  /// A ray that stops casting lets go of its button.
  void onDisable() override;

private:
  void release();
};

} // namespace zoq::game
