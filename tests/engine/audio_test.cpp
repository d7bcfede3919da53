// Audio: WAV reading, sources and their play heads, mixers, and the audio timeline track.

#include "test_world.hpp"

#include <gmock/gmock.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

namespace zoq::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// --- Synthesised WAV files ---------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// WAV numbers are stored low byte first: 0x1234 becomes 34 12. Bits above the lowest 16 are
// dropped.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
// The low half goes first, so 0x00010203 becomes 03 02 01 00.
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Exactly four characters are copied, without the terminator, so shorter names need their trailing
// space, as in "fmt ".
void putTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
// The left side is taken by value, so a chain of chunks can be joined without changing the named
// ones, such as fmt16, that several cases share.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

/// A chunk with its header; odd bodies get their pad byte unless `pad` is false.
Bytes chunk(const char* id, const Bytes& body, bool pad = true) {
  Bytes b;
  putTag(b, id);
  // The size counts the body without its pad byte. A 3-byte body is announced as 3 but takes 12
  // bytes in the file: 8 of header, 3 of body and 1 of padding.
  put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (pad && body.size() % 2 == 1) b.push_back(0);
  return b;
}

/// The 16 bytes of a plain fmt chunk body; `blockAlign` 0 means the right one.
Bytes fmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
              std::uint16_t blockAlign = 0) {
  // For 2 channels of 16 bits the block is 2 * 2 = 4 bytes. The division drops a remainder, so 12
  // bits would count as 1 byte and 4 bits as 0. Cases with such widths, or with 0 channels, pass
  // their own block size so that the field they test is the first wrong one.
  const std::uint32_t block = blockAlign != 0 ? blockAlign : channels * (bits / 8u);
  Bytes b;
  put16(b, tag);
  put16(b, channels);
  put32(b, rate);
  // The byte rate follows the block size in use, including one passed in: 44100 frames of 4 bytes
  // give 176400.
  put32(b, rate * block);
  put16(b, block);
  put16(b, bits);
  return b;
}

/// The 40 bytes of a WAVE_FORMAT_EXTENSIBLE fmt chunk body.
Bytes extensibleBody(std::uint16_t subFormat, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                     std::uint16_t validBits, bool standardGuid = true) {
  Bytes b = fmtBody(0xFFFE, channels, rate, bits);
  // The extension is 22 bytes long: 2 for the valid bits, 4 for the speaker mask and 16 for the
  // sub-format. With the plain 16 bytes and this 2-byte size field, that makes 40.
  put16(b, 22);
  put16(b, validBits);
  put32(b, channels == 2 ? 3u : 4u); // speaker mask
  // The format code fills the first 2 bytes of the 16-byte sub-format, and the tail below fills
  // the other 14.
  put16(b, subFormat);
  const std::uint8_t tail[14]{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  b.insert(b.end(), tail, tail + 14);
  // Changing the last byte leaves the format code valid, so the reader can refuse the file on the
  // tail alone.
  if (!standardGuid) b.back() = 0x72;
  return b;
}

/// "RIFF" size "WAVE" followed by the chunks; the size is the true one unless given.
Bytes riff(const Bytes& chunks, std::optional<std::uint32_t> size = std::nullopt) {
  Bytes b;
  putTag(b, "RIFF");
  // The RIFF size leaves out its own 8 bytes of tag and size but counts the "WAVE" tag. The
  // default simpleWav() has a 24-byte fmt chunk and a 16-byte data chunk, so it states 4 + 40 = 44
  // in a file of 52 bytes.
  put32(b, size.value_or(static_cast<std::uint32_t>(4 + chunks.size())));
  putTag(b, "WAVE");
  return b + chunks;
}

Bytes pcm16(std::initializer_list<int> values) {
  Bytes b;
  // Going through the signed type keeps the two's complement pattern: -32768 becomes 0x8000 and is
  // stored as 00 80.
  for (int v : values) put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
  return b;
}
Bytes pcm24(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) {
    // The lowest three bytes of the 32-bit pattern are the 24-bit value: -1 gives FF FF FF and
    // -8388608 gives 00 00 80.
    const auto u = static_cast<std::uint32_t>(v);
    b.push_back(static_cast<std::uint8_t>(u & 0xFF));
    b.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
    b.push_back(static_cast<std::uint8_t>((u >> 16) & 0xFF));
  }
  return b;
}
// The list holds 64-bit values so that the lowest 32-bit number can be written as a plain literal
// without a narrowing error.
Bytes pcm32(std::initializer_list<std::int64_t> values) {
  Bytes b;
  for (std::int64_t v : values) put32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
  return b;
}
Bytes float32(std::initializer_list<float> values) {
  Bytes b;
  // The bit pattern is copied and not converted, so a NaN reaches the file as a NaN and the reader
  // has to deal with it.
  for (float v : values) put32(b, std::bit_cast<std::uint32_t>(v));
  return b;
}
Bytes float64(std::initializer_list<double> values) {
  Bytes b;
  for (double v : values) {
    const auto u = std::bit_cast<std::uint64_t>(v);
    // The low half is written first, which together with put32 stores all eight bytes from lowest
    // to highest.
    put32(b, static_cast<std::uint32_t>(u & 0xFFFFFFFFu));
    put32(b, static_cast<std::uint32_t>(u >> 32));
  }
  return b;
}

/// A plain 16-bit mono file at 8 Hz.
Bytes simpleWav(const Bytes& data = pcm16({0, 16384, -16384, 32767})) {
  // The default data is 4 samples at 8 Hz, half a second of sound.
  return riff(chunk("fmt ", fmtBody(1, 1, 8, 16)) + chunk("data", data));
}

// The expected samples are interleaved by channel, in the order they have in the file.
struct GoodWav {
  const char* name;
  Bytes file;
  int channels;
  int frequency;
  std::vector<float> samples;
};

