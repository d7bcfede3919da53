/*
 * Decodes WAV data into clips of interleaved float samples, keeps named mixer values and moves the
 * play heads of sounding sources each frame. A clip comes from WavParser or from raw samples, and
 * an AudioSource points at it and tracks playing, paused and time. Starting a source puts it in
 * the AudioSystem's list through setRegistered; pausing, stopping or reaching the end takes it
 * out. A source's system_ and slot_ mirror its place in that list, so both sides must change
 * together. registerAudio connects the WAV reader and the snapshot writers to the engine.
 */
#include "zoq/engine/audio/audio.hpp"

#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/reflect/snapshot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <set>

namespace zoq {

// No fields are listed: a clip's samples are filled in by fromWav or fromSamples.
ZOQ_DEFINE_TYPE(AudioClip, "zoq::AudioClip") {}

ZOQ_DEFINE_RECORD(AudioMixer::Parameter, "zoq::AudioMixer::Parameter") {
  t.field<&AudioMixer::Parameter::name>("name");
  t.field<&AudioMixer::Parameter::value>("value");
}

ZOQ_DEFINE_TYPE(AudioMixer, "zoq::AudioMixer") { t.field<&AudioMixer::parameters>("parameters"); }

// Only the settings are listed as fields. The play head and the playing and paused flags are left
// out; writeAudioSources puts those into snapshots.
ZOQ_DEFINE_TYPE(AudioSource, "zoq::AudioSource") {
  t.field<&AudioSource::clip>("clip");
  t.field<&AudioSource::outputMixer>("outputMixer");
  t.field<&AudioSource::playOnAwake>("playOnAwake");
  t.field<&AudioSource::loop>("loop");
  t.field<&AudioSource::mute>("mute");
  t.field<&AudioSource::volume>("volume");
  t.method<&AudioSource::play>("Play");
  t.method<&AudioSource::pause>("Pause");
  t.method<&AudioSource::unPause>("UnPause");
  t.method<&AudioSource::stop>("Stop");
}

// --- Clips --------------------------------------------------------------------------------

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The sub-format GUIDs of WAVE_FORMAT_EXTENSIBLE are the plain format tag followed by this.
constexpr std::array<std::uint8_t, 14> kSubFormatTail{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Filled by readFormat, which returns it only with nonzero channels and a supported bit depth, so
// decode can divide by the frame size.
struct WavFormat {
  std::uint16_t tag = 0; // kFormatPcm or kFormatFloat, after unwrapping an extensible header
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
};

/// Bounds-checked reading of a RIFF file. Every read is checked by the caller against the chunk
/// it belongs to, so nothing here reads past `bytes`.
class WavParser {
public:
  // Keeps a view of the bytes and a reference to the name, so both must outlive the parser.
  // fromWav uses it as a temporary within one call.
  WavParser(std::span<const std::uint8_t> bytes, const std::string& file) : bytes_(bytes), file_(file) {}

  // Walks the chunks from byte 12, remembers where the audio lies and decodes only after the walk.
  // The "fmt " and "data" chunks may therefore come in either order, and chunks with other tags
  // are skipped.
  std::unique_ptr<AudioClip> parse() {
    const std::size_t size = bytes_.size();
    // The tag checks and the size read below touch bytes 0 to 11 without checks of their own.
    if (size < 12) {
      fail(size, "truncated RIFF header: the file has " + std::to_string(size) + " bytes, a WAV file starts with 12");
    }
    if (tagIs(0, "RIFX")) fail(0, "big-endian (RIFX) WAV files are not supported");
    if (!tagIs(0, "RIFF")) fail(0, "not a WAV file: it does not start with \"RIFF\"");
    if (!tagIs(8, "WAVE")) fail(8, "not a WAV file: the RIFF form is " + tagText(8) + ", not \"WAVE\"");

    // Streaming writers leave the RIFF size 0 or too large; trust it only when it fits.
    std::size_t end = size;
    const std::uint32_t riffSize = u32(4);
    // The RIFF size counts from byte 8. In a file of 100 bytes a stored 80 ends the walk at 88,
    // while 0 or 500 leaves it at 100.
    if (riffSize >= 4 && riffSize <= size - 8) end = 8 + static_cast<std::size_t>(riffSize);

    std::optional<WavFormat> format;
    std::size_t dataOffset = 0;
    std::size_t dataSize = 0;
    bool haveData = false;
    std::size_t pos = 12;
    while (pos < end) {
      if (end - pos < 8) {
        // A few stray bytes after complete audio are harmless.
        if (format && haveData) break;
        fail(pos, "truncated chunk header: " + std::to_string(end - pos) + " bytes left, a chunk header has 8");
      }
      const std::size_t body = pos + 8;
      const std::uint32_t chunkSize = u32(pos + 4);
      // Compared by subtraction, so a huge chunkSize can't overflow a sum. body never exceeds end,
      // because at least 8 bytes were left for the header.
      if (chunkSize > end - body) {
        fail(pos, "chunk " + tagText(pos) + " of " + std::to_string(chunkSize) +
                      " bytes runs past the end of the file (" + std::to_string(end - body) + " bytes left)");
      }
      if (tagIs(pos, "fmt ")) {
        if (format) fail(pos, "a second \"fmt \" chunk");
        format = readFormat(pos, body, chunkSize);
      } else if (tagIs(pos, "data")) {
        if (haveData) fail(pos, "a second \"data\" chunk");
        // A separate flag, since a "data" chunk of size 0 is accepted and gives a clip without
        // samples.
        haveData = true;
        dataOffset = body;
        dataSize = chunkSize;
      }
      pos = body + chunkSize;
      // Chunks of odd size are followed by a pad byte; a missing pad at the very end is tolerated.
      if ((chunkSize & 1u) != 0 && pos < end) ++pos;
    }
    if (!format) fail(end, "no \"fmt \" chunk");
    if (!haveData) fail(end, "no \"data\" chunk");
    return decode(*format, dataOffset, dataSize);
  }

private:
  // Throws and never returns; the checks rely on this, as the code after them reads on without an
  // else branch.
  [[noreturn]] void fail(std::size_t offset, const std::string& message) const {
    throw ContentError(file_, "byte " + std::to_string(offset), message);
  }

  [[nodiscard]] std::uint16_t u16(std::size_t at) const {
    return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
  }
  [[nodiscard]] std::uint32_t u32(std::size_t at) const {
    return static_cast<std::uint32_t>(bytes_[at]) | (static_cast<std::uint32_t>(bytes_[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes_[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes_[at + 3]) << 24);
  }
  // Compares exactly four bytes, so tags shorter than that need their padding space, as in "fmt ".
  [[nodiscard]] bool tagIs(std::size_t at, const char* tag) const { return std::memcmp(&bytes_[at], tag, 4) == 0; }
  /// A four-byte tag as text for messages, unprintable bytes escaped.
  [[nodiscard]] std::string tagText(std::size_t at) const {
    std::string text = "\"";
    for (std::size_t i = 0; i < 4; ++i) {
      const std::uint8_t c = bytes_[at + i];
      if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
        text.push_back(static_cast<char>(c));
      } else {
        // Four characters and the terminator are needed, as in \x0A for a newline byte.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
        text += escaped;
      }
    }
    text.push_back('"');
    return text;
  }

  // Reads the fields at fixed offsets from body and reduces an extensible header to its plain tag,
  // so the checks after it serve both kinds. Errors name the offending field's offset where there
  // is one, or the chunk's own offset when the chunk is too short.
  WavFormat readFormat(std::size_t chunk, std::size_t body, std::uint32_t size) const {
    if (size < 16) fail(chunk, "the \"fmt \" chunk has " + std::to_string(size) + " bytes, it needs at least 16");
    WavFormat f;
    f.tag = u16(body);
    f.channels = u16(body + 2);
    f.rate = u32(body + 4);
    const std::uint16_t blockAlign = u16(body + 12);
    f.bits = u16(body + 14);
    if (f.tag == kFormatExtensible) {
      // The sub-format GUID takes up bytes 24 to 39 of the body, so all 40 must be there before it
      // is read.
      if (size < 40) {
        fail(chunk, "an extensible \"fmt \" chunk has " + std::to_string(size) + " bytes, it needs at least 40");
      }
      if (u16(body + 16) < 22) fail(body + 16, "an extensible \"fmt \" chunk needs an extension of 22 bytes");
      // Checked against the sample width but not kept: decoding uses the full width in f.bits.
      const std::uint16_t validBits = u16(body + 18);
      if (validBits > f.bits) {
        fail(body + 18,
             std::to_string(validBits) + " valid bits don't fit samples of " + std::to_string(f.bits) + " bits");
      }
      const std::size_t guid = body + 24;
      if (!std::equal(kSubFormatTail.begin(), kSubFormatTail.end(),
                      bytes_.begin() + static_cast<std::ptrdiff_t>(guid + 2))) {
        fail(guid, "unknown sub-format of an extensible WAV file");
      }
      // The first two bytes of the GUID hold the real format tag, and the tail was matched above.
      // An extensible tag nested here is refused below like any unsupported one.
      f.tag = u16(guid);
    }
    if (f.tag == kFormatPcm) {
      if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) {
        fail(body + 14, "integer samples of " + std::to_string(f.bits) + " bits are not supported (8, 16, 24 or 32)");
      }
    } else if (f.tag == kFormatFloat) {
      if (f.bits != 32 && f.bits != 64) {
        fail(body + 14, "float samples of " + std::to_string(f.bits) + " bits are not supported (32 or 64)");
      }
    } else {
      fail(body, "sample format " + std::to_string(f.tag) + " is not supported (1 integer PCM, 3 float)");
    }
    if (f.channels == 0) fail(body + 2, "the file has 0 channels");
    if (f.rate == 0) fail(body + 4, "the sample rate is 0");
    // AudioClip stores the frequency as an int, and decode casts the rate to it.
    if (f.rate > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
      fail(body + 4, "the sample rate " + std::to_string(f.rate) + " is too high");
    }
    // Stereo at 16 bits gives 2 * 2 = 4 bytes. The file's own block size must agree, because
    // decode steps through the data by this computed layout.
    const std::size_t frameBytes = static_cast<std::size_t>(f.channels) * (f.bits / 8u);
    if (blockAlign != frameBytes) {
      fail(body + 12, "the block size " + std::to_string(blockAlign) + " does not match " + std::to_string(f.channels) +
                          " channels of " + std::to_string(f.bits) + " bits");
    }
    return f;
  }

  // Converts the samples in file order, so channels stay interleaved. With 16-bit stereo, a size
  // of 10 bytes holds two whole frames of 4, giving count = 4 samples, and the last 2 bytes are
  // ignored.
  std::unique_ptr<AudioClip> decode(const WavFormat& f, std::size_t offset, std::size_t size) const {
    const std::size_t sampleBytes = f.bits / 8u;
    const std::size_t frameBytes = sampleBytes * f.channels;
    // A trailing partial frame (a cut-off recording) is dropped.
    const std::size_t count = (size / frameBytes) * f.channels;
    std::vector<float> samples(count);
    const std::uint8_t* p = bytes_.data() + offset;
    for (std::size_t i = 0; i < count; ++i, p += sampleBytes) samples[i] = sample(f, p);
    auto clip = std::make_unique<AudioClip>();
    clip->channels = f.channels;
    clip->frequency = static_cast<int>(f.rate);
    clip->samples = std::move(samples);
    return clip;
  }

  // Turns one little-endian sample into a float. Integer formats are divided by half their range,
  // so the lowest value maps to exactly -1 and the highest stays just below 1 before rounding.
  static float sample(const WavFormat& f, const std::uint8_t* p) {
    if (f.tag == kFormatFloat) {
      double v = 0.0;
      if (f.bits == 32) {
        std::uint32_t raw = 0;
        // Goes from the highest byte down, so the value comes out the same whatever the byte order
        // of the machine.
        for (int b = 3; b >= 0; --b) raw = (raw << 8) | p[b];
        float x = 0.0f;
        std::memcpy(&x, &raw, sizeof x);
        v = x;
      } else {
        std::uint64_t raw = 0;
        for (int b = 7; b >= 0; --b) raw = (raw << 8) | p[b];
        std::memcpy(&v, &raw, sizeof v);
      }
      // A NaN or infinity in the file becomes silence, so it can't spread through later arithmetic
      // on the samples.
      return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
    }
    switch (f.bits) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1.0, 128 gives 0.0 and 255 gives
    // about 0.992.
    case 8: return static_cast<float>(static_cast<int>(p[0]) - 128) / 128.0f;
    case 16: return static_cast<float>(static_cast<std::int16_t>(p[0] | (p[1] << 8))) / 32768.0f;
    case 24: {
      std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
      // Extends the sign by hand, as there is no 24-bit type: 0xFFFFFF is 16777215, and minus
      // 16777216 that is -1.
      if ((v & 0x800000) != 0) v -= 0x1000000;
      return static_cast<float>(v) / 8388608.0f;
    }
    default: {
      // Assembled unsigned so the top byte can be shifted into the sign bit, then read as signed:
      // 0x80000000 becomes -2147483648 and gives -1.0.
      const std::uint32_t raw = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
      return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(raw)) / 2147483648.0);
    }
    }
  }

  std::span<const std::uint8_t> bytes_;
  const std::string& file_;
};

} // namespace

