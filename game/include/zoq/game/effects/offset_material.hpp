#pragma once
// Scrolling textures: "_MainTex" of one material slot moves with game time in steps
// (`offsetMaterial`); and `CopyMaterials`, a data-only editor helper.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/render/renderers.hpp"

#include <cstdint>
#include <string>

namespace zoq::game {

class offsetMaterial final : public Behaviour {
  ZOQ_OBJECT(offsetMaterial, Behaviour)
public:
  float scrollSpeedX = 0.5f;
  float scrollSpeedY = 0.5f;
  /// The material slot scrolled.
  std::int32_t indexMat = 0;
  /// Seconds between offset updates.
  float timeUpdate = 0.25f;

  void start() override;
  /// Each time the counter passes `timeUpdate`: the offset of "_MainTex" on the renderer's own
  /// instance of slot `indexMat` becomes (game time × scrollSpeedX, game time × scrollSpeedY).
  void update() override;

private:
  Handle<Renderer> rend;
  float counter = 0.0f;
  ShaderPropertyHint mainTexHint_; // where "_MainTex" was found last in the material
};

class CopyMaterials final : public Behaviour {
  ZOQ_OBJECT(CopyMaterials, Behaviour)
public:
  std::string matPath = "Assets/__SOURCE/EP_02/SC010_CITYMAP/TEST_CLEAN/MATERIALs";
  Handle<Transform> ObjSrc;
};

} // namespace zoq::game
