#pragma once
// One-line components that content authors place on objects to tidy scenes as they load: unload
// stray scenes, make a scene the active one, switch off or remove objects. Two more carry data only.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/core/transform.hpp"

namespace zoq::game {

/// Before its first frame: unloads every loaded scene not named "main", directly through the
/// engine (the level manager forgets them as they go).
class SceneUnloadAtStart final : public Behaviour {
  ZOQ_OBJECT(SceneUnloadAtStart, Behaviour)
public:
  void start() override;
};

/// When enabled: makes its object's scene the active scene (whose lighting is rendered and where
/// new objects go).
class ActiveScene final : public Behaviour {
  ZOQ_OBJECT(ActiveScene, Behaviour)
public:
  void onEnable() override;
};

/// When loaded: deactivates its object.
class DisabledAtStart final : public Behaviour {
  ZOQ_OBJECT(DisabledAtStart, Behaviour)
public:
  void awake() override;
};

/// When loaded: deactivates its object. Scenes keep the object switched on for editing; every
/// build run switches it off.
class DisabledOnBuild final : public Behaviour {
  ZOQ_OBJECT(DisabledOnBuild, Behaviour)
public:
  void awake() override;
};

/// When loaded: deactivates its object unless the object's scene is the active scene.
class DisabledAtStartIfNotActiveScene final : public Behaviour {
  ZOQ_OBJECT(DisabledAtStartIfNotActiveScene, Behaviour)
public:
  void awake() override;
};

/// Before its first frame: destroys its object.
class DestroyOnPlay final : public Behaviour {
  ZOQ_OBJECT(DestroyOnPlay, Behaviour)
public:
  void start() override;
};

/// The mask, camera and skinned mesh of a set-up that hides a mesh in front of a mask. Data only:
/// nothing acts on it at run time.
class DisactiveInFrontOfMask final : public Behaviour {
  ZOQ_OBJECT(DisactiveInFrontOfMask, Behaviour)
public:
  Handle<Transform> mask;
  Handle<Transform> trCam;
  Handle<SkinnedMeshRenderer> smr;
};

/// A marker that content may carry on objects whose lighting set-up is their own. Nothing reads it
/// at run time.
class DontOverrideLighting final : public Behaviour {
  ZOQ_OBJECT(DontOverrideLighting, Behaviour)
};

} // namespace zoq::game