// A frame is one sample for each channel, so 88200 samples in stereo are 44100 frames. A clip with
// no channels counts as empty instead of dividing by zero.
std::size_t AudioClip::frameCount() const {
  return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
}

// Seconds, counted in frames and not samples: 44100 frames at 44100 Hz last 1.0. An unset
// frequency gives 0.
double AudioClip::length() const { return frequency > 0 ? static_cast<double>(frameCount()) / frequency : 0.0; }

std::unique_ptr<AudioClip> AudioClip::fromWav(std::span<const std::uint8_t> bytes, const std::string& file) {
  return WavParser(bytes, file).parse();
}

std::unique_ptr<AudioClip> AudioClip::fromSamples(std::vector<float> samples, int channels, int frequency) {
  if (channels < 1) throw Error("AudioClip::fromSamples: " + std::to_string(channels) + " channels");
  if (frequency < 1) throw Error("AudioClip::fromSamples: a frequency of " + std::to_string(frequency));
  // Drops a trailing partial frame as decode does: 7 samples in stereo become 6.
  samples.resize(samples.size() - samples.size() % static_cast<std::size_t>(channels));
  auto clip = std::make_unique<AudioClip>();
  clip->channels = channels;
  clip->frequency = frequency;
  clip->samples = std::move(samples);
  return clip;
}

