/*
 * Adds a glow around bright areas of the rendered image. The source is prefiltered into a
 * half-size texture, shrunk level by level, then blitted back up the same chain and combined with
 * the source, or shown alone when debug is set. The textures array remembers the larger levels for
 * the way up, and each temporary is released once it has been read.
 */
#include "zoq/game/effects/bloom_effect.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/render/color.hpp"

#include <algorithm>
#include <cmath>

namespace zoq::game {

ZOQ_DEFINE_TYPE(BloomEffect, "zoq::game::BloomEffect") {
  t.field<&BloomEffect::bloomShader>("bloomShader");
  t.field<&BloomEffect::intensity>("intensity");
  t.field<&BloomEffect::iterations>("iterations");
  t.field<&BloomEffect::threshold>("threshold");
  t.field<&BloomEffect::softThreshold>("softThreshold");
  t.field<&BloomEffect::reduceSizeFactor>("reduceSizeFactor");
  t.field<&BloomEffect::debug>("debug");
}

void BloomEffect::onRenderImage(ImageEffectPass& pass, RenderTexture& source, RenderTexture& destination) {
  // The material is made on first use and kept for later frames.
  if (!bloom) {
    const Shader* shader = bloomShader.get();
    if (shader == nullptr) throw Error("BloomEffect has no bloom shader to make its material from");
    bloom = makeMaterial(*shader);
  }
  const float knee = threshold * softThreshold;
  // These are precomputed terms of a soft threshold curve. A threshold of 1 with softThreshold 0.5
  // gives a knee of 0.5 and the vector (1, 0.5, 1, about 0.5). The small constant avoids a
  // division by zero when the knee is 0.
  bloom->setVector("_Filter", Vector4(threshold, threshold - knee, 2.0f * knee, 0.25f / (knee + 0.00001f)));
  bloom->setFloat("_Intensity", color::gammaToLinear(intensity));

  int width = source.width / 2;
  int height = source.height / 2;
  RenderTexture* current = pass.getTemporary(width, height, 0, source.format);
  textures[0] = current;
  pass.blit(source, *current, bloom.get(), BoxDownPrefilterPass);

  // More than 16 levels have no slot; a factor below 2 cannot shrink the pyramid (and 0 would
  // divide by zero), so only level 0 is made then.
  const int levels = std::min(iterations, kMaxIterations);
  int i = 1;
  if (reduceSizeFactor >= 2) {
    for (; i < levels; ++i) {
      height /= reduceSizeFactor;
      // Height alone ends the chain. At 1080 lines with factor 2, level 0 has 540, followed by
      // 270, 135 and 67 for as long as iterations allow.
      if (height < reduceSizeFactor) break;
      width /= reduceSizeFactor;
      RenderTexture* next = pass.getTemporary(width, height, 0, source.format);
      textures[static_cast<std::size_t>(i)] = next;
      pass.blit(*current, *next, bloom.get(), BoxDownPass);
      current = next;
    }
  }
  // i is one past the smallest level made, and that level is already current, so the way up starts
  // two below. With only level 0 made, i becomes -1 and the loop is skipped.
  for (i -= 2; i >= 0; --i) {
    RenderTexture* up = textures[static_cast<std::size_t>(i)];
    textures[static_cast<std::size_t>(i)] = nullptr;
    pass.blit(*current, *up, bloom.get(), BoxUpPass);
    pass.releaseTemporary(current);
    current = up;
  }

  if (debug) {
    pass.blit(*current, destination, bloom.get(), DebugBloomPass);
  } else {
    bloom->setTexture("_SourceTex", &source);
    pass.blit(*current, destination, bloom.get(), ApplyBloomPass);
  }
  pass.releaseTemporary(current);
  textures[0] = nullptr;
}

} // namespace zoq::game
