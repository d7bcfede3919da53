// Particle systems and video players: play state and clocks on game time.

#include "test_world.hpp"

#include <gmock/gmock.h>

namespace zoq::testing {
namespace {

constexpr double kStep = 0.25; // exact in binary

// Every test here counts time in frames of kStep, so an expected clock is frames times 0.25:
// run(4) adds 1.0 s. Sums of 0.25 carry no rounding error, which keeps the comparisons stable.
class ParticlesVideoTest : public TestWorld {
protected:
  ParticlesVideoTest() { world().setFixedDeltaTime(kStep); }
  // Pass active = false to set up a component before it wakes: play-on-awake then happens at the
  // later setActive(true), with the fields already filled in.
  GameObject* object(const std::string& name, bool active = true) {
    GameObject* o = world().createGameObject(name, &testScene());
    o->setActive(active);
    return o;
  }
  // The asset path is built from the length, so 1.0 gives "videos/clip1.000000.json"; two clips of
  // equal length in one test would ask for the same path. The world's assets take over the clip,
  // and the returned pointer does not own it.
  VideoClip* clipOf(double length) {
    auto clip = std::make_unique<VideoClip>();
    clip->length = length;
    return static_cast<VideoClip*>(
        world().assets().add("videos/clip" + std::to_string(length) + ".json", std::move(clip)));
  }
};

// --- Particle systems ---------------------------------------------------------------------

TEST_F(ParticlesVideoTest, AParticleSystemPlaysOnAwakeAndItsTimeFollowsGameTime) {
  GameObject* o = object("Sparks", false);
  auto* sparks = o->addComponent<ParticleSystem>();
  // Adding the component to an inactive object does not start it; activation does.
  EXPECT_TRUE(sparks->isStopped());
  o->setActive(true);
  EXPECT_TRUE(sparks->isPlaying());
  run(4);
  EXPECT_DOUBLE_EQ(sparks->time(), 1.0);

  sparks->pause();
  // These two frames pass while paused and must add nothing to the clock.
  run(2);
  EXPECT_TRUE(sparks->isPaused());
  EXPECT_DOUBLE_EQ(sparks->time(), 1.0);
  sparks->play(); // continues
  run(1);
  EXPECT_DOUBLE_EQ(sparks->time(), 1.25);

  // Unlike pause(), stop() drops the live particles and rewinds, so one frame after the next
  // play() the clock reads 0.25 and not 1.5.
  sparks->stop();
  EXPECT_EQ(sparks->particleCount(), 0);
  sparks->play(); // from the start
  run(1);
  EXPECT_DOUBLE_EQ(sparks->time(), 0.25);
}

TEST_F(ParticlesVideoTest, DeactivatingStopsAParticleSystemAndPlayOnAnInactiveOneWaitsForActivation) {
  GameObject* o = object("Dust", false);
  auto* dust = o->addComponent<ParticleSystem>();
  // Must be cleared before the object is activated, or activation would start the system.
  dust->playOnAwake = false;
  o->setActive(true);
  run(2);
  EXPECT_TRUE(dust->isStopped());
  dust->play();
  run(2);
  // The clock stood at 0.5 here; deactivating resets it to 0 as well as stopping the system.
  o->setActive(false);
  EXPECT_TRUE(dust->isStopped());
  EXPECT_DOUBLE_EQ(dust->time(), 0.0);

  dust->play(); // marked playing; its time waits for the object
  run(2);
  EXPECT_TRUE(dust->isPlaying());
  EXPECT_DOUBLE_EQ(dust->time(), 0.0);
  o->setActive(true);
  run(2);
  EXPECT_DOUBLE_EQ(dust->time(), 0.5);
}

TEST_F(ParticlesVideoTest, TheParticleCountFollowsRateLifetimeAndDuration) {
  // The expected count is rate * (min(t, duration) - max(0, t - lifetime)), with t in place of the
  // min for a looping system. A one-shot system at 2.5 s gives 10 * (1 - 0.5) = 5, and at 3 s 10 *
  // (1 - 1) = 0.
  struct Case {
    bool loop;
    int frames; // of 0.25 s
    int count;
    bool playing;
  };
  // 10 per second, each living 2 s; one-shot systems emit for 1 s.
  const std::vector<Case> cases{
      {true, 2, 5, true},    // 0.5 s
      {true, 12, 20, true},  // 3 s: only the last 2 s of emission live
      {false, 2, 5, true},   // 0.5 s
      {false, 6, 10, true},  // 1.5 s: emission ended at 1 s
      {false, 10, 5, true},  // 2.5 s: the first half-second's particles have died
      {false, 12, 0, false}, // 3 s: all dead, the system stops
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + (c.loop ? " looping" : " one-shot"));
    GameObject* o = object("Burst");
    // The object is already active, so the system starts with its default settings; the values
    // below are set before its first frame.
    auto* burst = o->addComponent<ParticleSystem>();
    burst->loop = c.loop;
    burst->duration = 1.0f;
    burst->startLifetime = 2.0f;
    burst->rateOverTime = 10.0f;
    run(c.frames);
    EXPECT_EQ(burst->particleCount(), c.count);
    EXPECT_EQ(burst->isPlaying(), c.playing);
    world().destroyImmediate(o);
  }
}

TEST_F(ParticlesVideoTest, MaxParticlesCapsTheCount) {
  auto* sparks = object("Sparks")->addComponent<ParticleSystem>();
  // One second at this rate emits 100 particles, well past the cap of 30.
  sparks->rateOverTime = 100.0f;
  sparks->maxParticles = 30;
  run(4);
  EXPECT_EQ(sparks->particleCount(), 30);
}

// --- Video players ------------------------------------------------------------------------

TEST_F(ParticlesVideoTest, AVideoPlaysToItsEndAndStops) {
  GameObject* o = object("Screen", false);
  auto* video = o->addComponent<VideoPlayer>();
  video->clip = clipOf(1.0);
  o->setActive(true);
  EXPECT_TRUE(video->isPlaying());
  run(2);
  EXPECT_DOUBLE_EQ(video->time(), 0.5);
  video->pause();
  run(2);
  EXPECT_TRUE(video->isPaused());
  EXPECT_DOUBLE_EQ(video->time(), 0.5);
  video->play();
  // Three frames would take the clock from 0.5 to 1.25; it is held at the clip's length of 1.0.
  run(3);
  EXPECT_FALSE(video->isPlaying());
  EXPECT_DOUBLE_EQ(video->time(), 1.0);
  video->play(); // after the end: from the start
  run(1);
  EXPECT_DOUBLE_EQ(video->time(), 0.25);
}

TEST_F(ParticlesVideoTest, ALoopingVideoStartsOverAndAUrlVideoPlaysOn) {
  auto* looping = object("Loop")->addComponent<VideoPlayer>();
  looping->clip = clipOf(0.75);
  looping->isLooping = true;
  // Both objects were active before they had a source, so each player is started by hand.
  looping->play();
  auto* stream = object("Stream")->addComponent<VideoPlayer>();
  stream->url = "https://example.invalid/stream.mp4";
  stream->play();
  // Five frames make 1.25 s. The 0.75 s clip wraps once, to 1.25 - 0.75 = 0.5, while the url
  // player has no clip length to wrap or stop at.
  run(5);
  EXPECT_TRUE(looping->isPlaying());
  EXPECT_DOUBLE_EQ(looping->time(), 0.5);
  EXPECT_DOUBLE_EQ(stream->time(), 1.25);
}

TEST_F(ParticlesVideoTest, AVideoPlayerNeedsASourceAndAnActiveEnabledComponent) {
  GameObject* o = object("Screen");
  auto* video = o->addComponent<VideoPlayer>();
  video->play(); // neither clip nor url
  EXPECT_FALSE(video->isPlaying());
  video->clip = clipOf(5.0);
  video->setEnabled(false);
  video->play();
  EXPECT_FALSE(video->isPlaying());
  video->setEnabled(true); // plays on awake
  run(2);
  EXPECT_DOUBLE_EQ(video->time(), 0.5);
  // Disabling stops the player and rewinds it from 0.5 to 0; it is no pause.
  video->setEnabled(false);
  EXPECT_FALSE(video->isPlaying());
  EXPECT_DOUBLE_EQ(video->time(), 0.0);
  // setTime() works on a disabled player too and clamps to the range from 0 to the clip's length.
  video->setTime(99.0);
  EXPECT_DOUBLE_EQ(video->time(), 5.0);
  video->setTime(-1.0);
  EXPECT_DOUBLE_EQ(video->time(), 0.0);
}

TEST_F(ParticlesVideoTest, AVideoClipMustHaveASaneLengthAndFrameRate) {
  VideoClip clip;
  ReadContext context("videos/bad.json");
  clip.length = -1.0;
  EXPECT_THROW(clip.validateContent(context), ContentError);
  // The length is made valid first, so only the frame rate can cause the next throw.
  clip.length = 2.0;
  clip.frameRate = 0.0;
  EXPECT_THROW(clip.validateContent(context), ContentError);
  clip.frameRate = 24.0;
  EXPECT_NO_THROW(clip.validateContent(context));
}

} // namespace
} // namespace zoq::testing