// --- Mixers -------------------------------------------------------------------------------

bool AudioMixer::setFloat(std::string_view name, float value) {
  for (Parameter& p : parameters) {
    if (p.name == name) {
      p.value = value;
      return true;
    }
  }
  return false;
}

// On an unknown name it returns false and leaves value as the caller set it.
bool AudioMixer::getFloat(std::string_view name, float& value) const {
  for (const Parameter& p : parameters) {
    if (p.name == name) {
      value = p.value;
      return true;
    }
  }
  return false;
}

void AudioMixer::validateContent(ReadContext& context) {
  ReadContext::Scope list(context, "parameters");
  // The views point into the names held by parameters, which must not change while this loop runs.
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    ReadContext::Scope item(context, i);
    const Parameter& p = parameters[i];
    if (p.name.empty()) context.fail("a mixer parameter needs a name");
    // setFloat and getFloat stop at the first match, so a second entry of the same name could
    // never be reached.
    if (!seen.insert(p.name).second) context.fail("the mixer exposes '" + p.name + "' twice");
    if (!std::isfinite(p.value)) context.fail("the value of '" + p.name + "' must be a finite number");
  }
}

// --- Sources ------------------------------------------------------------------------------

AudioSource::~AudioSource() {
  // Normally gone from the list through onDisable; this covers a source never given its hooks.
  if (system_ != nullptr) system_->remove(*this);
}

