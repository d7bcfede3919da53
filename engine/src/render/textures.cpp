// Textures: the size read from an image file's header. Pixels are never decoded.

#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/render/materials.hpp"

#include "render/rendering_internal.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <limits>

namespace zoq {

ZOQ_DEFINE_TYPE(Texture, "zoq::Texture") {
  t.field<&Texture::width>("width");
  t.field<&Texture::height>("height");
}

void Texture::validateContent(ReadContext& context) {
  if (width < 0) {
    ReadContext::Scope scope(context, "width");
    context.fail("a texture's width can't be negative");
  }
  if (height < 0) {
    ReadContext::Scope scope(context, "height");
    context.fail("a texture's height can't be negative");
  }
}

namespace {

/// Image headers sit at the start of a file; JPEG's frame header may follow metadata segments, which
/// are bounded in practice. Reading stops here.
constexpr std::size_t kHeaderLimit = 4u << 20;

// Big- and little-endian access to the header bytes. The parsers call need() for a range first and
// then use u8, be16, be32, le16 and le32s, which index without a check of their own. It holds only
// a view of the bytes and a reference to the file name, so both must outlive it.
class HeaderReader {
public:
  HeaderReader(std::span<const std::uint8_t> bytes, const std::string& file, bool cut)
      : bytes_(bytes), file_(file), cut_(cut) {}