TEST(AudioClipWav, ReadsEachSampleFormatAndLayout) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Integers are divided by half their range: 16384 / 32768 = 0.5 for 16 bits. 8-bit data is
  // unsigned with its zero at 128, so 192 becomes (192 - 128) / 128 = 0.5. With 24 valid bits in a
  // 32-bit container the container sets the scale: 0x40000000 / 2^31 = 0.5. Three samples in two
  // channels make one whole frame, and the third sample is dropped.
  const GoodWav cases[] = {
      {"8-bit unsigned",
       riff(chunk("fmt ", fmtBody(1, 1, 11025, 8)) + chunk("data", Bytes{0, 128, 192, 255})),
       1,
       11025,
       {-1.0f, 0.0f, 0.5f, 127.0f / 128.0f}},
      {"16-bit stereo",
       riff(chunk("fmt ", fmtBody(1, 2, 44100, 16)) + chunk("data", pcm16({-32768, 32767, 0, 16384}))),
       2,
       44100,
       {-1.0f, 32767.0f / 32768.0f, 0.0f, 0.5f}},
      {"24-bit",
       riff(chunk("fmt ", fmtBody(1, 1, 48000, 24)) + chunk("data", pcm24({-8388608, 4194304, -1}))),
       1,
       48000,
       {-1.0f, 0.5f, -1.0f / 8388608.0f}},
      {"32-bit integer",
       riff(chunk("fmt ", fmtBody(1, 1, 8000, 32)) + chunk("data", pcm32({-2147483648LL, 1 << 30}))),
       1,
       8000,
       {-1.0f, 0.5f}},
      {"32-bit float keeps its values, non-finite read as 0",
       riff(chunk("fmt ", fmtBody(3, 1, 22050, 32)) + chunk("data", float32({0.25f, -1.5f, nan}))),
       1,
       22050,
       {0.25f, -1.5f, 0.0f}},
      {"64-bit float",
       riff(chunk("fmt ", fmtBody(3, 1, 22050, 64)) + chunk("data", float64({0.125, -0.75}))),
       1,
       22050,
       {0.125f, -0.75f}},
      {"extensible 16-bit",
       riff(chunk("fmt ", extensibleBody(1, 2, 32000, 16, 16)) + chunk("data", pcm16({16384, -16384}))),
       2,
       32000,
       {0.5f, -0.5f}},
      {"extensible 24-bit in 32-bit containers",
       riff(chunk("fmt ", extensibleBody(1, 1, 96000, 32, 24)) + chunk("data", pcm32({-2147483648LL, 0x40000000}))),
       1,
       96000,
       {-1.0f, 0.5f}},
      {"extensible float",
       riff(chunk("fmt ", extensibleBody(3, 1, 44100, 32, 32)) + chunk("data", float32({-0.5f}))),
       1,
       44100,
       {-0.5f}},
      {"data before fmt, other chunks between, an odd chunk padded",
       riff(chunk("data", pcm16({16384})) + chunk("LIST", Bytes{'a', 'b', 'c'}) + chunk("fmt ", fmtBody(1, 1, 8, 16)) +
            chunk("cue ", Bytes(4, 0))),
       1,
       8,
       {0.5f}},
      {"an odd data chunk last in the file, without its pad byte",
       riff(chunk("fmt ", fmtBody(1, 1, 8, 8)) + chunk("data", Bytes{0, 128, 255}, false)),
       1,
       8,
       {-1.0f, 0.0f, 127.0f / 128.0f}},
      {"a cut-off last frame is dropped",
       riff(chunk("fmt ", fmtBody(1, 2, 8, 16)) + chunk("data", pcm16({16384, -16384, 32767}))),
       2,
       8,
       {0.5f, -0.5f}},
      {"a streaming writer's RIFF size of 0",
       riff(chunk("fmt ", fmtBody(1, 1, 8, 16)) + chunk("data", pcm16({16384})), 0u),
       1,
       8,
       {0.5f}},
      {"bytes after the RIFF form are ignored",
       riff(chunk("fmt ", fmtBody(1, 1, 8, 16)) + chunk("data", pcm16({16384}))) + Bytes{'j', 'u', 'n', 'k', 9},
       1,
       8,
       {0.5f}},
      {"no samples", riff(chunk("fmt ", fmtBody(1, 1, 8, 16)) + chunk("data", {})), 1, 8, {}},
  };
  for (const GoodWav& c : cases) {
    SCOPED_TRACE(c.name);
    const auto clip = AudioClip::fromWav(c.file, "audio/test.wav");
    EXPECT_EQ(clip->channels, c.channels);
    EXPECT_EQ(clip->frequency, c.frequency);
    // The comparison is exact. That works because the integer scales are powers of two and the
    // float cases use values that fit a float without rounding.
    EXPECT_THAT(clip->samples, ElementsAreArray(c.samples));
  }
}

// The place is the offset in the file of the field or chunk at fault, written as "byte N".
struct BadWav {
  const char* name;
  Bytes file;
  const char* place;
  const char* message;
};