// A non-null system_ means the source is in a list. Asking for the state it already has does
// nothing, so play can restart a playing source without listing it twice.
void AudioSource::setRegistered(bool registered) {
  if (registered == (system_ != nullptr)) return;
  if (registered) {
    AudioSystem::of(gameObject().world()).add(*this);
  } else {
    system_->remove(*this);
  }
}

// The clip is replaced even when play then refuses because the source is disabled.
void AudioSource::playClip(AudioClip* newClip) {
  clip = newClip;
  play();
}

// Matches by address, not by content, and appends to out without clearing it.
void findSourcesWithClip(const World& world, const AudioClip& clip, std::vector<AudioSource*>& out) {
  std::vector<Component*> found;
  world.findObjectsOfType(AudioSource::staticType(), found);
  for (Component* c : found) {
    auto* source = static_cast<AudioSource*>(c);
    if (source->clip.get() == &clip) out.push_back(source);
  }
}

// Always restarts from the beginning, even when paused or already playing; unPause is the way to
// resume. A disabled source is left exactly as it was, apart from the warning.
void AudioSource::play() {
  if (!isActiveAndEnabled()) {
    gameObject().world().log().warning("Can't play a disabled audio source: " + gameObject().name());
    return;
  }
  time_ = 0.0;
  paused_ = false;
  // Without a clip the source counts as stopped, and the next line also takes it off the list if
  // an earlier clip was still playing.
  playing_ = clip.get() != nullptr;
  setRegistered(playing_);
}