  [[noreturn]] void fail(std::size_t offset, const std::string& message) const {
    throw ContentError(file_, "byte " + std::to_string(offset), message);
  }
  /// Fails unless `count` bytes from `offset` are there.
  void need(std::size_t offset, std::size_t count, const char* what) const {
    // Testing the offset first keeps the subtraction from wrapping, and subtracting instead of
    // adding keeps a huge count from overflowing. With 10 bytes, need(8, 4) fails because only 2
    // remain.
    if (offset > bytes_.size() || bytes_.size() - offset < count) {
      // A cut buffer says nothing about where the file really ends, so the message names the read
      // limit instead.
      if (cut_) fail(offset, std::string("no ") + what + " within the first 4 MiB of the file");
      fail(offset, std::string("the file ends before ") + what);
    }
  }
  [[nodiscard]] std::uint8_t u8(std::size_t at) const { return bytes_[at]; }
  [[nodiscard]] std::uint32_t be16(std::size_t at) const { return (std::uint32_t{bytes_[at]} << 8) | bytes_[at + 1]; }
  [[nodiscard]] std::uint32_t be32(std::size_t at) const {
    return (std::uint32_t{bytes_[at]} << 24) | (std::uint32_t{bytes_[at + 1]} << 16) |
           (std::uint32_t{bytes_[at + 2]} << 8) | bytes_[at + 3];
  }
  [[nodiscard]] std::uint32_t le16(std::size_t at) const {
    return std::uint32_t{bytes_[at]} | (std::uint32_t{bytes_[at + 1]} << 8);
  }
  [[nodiscard]] std::int32_t le32s(std::size_t at) const {
    // Built unsigned so that the top byte can be shifted into the highest bit, then copied bit for
    // bit: FF FF FF FF becomes -1.
    const std::uint32_t u = std::uint32_t{bytes_[at]} | (std::uint32_t{bytes_[at + 1]} << 8) |
                            (std::uint32_t{bytes_[at + 2]} << 16) | (std::uint32_t{bytes_[at + 3]} << 24);
    std::int32_t s = 0;
    std::memcpy(&s, &u, sizeof s);
    return s;
  }
  [[nodiscard]] bool matches(std::size_t at, std::span<const std::uint8_t> expected) const {
    return bytes_.size() >= at + expected.size() &&
           std::equal(expected.begin(), expected.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  /// A NUL-terminated text of at most `limit` characters starting at `offset`; moves past it.
  std::string text(std::size_t& offset, std::size_t limit, const char* what) const {
    const std::size_t start = offset;
    while (true) {
      need(offset, 1, what);
      if (bytes_[offset] == 0) break;
      // Tested after the NUL check, so exactly `limit` characters followed by a NUL still pass.
      if (offset - start >= limit)
        fail(start, std::string(what) + " is longer than " + std::to_string(limit) + " characters");
      ++offset;
    }
    std::string out(reinterpret_cast<const char*>(bytes_.data()) + start, offset - start);
    ++offset; // the NUL
    return out;
  }

private:
  std::span<const std::uint8_t> bytes_;
  const std::string& file_;
  bool cut_;
};

// Held in 64 bits so that unsigned 32-bit sizes and the differences of EXR corners fit before
// fromHeader checks the range.
struct ImageSize {
  std::int64_t width;
  std::int64_t height;
  std::size_t offset; // where the size was read, for errors
};

ImageSize readPng(const HeaderReader& r) {
  static constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  r.need(0, 8, "the PNG signature");
  if (!r.matches(0, kSignature)) r.fail(0, "not a PNG file (the signature is wrong)");
  // These 16 bytes are the chunk's length at 8, its type at 12, then the width at 16 and the
  // height at 20, each 4 bytes long and the numbers big-endian.
  r.need(8, 16, "the IHDR chunk");
  static constexpr std::array<std::uint8_t, 4> kIhdr{'I', 'H', 'D', 'R'};
  if (!r.matches(12, kIhdr)) r.fail(12, "the first chunk of a PNG file must be IHDR");
  if (r.be32(8) != 13) r.fail(8, "the IHDR chunk must be 13 bytes long");
  return {r.be32(16), r.be32(20), 16};
}

bool isJpegFrameMarker(std::uint8_t m) {
  // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walks the segments from marker to marker until a frame header gives the size. Every pass moves
// `at` forward, so the walk ends in a result or an error.
ImageSize readJpeg(const HeaderReader& r) {
  r.need(0, 2, "the JPEG start marker");
  if (r.u8(0) != 0xFF || r.u8(1) != 0xD8) r.fail(0, "not a JPEG file (no start-of-image marker)");
  std::size_t at = 2;
  while (true) {
    r.need(at, 1, "a frame header");
    if (r.u8(at) != 0xFF) r.fail(at, "expected a JPEG marker");
    while (true) { // fill bytes
      r.need(at, 1, "a frame header");
      if (r.u8(at) != 0xFF) break;
      ++at;
    }
    const std::size_t markerAt = at - 1;
    const std::uint8_t marker = r.u8(at++);
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue; // no length
    if (marker == 0xD9 || marker == 0xDA) r.fail(markerAt, "no frame header before the image data");
    r.need(at, 2, "a segment length");
    const std::uint32_t length = r.be16(at);
    if (length < 2) r.fail(at, "a JPEG segment length must be at least 2");
    if (isJpegFrameMarker(marker)) {
      // From `at` there are 2 bytes of length, 1 of sample precision, 2 of height and 2 of width.
      r.need(at, 7, "the frame header's size");
      const std::uint32_t height = r.be16(at + 3);
      if (height == 0) r.fail(at + 3, "the image height is given after the image data, which is not supported");
      return {r.be16(at + 5), height, at + 3};
    }
    // The length counts its own two bytes, so adding it lands on the next marker: a length of 16
    // read at byte 4 leads to byte 20.
    at += length;
  }
}

// TGA has no signature at its start, so implausible field values are what tells a wrong file
// apart. Width and height are little-endian at 12 and 14; a zero is left for fromHeader to refuse.
ImageSize readTga(const HeaderReader& r) {
  r.need(0, 18, "the end of the TGA header");
  const std::uint8_t colorMapType = r.u8(1);
  const std::uint8_t imageType = r.u8(2);
  if (colorMapType > 1) r.fail(1, "not a TGA file (colour map type " + std::to_string(colorMapType) + ")");
  static constexpr std::array<std::uint8_t, 6> kTypes{1, 2, 3, 9, 10, 11};
  if (std::find(kTypes.begin(), kTypes.end(), imageType) == kTypes.end()) {
    r.fail(2, "not a TGA file (image type " + std::to_string(imageType) + ")");
  }
  static constexpr std::array<std::uint8_t, 5> kDepths{8, 15, 16, 24, 32};
  if (std::find(kDepths.begin(), kDepths.end(), r.u8(16)) == kDepths.end()) {
    r.fail(16, "unsupported TGA pixel depth " + std::to_string(r.u8(16)));
  }
  return {r.le16(12), r.le16(14), 12};
}

// Steps through the header's attributes, each a name, a type, a size and that many bytes of value,
// until dataWindow turns up. An empty name marks the end of the header.
ImageSize readExr(const HeaderReader& r) {
  static constexpr std::array<std::uint8_t, 4> kMagic{0x76, 0x2F, 0x31, 0x01};
  r.need(0, 8, "the OpenEXR magic number and version");
  if (!r.matches(0, kMagic)) r.fail(0, "not an OpenEXR file (the magic number is wrong)");
  std::size_t at = 8;
  while (true) {
    const std::size_t attributeAt = at;
    const std::string name = r.text(at, 255, "an attribute name");
    if (name.empty()) r.fail(attributeAt, "the header has no dataWindow attribute");
    const std::string type = r.text(at, 255, "an attribute type");
    r.need(at, 4, "an attribute size");
    const std::int32_t size = r.le32s(at);
    if (size < 0) r.fail(at, "an attribute size can't be negative");
    at += 4;
    // Checked before the value is read or skipped, so the four reads below stay in range once the
    // size is known to be 16.
    r.need(at, static_cast<std::size_t>(size), "the end of an attribute");
    if (name == "dataWindow") {
      if (type != "box2i" || size != 16) r.fail(attributeAt, "dataWindow must be a box2i of 16 bytes");
      const std::int64_t xMin = r.le32s(at);
      const std::int64_t yMin = r.le32s(at + 4);
      const std::int64_t xMax = r.le32s(at + 8);
      const std::int64_t yMax = r.le32s(at + 12);
      // Both corners are inclusive, hence the +1: xMin 0 and xMax 1919 make 1920. The 64-bit
      // operands keep extreme corners from overflowing.
      return {xMax - xMin + 1, yMax - yMin + 1, at};
    }
    at += static_cast<std::size_t>(size);
  }
}

std::string lowercase(std::string_view text) {
  std::string out(text);
  // tolower needs a value in the unsigned char range; passing a negative char would be undefined
  // behaviour.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Chooses the parser by the file ending alone, ignoring case. The parser then checks the content,
// so a PNG renamed to .jpg fails.
std::unique_ptr<Texture> fromHeader(std::span<const std::uint8_t> bytes, std::string_view ending,
                                    const std::string& file, bool cut) {
  const HeaderReader reader(bytes, file, cut);
  const std::string kind = lowercase(ending);
  ImageSize size{};
  if (kind == ".png") {
    size = readPng(reader);
  } else if (kind == ".jpg" || kind == ".jpeg") {
    size = readJpeg(reader);
  } else if (kind == ".tga") {
    size = readTga(reader);
  } else if (kind == ".exr") {
    size = readExr(reader);
  } else {
    throw ContentError(file, "", "unknown image file ending '" + std::string(ending) + "'");
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  // The upper bound makes the casts to int below lossless; a PNG field can hold up to 4294967295.
  if (size.width < 1 || size.height < 1 || size.width > kMax || size.height > kMax) {
    reader.fail(size.offset,
                "the image size " + std::to_string(size.width) + " x " + std::to_string(size.height) + " is not valid");
  }
  auto texture = std::make_unique<Texture>();
  texture->width = static_cast<int>(size.width);
  texture->height = static_cast<int>(size.height);
  return texture;
}

std::unique_ptr<Object> readImageAsset(Project&, World&, const std::filesystem::path& file,
                                       const std::string& displayName) {
  std::error_code ec;
  const std::uintmax_t total = std::filesystem::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  // Checked before `total` is used, since a failed file_size returns the largest uintmax_t, which
  // is not a size.
  if (ec || !in) throw ContentError(displayName, "", "cannot read the file");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(total, kHeaderLimit)));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Keeps just what was really read, in case the file got shorter after its size was taken.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  const bool cut = total > kHeaderLimit;
  std::unique_ptr<Texture> texture = fromHeader(bytes, file.extension().string(), displayName, cut);
  texture->setName(file.stem().string());
  return texture;
}

} // namespace

std::unique_ptr<Texture> Texture::fromImageHeader(std::span<const std::uint8_t> bytes, std::string_view ending,
                                                  const std::string& file) {
  return fromHeader(bytes, ending, file, false);
}

namespace detail {
void registerImageReaders() {
  // Each ending here needs a branch in fromHeader, or its files are rejected as unknown.
  for (const char* ending : {".png", ".jpg", ".jpeg", ".tga", ".exr"}) registerAssetReader(ending, &readImageAsset);
}
} // namespace detail

} // namespace zoq