TEST(AudioClipWav, RefusesMalformedFilesNamingTheFileAndTheByte) {
  // The offsets below come from these sizes. The RIFF header takes 12 bytes, so the first chunk
  // starts at 12 and its body at 20, with channels at 22, rate at 24, block size at 32 and bits at
  // 34. A plain fmt chunk is 24 bytes long, so the next chunk starts at 36. The 12-byte data chunk
  // after it would end at 48.
  const Bytes fmt16 = chunk("fmt ", fmtBody(1, 1, 8, 16));
  const Bytes data = chunk("data", pcm16({1, 2}));
  Bytes overlong = chunk("data", pcm16({1, 2}));
  // Index 4 is the low byte of the size field, right after the tag. The body still has 4 bytes.
  overlong[4] = 200; // claims 200 bytes
  Bytes wrongMagic = simpleWav();
  std::memcpy(wrongMagic.data(), "RIFX", 4);
  Bytes notWave = simpleWav();
  // Offset 8 skips the "RIFF" tag and the size, so the form name alone is replaced.
  std::memcpy(notWave.data() + 8, "AVI ", 4);
  Bytes junkMagic = simpleWav();
  // The string is split because E is a hexadecimal digit: written in one piece, the escape would
  // run on and take the E with it.
  std::memcpy(junkMagic.data(),
              "\x7f"
              "ELF",
              4);
  // A chunk at fault is named by its start, a field by its own offset: in the extensible body
  // valid bits lie at 20 + 18 = 38 and the sub-format at 20 + 24 = 44. A missing chunk is reported
  // at the end of the file. For the LIST without a pad byte, the reader expects the next header at
  // 48, but "data" starts at 47. Read one byte late, the size becomes 0x01000000, far past the
  // end.
  const BadWav cases[] = {
      {"an empty file", {}, "byte 0", "truncated RIFF header"},
      {"a truncated header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, "byte 11", "truncated RIFF header"},
      {"big-endian RIFX", wrongMagic, "byte 0", "RIFX"},
      {"another file kind", junkMagic, "byte 0", "does not start with \"RIFF\""},
      {"a RIFF form other than WAVE", notWave, "byte 8", "\"AVI \", not \"WAVE\""},
      {"zero channels", riff(chunk("fmt ", fmtBody(1, 0, 8, 16, 2)) + data), "byte 22", "0 channels"},
      {"a sample rate of 0", riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + data), "byte 24", "sample rate is 0"},
      {"12-bit integers", riff(chunk("fmt ", fmtBody(1, 1, 8, 12, 2)) + data), "byte 34", "12 bits"},
      {"16-bit float", riff(chunk("fmt ", fmtBody(3, 1, 8, 16)) + data), "byte 34", "16 bits"},
      {"a compressed format", riff(chunk("fmt ", fmtBody(2, 1, 8, 4, 1)) + data), "byte 20", "format 2"},
      {"a wrong block size", riff(chunk("fmt ", fmtBody(1, 2, 8, 16, 2)) + data), "byte 32", "block size 2"},
      {"a short fmt chunk", riff(chunk("fmt ", Bytes(14, 1)) + data), "byte 12", "needs at least 16"},
      {"a data size beyond the file", riff(fmt16 + overlong), "byte 36", "runs past the end"},
      {"an odd chunk written without its pad byte", riff(fmt16 + chunk("LIST", Bytes{'a', 'b', 'c'}, false) + data),
       "byte 48", "runs past the end"},
      {"a truncated chunk header", riff(fmt16 + Bytes{'d', 'a', 't', 'a'}), "byte 36", "truncated chunk header"},
      {"no data chunk", riff(fmt16 + chunk("LIST", Bytes(4, 0))), "byte 48", "no \"data\" chunk"},
      {"no fmt chunk", riff(data), "byte 24", "no \"fmt \" chunk"},
      {"two fmt chunks", riff(fmt16 + fmt16 + data), "byte 36", "second \"fmt \""},
      {"two data chunks", riff(fmt16 + data + data), "byte 48", "second \"data\""},
      {"a short extensible fmt chunk", riff(chunk("fmt ", fmtBody(0xFFFE, 1, 8, 16)) + data), "byte 12",
       "needs at least 40"},
      {"an unknown extensible sub-format", riff(chunk("fmt ", extensibleBody(1, 1, 8, 16, 16, false)) + data),
       "byte 44", "unknown sub-format"},
      {"an extensible compressed format", riff(chunk("fmt ", extensibleBody(2, 1, 8, 16, 16)) + data), "byte 20",
       "format 2"},
      {"more valid bits than the container", riff(chunk("fmt ", extensibleBody(1, 1, 8, 16, 24)) + data), "byte 38",
       "24 valid bits"},
  };
  for (const BadWav& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)AudioClip::fromWav(c.file, "audio/bad.wav");
      ADD_FAILURE() << "read without an error";
    } catch (const ContentError& e) {
      // The file name is the one passed to fromWav; the bytes themselves come from memory.
      EXPECT_EQ(e.file(), "audio/bad.wav");
      EXPECT_EQ(e.place(), c.place);
      EXPECT_THAT(e.message(), HasSubstr(c.message));
    }
  }
}

TEST(AudioClipWav, EveryTruncationOfAFileIsReadOrRefusedWithoutReadingPastIt) {
  // The chunks take 48, 12, 20 and 14 bytes after the 12-byte header, 106 in all, so the cuts run
  // from 0 to 105 bytes. They fall inside headers, bodies and padding alike.
  const Bytes file = riff(chunk("fmt ", extensibleBody(1, 2, 8, 16, 16)) + chunk("LIST", Bytes{'x', 'y', 'z'}) +
                          chunk("data", pcm16({1, 2, 3, 4, 5, 6})) + chunk("cue ", Bytes(6, 7)));
  for (std::size_t n = 0; n < file.size(); ++n) {
    SCOPED_TRACE(n);
    // A copy of exactly n bytes, so the sanitizer sees any read past the end.
    const auto cut = std::make_unique<std::uint8_t[]>(n + 1);
    std::memcpy(cut.get(), file.data(), n);
    // Either result is accepted, a clip or a ContentError. An exception of another type would
    // leave the loop and fail the test.
    try {
      (void)AudioClip::fromWav(std::span<const std::uint8_t>(cut.get(), n), "audio/cut.wav");
    } catch (const ContentError& e) {
      EXPECT_THAT(e.place(), HasSubstr("byte "));
    }
  }
}

