#pragma once
// BloomEffect: a bloom image effect drawn through a pyramid of temporary render textures, each level
// a `reduceSizeFactor` smaller than the last, down and back up. See docs/render-effects.md.

#include "zoq/engine/render/image_effects.hpp"

#include <array>
#include <memory>

namespace zoq::game {

class BloomEffect : public ImageEffect {
  ZOQ_OBJECT(BloomEffect, ImageEffect)
public:
  static constexpr int BoxDownPrefilterPass = 0;
  static constexpr int BoxDownPass = 1;
  static constexpr int BoxUpPass = 2;
  static constexpr int ApplyBloomPass = 3;
  static constexpr int DebugBloomPass = 4;
  static constexpr int kMaxIterations = 16;

  Handle<Shader> bloomShader;
  float intensity = 1.0f;
  int iterations = 4;
  float threshold = 1.0f;
  float softThreshold = 0.5f;
  int reduceSizeFactor = 2;
  bool debug = false;

  /// Throws Error without `bloomShader` (the material cannot be made).
  void onRenderImage(ImageEffectPass& pass, RenderTexture& source, RenderTexture& destination) override;
  [[nodiscard]] const Shader* effectShader() const override { return bloomShader.get(); }

  /// The effect material, made on the first pass (null before).
  [[nodiscard]] Material* material() const { return bloom.get(); }

private:
  std::array<RenderTexture*, kMaxIterations> textures{};
  std::unique_ptr<Material> bloom;
};

} // namespace zoq::game
