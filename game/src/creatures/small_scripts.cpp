/*
 * Gathers small independent components that animate, rotate or toggle what they are attached to or
 * linked with. They share no state and do not call one another. Several of them look up a
 * component once, keep it in a handle, and test that handle before each use, so a missing target
 * means that nothing happens. The per-frame ones work from update or lateUpdate, while others wait
 * for a call by name or a delayed invoke.
 */
#include "zoq/game/creatures/small_scripts.hpp"

#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/world.hpp"

#include <charconv>
#include <cmath>

namespace zoq::game {
namespace {

/// The shortest text that reads back as the same float: "0.01", "-0.5", "0".
std::string floatText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero, so the end of the text has to come from result.ptr.
  return std::string(buffer, result.ptr);
}

} // namespace

// --- AutoSpriteSwap --------------------------------------------------------------------------

ZOQ_DEFINE_TYPE(AutoSpriteSwap, "zoq::game::AutoSpriteSwap") {
  t.field<&AutoSpriteSwap::isRandom>("isRandom");
  t.field<&AutoSpriteSwap::refreshingFrameRate>("refreshingFrameRate");
  t.field<&AutoSpriteSwap::tabSprites>("tabSprites");
  t.field<&AutoSpriteSwap::frameCounter>("frameCounter");
  t.field<&AutoSpriteSwap::currentSpriteIndex>("currentSpriteIndex");
  t.field<&AutoSpriteSwap::indexesSprites>("indexesSprites");
}

void AutoSpriteSwap::start() {
  // Clearing first keeps one index per sprite if start runs again.
  indexesSprites.clear();
  for (int i = 0; i < static_cast<int>(tabSprites.size()); ++i) indexesSprites.push_back(i);
}

void AutoSpriteSwap::update() {
  frameCounter += 1;
  // The interval is counted in updates, not seconds: a value of 5 changes the picture on every
  // fifth update, and 1 or less on every update.
  if (frameCounter < refreshingFrameRate) return;
  frameCounter = 0;
  const int count = static_cast<int>(tabSprites.size());
  if (count == 0) return; // nothing to show
  if (isRandom && count > 1) {
    // Uniform over every index but the current one.
    int drawn = gameObject().world().random().range(0, count - 1);
    // The draw covers one value fewer than there are sprites, and values from the current index
    // upwards move up by one. With 4 sprites and index 1 showing, draws 0, 1 and 2 become 0, 2 and
    // 3.
    if (drawn >= currentSpriteIndex) ++drawn;
    currentSpriteIndex = drawn;
  } else {
    // In order; random mode with a single picture keeps showing it.
    currentSpriteIndex = isRandom ? 0 : (currentSpriteIndex + 1) % count;
  }
  if (auto* renderer = getComponent<SpriteRenderer>())
    renderer->sprite = tabSprites[static_cast<std::size_t>(currentSpriteIndex)];
}

// --- BlendShapeLinker ------------------------------------------------------------------------

ZOQ_DEFINE_TYPE(BlendShapeLinker, "zoq::game::BlendShapeLinker") {
  t.field<&BlendShapeLinker::boneParent>("boneParent");
  t.field<&BlendShapeLinker::prefixeBLS>("prefixeBLS");
  t.field<&BlendShapeLinker::suffixeBLS>("suffixeBLS");
  t.field<&BlendShapeLinker::prefixeBone>("prefixeBone");
  t.field<&BlendShapeLinker::suffixeBone>("suffixeBone");
  t.field<&BlendShapeLinker::linkedBonesName>("linkedBonesName");
  t.field<&BlendShapeLinker::linkedBonesObjects>("linkedBonesObjects");
  t.field<&BlendShapeLinker::smr>("smr");
  t.field<&BlendShapeLinker::mesh>("mesh");
  t.method<&BlendShapeLinker::UpdateAnim>("UpdateAnim");
}

// Sets both handles together, so without a renderer the mesh is null as well and no stale mesh is
// kept.
void BlendShapeLinker::find() {
  smr = getComponent<SkinnedMeshRenderer>();
  mesh = smr ? smr->sharedMesh.get() : nullptr;
}

void BlendShapeLinker::start() { find(); }

void BlendShapeLinker::lateUpdate() {
  SkinnedMeshRenderer* renderer = smr.get();
  if (renderer == nullptr) return;
  // Links past the marker list, or past the renderer's blend shapes, are passed over.
  const std::size_t links = std::min(linkedBonesName.size(), linkedBonesObjects.size());
  for (std::size_t i = 0; i < links && i < renderer->blendShapeCount(); ++i) {
    // The link's place in the list is also the blend shape's index. A marker at local height 0.01
    // gives a weight of 100; an empty link leaves its blend shape at the weight it had.
    if (const GameObject* marker = linkedBonesObjects[i].get())
      renderer->setBlendShapeWeight(i, marker->transform().localPosition().y * 10000.0f);
  }
}

