/*
 * Logs a begin event once per pass of a timeline clip, and separately holds an animator bool true
 * for a random time. The track stores each clip's duration in its QuorvelClip, which hands it to
 * the behaviour it creates, so createMixer has to run first for the length to be current. The
 * mixer is the same behaviour class with isMixer_ set, which makes it follow the frame's time and
 * skip the range test.
 */
#include "zoq/game/tracks/quorvel.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/world.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(QuorvelBehaviour, "zoq::game::QuorvelBehaviour") {
  t.field<&QuorvelBehaviour::EventAtBeginning>("EventAtBeginning");
  t.field<&QuorvelBehaviour::EventAtEnd>("EventAtEnd");
  t.field<&QuorvelBehaviour::isEventFired>("isEventFired");
}

ZOQ_DEFINE_TYPE(QuorvelClip, "zoq::game::QuorvelClip") { t.field<&QuorvelClip::behaviour>("behaviour"); }

ZOQ_DEFINE_TYPE(QuorvelTrack, "zoq::game::QuorvelTrack") {}

namespace {
const char* trueFalse(bool value) { return value ? "True" : "False"; }
} // namespace

void QuorvelBehaviour::processFrame(const FrameData& frame, Object* /*binding*/) {
  const double local = isMixer_ ? frame.time : localTime();
  // Both ends count as playing: with a length of 2.0, local times 0.0 and 2.0 pass and 2.1
  // returns. The negated form also turns away NaN.
  if (!isMixer_ && !(local >= 0.0 && local <= clipLength_)) return; // the clip is not playing
  log::info(std::string("Process Frame Before IF : isEventFired : ") + trueFalse(isEventFired));
  // Only a time of exactly 0.0 rearms the flag. Times 0.0, 0.02, 0.04 give reset, fire, nothing.
  if (local != 0.0) {
    log::info(std::string("Process Frame : isEventFired : ") + trueFalse(isEventFired));
    if (!isEventFired) {
      log::warning("Fire Event Begin !");
      isEventFired = true;
    }
  } else {
    isEventFired = false;
  }
}

std::unique_ptr<PlayableBehaviour> QuorvelClip::createBehaviour(TimelineGraph& /*graph*/, GameObject& /*owner*/) {
  std::unique_ptr<QuorvelBehaviour> copy = behaviour.instantiate();
  copy->clipLength_ = length_;
  return copy;
}

std::unique_ptr<PlayableBehaviour> QuorvelTrack::createMixer(TimelineGraph& /*graph*/, GameObject& /*owner*/,
                                                             std::size_t /*inputCount*/) {
  for (TimelineClip& clip : clips) {
    if (auto* quorvel = objectCast<QuorvelClip>(clip.asset.get())) quorvel->length_ = clip.duration;
  }
  auto mixer = std::make_unique<QuorvelBehaviour>();
  mixer->isMixer_ = true;
  return mixer;
}

ZOQ_DEFINE_TYPE(QuorvelAnimatorController, "zoq::game::QuorvelAnimatorController") {
  t.field<&QuorvelAnimatorController::animator>("animator");
  t.field<&QuorvelAnimatorController::varBoolName>("varBoolName");
  t.field<&QuorvelAnimatorController::offsetTimeRange>("offsetTimeRange");
  t.field<&QuorvelAnimatorController::offsetTime>("offsetTime");
}

void QuorvelAnimatorController::onEnable() {
  animator = getComponent<Animator>();
  // Drawn again on every enable, before Wait reads it.
  offsetTime = gameObject().world().random().range(offsetTimeRange.x, offsetTimeRange.y);
  startRoutine(Wait());
}

Routine QuorvelAnimatorController::Wait() {
  if (Animator* a = animator.get()) a->setBool(varBoolName, true);
  co_await WaitSeconds{offsetTime};
  // The handle is resolved again because the animator may have gone during the wait.
  if (Animator* a = animator.get()) a->setBool(varBoolName, false);
}

} // namespace zoq::game
