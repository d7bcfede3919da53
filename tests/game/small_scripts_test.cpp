// The small animation scripts: flip-book, blend-shape links, delayed starts, rotations, key and UI
// helpers, and the lip-sync clean-up.

#include "test_world.hpp"

#include "zoq/engine/animation/animator.hpp"
#include "zoq/engine/engine.hpp"
#include "zoq/game/creatures/small_scripts.hpp"

#include <gmock/gmock.h>

#include <set>
#include <string>
#include <vector>

namespace zoq::game {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using AP = AnimatorControllerParameterType;

// Allowed error for values that pass through float arithmetic, such as angles and weights.
constexpr float kTolerance = 1e-4f;

// Every frame lasts 0.125 s, a value binary floating point holds exactly, so expected results
// follow from frame counts: 80 degrees per second turns 10 degrees in one frame.
class SmallScriptsTest : public zoq::testing::TestWorld {
protected:
  SmallScriptsTest() { world().setFixedDeltaTime(0.125); }
  GameObject* make(const std::string& name) { return world().createGameObject(name, &testScene()); }
  // Builds a controller holding just the given parameters, hands its ownership to the world's
  // assets and attaches it to a new Animator. The running number keeps asset names distinct when
  // objects share a name: two "Disc" objects could get anim/Disc0.json and anim/Disc1.json.
  Animator& animatorOn(GameObject& object, std::initializer_list<std::pair<const char*, AP>> parameters) {
    auto controller = std::make_unique<AnimatorController>();
    for (const auto& [name, type] : parameters) controller->add(name, type);
    auto* asset = static_cast<AnimatorController*>(
        world().assets().add("anim/" + object.name() + std::to_string(controllers_++) + ".json", std::move(controller)));
    auto* a = object.addComponent<Animator>();
    a->runtimeAnimatorController = asset;
    return *a;
  }
  // The name is set before ownership moves to the assets; the returned pointer does not own the
  // sprite.
  Sprite* sprite(const std::string& name) {
    auto owned = std::make_unique<Sprite>();
    owned->setName(name);
    return static_cast<Sprite*>(world().assets().add("sprites/" + name, std::move(owned)));
  }
  int controllers_ = 0;
};

TEST_F(SmallScriptsTest, AutoSpriteSwapChangesEveryFifthFrameInOrderOrNeverRepeating) {
  GameObject* object = make("Flipbook");
  auto* renderer = object->addComponent<SpriteRenderer>();
  Sprite* authored = sprite("authored");
  renderer->sprite = authored;
  auto* swap = object->addComponent<AutoSpriteSwap>();
  swap->tabSprites = {sprite("s0"), sprite("s1"), sprite("s2")};
  std::string shown;
  for (int frame = 1; frame <= 20; ++frame) {
    run(1);
    if (frame == 4) {
      EXPECT_EQ(renderer->sprite.get(), authored) << "kept until the first change";
    }
    // Changes fall on frames 5, 10, 15 and 20. The index moves on before the sprite is shown, so
    // from 0 it gives 1, 2, 0, 1, and substr(1) drops the "s" to leave "1201".
    if (frame % 5 == 0) shown += renderer->sprite->name().substr(1);
  }
  EXPECT_EQ(shown, "1201");
  EXPECT_THAT(swap->indexesSprites, ElementsAre(0, 1, 2));

  swap->isRandom = true;
  std::set<int> seen;
  int previous = swap->currentSpriteIndex;
  for (int change = 0; change < 40; ++change) {
    // The 20 frames above end on a change, so each further block of five holds exactly one.
    run(5);
    EXPECT_NE(swap->currentSpriteIndex, previous);
    previous = swap->currentSpriteIndex;
    seen.insert(previous);
  }
  // With no immediate repeats, a missing sprite would take forty changes that alternate between
  // the same two.
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(SmallScriptsTest, BlendShapeLinkerDrivesWeightsFromMarkerHeights) {
  GameObject* face = make("Face");
  auto* mesh = static_cast<Mesh*>(world().assets().add("meshes/face.json", std::make_unique<Mesh>("face")));
  mesh->setBlendShapeNames({"Smile", "Blink"});
  auto* smr = face->addComponent<SkinnedMeshRenderer>();
  smr->sharedMesh = mesh;
  smr->setBlendShapeCount(2);
  GameObject* marker = make("SmileMarker");
  // A height of 0.01 gives a weight of 100 in the per-frame update, a factor of 10000.
  marker->transform().setLocalPosition({0.0f, 0.01f, 0.0f});
  auto* linker = face->addComponent<BlendShapeLinker>();
  linker->linkedBonesName = {"Smile", "Blink", "Extra"};
  // "Blink" has a null marker and keeps weight 0, while "Extra" has neither a marker entry nor a
  // blend shape on the mesh.
  linker->linkedBonesObjects = {marker, nullptr}; // shorter than the names: the extra is passed over
  run(2);
  EXPECT_EQ(linker->mesh.get(), mesh);
  EXPECT_NEAR(smr->getBlendShapeWeight(0), 100.0f, kTolerance);
  EXPECT_FLOAT_EQ(smr->getBlendShapeWeight(1), 0.0f);

  // Called directly, this writes the height unscaled, 0.01 instead of 100. The weight is read
  // before another frame can run the scaled update again. The null marker logs nothing.
  linker->UpdateAnim();
  EXPECT_THAT(messages(LogLevel::Info), ElementsAre("set blindshape Smile : 0.01"));
  EXPECT_FLOAT_EQ(smr->getBlendShapeWeight(0), 0.01f);
}

TEST_F(SmallScriptsTest, LaunchAnimationRandomFiresAfterItsDelayUnlessOffset) {
  for (bool offset : {false, true}) {
    GameObject* holder = make("Vinyl");
    GameObject* child = make("Disc");
    child->transform().setParent(&holder->transform(), false);
    Animator& a = animatorOn(*child, {{"ANM", AP::Trigger}, {"b_Offset", AP::Bool}});
    // The holder is inactive while the script is added and set up, so its delay and offset are in
    // place before activation starts it. Child and animator are already found when setActive
    // returns.
    holder->setActive(false);
    auto* launch = holder->addComponent<LaunchAnimationRandom>();
    // Equal limits take the chance out of the delay: 0.5 s is four frames. After three frames,
    // 0.375 s, nothing has fired; after five, 0.625 s, it has.
    launch->f_TimeMinLaunch = 0.5f;
    launch->f_TimeMaxLaunch = 0.5f;
    launch->b_offset = offset;
    holder->setActive(true);
    EXPECT_EQ(launch->go_VinylAnimation.get(), child);
    EXPECT_EQ(launch->Anim.get(), &a);
    run(3);
    EXPECT_FALSE(a.getTrigger("ANM"));
    run(2);
    EXPECT_EQ(a.getTrigger("ANM"), !offset) << offset;
    EXPECT_EQ(a.getBool("b_Offset"), offset);
    run(20);
    EXPECT_EQ(a.getTrigger("ANM"), !offset) << "with b_offset it never fires";
    // Removed at once, together with its child, so that the second pass starts without the first
    // pair.
    world().destroyImmediate(holder);
  }
}

TEST_F(SmallScriptsTest, RotateIfFallingTurnsOnlyPastTheTolerance) {
  GameObject* object = make("Leaf");
  auto* rotate = object->addComponent<RotateIfFalling>();
  rotate->rotationSpeed = {0.0f, 80.0f, 0.0f};
  run(3);
  EXPECT_THAT(messages(LogLevel::Info), ElementsAre("speed : 0", "speed : 0", "speed : 0"));
  EXPECT_NEAR(object->transform().localEulerAngles().y, 0.0f, kTolerance);

  // This is a rise, so movement in either direction turns the object. One frame at 80 degrees per
  // second gives 10 degrees, and the stored height moves to 5, which stops the turning on the next
  // frame.
  object->transform().setPosition({0.0f, 5.0f, 0.0f});
  run(1);
  EXPECT_NEAR(object->transform().localEulerAngles().y, 10.0f, kTolerance) << "once, on the first frame up there";
  EXPECT_FLOAT_EQ(rotate->oldPositionY, 5.0f);
  run(1);
  EXPECT_NEAR(object->transform().localEulerAngles().y, 10.0f, kTolerance);

  // A slow fall adds up until it passes the tolerance.
  int turns = 0;
  // The stored height stays put until a turn, so the gap grows by 0.004 a frame: 0.004 and 0.008
  // pass, 0.012 turns and starts the count again. Six frames therefore give two turns.
  for (int frame = 0; frame < 6; ++frame) {
    object->transform().setPosition(object->transform().position() - Vector3{0.0f, 0.004f, 0.0f});
    const float before = object->transform().localEulerAngles().y;
    run(1);
    if (std::abs(object->transform().localEulerAngles().y - before) > kTolerance) ++turns;
  }
  EXPECT_EQ(turns, 2) << "every third frame";
}

TEST_F(SmallScriptsTest, AutoRotateTurnsAboutItsOwnAxis) {
  GameObject* object = make("Fan");
  object->transform().setEulerAngles({90.0f, 0.0f, 0.0f});
  auto* rotate = object->addComponent<AutoRotate>();
  rotate->speed = 40.0f;
  run(4); // 20 degrees about its own up
  // Multiplying on the right applies the turn in the object's own frame; on the left it would be
  // about the world's up. 40 degrees per second over 0.5 s makes the 20 degrees.
  const Quaternion expected = math::euler({90.0f, 0.0f, 0.0f}) * math::angleAxis(20.0f, math::up);
  // A quaternion and its negative are the same rotation, hence the absolute value. Comparing Euler
  // angles would be ambiguous at a pitch of 90 degrees.
  EXPECT_NEAR(std::abs(glm::dot(object->transform().rotation(), expected)), 1.0f, kTolerance);
}

TEST_F(SmallScriptsTest, KeysAndButtonsFlipParameters) {
  GameObject* object = make("Character");
  Animator& a = animatorOn(*object, {{"dance", AP::Bool}, {"fadeIn", AP::Bool}});
  auto* custom = object->addComponent<CustomAnimator>();
  custom->booleanName = "dance";
  custom->key = "space";
  auto* renderer = object->addComponent<MeshRenderer>();
  object->addComponent<ShowMesh>();
  run(1);
  world().input().pressKey("space");
  world().input().pressKey("a");
  run(3); // held: flipped once, on the frame it went down
  EXPECT_TRUE(a.getBool("dance"));
  EXPECT_FALSE(renderer->enabled());
  world().input().releaseKey("space");
  world().input().releaseKey("a");
  // A frame with both keys up lets the next press count as a new one.
  run(1);
  world().input().pressKey("space");
  world().input().pressKey("a");
  run(1);
  EXPECT_FALSE(a.getBool("dance"));
  EXPECT_TRUE(renderer->enabled());

  auto* fade = object->addComponent<EMUI_Animations>();
  fade->ToggleFadeIn();
  EXPECT_TRUE(a.getBool("fadeIn"));
  fade->ToggleFadeIn();
  EXPECT_FALSE(a.getBool("fadeIn"));
}

TEST_F(SmallScriptsTest, DemoFollowsItsSlidersAndStartsWalksAndAnimations) {
  GameObject* model = make("Model");
  Animator& a = animatorOn(*model, {{"isWalking_1", AP::Bool}, {"isWalking_2", AP::Bool}, {"anim_3", AP::Trigger}});
  auto* rotate = make("Rotate")->addComponent<Slider>();
  auto* zoom = make("Zoom")->addComponent<Slider>();
  // Raised before the value is set, so that 7.5 lies within the slider's range.
  zoom->maxValue = 10.0f;
  auto* camera = make("Camera")->addComponent<Camera>();
  auto* demo = make("Demo")->addComponent<Demo>();
  demo->asset = model;
  demo->rotate = rotate;
  demo->zoom = zoom;
  demo->cam = camera;
  rotate->setValue(0.25f);
  zoom->setValue(7.5f);
  run(1);
  EXPECT_EQ(demo->animator.get(), &a);
  // The slider's value is a share of a full turn: 0.25 of 360 degrees is 90.
  EXPECT_NEAR(model->transform().eulerAngles().y, 90.0f, kTolerance);
  EXPECT_FLOAT_EQ(camera->orthographicSize, 7.5f);

  demo->Walk(2);
  EXPECT_TRUE(a.getBool("isWalking_2"));
  // Starting one walk clears the other, and PlayAnim below clears the walk before raising its
  // trigger. The number passed picks the parameter: 3 gives "anim_3".
  demo->Walk(1);
  EXPECT_TRUE(a.getBool("isWalking_1"));
  EXPECT_FALSE(a.getBool("isWalking_2"));
  demo->PlayAnim(3);
  EXPECT_FALSE(a.getBool("isWalking_1"));
  EXPECT_TRUE(a.getTrigger("anim_3"));
  // Goes through the method's name and a 64-bit integer argument instead of a direct call.
  invokeMethod(*demo, "Walk", EventArg{std::int64_t{2}});
  EXPECT_TRUE(a.getBool("isWalking_2")) << "callable from event lists";
}

TEST_F(SmallScriptsTest, CleanHelperRemovesTheLipSyncBlendingOrSaysThereIsNone) {
  GameObject* face = make("Face");
  face->addComponent<LipSyncBlendShapeBlending>();
  auto* helper = face->addComponent<CleanHelper>();
  helper->Do();
  EXPECT_EQ(face->getComponent<LipSyncBlendShapeBlending>(), nullptr) << "destroyed at once";
  // The second call finds nothing left to remove and only logs that, so the log holds one message
  // for each outcome, in call order.
  helper->Do();
  EXPECT_THAT(messages(LogLevel::Info),
              ElementsAre("CleanHelper : composant de mélange avancé des blendshapes trouvé, je le détruis.",
                          "CleanHelper : aucun composant de mélange avancé des blendshapes à détruire."));
}

} // namespace
} // namespace zoq::game