TEST(AudioClip, ClipsMadeFromSamplesKnowTheirLength) {
  // Five samples in 2 channels make 2 whole frames, and 2 frames at 4 Hz last 0.5 seconds.
  const auto stereo = AudioClip::fromSamples({0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 2, 4);
  EXPECT_EQ(stereo->frameCount(), 2u); // the half frame is dropped
  EXPECT_DOUBLE_EQ(stereo->length(), 0.5);
  EXPECT_EQ(AudioClip::fromSamples({}, 1, 8)->length(), 0.0);
  // The channel count divides samples into frames and the rate divides frames into seconds, so
  // zero is refused for both.
  EXPECT_THROW((void)AudioClip::fromSamples({0.0f}, 0, 8), Error);
  EXPECT_THROW((void)AudioClip::fromSamples({0.0f}, 1, 0), Error);
}

// --- Mixers --------------------------------------------------------------------------------

TEST(AudioMixerParameters, ExposedParametersAreSetAndReadByName) {
  AudioMixer mixer;
  mixer.parameters = {{"MUS_Volume", -20.0f}, {"VO_Volume", 0.0f}};
  // 99 is not the value of any parameter here, so a read that left the variable untouched would
  // show.
  float value = 99.0f;
  ASSERT_TRUE(mixer.getFloat("MUS_Volume", value));
  EXPECT_EQ(value, -20.0f);
  EXPECT_TRUE(mixer.setFloat("VO_Volume", -80.0f));
  ASSERT_TRUE(mixer.getFloat("VO_Volume", value));
  EXPECT_EQ(value, -80.0f);
  // A name the mixer does not expose: false, and the caller's value stays as it was.
  value = 99.0f;
  EXPECT_FALSE(mixer.getFloat("SFX_Volume", value));
  EXPECT_EQ(value, 99.0f);
  EXPECT_FALSE(mixer.setFloat("SFX_Volume", 1.0f));
  // A set with an unknown name does not add a parameter.
  EXPECT_EQ(mixer.parameters.size(), 2u);
}

TEST(AudioMixerParameters, ContentChecksRefuseEmptyDuplicateAndNonFiniteParameters) {
  struct Case {
    std::vector<AudioMixer::Parameter> parameters;
    const char* place;
    const char* message;
  };
  // The place is the index of the entry at fault. For a repeated name that is the later one: "A"
  // stands at 0 and 2, and the error names /parameters/2.
  const Case cases[] = {
      {{{"A", 0.0f}, {"", 1.0f}}, "/parameters/1", "needs a name"},
      {{{"A", 0.0f}, {"B", 0.0f}, {"A", 1.0f}}, "/parameters/2", "'A' twice"},
      {{{"A", std::numeric_limits<float>::infinity()}}, "/parameters/0", "finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    AudioMixer mixer;
    mixer.parameters = c.parameters;
    ReadContext context("audio/Main.mixer.json");
    try {
      mixer.validateContent(context);
      ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "audio/Main.mixer.json");
      EXPECT_EQ(e.place(), c.place);
      EXPECT_THAT(e.message(), HasSubstr(c.message));
    }
  }
}

// --- Sources -------------------------------------------------------------------------------

// A quarter-second step keeps every play head exact in binary.
constexpr double kStep = 0.25;

// Shared base of the source, track and loading tests. It fixes the frame length and supplies
// clips, sources and the short state texts that the tests compare frame by frame.
class AudioWorld : public TestWorld {
protected:
  // One run(1) therefore moves a play head by 0.25 seconds at normal speed, and four frames make
  // one second.
  AudioWorld() { world().setFixedDeltaTime(kStep); }

  /// A mono clip of `seconds` at 8 Hz, held by the asset database.
  AudioClip* makeClip(const std::string& path, double seconds) {
    // A length of 2.0 seconds gives 16 samples. The cast cuts off any fraction, so a length should
    // be a multiple of 0.125 to come out exact. The sample value has no bearing on the play head.
    auto clip = AudioClip::fromSamples(std::vector<float>(static_cast<std::size_t>(seconds * 8), 0.25f), 1, 8);
    // The name is the file name without folder and ending, so "audio/tone.wav" becomes "tone".
    // state() prints this name, while snapshots show the path.
    clip->setName(fs::path(path).stem().string());
    clip->setPath(path);
    return static_cast<AudioClip*>(world().assets().add(path, std::move(clip)));
  }

  AudioSource* makeSource(const std::string& name, AudioClip* clip, bool playOnAwake = false) {
    GameObject* object = world().createGameObject(name, &testScene());
    auto* source = object->addComponent<AudioSource>();
    // The fields are set after the component has been added, so playOnAwake does not start the
    // source here and matters when it is enabled again later. Tests that want sound at once call
    // play() themselves.
    source->playOnAwake = playOnAwake;
    source->clip = clip;
    return source;
  }

  /// "stopped", "playing 0.5" or "paused 0.5", with the clip's name when asked.
  static std::string state(const AudioSource& source, bool withClip = false) {
    std::ostringstream out;
    if (withClip && (source.isPlaying() || source.isPaused()) && source.clip) out << source.clip->name() << ' ';
    if (source.isPlaying()) {
      out << "playing " << source.time();
    } else if (source.isPaused()) {
      out << "paused " << source.time();
    } else {
      out << "stopped";
      // A stopped source should have its head at 0. The extra text makes a comparison with plain
      // "stopped" fail otherwise, so each such expectation checks the time as well.
      if (source.time() != 0.0) out << " at " << source.time(); // never expected
    }
    return out.str();
  }
};

using AudioSources = AudioWorld;

TEST_F(AudioSources, ThePlayHeadFollowsGameTimeThroughPlayPauseUnPauseAndStop) {
  AudioSource* source = makeSource("Speaker", makeClip("audio/tone.wav", 2.0));
  std::vector<std::string> seen;
  // Runs one frame and then records the state, so each entry in the list is the state at the end
  // of a frame.
  const auto frame = [&] {
    run(1);
    seen.push_back(state(*source));
  };
  source->play();
  frame();
  frame();
  source->pause();
  frame();
  frame();
  source->pause(); // pausing again keeps the head
  // The head resumes from 0.5, and the frame after it gives 0.75: the two paused frames are not
  // made up for.
  source->unPause();
  frame();
  source->play(); // restarts from the start
  frame();
  source->stop();
  frame();
  source->pause(); // a stopped source does not pause
  // There is nothing to resume, because the pause before it had no effect on the stopped source.
  // The last entry therefore stays "stopped".
  source->unPause();
  frame();
  EXPECT_THAT(seen, ElementsAre("playing 0.25", "playing 0.5", "paused 0.5", "paused 0.5", "playing 0.75",
                                "playing 0.25", "stopped", "stopped"));
}

TEST_F(AudioSources, ANonLoopingSourceStopsAtTheEndAndALoopingOneWraps) {
  // Both sources share one clip, so this also shows that the play head belongs to the source. The
  // fourth frame brings the head to 1.0, exactly the length: one source stops there, and the
  // looping one goes back to 0.
  AudioClip* clip = makeClip("audio/tone.wav", 1.0);
  AudioSource* once = makeSource("Once", clip);
  AudioSource* looping = makeSource("Looping", clip);
  looping->loop = true;
  once->play();
  looping->play();
  std::vector<std::string> seenOnce;
  std::vector<std::string> seenLooping;
  for (int i = 0; i < 6; ++i) {
    run(1);
    seenOnce.push_back(state(*once));
    seenLooping.push_back(state(*looping));
  }
  EXPECT_THAT(seenOnce, ElementsAre("playing 0.25", "playing 0.5", "playing 0.75", "stopped", "stopped", "stopped"));
  EXPECT_THAT(seenLooping,
              ElementsAre("playing 0.25", "playing 0.5", "playing 0.75", "playing 0", "playing 0.25", "playing 0.5"));
}

TEST_F(AudioSources, ThePlayHeadMovesWithScaledGameTime) {
  AudioSource* source = makeSource("Speaker", makeClip("audio/tone.wav", 2.0));
  source->play();
  world().setTimeScale(0.5f);
  // Two frames at half speed move the head by 2 * 0.25 * 0.5 = 0.25.
  run(2);
  EXPECT_EQ(state(*source), "playing 0.25");
  world().setTimeScale(0.0f);
  // At scale 0 the head stands still, but the source still counts as playing and not as paused.
  run(3);
  EXPECT_EQ(state(*source), "playing 0.25");
}

TEST_F(AudioSources, SetTimeStaysInsideTheClip) {
  AudioSource* source = makeSource("Speaker", makeClip("audio/tone.wav", 1.0));
  // Times are held between 0 and the clip's length, with the end itself allowed: 3.0 becomes 1.0.
  // NaN has no place in that range and becomes 0.
  const std::pair<double, double> plain[] = {{0.5, 0.5}, {-1.0, 0.0}, {3.0, 1.0}, {std::nan(""), 0.0}};
  for (const auto& [set, expected] : plain) {
    source->setTime(set);
    EXPECT_EQ(source->time(), expected) << set;
  }
  source->loop = true;
  // A looping source wraps instead: 2.25 in a clip of 1 second leaves 0.25.
  source->setTime(2.25);
  EXPECT_EQ(source->time(), 0.25);
  // Without a clip there is no length to move within, so the head goes to 0.
  source->clip = nullptr;
  source->setTime(0.5);
  EXPECT_EQ(source->time(), 0.0);
}

TEST_F(AudioSources, DisablingStopsAndEnablingWithPlayOnAwakeStartsOverFromZero) {
  AudioClip* clip = makeClip("audio/tone.wav", 2.0);
  AudioSource* onAwake = makeSource("OnAwake", clip, true);
  AudioSource* manual = makeSource("Manual", clip, false);
  onAwake->play();
  manual->play();
  run(2);
  // One source is stopped through its own enabled flag and the other through its object; both ways
  // must stop the sound at once, before another frame runs.
  onAwake->setEnabled(false);
  manual->gameObject().setActive(false);
  EXPECT_EQ(state(*onAwake), "stopped");
  EXPECT_EQ(state(*manual), "stopped");
  run(1);
  onAwake->setEnabled(true);
  manual->gameObject().setActive(true);
  run(1);
  // The head was at 0.5 when the source was disabled. One frame after enabling it reads 0.25, so
  // it began again at 0.
  EXPECT_EQ(state(*onAwake), "playing 0.25");
  EXPECT_EQ(state(*manual), "stopped");
}

TEST_F(AudioSources, PlayOnAwakePlaysWhenTheObjectWakesWithAClip) {
  AudioClip* clip = makeClip("audio/tone.wav", 2.0);
  GameObject* holder = world().createGameObject("Holder", &testScene());
  // With the parent inactive, the children can be given their clip and flag before they wake. On
  // an active object the component would wake before its fields were set.
  holder->setActive(false);
  const auto add = [&](const char* name, AudioClip* c, bool playOnAwake) {
    GameObject* object = world().createGameObject(name, &testScene());
    // The parent is set before the component is added, so the source is already under an inactive
    // object when it is created.
    object->transform().setParent(&holder->transform());
    auto* source = object->addComponent<AudioSource>();
    source->clip = c;
    source->playOnAwake = playOnAwake;
    return source;
  };
  AudioSource* withClip = add("WithClip", clip, true);
  AudioSource* withoutClip = add("WithoutClip", nullptr, true);
  AudioSource* notOnAwake = add("NotOnAwake", clip, false);
  holder->setActive(true);
  // No frame has run since the holder was switched on, so the head is still at 0.
  EXPECT_EQ(state(*withClip), "playing 0");
  EXPECT_EQ(state(*withoutClip), "stopped");
  EXPECT_EQ(state(*notOnAwake), "stopped");
}

TEST_F(AudioSources, PlayingADisabledSourceOrOneWithoutAClipPlaysNothing) {
  AudioClip* clip = makeClip("audio/tone.wav", 2.0);
  AudioSource* disabled = makeSource("Disabled", clip);
  disabled->setEnabled(false);
  AudioSource* empty = makeSource("Empty", nullptr);
  disabled->play();
  empty->play();
  run(1);
  EXPECT_EQ(state(*disabled), "stopped");
  EXPECT_EQ(state(*empty), "stopped");
  // A disabled source gives a warning that names its object, while a source without a clip stays
  // silent.
  EXPECT_THAT(messages(LogLevel::Warning), ElementsAre("Can't play a disabled audio source: Disabled"));
}

TEST_F(AudioSources, TheAudioSystemHoldsOnlyPlayingSources) {
  AudioClip* clip = makeClip("audio/tone.wav", 1.0);
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 20; ++i) sources.push_back(makeSource("S" + std::to_string(i), clip));
  AudioSystem& system = AudioSystem::of(world());
  EXPECT_EQ(system.playingCount(), 0u);
  for (int i : {3, 7, 11, 15}) sources[static_cast<std::size_t>(i)]->play();
  sources[15]->loop = true;
  // Sources 3, 7, 11 and 15 are counted as soon as play() returns, without a frame in between.
  EXPECT_EQ(system.playingCount(), 4u);
  sources[3]->pause();
  // Destroying the object takes its source off the list at once. The pointer left in sources[7]
  // must not be used afterwards.
  world().destroyImmediate(&sources[7]->gameObject());
  EXPECT_EQ(system.playingCount(), 2u);
  // Four frames make 1.0 second, the clip's whole length. Source 15 loops and is back at 0, so it
  // stays on the list.
  run(4); // source 11 reaches its end during the pass and leaves the list
  EXPECT_EQ(system.playingCount(), 1u);
  EXPECT_EQ(state(*sources[15]), "playing 0");
  sources[3]->unPause();
  EXPECT_EQ(system.playingCount(), 2u);
  run(1);
  // Source 3 was paused before any frame had run, so its head was at 0, and this one frame takes
  // it to 0.25.
  EXPECT_EQ(state(*sources[3]), "playing 0.25");
}