// Keeps time_, so unPause carries on from the same spot. Off the list, the source is no longer
// advanced.
void AudioSource::pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
  setRegistered(false);
}

void AudioSource::unPause() {
  if (!paused_) return;
  paused_ = false;
  // The clip may have been cleared or the source disabled during the pause. It then stops and
  // rewinds, rather than staying paused.
  if (clip.get() == nullptr || !isActiveAndEnabled()) {
    stop();
    return;
  }
  playing_ = true;
  setRegistered(true);
}

// May be called in any state and more than once. During the frame pass, the removal only leaves a
// hole in the system's list.
void AudioSource::stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0.0;
  setRegistered(false);
}

void AudioSource::setTime(double seconds) {
  const AudioClip* c = clip.get();
  const double length = c != nullptr ? c->length() : 0.0;
  if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
  // With a clip of 2 seconds, 5 becomes 1 when looping and 2 when not. Without a clip the length
  // is 0 and so is the result.
  if (seconds >= length) seconds = loop && length > 0.0 ? std::fmod(seconds, length) : length;
  time_ = seconds;
}

// Called by runFrame for listed sources. A clip cleared during playback ends it here.
void AudioSource::advance(double deltaTime) {
  const AudioClip* c = clip.get();
  if (c == nullptr) {
    stop();
    return;
  }
  const double length = c->length();
  time_ += deltaTime;
  if (time_ < length) return;
  // In a looping 2 second clip, 1.9 plus a step of 0.3 wraps to 0.2, which keeps the overshoot. A
  // clip of length 0 must stop even when looping, since fmod by 0 gives NaN.
  if (loop && length > 0.0) {
    time_ = std::fmod(time_, length);
  } else {
    stop();
  }
}

void AudioSource::onEnable() {
  if (playOnAwake && clip.get() != nullptr) play();
}

// A disabled source is silent and holds no play head, as a device's voice would be released.
void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { stop(); }

// --- System -------------------------------------------------------------------------------

AudioSystem::AudioSystem(World& world) : world_(world) { world_.addFrameSystem(FramePhase::Audio, this); }

// Detaches the sources still listed, so that their destructors don't call remove on a system that
// is gone. Their slots are reset with it.
AudioSystem::~AudioSystem() {
  for (AudioSource* source : playing_) {
    if (source != nullptr) {
      source->system_ = nullptr;
      source->slot_ = -1;
    }
  }
  world_.removeFrameSystem(this);
}

void AudioSystem::add(AudioSource& source) {
  if (source.system_ != nullptr) return;
  source.system_ = this;
  // The slot is the index the push_back below will fill, so it has to be taken first.
  source.slot_ = static_cast<std::int32_t>(playing_.size());
  playing_.push_back(&source);
}

// Takes constant time by moving the last entry into the gap, so the list's order is not kept.
// Removing A from [A, B, C] gives [C, B] and C gets slot 0; removing C just shortens the list.
void AudioSystem::remove(AudioSource& source) {
  if (source.system_ != this) return;
  const auto slot = static_cast<std::size_t>(source.slot_);
  source.system_ = nullptr;
  source.slot_ = -1;
  if (running_) {
    // Leave a hole: the pass is walking the list.
    playing_[slot] = nullptr;
    ++holes_;
    return;
  }
  AudioSource* last = playing_.back();
  playing_.pop_back();
  if (slot < playing_.size()) {
    playing_[slot] = last;
    last->slot_ = static_cast<std::int32_t>(slot);
  }
}

