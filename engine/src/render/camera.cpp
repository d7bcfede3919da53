/*
 * Keeps a list of enabled cameras for each world and picks the main and the current camera from
 * it. Cameras join when enabled and leave when disabled or destroyed, and a back pointer in each
 * camera tells whether it is on a list. The static functions work on the registry of the current
 * world, and a snapshot section reports what it picks.
 */
#include "zoq/engine/render/camera.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/reflect/snapshot.hpp"

#include <algorithm>

namespace zoq {

// The strings are the names that field lookups match, so renaming one breaks code or data that
// uses the old name.
ZOQ_DEFINE_TYPE(Camera, "zoq::Camera") {
  t.field<&Camera::fieldOfView>("fieldOfView");
  t.field<&Camera::nearClipPlane>("nearClipPlane");
  t.field<&Camera::farClipPlane>("farClipPlane");
  t.field<&Camera::depth>("depth");
  t.field<&Camera::cullingMask>("cullingMask");
  t.field<&Camera::clearFlags>("clearFlags");
  t.field<&Camera::backgroundColor>("backgroundColor");
  t.field<&Camera::orthographic>("orthographic");
  t.field<&Camera::orthographicSize>("orthographicSize");
  t.field<&Camera::stereoTargetEye>("stereoTargetEye");
}

// A camera destroyed while still enabled must leave the list, or the registry would keep a
// dangling pointer.
Camera::~Camera() {
  if (registry_ != nullptr) registry_->remove(*this);
}

Camera* Camera::main() {
  World* world = World::currentOrNull();
  return world != nullptr ? CameraRegistry::of(*world).main() : nullptr;
}

Camera* Camera::current() {
  World* world = World::currentOrNull();
  return world != nullptr ? CameraRegistry::of(*world).current() : nullptr;
}

void Camera::setCurrent(Camera* camera) {
  if (World* world = World::currentOrNull()) CameraRegistry::of(*world).setCurrent(camera);
}

// Appends to out without clearing it, in the order in which the cameras were enabled.
void Camera::allCameras(std::vector<Camera*>& out) {
  World* world = World::currentOrNull();
  if (world == nullptr) return;
  const auto& enabled = CameraRegistry::of(*world).enabled();
  out.insert(out.end(), enabled.begin(), enabled.end());
}

// Uses the world of the camera's own object, which need not be the current one.
void Camera::onEnable() { CameraRegistry::of(gameObject().world()).add(*this); }

void Camera::onDisable() {
  if (registry_ != nullptr) registry_->remove(*this);
}

// --- Registry -----------------------------------------------------------------------------

CameraRegistry::~CameraRegistry() {
  // Cameras may outlive the registry; with the pointer cleared, their later onDisable and
  // destructor do nothing.
  for (Camera* camera : enabled_) camera->registry_ = nullptr;
}

void CameraRegistry::add(Camera& camera) {
  // Keeps a camera from being listed twice.
  if (camera.registry_ != nullptr) return;
  camera.registry_ = this;
  enabled_.push_back(&camera);
}

void CameraRegistry::remove(Camera& camera) {
  if (camera.registry_ != this) return;
  camera.registry_ = nullptr;
  // The other cameras keep their order, on which main() and the tie rule in current() depend.
  std::erase(enabled_, &camera);
}

Camera* CameraRegistry::main() const {
  for (Camera* camera : enabled_)
    if (camera->gameObject().compareTag("MainCamera")) return camera;
  return nullptr;
}

// remove() leaves the choice in place, so a chosen camera that is disabled and enabled again
// becomes current again.
Camera* CameraRegistry::current() const {
  // Only active, enabled cameras are on the list, so a chosen camera on it is usable.
  if (Camera* chosen = chosen_.get(); chosen != nullptr && chosen->registry_ == this) return chosen;
  Camera* best = nullptr;
  // With >=, the camera enabled later wins a tie: depths 0, 1, 1 give the third.
  for (Camera* camera : enabled_)
    if (best == nullptr || camera->depth >= best->depth) best = camera;
  return best;
}

// --- Snapshots ----------------------------------------------------------------------------

namespace {

void writeCameras(World& world, JsonWriter& writer, WriteContext&) {
  const CameraRegistry& registry = CameraRegistry::of(world);
  // Passes no scene, so the text includes the scene name.
  auto reference = [&](const Camera* camera) {
    if (camera == nullptr) {
      writer.null();
    } else {
      writer.value(snapshotReferenceText(world, *camera, nullptr));
    }
  };
  writer.beginObject();
  writer.key("current");
  reference(registry.current());
  writer.key("main");
  reference(registry.main());
  writer.key("chosen");
  reference(registry.chosen());
  writer.endObject();
}

} // namespace

void registerCameras() { registerSnapshotSection("cameras", &writeCameras); }

} // namespace zoq