TEST_F(AudioSources, ASourceWhoseClipIsGoneStops) {
  // This clip stays with the test and is not given to the asset database, so the test can destroy
  // it while it plays. Its 16 samples at 8 Hz last 2 seconds, so two frames cannot bring it to its
  // natural end.
  auto owned = AudioClip::fromSamples(std::vector<float>(16), 1, 8);
  AudioSource* source = makeSource("Speaker", owned.get());
  source->play();
  run(1);
  owned.reset();
  // The source finds out that its clip is gone during this frame, stops, and leaves the system's
  // list.
  run(1);
  EXPECT_EQ(state(*source), "stopped");
  EXPECT_EQ(AudioSystem::of(world()).playingCount(), 0u);
}

TEST_F(AudioSources, TheSnapshotShowsMixerParametersAndSourceStates) {
  auto mixer = std::make_unique<AudioMixer>();
  mixer->parameters = {{"MUS_Volume", -20.0f}, {"VO_Volume", 0.0f}};
  mixer->setPath("audio/Main.mixer.json");
  world().assets().add("audio/Main.mixer.json", std::move(mixer));
  AudioSource* source = makeSource("Speaker", makeClip("audio/tone.wav", 2.0));
  // This source has never played, so it shows that the snapshot lists sources that the audio
  // system does not hold.
  makeSource("Idle", nullptr);
  source->play();
  run(2);
  source->pause();
  const std::string snapshot = writeSnapshot(world());
  // The text is compared with its line breaks and indentation, so a change in the snapshot's
  // layout breaks this test even when the values are right.
  EXPECT_THAT(snapshot, HasSubstr(R"json("audioMixers": {
    "audio/Main.mixer.json": {
      "MUS_Volume": -20,
      "VO_Volume": 0
    }
  })json"));
  EXPECT_THAT(snapshot, HasSubstr(R"json("audioSources": [
    {
      "source": "Test:/Speaker (AudioSource)",
      "clip": "audio/tone.wav",
      "playing": false,
      "paused": true,
      "time": 0.5
    },
    {
      "source": "Test:/Idle (AudioSource)",
      "clip": null,
      "playing": false,
      "paused": false,
      "time": 0
    }
  ])json"));
}

