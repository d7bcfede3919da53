#pragma once
// The viewer's rig: recentres head tracking before the first frame and on the Y key, and, with the
// OpenVR runtime (whose tracking origin is on the floor), lowers the rig by the standing height so
// the eyes stay where the scene expects them. See docs/vr-rig.md.

#include "zoq/engine/core/component.hpp"

namespace zoq::game {

class CameraVR final : public Behaviour {
  ZOQ_OBJECT(CameraVR, Behaviour)
public:
  /// Kept for authoring; nothing reads it.
  float speed = 0.1f;
  /// Standing height in metres, taken off the rig's local height under OpenVR.
  float heightY = 1.6f;

  /// Recentres the tracking origin, then puts the rig at (0, −heightY, 0) under "OpenVR" and at
  /// (0, 0, 0) under any other runtime.
  void Recenter();

  void start() override;
  void update() override;
};

} // namespace zoq::game
