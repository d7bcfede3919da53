/*
 * Blends a sky's emission colour from weighted clips over a default and stores it with 8 bits per
 * channel. A colour on the sky that differs from the last one assigned counts as set from
 * elsewhere and becomes the new default.
 */
#include "zoq/game/tracks/control_color_emission.hpp"

#include <algorithm>

namespace zoq::game {

ZOQ_DEFINE_TYPE(ControlColorEmissionBehaviour, "zoq::game::ControlColorEmissionBehaviour") {
  t.field<&ControlColorEmissionBehaviour::color>("color");
}

ZOQ_DEFINE_TYPE(ControlColorEmissionClip, "zoq::game::ControlColorEmissionClip") {
  t.field<&ControlColorEmissionClip::template_>("template");
}

ZOQ_DEFINE_TYPE(ControlColorEmissionMixerBehaviour, "zoq::game::ControlColorEmissionMixerBehaviour") {
  t.field<&ControlColorEmissionMixerBehaviour::m_DefaultColor>("m_DefaultColor");
  t.field<&ControlColorEmissionMixerBehaviour::m_AssignedColor>("m_AssignedColor");
  t.field<&ControlColorEmissionMixerBehaviour::m_TrackBinding>("m_TrackBinding");
}

ZOQ_DEFINE_TYPE(ControlColorEmissionTrack, "zoq::game::ControlColorEmissionTrack") {}

namespace {
std::uint8_t truncateChannel(float value) {
  // NaN clamps to 0 as well: std::clamp would keep it.
  const float clamped = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
  // The fraction is cut off, not rounded: 0.5 * 255 = 127.5 becomes 127. Clamping first matters
  // because converting a float outside the range of the integer type is undefined.
  return static_cast<std::uint8_t>(clamped * 255.0f);
}
} // namespace

Color32 truncateToColor32(const Color& c) {
  return {truncateChannel(c.r), truncateChannel(c.g), truncateChannel(c.b), truncateChannel(c.a)};
}

void ControlColorEmissionMixerBehaviour::processFrame(const FrameData& /*frame*/, Object* binding) {
  ControlSkyEmission* sky = bindTo(binding);
  if (sky == nullptr) return;
  const Color current = color::toColor(sky->color);
  if (!color::approximately(current, m_AssignedColor)) m_DefaultColor = current;

  Color blended{0.0f, 0.0f, 0.0f, 0.0f};
  float totalWeight = 0.0f;
  for (std::size_t i = 0; i < inputCount(); ++i) {
    const float w = weightAt(i);
    if (const ControlColorEmissionBehaviour* clip = clipAt(i)) blended = blended + clip->color * w;
    totalWeight += w;
  }
  // The default fills the weight the clips leave over: clips at 0.25 and 0.5 leave it 0.25, and
  // with no inputs it is the whole result.
  blended = blended + m_DefaultColor * (1.0f - totalWeight);
  // The blend is kept as floats, before truncation, for the comparison on the next frame.
  m_AssignedColor = blended;
  sky->color = truncateToColor32(blended);
}

} // namespace zoq::game
