#pragma once
// The frame every game track family shares, and the blend-with-default mixer rule.
//
// A family is four classes named after it: ...Track (the track type, bound to one kind of object),
// ...Clip (holds a `template` clip behaviour with the values edited for the clip), ...Behaviour (the
// clip behaviour: the values a clip asks for) and ...MixerBehaviour (each evaluated frame, weighs the
// clips under the play head and writes the result into the bound object). The class templates
// below carry the common parts, so a family is a small file group:
//
//   class GlowBehaviour final : public PlayableBehaviour {
//     ZOQ_OBJECT(GlowBehaviour, PlayableBehaviour)
//   public:
//     float intensity = 0.0f;
//   };
//   class GlowClip final : public TrackFamilyClip<GlowBehaviour> {
//     ZOQ_OBJECT(GlowClip, ClipAsset)
//   };
//   class GlowMixerBehaviour final : public TrackFamilyMixer<Lamp, GlowBehaviour> {
//     ZOQ_OBJECT(GlowMixerBehaviour, PlayableBehaviour)
//   public:
//     void processFrame(const FrameData& frame, Object* binding) override;
//   };
//   class GlowTrack final : public TrackFamilyTrack<Lamp, GlowClip, GlowMixerBehaviour> {
//     ZOQ_OBJECT(GlowTrack, TrackAsset)
//   };
//
// The class templates have no type table of their own: each class's reflected base is the engine
// class (PlayableBehaviour, ClipAsset, TrackAsset). A clip's type table lists its template:
// `t.field<&GlowClip::template_>("template")`.
//
// Blend-with-default rule, each evaluated frame:
//  1. A bound object that is missing or of another type: `m_TrackBinding` becomes none and nothing
//     else happens.
//  2. Change detection: a driven value of the bound object that differs from what the mixer last
//     wrote (floats by `approximately`, booleans and texts exactly) was changed by other code and
//     becomes the mixer's default.
//  3. Continuous values: sum of w(i) × v(i) plus (1 − sum of w(i)) × default, written every frame,
//     outside clips too (then it is the default).
//  4. Discrete values: inputs in order; one whose weight is strictly greater than the greatest so
//     far writes its values at once (so on equal weights the earlier wins).
//  5. Then, unless exactly one input has a weight not approximately 0, when the greatest weight is
//     less than 1 − (sum of weights), the defaults are written back. With no input weighing
//     anything, that is the defaults.
// What a mixer writes in step 5 counts as what it last wrote: a later change by other code back to a
// clip's value is then still seen as a change.

#include "zoq/engine/timeline/clip_template.hpp"
#include "zoq/engine/timeline/timeline.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace zoq::game {

/// The approximate float test of the mixers: a and b count as equal when
/// |a − b| < max(0.000001 × max(|a|, |b|), 8 × the smallest positive float).
[[nodiscard]] bool approximately(float a, float b);

/// Step 2 for one value: a `current` value other than `assigned` (what the mixer last wrote)
/// becomes `defaultValue`.
void takeChangedDefault(float current, float assigned, float& defaultValue);
void takeChangedDefault(bool current, bool assigned, bool& defaultValue);
void takeChangedDefault(const std::string& current, const std::string& assigned, std::string& defaultValue);

/// Step 3 over `count` inputs: `weight(i)` and `value(i)` give each input's weight and value.
template <class Weight, class Value>
[[nodiscard]] float blendWithDefault(std::size_t count, Weight&& weight, Value&& value, float defaultValue) {
  float blended = 0.0f;
  float totalWeight = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const float w = weight(i);
    totalWeight += w;
    blended += w * value(i);
  }
  return blended + (1.0f - totalWeight) * defaultValue;
}

