/*
 * Registers the behaviour, clip, mixer and track types of the greyscale track, so that their
 * fields can be reached by name.
 */
#include "zoq/game/tracks/active_greyscale.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(ActiveGreyscaleBehaviour, "zoq::game::ActiveGreyscaleBehaviour") {
  t.field<&ActiveGreyscaleBehaviour::enabled>("enabled");
}

ZOQ_DEFINE_TYPE(ActiveGreyscaleClip, "zoq::game::ActiveGreyscaleClip") {
  // The member ends in an underscore because template is a C++ keyword; the registered name does
  // without it.
  t.field<&ActiveGreyscaleClip::template_>("template");
}

ZOQ_DEFINE_TYPE(ActiveGreyscaleMixerBehaviour, "zoq::game::ActiveGreyscaleMixerBehaviour") {
  t.field<&ActiveGreyscaleMixerBehaviour::m_DefaultEnabled>("m_DefaultEnabled");
  t.field<&ActiveGreyscaleMixerBehaviour::m_TrackBinding>("m_TrackBinding");
  t.field<&ActiveGreyscaleMixerBehaviour::m_FirstFrameHappened>("m_FirstFrameHappened");
}

ZOQ_DEFINE_TYPE(ActiveGreyscaleTrack, "zoq::game::ActiveGreyscaleTrack") {}

} // namespace zoq::game