// --- The audio track -----------------------------------------------------------------------

class AudioTracks : public AudioWorld {
protected:
  // The voice lasts six frames and the beat three, so both end exactly on a frame. The speaker
  // starts without a clip because the track is meant to supply one.
  AudioTracks() {
    voice = makeClip("audio/voice.wav", 1.5);
    beat = makeClip("audio/beat.wav", 0.75);
    speaker = makeSource("Speaker", nullptr);
    director = world().createGameObject("Director", &testScene())->addComponent<TimelinePlayer>();
    // The tests start the player themselves, so that the frame in which it begins is known.
    director->playOnAwake = false;
  }

  /// Builds a timeline of one audio track with the given clips, bound to the speaker.
  struct ClipSpec {
    double start;
    double duration;
    AudioClip* clip;
    bool loop = false;
  };
  // The timeline is built in full before the database takes it over. The player gets the asset
  // first and then the binding from its audio track to the speaker.
  void buildTimeline(std::initializer_list<ClipSpec> clips) {
    auto asset = std::make_unique<TimelineAsset>();
    auto track = std::make_unique<AudioTrack>();
    track->setName("Voice");
    for (const ClipSpec& spec : clips) {
      TimelineClip clip;
      clip.start = spec.start;
      clip.duration = spec.duration;
      auto playable = std::make_unique<AudioPlayableAsset>();
      playable->clip = spec.clip;
      playable->loop = spec.loop;
      clip.asset = std::move(playable);
      track->clips.push_back(std::move(clip));
    }
    asset->tracks.push_back(std::move(track));
    timeline = static_cast<TimelineAsset*>(world().assets().add("timelines/Talk.json", std::move(asset)));
    director->playableAsset = timeline;
    // The local track pointer was emptied by the move above, so the track has to be reached
    // through the timeline.
    director->setBinding(*timeline->tracks[0], speaker);
  }

  /// Runs `frames` frames and returns "<player time>: <speaker state>" after each.
  std::vector<std::string> trace(int frames) {
    std::vector<std::string> out;
    for (int i = 0; i < frames; ++i) {
      // The first frame after play() shows the player's starting time, so a fresh player reads 0
      // after one frame and 0.25 after two.
      run(1);
      std::ostringstream line;
      line << director->time() << ": " << state(*speaker, true);
      out.push_back(line.str());
    }
    return out;
  }

  AudioClip* voice = nullptr;
  AudioClip* beat = nullptr;
  AudioSource* speaker = nullptr;
  TimelinePlayer* director = nullptr;
  TimelineAsset* timeline = nullptr;
};