/// Steps 4 and 5 over `count` inputs: `writeInput(i)` writes input i's values (perhaps several
/// times a frame, each heavier input replacing the last), `writeDefaults()` puts the defaults back.
template <class Weight, class WriteInput, class WriteDefaults>
void mixDiscrete(std::size_t count, Weight&& weight, WriteInput&& writeInput, WriteDefaults&& writeDefaults) {
  float greatest = 0.0f;
  float totalWeight = 0.0f;
  std::size_t weighing = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const float w = weight(i);
    totalWeight += w;
    if (!approximately(w, 0.0f)) ++weighing;
    if (w > greatest) {
      greatest = w;
      writeInput(i);
    }
  }
  // One clip easing in has its values at any weight; two light ones leave the defaults showing.
  if (weighing != 1 && greatest < 1.0f - totalWeight) writeDefaults();
}

/// Clip capabilities of every game family: blending only (no looping, extrapolation, clip-in or
/// speed change).
[[nodiscard]] inline ClipCaps blendingOnly() { return ClipCaps{}; }

/// ...Clip: a clip asset holding its family's clip behaviour as `template`.
template <class Behaviour>
class TrackFamilyClip : public ClipAsset {
public:
  /// The values edited for this clip (persisted as "template"); a new clip has the behaviour's
  /// defaults.
  ClipTemplate<Behaviour> template_;

  /// A copy of `template_`, so every clip instance of a playing graph has its own values.
  std::unique_ptr<PlayableBehaviour> createBehaviour(TimelineGraph& /*graph*/, GameObject& /*owner*/) override {
    return template_.instantiate();
  }
  [[nodiscard]] ClipCaps caps() const override { return blendingOnly(); }
};

/// ...MixerBehaviour: `m_TrackBinding` and the rule's steps over the family's inputs.
template <class Bound, class Behaviour>
class TrackFamilyMixer : public PlayableBehaviour {
public:
  /// The bound object seen in the last evaluated frame; none when it was missing or of another type.
  Handle<Bound> m_TrackBinding;

protected:
  /// Step 1: the bound object when it is a `Bound` (or derived from it), else null.
  Bound* bindTo(Object* binding) {
    Bound* bound = objectCast<Bound>(binding);
    m_TrackBinding = bound;
    return bound;
  }

  /// The clip behaviour of input i, or null when it is not of this family (a track put together in
  /// code with a foreign clip): such an input weighs nothing.
  [[nodiscard]] const Behaviour* clipAt(std::size_t i) const { return objectCast<Behaviour>(input(i)); }
  [[nodiscard]] float weightAt(std::size_t i) const { return clipAt(i) != nullptr ? inputWeight(i) : 0.0f; }

  /// Step 3 for the clips' `field`.
  [[nodiscard]] float blendInputs(float defaultValue, float Behaviour::*field) const {
    return blendWithDefault(
        inputCount(), [this](std::size_t i) { return weightAt(i); },
        [this, field](std::size_t i) {
          const Behaviour* clip = clipAt(i);
          return clip != nullptr ? clip->*field : 0.0f;
        },
        defaultValue);
  }

  /// Steps 4 and 5: `writeClip(const Behaviour&)` writes a clip's values, `writeDefaults()` the
  /// defaults.
  template <class WriteClip, class WriteDefaults>
  void mixInputs(WriteClip&& writeClip, WriteDefaults&& writeDefaults) const {
    mixDiscrete(
        inputCount(), [this](std::size_t i) { return weightAt(i); },
        [this, &writeClip](std::size_t i) { writeClip(*clipAt(i)); }, writeDefaults);
  }
};

/// ...Track: bound to a `Bound`, takes `Clip` clips, mixes them with a `Mixer`.
template <class Bound, class Clip, class Mixer>
class TrackFamilyTrack : public TrackAsset {
public:
  [[nodiscard]] const TypeInfo* bindingType() const override { return &Bound::staticType(); }
  [[nodiscard]] const TypeInfo* clipType() const override { return &Clip::staticType(); }
  /// A new mixer; the graph gives it one input per clip.
  std::unique_ptr<PlayableBehaviour> createMixer(TimelineGraph& /*graph*/, GameObject& /*owner*/,
                                                 std::size_t /*inputCount*/) override {
    return std::make_unique<Mixer>();
  }
};

} // namespace zoq::game
