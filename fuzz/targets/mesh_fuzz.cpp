// Mesh files: vertices, normals, texture coordinates, sub-meshes and blend-shape names.
#include "fuzz_support.hpp"

#include "zoq/engine/render/mesh.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zoq::fuzz::ScratchProject project;
  zoq::fuzz::loadAssetFile(project, "meshes/Fuzz.mesh.json", zoq::Mesh::staticType(), zoq::fuzz::text(data, size));
  return 0;
}
