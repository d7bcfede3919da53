#pragma once
// Steps shared between the rendering and resource sources (not part of the API).

namespace zoq {
class World;
} // namespace zoq

namespace zoq::detail {

/// The ".png", ".jpg", ".jpeg", ".tga" and ".exr" asset readers (textures.cpp).
void registerImageReaders();

/// Makes releasing unused assets keep what the world still refers to (resources.cpp). Idempotent.
void installUsageTracer(World& world);

} // namespace zoq::detail