TEST_F(AudioTracks, TheBoundSourcePlaysEachClipAtItsLocalTimeAndStopsOutsideThem) {
  // The voice is shorter than its timeline clip; the beat loops inside a longer one.
  buildTimeline({{1.0, 2.0, voice}, {4.0, 2.0, beat, true}});
  // The source's time is the player's time minus the clip's start: at 1.25 the voice is at 0.25.
  // The voice runs out at 1.0 + 1.5 = 2.5, although its timeline clip lasts until 3. The beat is
  // 0.75 long, so at 4.75 it wraps to 0. The last clip ends at 6, after 24 frames, and two more
  // frames show the stopped player.
  director->play();
  // clang-format off
  const std::vector<std::string> expected{
      "0: stopped", "0.25: stopped", "0.5: stopped", "0.75: stopped",
      "1: voice playing 0", "1.25: voice playing 0.25", "1.5: voice playing 0.5", "1.75: voice playing 0.75",
      "2: voice playing 1", "2.25: voice playing 1.25",
      "2.5: stopped", "2.75: stopped", "3: stopped", "3.25: stopped", "3.5: stopped", "3.75: stopped",
      "4: beat playing 0", "4.25: beat playing 0.25", "4.5: beat playing 0.5", "4.75: beat playing 0",
      "5: beat playing 0.25", "5.25: beat playing 0.5", "5.5: beat playing 0", "5.75: beat playing 0.25",
      // The end of the timeline (wrap mode none) stops the graph.
      "0: stopped", "0: stopped"};
  // clang-format on
  EXPECT_EQ(trace(26), expected);
  EXPECT_FALSE(speaker->loop); // the source's own flag is given back
}

TEST_F(AudioTracks, PausingThePlayerPausesTheSourceAndResumingGoesOnInStep) {
  buildTimeline({{1.0, 2.0, voice}});
  director->play();
  run(7); // t = 1.5
  // The source follows at once: the next line checks it before another frame has run.
  director->pause();
  EXPECT_EQ(state(*speaker), "paused 0.5");
  EXPECT_THAT(trace(2), ElementsAre("1.5: voice paused 0.5", "1.5: voice paused 0.5"));
  director->resume();
  EXPECT_THAT(trace(2), ElementsAre("1.75: voice playing 0.75", "2: voice playing 1"));
  // Disabling the player holds the audio in the same way.
  director->setEnabled(false);
  EXPECT_THAT(trace(1), ElementsAre("2: voice paused 1"));
  director->setEnabled(true);
  EXPECT_THAT(trace(1), ElementsAre("2.25: voice playing 1.25"));
  // Stopping resets the source right away, where pausing and disabling kept its place.
  director->stop();
  EXPECT_EQ(state(*speaker), "stopped");
}

TEST_F(AudioTracks, AJumpOrALoopOfThePlayerSeeksTheSource) {
  buildTimeline({{0.0, 2.0, voice}});
  director->wrapMode = WrapMode::Loop;
  director->play();
  run(2); // t = 0.25
  // The next frame adds its step to the new time, so the trace starts at 1.25. The voice ends at
  // 1.5, the timeline at 2.0, and the loop back to 0 starts the voice again.
  director->setTime(1.0);
  EXPECT_THAT(trace(4), ElementsAre("1.25: voice playing 1.25", "1.5: stopped", "1.75: stopped", "0: voice playing 0"));
}

TEST_F(AudioTracks, ARootSpeedOfZeroHoldsTheSourceWhereItIs) {
  buildTimeline({{0.0, 2.0, voice}});
  director->play();
  run(3); // t = 0.5
  // The player itself is not paused, but its time stands still, and the source is paused so that
  // it does not run ahead.
  director->setRootSpeed(0.0);
  EXPECT_THAT(trace(2), ElementsAre("0.5: voice paused 0.5", "0.5: voice paused 0.5"));
  director->setRootSpeed(1.0);
  EXPECT_THAT(trace(2), ElementsAre("0.75: voice playing 0.75", "1: voice playing 1"));
}

TEST_F(AudioTracks, AManualEvaluationPositionsTheSourceWithoutPlayingIt) {
  buildTimeline({{1.0, 2.0, voice}});
  director->setTime(1.5);
  // The source receives the clip and the time 1.5 - 1.0 = 0.5. It is left paused because the
  // player is not running, and the two frames below do not move it.
  director->evaluate();
  EXPECT_EQ(state(*speaker, true), "voice paused 0.5");
  run(2);
  EXPECT_EQ(state(*speaker, true), "voice paused 0.5");
  // Playing goes on from the time that was set, and the first frame shows that time before any
  // step is added.
  director->play();
  EXPECT_THAT(trace(2), ElementsAre("1.5: voice playing 0.5", "1.75: voice playing 0.75"));
}

TEST_F(AudioTracks, ACrossFadePlaysTheHeavierClip) {
  buildTimeline({{0.0, 2.0, voice}, {1.0, 2.0, beat, true}});
  director->play();
  run(5); // t = 1: the voice still has all the weight
  EXPECT_EQ(state(*speaker, true), "voice playing 1");
  // The clips overlap from 1 to 2. At 1.25 the voice still weighs more, and from the middle at 1.5
  // the beat is heard. The beat enters at its own local time, 1.5 - 1.0 = 0.5, and not at its
  // beginning; one frame later it reaches its length of 0.75 and wraps to 0.
  EXPECT_THAT(trace(3), ElementsAre("1.25: voice playing 1.25", "1.5: beat playing 0.5", "1.75: beat playing 0"));
}

TEST_F(AudioTracks, TheTrackLeavesAloneASourceItDidNotStart) {
  AudioClip* music = makeClip("audio/music.wav", 10.0);
  buildTimeline({{1.0, 0.5, voice}});
  // The clip ends at 1.5. The longer fixed duration keeps the player running after it, so that the
  // track is seen stopping the source while the timeline goes on.
  timeline->fixedDuration = 3.0;
  speaker->clip = music;
  speaker->loop = true;
  speaker->play();
  director->play();
  // Until its clip starts at 1.0 the track does not touch the source. The music is one step ahead
  // of the player because the player spends its first frame at 0.
  EXPECT_THAT(trace(4), ElementsAre("0: music playing 0.25", "0.25: music playing 0.5", "0.5: music playing 0.75",
                                    "0.75: music playing 1"));
  // The track takes the source over for its clip, then stops it and gives the loop flag back.
  EXPECT_THAT(trace(4),
              ElementsAre("1: voice playing 0", "1.25: voice playing 0.25", "1.5: voice playing 0.5", "1.75: stopped"));
  EXPECT_TRUE(speaker->loop);
  // Music that other code starts again after the clip keeps playing, and the end of the
  // timeline's graph leaves it alone.
  speaker->clip = music;
  speaker->play();
  // Stopping sets the player's time back to 0, which is the time the next trace shows, while the
  // music takes its first step.
  director->stop();
  EXPECT_THAT(trace(1), ElementsAre("0: music playing 0.25"));
}

