/*
 * Registers the shader variant and post-processing types with reflection and lets a variant
 * collection note how many variants it held when warmed up.
 */
#include "zoq/engine/render/shader_variants.hpp"

#include "zoq/engine/render/post_processing.hpp"

namespace zoq {

ZOQ_DEFINE_RECORD(ShaderVariant, "zoq::ShaderVariant") {
  t.field<&ShaderVariant::shader>("shader");
  t.field<&ShaderVariant::keywords>("keywords");
}

ZOQ_DEFINE_TYPE(ShaderVariantCollection, "zoq::ShaderVariantCollection") {
  t.field<&ShaderVariantCollection::variants>("variants");
}

void ShaderVariantCollection::warmUp() {
  // While the flag is set, another call leaves warmedUpCount_ alone, even if variants has grown.
  if (warmedUp_) return;
  warmedUpCount_ = variants.size();
  warmedUp_ = true;
}

void registerPostProcessingAndShaderVariants() {
  (void)PostProcessingProfile::staticType();
  (void)PostProcessingBehaviour::staticType();
  (void)ShaderVariant::staticType();
  (void)ShaderVariantCollection::staticType();
}

} // namespace zoq