void BlendShapeLinker::UpdateAnim() {
  // Looking the renderer up again lets this method be called before start has run, or after the
  // renderer was replaced.
  find();
  SkinnedMeshRenderer* renderer = smr.get();
  if (renderer == nullptr) return;
  const Mesh* shared = mesh.get();
  const std::size_t links = std::min(linkedBonesName.size(), linkedBonesObjects.size());
  for (std::size_t i = 0; i < links && i < renderer->blendShapeCount(); ++i) {
    const GameObject* marker = linkedBonesObjects[i].get();
    if (marker == nullptr) continue;
    const float y = marker->transform().localPosition().y;
    log::info("set blindshape " + (shared != nullptr ? shared->getBlendShapeName(i) : std::string()) + " : " +
              floatText(y));
    renderer->setBlendShapeWeight(i, y);
  }
}

// --- LaunchAnimationRandom -------------------------------------------------------------------

ZOQ_DEFINE_TYPE(LaunchAnimationRandom, "zoq::game::LaunchAnimationRandom") {
  t.field<&LaunchAnimationRandom::go_VinylAnimation>("go_VinylAnimation");
  t.field<&LaunchAnimationRandom::f_TimeMaxLaunch>("f_TimeMaxLaunch");
  t.field<&LaunchAnimationRandom::f_TimeMinLaunch>("f_TimeMinLaunch");
  t.field<&LaunchAnimationRandom::Anim>("Anim");
  t.field<&LaunchAnimationRandom::b_offset>("b_offset");
  t.method<&LaunchAnimationRandom::Active>("Active");
}

// Only the first child is considered, and the Animator has to sit on that child itself. With no
// child, both handles become null.
void LaunchAnimationRandom::find() {
  Transform& self = transform();
  GameObject* child = self.childCount() > 0 ? &self.child(0)->gameObject() : nullptr;
  go_VinylAnimation = child;
  Anim = child != nullptr ? child->getComponent<Animator>() : nullptr;
}

void LaunchAnimationRandom::start() { find(); }

// Does its own lookup, so it does not depend on start having run and picks up a child changed
// while the object was disabled. With b_offset set, the animator gets its flag at once and no
// trigger is scheduled; otherwise Active is invoked after a random delay between the two limits.
void LaunchAnimationRandom::onEnable() {
  find();
  if (b_offset) {
    if (Animator* a = Anim.get()) a->setBool("b_Offset", true);
    return;
  }
  invoke("Active", gameObject().world().random().range(f_TimeMinLaunch, f_TimeMaxLaunch));
}

void LaunchAnimationRandom::Active() {
  // The handle is tested when the delay is over, since the animator may be gone by then.
  if (Animator* a = Anim.get()) a->setTrigger("ANM");
}

// --- RotateIfFalling, AutoRotate --------------------------------------------------------------

ZOQ_DEFINE_TYPE(RotateIfFalling, "zoq::game::RotateIfFalling") {
  t.field<&RotateIfFalling::rotationSpeed>("rotationSpeed");
  t.field<&RotateIfFalling::oldPositionY>("oldPositionY");
}

void RotateIfFalling::update() {
  Transform& t = transform();
  const float height = t.position().y;
  const float d = oldPositionY - height;
  log::info("speed : " + floatText(d));
  // Rising counts as well as falling. The reference height moves only when the object turns, so
  // slow movement adds up: with a tolerance of 0.1 and steps of 0.04, the third step reaches 0.12
  // and turns it.
  if (d > tolerance || d < -tolerance) {
    t.setLocalEulerAngles(t.localEulerAngles() + rotationSpeed * gameObject().world().time().deltaTime);
    oldPositionY = height;
  }
}

ZOQ_DEFINE_TYPE(AutoRotate, "zoq::game::AutoRotate") {
  t.field<&AutoRotate::axe>("axe");
  t.field<&AutoRotate::speed>("speed");
}

// Scaling by the frame time keeps the turning rate independent of the frame rate, and the axis
// turns along with the object.
void AutoRotate::update() { transform().rotate(axe, speed * gameObject().world().time().deltaTime, Space::Self); }

// --- CustomAnimator, ShowMesh, EMUI_Animations -------------------------------------------------