// --- Loading from content ------------------------------------------------------------------

class TempProject {
public:
  // The directory name is built from process id and counter, and any leftover of that name is
  // removed before the project file is written.
  TempProject() {
    static int counter = 0;
    dir_ = fs::temp_directory_path() / ("zoq_audio_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::remove_all(dir_);
    write("project.json", R"({"name": "audio", "scenes": ["scenes/Main.json"]})");
  }
  ~TempProject() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The destructor deletes the directory, so a copy would remove the files while the other object
  // still used them.
  TempProject(const TempProject&) = delete;
  TempProject& operator=(const TempProject&) = delete;

  [[nodiscard]] const fs::path& dir() const { return dir_; }
  void write(const std::string& relative, const std::string& text) const {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }
  void write(const std::string& relative, const Bytes& bytes) const {
    fs::create_directories((dir_ / relative).parent_path());
    // The length is given explicitly, so zero bytes inside a WAV file are written like any others.
    // Text mode could change bytes that look like line ends, hence binary.
    std::ofstream(dir_ / relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

private:
  fs::path dir_;
};

TEST_F(AudioWorld, ScenesAndTimelinesLoadWavClipsMixersAndAudioTracks) {
  TempProject temp;
  temp.write("audio/voice.wav", simpleWav(pcm16({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}))); // 1.5 s at 8 Hz
  temp.write("audio/Main.mixer.json", R"({"type": "AudioMixer", "parameters": [{"name": "VO_Volume", "value": -6}]})");
  // The clip names the same WAV file as the scene's source. The scene's binding finds the track by
  // its name "Voice" and the source by its object path.
  temp.write("timelines/Talk.json", R"({"type": "TimelineAsset", "tracks": [
      {"type": "AudioTrack", "name": "Voice", "clips": [
        {"start": 0.5, "duration": 2, "asset": {"type": "AudioPlayableAsset", "clip": "audio/voice.wav"}}]}]})");
  temp.write("scenes/Main.json", R"({"objects": [
      {"name": "Voice", "components": [
        {"type": "AudioSource", "clip": "audio/voice.wav", "outputMixer": "audio/Main.mixer.json",
         "playOnAwake": false, "volume": 0.5}]},
      {"name": "Director", "components": [
        {"type": "TimelinePlayer", "playableAsset": "timelines/Talk.json",
         "bindings": [{"track": "Voice", "value": {"object": "/Voice", "component": "AudioSource"}}]}]}]})");
  const auto project = Project::open(temp.dir());
  project->install(world());
  project->start(world());
  // Project start is followed by one frame before anything is looked up, and in this frame the
  // player begins to play without any call to play().
  run(1);
  auto* source = world().find("Voice")->getComponent<AudioSource>();
  ASSERT_NE(source->clip.get(), nullptr);
  EXPECT_EQ(source->clip->name(), "voice");
  EXPECT_EQ(source->clip->path(), "audio/voice.wav");
  EXPECT_EQ(source->clip->frequency, 8);
  EXPECT_DOUBLE_EQ(source->clip->length(), 1.5);
  // The start value differs from the -6 in the mixer file, so the check below proves that getFloat
  // wrote it.
  float volume = 0.0f;
  ASSERT_NE(source->outputMixer.get(), nullptr);
  EXPECT_TRUE(source->outputMixer->getFloat("VO_Volume", volume));
  EXPECT_EQ(volume, -6.0f);
  auto* director = world().find("Director")->getComponent<TimelinePlayer>();
  EXPECT_EQ(director->state(), PlayState::Playing);
  // The four frames so far show the times 0, 0.25, 0.5 and 0.75. The clip starts at 0.5, so the
  // source is at 0.25.
  run(3); // the player started in the first frame: t = 0.75
  EXPECT_EQ(director->time(), 0.75);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.25);
}

TEST_F(AudioWorld, BadAudioAssetsNamedBySceneFieldsAreContentErrorsOfTheirOwnFiles) {
  TempProject temp;
  // The RIFF header is complete, and its size of 0 is accepted. The 2 bytes that follow are too
  // few for a chunk header, so the error points to byte 12.
  temp.write("audio/broken.wav", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm'});
  temp.write("audio/Twice.mixer.json", R"({"type": "AudioMixer", "parameters": [
      {"name": "VO_Volume", "value": 0}, {"name": "VO_Volume", "value": -6}]})");
  struct Case {
    const char* field;
    const char* file;
    const char* place;
  };
  const Case cases[] = {
      {R"("clip": "audio/broken.wav")", "audio/broken.wav", "byte 12"},
      {R"("outputMixer": "audio/Twice.mixer.json")", "audio/Twice.mixer.json", "/parameters/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The scene file is rewritten for each case and the project opened anew, so no asset or
    // setting is carried over through the project object.
    temp.write("scenes/Main.json",
               std::string(R"({"objects": [{"name": "Voice", "components": [{"type": "AudioSource", )") + c.field +
                   "}]}]}");
    const auto project = Project::open(temp.dir());
    try {
      project->validate(world());
      ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
      // The error names the asset file that is at fault, not the scene that refers to it. The
      // place is in that file's own terms: a byte for a WAV file, a path for a JSON file.
      EXPECT_EQ(e.file(), c.file);
      EXPECT_EQ(e.place(), c.place);
    }
  }
}

} // namespace
} // namespace zoq::testing
