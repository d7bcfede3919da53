#pragma once
// Shader variant collections: lists of shader variants (a shader and a set of keywords) that can be
// prepared ahead of use so that the first draw with them does not stall. See docs/render-effects.md.

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/render/image_effects.hpp"

#include <string>
#include <vector>

namespace zoq {

/// One variant: a shader compiled with a set of keywords.
struct ShaderVariant {
  ZOQ_RECORD(ShaderVariant)
  Handle<Shader> shader;
  std::vector<std::string> keywords;
};

/// A collection of shader variants.
///
/// `warmUp()` prepares every variant. Headless there is nothing to compile, so the collection counts
/// as warmed up from the moment `warmUp()` returns: `isWarmedUp()` is true from then on, for the
/// rest of the collection's life, and a second `warmUp()` prepares nothing more. A collection never
/// warmed up reports false, also when it is empty.
///
/// File: {"type": "zoq::ShaderVariantCollection",
///        "variants": [{"shader": "shaders/Bloom.json", "keywords": ["_EMISSION"]}]}
class ShaderVariantCollection final : public Asset {
  ZOQ_OBJECT(ShaderVariantCollection, Asset)
public:
  std::vector<ShaderVariant> variants;

  void warmUp();
  [[nodiscard]] bool isWarmedUp() const { return warmedUp_; }
  [[nodiscard]] std::size_t variantCount() const { return variants.size(); }
  /// How many variants the warm-up prepared (0 before it).
  [[nodiscard]] std::size_t warmedUpVariantCount() const { return warmedUpCount_; }

private:
  bool warmedUp_ = false;
  std::size_t warmedUpCount_ = 0;
};

/// Registers the post-processing and shader-variant types. Part of registerEngineTypes().
void registerPostProcessingAndShaderVariants();

} // namespace zoq
