#pragma once
// Cameras: the viewpoints a renderer would draw from. Nothing is rendered; a camera's settings
// are state that tracks and effects read and write, and the engine knows which camera is current.
//
// Two questions have two answers (docs/ui-physics.md):
// - `Camera::main()`: the first camera tagged "MainCamera" that is active and enabled, in the
//   order cameras were enabled.
// - `Camera::current()`: the camera the viewer sees. The camera made current with
//   `Camera::setCurrent` while it is active and enabled; otherwise the active, enabled camera of
//   highest depth (it would be drawn last, on top), the most recently enabled one among equals.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/layer_mask.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/core/world.hpp"

#include <cstdint>
#include <vector>

namespace zoq {

class CameraRegistry;

enum class CameraClearFlags : std::uint8_t { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
ZOQ_ENUM_NAMES(CameraClearFlags, {CameraClearFlags::Skybox, "Skybox"}, {CameraClearFlags::SolidColor, "SolidColor"},
               {CameraClearFlags::Depth, "Depth"}, {CameraClearFlags::Nothing, "Nothing"})

/// Which eyes of a headset a camera renders.
enum class StereoTargetEye : std::uint8_t { None = 0, Left = 1, Right = 2, Both = 3 };
ZOQ_ENUM_NAMES(StereoTargetEye, {StereoTargetEye::None, "None"}, {StereoTargetEye::Left, "Left"},
               {StereoTargetEye::Right, "Right"}, {StereoTargetEye::Both, "Both"})

class Camera final : public Behaviour {
  ZOQ_OBJECT(Camera, Behaviour)
public:
  ~Camera() override;

  /// Vertical field of view in degrees.
  float fieldOfView = 60.0f;
  /// Clip distances in metres.
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  /// Draw order: higher depths draw later, over lower ones.
  float depth = 0.0f;
  LayerMask cullingMask = LayerMask::everything();
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 0.0f};
  bool orthographic = false;
  /// Half the view height in metres, for orthographic cameras.
  float orthographicSize = 5.0f;
  StereoTargetEye stereoTargetEye = StereoTargetEye::Both;

  /// In the current world (see the header comment); null when there is none.
  static Camera* main();
  static Camera* current();
  /// Makes `camera` the current one (null goes back to the depth rule).
  static void setCurrent(Camera* camera);
  /// Active, enabled cameras in the order they were enabled.
  static void allCameras(std::vector<Camera*>& out);

  void onEnable() override;
  void onDisable() override;

private:
  friend class CameraRegistry;
  CameraRegistry* registry_ = nullptr; // set while on the registry's list
};

/// The active, enabled cameras of a world and its current-camera choice.
class CameraRegistry final : public WorldExtension {
public:
  explicit CameraRegistry(World&) {}
  ~CameraRegistry() override;
  CameraRegistry(const CameraRegistry&) = delete;
  CameraRegistry& operator=(const CameraRegistry&) = delete;
  static CameraRegistry& of(World& world) { return world.extension<CameraRegistry>(); }

  [[nodiscard]] Camera* main() const;
  [[nodiscard]] Camera* current() const;
  void setCurrent(Camera* camera) { chosen_ = camera; }
  /// The camera made current, whether or not it is usable now.
  [[nodiscard]] Camera* chosen() const { return chosen_.get(); }
  [[nodiscard]] const std::vector<Camera*>& enabled() const { return enabled_; }

  void add(Camera& camera);
  void remove(Camera& camera);

private:
  std::vector<Camera*> enabled_; // enable order; cameras are few, so removal keeps the order
  Handle<Camera> chosen_;
};

/// Registers the "cameras" snapshot section. Part of registerEngineTypes().
void registerCameras();

} // namespace zoq
