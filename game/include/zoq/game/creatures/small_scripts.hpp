#pragma once
// Small animation scripts: a sprite flip-book, marker heights driving blend shapes, a randomly
// delayed animation start, constant and fall-triggered rotation, and developer and demo helpers
// that flip animation parameters from keys or UI controls. See docs/creatures.md.

#include "zoq/engine/animation/animator.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/render/camera.hpp"
#include "zoq/engine/render/mesh.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/render/sprite.hpp"
#include "zoq/engine/ui/ui.hpp"

#include <string>
#include <vector>

namespace zoq::game {

/// Shows the next of `tabSprites` every `refreshingFrameRate` frames, in order or at random (never
/// the same picture twice in a row).
class AutoSpriteSwap final : public Behaviour {
  ZOQ_OBJECT(AutoSpriteSwap, Behaviour)
public:
  bool isRandom = false;
  int refreshingFrameRate = 5;
  std::vector<Handle<Sprite>> tabSprites;
  int frameCounter = 0;
  int currentSpriteIndex = 0;
  std::vector<int> indexesSprites;

  void start() override;
  void update() override;
};

/// Drives blend shape i from the local height of `linkedBonesObjects[i]` (× 10000), after all
/// per-frame updates.
class BlendShapeLinker final : public Behaviour {
  ZOQ_OBJECT(BlendShapeLinker, Behaviour)
public:
  /// Kept for authoring; nothing reads them.
  Handle<Transform> boneParent;
  std::string prefixeBLS;
  std::string suffixeBLS;
  std::string prefixeBone;
  std::string suffixeBone;
  /// One name per linked blend shape, and the marker object of each.
  std::vector<std::string> linkedBonesName;
  std::vector<Handle<GameObject>> linkedBonesObjects;
  Handle<SkinnedMeshRenderer> smr;
  Handle<Mesh> mesh;

  /// Sets each linked blend shape to its marker's local height itself (no factor), logging each.
  void UpdateAnim();

  void start() override;
  void lateUpdate() override;

private:
  void find();
};

/// Starts its first child's animation after a random delay each time it is enabled (the trigger
/// "ANM"), or, with `b_offset`, sets "b_Offset" instead.
class LaunchAnimationRandom final : public Behaviour {
  ZOQ_OBJECT(LaunchAnimationRandom, Behaviour)
public:
  Handle<GameObject> go_VinylAnimation;
  float f_TimeMaxLaunch = 0.0f;
  float f_TimeMinLaunch = 0.0f;
  Handle<Animator> Anim;
  bool b_offset = false;

  /// Fires the trigger "ANM".
  void Active();

  void onEnable() override;
  void start() override;

private:
  void find();
};

/// Spins while the object falls or rises: a height change beyond ±0.01 since the last recorded
/// height turns it by `rotationSpeed` × frame time and records the new height.
class RotateIfFalling final : public Behaviour {
  ZOQ_OBJECT(RotateIfFalling, Behaviour)
public:
  static constexpr float tolerance = 0.01f;
  /// Degrees per second on the local Euler angles.
  Vector3 rotationSpeed{0.0f, 0.0f, 0.0f};
  float oldPositionY = 0.0f;

  void update() override;
};

/// Turns about `axe` (its own axes) by `speed` degrees a second.
class AutoRotate final : public Behaviour {
  ZOQ_OBJECT(AutoRotate, Behaviour)
public:
  Vector3 axe{0.0f, 1.0f, 0.0f};
  float speed = 10.0f;
  void update() override;
};

/// Flips the animator's boolean `booleanName` each time `key` goes down.
class CustomAnimator final : public Behaviour {
  ZOQ_OBJECT(CustomAnimator, Behaviour)
public:
  std::string booleanName;
  /// A key name as the input names keys ("space", "a", "keypad 1").
  std::string key;
  Handle<Animator> m_Animator;

  void start() override;
  void update() override;
};

/// The A key switches the mesh renderer on its object on and off.
class ShowMesh final : public Behaviour {
  ZOQ_OBJECT(ShowMesh, Behaviour)
public:
  Handle<MeshRenderer> MsRend;
  void start() override;
  void update() override;
};

/// `ToggleFadeIn()` flips the boolean "fadeIn" of the animator on its object.
class EMUI_Animations final : public Behaviour {
  ZOQ_OBJECT(EMUI_Animations, Behaviour)
public:
  void ToggleFadeIn();
};

/// A model viewer: a slider turns `asset`, another sets the camera's orthographic size, and UI
/// buttons start walks and animations.
class Demo final : public Behaviour {
  ZOQ_OBJECT(Demo, Behaviour)
public:
  Handle<GameObject> asset;
  /// The animator of `asset`, found before the first frame.
  Handle<Animator> animator;
  Handle<Slider> rotate;
  Handle<Slider> zoom;
  Handle<Camera> cam;

  /// Sets "isWalking_1" and "isWalking_2" to false.
  void Halt();
  /// Halt, then "isWalking_<walkNumber>" to true.
  void Walk(int walkNumber);
  /// Halt, then fires the trigger "anim_<animNumber>".
  void PlayAnim(int animNumber);

  void start() override;
  void update() override;
};

/// `Do()` removes the lip-sync package's advanced blend-shape blending component from its object.
class CleanHelper final : public Behaviour {
  ZOQ_OBJECT(CleanHelper, Behaviour)
public:
  void Do();
};

/// A state behaviour content attaches to an animation state; it does nothing of its own.
class LAunchSoundAtEndAnimation final : public StateMachineBehaviour {
  ZOQ_OBJECT(LAunchSoundAtEndAnimation, StateMachineBehaviour)
};

} // namespace zoq::game