void AudioSystem::runFrame(World& world) {
  const double dt = world.time().deltaTime;
  running_ = true;
  // Sources started during the pass begin moving next frame.
  const std::size_t count = playing_.size();
  // Goes by index, because an add during the pass may reallocate playing_ and would invalidate
  // iterators. Null entries are sources removed earlier in this same pass.
  for (std::size_t i = 0; i < count; ++i)
    if (AudioSource* source = playing_[i]) source->advance(dt);
  running_ = false;
  // Runs after running_ is cleared, when nothing walks the list any more and entries may move.
  compact();
}

// Closes the holes in place and keeps the order: [A, null, C] becomes [A, C] and C's slot goes
// from 2 to 1. out never passes the entry being read, so no unread entry is overwritten.
void AudioSystem::compact() {
  if (holes_ == 0) return;
  std::size_t out = 0;
  for (AudioSource* source : playing_) {
    if (source == nullptr) continue;
    source->slot_ = static_cast<std::int32_t>(out);
    playing_[out++] = source;
  }
  playing_.resize(out);
  holes_ = 0;
}

// --- Content and snapshots ----------------------------------------------------------------

namespace {

std::unique_ptr<Object> readWavAsset(Project&, World&, const std::filesystem::path& file,
                                     const std::string& displayName) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError(displayName, "", "can't open the file");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file sets other flags; bad() singles out a real read error.
  if (in.bad()) throw ContentError(displayName, "", "can't read the file");
  std::unique_ptr<AudioClip> clip = AudioClip::fromWav(bytes, displayName);
  // The name is the file name without its extension, so jump.wav gives "jump".
  clip->setName(file.stem().string());
  clip->setPath(displayName);
  return clip;
}

// Prefers the path stored in the asset itself. The type check comes first because the cast to
// Asset is valid only after it.
std::string assetPath(World& world, const Object& asset) {
  if (asset.type().isAsset() && !static_cast<const Asset&>(asset).path().empty()) {
    return static_cast<const Asset&>(asset).path();
  }
  return world.assets().pathOf(asset);
}

// Writes one object keyed by mixer path, each entry mapping parameter names to values. Repeated
// names, which validateContent reports, would give equal keys here.
void writeAudioMixers(World& world, JsonWriter& writer, WriteContext&) {
  writer.beginObject();
  for (const Object* object : world.assets().all()) {
    if (object == nullptr || !object->type().isA(AudioMixer::staticType())) continue;
    writer.key(assetPath(world, *object));
    writer.beginObject();
    for (const AudioMixer::Parameter& p : static_cast<const AudioMixer*>(object)->parameters) {
      writer.key(p.name);
      writer.value(p.value);
    }
    writer.endObject();
  }
  writer.endObject();
}

void writeAudioSources(World& world, JsonWriter& writer, WriteContext&) {
  std::vector<AudioSource*> sources;
  world.findObjectsOfType(sources, true);
  writer.beginArray();
  for (const AudioSource* source : sources) {
    writer.beginObject();
    writer.key("source");
    writer.value(snapshotReferenceText(world, *source, nullptr));
    writer.key("clip");
    if (const AudioClip* clip = source->clip.get()) {
      const std::string path = assetPath(world, *clip);
      // A clip without a path, such as one built by fromSamples, is identified by its name
      // instead.
      writer.value(path.empty() ? clip->name() : path);
    } else {
      writer.null();
    }
    // The playback methods never leave playing and paused both set; a stopped source has both
    // false and time 0 unless setTime moved it.
    writer.key("playing");
    writer.value(source->isPlaying());
    writer.key("paused");
    writer.value(source->isPaused());
    writer.key("time");
    writer.value(source->time());
    writer.endObject();
  }
  writer.endArray();
}

} // namespace

// The reader and the writers are local to their namespace, so they can be reached only through
// these registrations.
void registerAudio() {
  registerAssetReader(".wav", &readWavAsset);
  registerSnapshotSection("audioMixers", &writeAudioMixers);
  registerSnapshotSection("audioSources", &writeAudioSources);
}

} // namespace zoq