ZOQ_DEFINE_TYPE(CustomAnimator, "zoq::game::CustomAnimator") {
  t.field<&CustomAnimator::booleanName>("booleanName");
  t.field<&CustomAnimator::key>("key");
  t.field<&CustomAnimator::m_Animator>("m_Animator");
}

void CustomAnimator::start() { m_Animator = getComponent<Animator>(); }

void CustomAnimator::update() {
  if (key.empty() || !gameObject().world().input().getKeyDown(key)) return;
  // The flag is read back from the animator instead of being kept here, so a change made elsewhere
  // is flipped correctly.
  if (Animator* a = m_Animator.get()) a->setBool(booleanName, !a->getBool(booleanName));
}

ZOQ_DEFINE_TYPE(ShowMesh, "zoq::game::ShowMesh") { t.field<&ShowMesh::MsRend>("MsRend"); }

void ShowMesh::start() { MsRend = getComponent<MeshRenderer>(); }

void ShowMesh::update() {
  if (!gameObject().world().input().getKeyDown("a")) return;
  // Only the renderer is switched, not the object, so this update keeps running and the next press
  // can show the mesh again.
  if (MeshRenderer* renderer = MsRend.get()) renderer->setEnabled(!renderer->enabled());
}

ZOQ_DEFINE_TYPE(EMUI_Animations, "zoq::game::EMUI_Animations") {
  t.method<&EMUI_Animations::ToggleFadeIn>("ToggleFadeIn");
}

void EMUI_Animations::ToggleFadeIn() {
  // The animator is looked up on each call, so no start has to run first.
  if (Animator* a = getComponent<Animator>()) a->setBool("fadeIn", !a->getBool("fadeIn"));
}

// --- Demo --------------------------------------------------------------------------------------

ZOQ_DEFINE_TYPE(Demo, "zoq::game::Demo") {
  t.field<&Demo::asset>("asset");
  t.field<&Demo::animator>("animator");
  t.field<&Demo::rotate>("rotate");
  t.field<&Demo::zoom>("zoom");
  t.field<&Demo::cam>("cam");
  t.method<&Demo::Halt>("Halt");
  t.method<&Demo::Walk>("Walk");
  t.method<&Demo::PlayAnim>("PlayAnim");
}

void Demo::start() {
  const GameObject* model = asset.get();
  animator = model != nullptr ? model->getComponent<Animator>() : nullptr;
}

void Demo::update() {
  if (GameObject* model = asset.get()) {
    // The slider value is a fraction of a full turn: 0.25 gives 90 degrees. Without a slider the
    // model is held at zero rotation, because all three angles are overwritten each frame.
    const float turn = rotate ? rotate->value() : 0.0f;
    model->transform().setEulerAngles(Vector3{0.0f, turn * 360.0f, 0.0f});
  }
  if (Camera* camera = cam.get()) {
    // Without a zoom slider the camera keeps the size it has.
    if (const Slider* slider = zoom.get()) camera->orthographicSize = slider->value();
  }
}

void Demo::Halt() {
  if (Animator* a = animator.get()) {
    a->setBool("isWalking_1", false);
    a->setBool("isWalking_2", false);
  }
}

// Clears the previous walk first so that two walks are not on together. Halt resets only numbers 1
// and 2, so a flag set with another number would stay on.
void Demo::Walk(int walkNumber) {
  Halt();
  if (Animator* a = animator.get()) a->setBool("isWalking_" + std::to_string(walkNumber), true);
}

void Demo::PlayAnim(int animNumber) {
  // Walking flags are cleared before the trigger fires, so the animator is not told to walk and
  // play at the same time.
  Halt();
  if (Animator* a = animator.get()) a->setTrigger("anim_" + std::to_string(animNumber));
}

// --- CleanHelper, LAunchSoundAtEndAnimation ----------------------------------------------------

ZOQ_DEFINE_TYPE(CleanHelper, "zoq::game::CleanHelper") { t.method<&CleanHelper::Do>("Do"); }

void CleanHelper::Do() {
  if (auto* blending = getComponent<LipSyncBlendShapeBlending>()) {
    log::info("CleanHelper : composant de mélange avancé des blendshapes trouvé, je le détruis.");
    // The component is gone as soon as this returns, so blending must not be used afterwards. One
    // call removes one component; calling again on an object without any only logs.
    gameObject().world().destroyImmediate(blending);
  } else {
    log::info("CleanHelper : aucun composant de mélange avancé des blendshapes à détruire.");
  }
}

ZOQ_DEFINE_TYPE(LAunchSoundAtEndAnimation, "zoq::game::LAunchSoundAtEndAnimation") {}

} // namespace zoq::game
