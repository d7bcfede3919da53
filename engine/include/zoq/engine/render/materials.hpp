#pragma once
// Rendering assets: textures, materials and the named shader properties they carry, and
// the per-renderer property block. Nothing is drawn; the values are what shaders would read.
// See docs/rendering.md.

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/render/shader_property.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zoq {

/// An image: its size is known, its pixels are not kept. Read from .png, .jpg/.jpeg, .tga and .exr
/// files (only the header is read), or from a JSON data asset
/// {"type": "zoq::Texture", "width": 4, "height": 4}.
class Texture : public Asset {
  ZOQ_OBJECT(Texture, Asset)
public:
  int width = 0;
  int height = 0;

  /// Reads the size from an image file's header. `ending` is the file's ending (".png", ...).
  /// Throws ContentError naming `file` and the byte offset of the fault.
  static std::unique_ptr<Texture> fromImageHeader(std::span<const std::uint8_t> bytes, std::string_view ending,
                                                  const std::string& file);

  void validateContent(ReadContext& context) override;
};

enum class ShaderPropertyType : std::uint8_t { Float, Int, Color, Vector, Texture };
ZOQ_ENUM_NAMES(ShaderPropertyType, {ShaderPropertyType::Float, "Float"}, {ShaderPropertyType::Int, "Int"},
               {ShaderPropertyType::Color, "Color"}, {ShaderPropertyType::Vector, "Vector"},
               {ShaderPropertyType::Texture, "Texture"})

/// A texture property: the texture and its placement (scale and offset of the texture coordinates).
struct TextureValue {
  Handle<Texture> texture;
  Vector2 scale{1.0f, 1.0f};
  Vector2 offset{0.0f, 0.0f};
  friend bool operator==(const TextureValue&, const TextureValue&) = default;
};

/// Where a property was found last in a property list. A caller that writes the same property
/// every frame keeps one per property and the write skips the search. Any value is safe: the entry
/// it names is checked against the id before use, and a stale hint costs one search and is mended.
struct ShaderPropertyHint {
  std::uint32_t index = UINT32_MAX;
};

/// Named shader values of every kind, one value per name, kept sorted by name (so they are written
/// in a fixed order). Setting a name that exists replaces its value (and its kind) without
/// allocating; getters of an absent name, or of a name holding another kind, give the kind's
/// default (0, black with alpha 0, a zero vector, no texture), except that floats and ints read each
/// other and colours and vectors read each other.
///
/// JSON: {"floats": {"_Glossiness": 0.5}, "ints": {...}, "colors": {"_Color": [1, 0, 0, 1]},
///        "vectors": {...}, "textures": {"_MainTex": "textures/a.png" or
///        {"texture": "textures/a.png" or null, "scale": [1, 1], "offset": [0, 0]}}}
/// (every group optional; a name may appear in one group only).
class ShaderProperties {
public:
  using Value = std::variant<float, std::int32_t, Color, Vector4, TextureValue>;
  struct Entry {
    std::string name;
    Value value;
    ShaderPropertyId id; // the name's id, set when the entry is made
    [[nodiscard]] ShaderPropertyType type() const { return static_cast<ShaderPropertyType>(value.index()); }
  };

  void setFloat(std::string_view name, float value);
  void setInt(std::string_view name, std::int32_t value);
  void setColor(std::string_view name, const Color& value);
  void setVector(std::string_view name, const Vector4& value);
  /// Keeps the placement of a texture property that exists.
  void setTexture(std::string_view name, Texture* texture);
  void setTextureOffset(std::string_view name, const Vector2& offset);
  void setTextureScale(std::string_view name, const Vector2& scale);

  [[nodiscard]] float getFloat(std::string_view name) const;
  [[nodiscard]] std::int32_t getInt(std::string_view name) const;
  [[nodiscard]] Color getColor(std::string_view name) const;
  [[nodiscard]] Vector4 getVector(std::string_view name) const;
  [[nodiscard]] Texture* getTexture(std::string_view name) const;
  [[nodiscard]] Vector2 getTextureOffset(std::string_view name) const;
  [[nodiscard]] Vector2 getTextureScale(std::string_view name) const;

  // The same by property id: entries are found by comparing ids, not names (a name is looked at
  // only when the property is absent).
  void setFloat(ShaderPropertyId id, float value);
  void setColor(ShaderPropertyId id, const Color& value);
  void setVector(ShaderPropertyId id, const Vector4& value);
  void setTextureOffset(ShaderPropertyId id, const Vector2& offset);
  // The same, starting from where the property was found last: a hit is written in place here.
  void setFloat(ShaderPropertyId id, float value, ShaderPropertyHint& hint) {
    if (Entry* entry = hinted(id, hint)) {
      entry->value = value;
    } else {
      slot(id, value, hint).value = value;
    }
  }
  void setColor(ShaderPropertyId id, const Color& value, ShaderPropertyHint& hint) {
    if (Entry* entry = hinted(id, hint)) {
      entry->value = value;
    } else {
      slot(id, value, hint).value = value;
    }
  }
  void setVector(ShaderPropertyId id, const Vector4& value, ShaderPropertyHint& hint) {
    if (Entry* entry = hinted(id, hint)) {
      entry->value = value;
    } else {
      slot(id, value, hint).value = value;
    }
  }
  void setTextureOffset(ShaderPropertyId id, const Vector2& offset, ShaderPropertyHint& hint) {
    Entry* entry = hinted(id, hint);
    if (entry == nullptr) entry = &slot(id, TextureValue{}, hint);
    if (!std::holds_alternative<TextureValue>(entry->value)) entry->value = TextureValue{};
    std::get<TextureValue>(entry->value).offset = offset;
  }
  [[nodiscard]] float getFloat(ShaderPropertyId id) const;
  [[nodiscard]] Color getColor(ShaderPropertyId id) const;
  [[nodiscard]] Vector4 getVector(ShaderPropertyId id) const;
  [[nodiscard]] Vector2 getTextureOffset(ShaderPropertyId id) const;
  [[nodiscard]] const Entry* find(ShaderPropertyId id) const;

  [[nodiscard]] bool has(std::string_view name) const { return find(name) != nullptr; }
  [[nodiscard]] bool has(std::string_view name, ShaderPropertyType type) const;
  [[nodiscard]] const Entry* find(std::string_view name) const;
  bool remove(std::string_view name);
  void clear() { entries_.clear(); }
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  /// In name order (byte-wise).
  [[nodiscard]] std::span<const Entry> entries() const { return entries_; }
  /// Sets every value of `other` here; names `other` lacks keep their values.
  void merge(const ShaderProperties& other);

  friend bool operator==(const ShaderProperties& a, const ShaderProperties& b);

  // JSON (the codec below).
  void read(ReadContext& context, const JsonElement& value);
  void write(WriteContext& context, JsonWriter& writer) const;
  void copyFrom(const CopyContext& context, const ShaderProperties& source);

private:
  Entry* findMutable(std::string_view name);
  /// The entry of `name`, made (with `initial`) when absent.
  Entry& slot(std::string_view name, const Value& initial);
  Entry& slot(ShaderPropertyId id, const Value& initial);
  Entry& slot(ShaderPropertyId id, const Value& initial, ShaderPropertyHint& hint);
  /// The entry the hint names when it holds `id` (valid ids are unique within a list, so it is the
  /// one a search would find).
  Entry* hinted(ShaderPropertyId id, const ShaderPropertyHint& hint) {
    if (hint.index < entries_.size() && id.valid() && entries_[hint.index].id == id) return &entries_[hint.index];
    return nullptr;
  }
  std::vector<Entry> entries_;
};

template <>
struct Codec<ShaderProperties> {
  static constexpr const char* kind = "shaderProperties";
  static void read(ReadContext& c, const JsonElement& e, ShaderProperties& v) { v.read(c, e); }
  static void write(WriteContext& c, JsonWriter& w, const ShaderProperties& v) { v.write(c, w); }
  static void copy(const CopyContext& c, ShaderProperties& target, const ShaderProperties& source) {
    target.copyFrom(c, source);
  }
};

/// Per-renderer overrides of shader values that leave the materials untouched (a plain value).
/// Written in JSON as a ShaderProperties object.
class MaterialPropertyBlock {
public:
  void setFloat(std::string_view name, float value) { values_.setFloat(name, value); }
  void setInt(std::string_view name, std::int32_t value) { values_.setInt(name, value); }
  void setColor(std::string_view name, const Color& value) { values_.setColor(name, value); }
  void setVector(std::string_view name, const Vector4& value) { values_.setVector(name, value); }
  void setTexture(std::string_view name, Texture* texture) { values_.setTexture(name, texture); }
  void setFloat(ShaderPropertyId id, float value) { values_.setFloat(id, value); }
  void setColor(ShaderPropertyId id, const Color& value) { values_.setColor(id, value); }
  void setVector(ShaderPropertyId id, const Vector4& value) { values_.setVector(id, value); }
  void setColor(ShaderPropertyId id, const Color& value, ShaderPropertyHint& hint) { values_.setColor(id, value, hint); }
  [[nodiscard]] Color getColor(ShaderPropertyId id) const { return values_.getColor(id); }

  [[nodiscard]] float getFloat(std::string_view name) const { return values_.getFloat(name); }
  [[nodiscard]] std::int32_t getInt(std::string_view name) const { return values_.getInt(name); }
  [[nodiscard]] Color getColor(std::string_view name) const { return values_.getColor(name); }
  [[nodiscard]] Vector4 getVector(std::string_view name) const { return values_.getVector(name); }
  [[nodiscard]] Texture* getTexture(std::string_view name) const { return values_.getTexture(name); }

  [[nodiscard]] bool hasProperty(std::string_view name) const { return values_.has(name); }
  [[nodiscard]] bool isEmpty() const { return values_.empty(); }
  void clear() { values_.clear(); }

  [[nodiscard]] const ShaderProperties& values() const { return values_; }
  [[nodiscard]] ShaderProperties& values() { return values_; }
  friend bool operator==(const MaterialPropertyBlock&, const MaterialPropertyBlock&) = default;

private:
  ShaderProperties values_;
};

template <>
struct Codec<MaterialPropertyBlock> {
  static constexpr const char* kind = "propertyBlock";
  static void read(ReadContext& c, const JsonElement& e, MaterialPropertyBlock& v) { v.values().read(c, e); }
  static void write(WriteContext& c, JsonWriter& w, const MaterialPropertyBlock& v) { v.values().write(c, w); }
  static void copy(const CopyContext& c, MaterialPropertyBlock& target, const MaterialPropertyBlock& source) {
    target.values().copyFrom(c, source.values());
  }
};

/// How a material's emission takes part in global illumination (flags; combinations are written as
/// their integer value).
enum class GlobalIlluminationFlags : std::uint8_t {
  None = 0,
  RealtimeEmissive = 1,
  BakedEmissive = 2,
  AnyEmissive = 3,
  EmissiveIsBlack = 4,
};
ZOQ_ENUM_NAMES(GlobalIlluminationFlags, {GlobalIlluminationFlags::None, "None"},
               {GlobalIlluminationFlags::RealtimeEmissive, "RealtimeEmissive"},
               {GlobalIlluminationFlags::BakedEmissive, "BakedEmissive"},
               {GlobalIlluminationFlags::AnyEmissive, "AnyEmissive"},
               {GlobalIlluminationFlags::EmissiveIsBlack, "EmissiveIsBlack"})

/// A material: a shader name, named property values, keywords, a render queue and global
/// illumination flags. A material read from a file is named after it ("Wall" for
/// "materials/Wall.mat.json" or "materials/Wall.json").
///
/// File: {"type": "zoq::Material", "shader": "Standard", "renderQueue": 2000,
///        "globalIlluminationFlags": "None", "keywords": ["_EMISSION"], "properties": {...}}
class Material final : public Asset {
  ZOQ_OBJECT(Material, Asset)
public:
  static constexpr int kMinRenderQueue = 0;
  static constexpr int kMaxRenderQueue = 5000;
  static constexpr int kDefaultRenderQueue = 2000; // opaque geometry

  Material() = default;
  explicit Material(std::string name) { setName(std::move(name)); }

  /// A run-time copy of `source` (shader, properties, keywords, queue, flags) named
  /// "<source name> (Instance)".
  static std::unique_ptr<Material> instantiate(const Material& source);

  std::string shader = "Standard";
  GlobalIlluminationFlags globalIlluminationFlags = GlobalIlluminationFlags::None;

  [[nodiscard]] int renderQueue() const { return renderQueue_; }
  /// Clamped to 0..5000.
  void setRenderQueue(int queue);

  void setFloat(std::string_view name, float value) { properties_.setFloat(name, value); }
  void setInt(std::string_view name, std::int32_t value) { properties_.setInt(name, value); }
  void setColor(std::string_view name, const Color& value) { properties_.setColor(name, value); }
  void setVector(std::string_view name, const Vector4& value) { properties_.setVector(name, value); }
  void setTexture(std::string_view name, Texture* texture) { properties_.setTexture(name, texture); }
  void setTextureOffset(std::string_view name, const Vector2& offset) { properties_.setTextureOffset(name, offset); }
  void setTextureScale(std::string_view name, const Vector2& scale) { properties_.setTextureScale(name, scale); }
  void setFloat(ShaderPropertyId id, float value) { properties_.setFloat(id, value); }
  void setColor(ShaderPropertyId id, const Color& value) { properties_.setColor(id, value); }
  void setVector(ShaderPropertyId id, const Vector4& value) { properties_.setVector(id, value); }
  void setTextureOffset(ShaderPropertyId id, const Vector2& offset) { properties_.setTextureOffset(id, offset); }
  void setColor(ShaderPropertyId id, const Color& value, ShaderPropertyHint& hint) {
    properties_.setColor(id, value, hint);
  }
  void setTextureOffset(ShaderPropertyId id, const Vector2& offset, ShaderPropertyHint& hint) {
    properties_.setTextureOffset(id, offset, hint);
  }
  [[nodiscard]] float getFloat(ShaderPropertyId id) const { return properties_.getFloat(id); }
  [[nodiscard]] Color getColor(ShaderPropertyId id) const { return properties_.getColor(id); }
  [[nodiscard]] Vector2 getTextureOffset(ShaderPropertyId id) const { return properties_.getTextureOffset(id); }
  [[nodiscard]] float getFloat(std::string_view name) const { return properties_.getFloat(name); }
  [[nodiscard]] std::int32_t getInt(std::string_view name) const { return properties_.getInt(name); }
  [[nodiscard]] Color getColor(std::string_view name) const { return properties_.getColor(name); }
  [[nodiscard]] Vector4 getVector(std::string_view name) const { return properties_.getVector(name); }
  [[nodiscard]] Texture* getTexture(std::string_view name) const { return properties_.getTexture(name); }
  [[nodiscard]] Vector2 getTextureOffset(std::string_view name) const { return properties_.getTextureOffset(name); }
  [[nodiscard]] Vector2 getTextureScale(std::string_view name) const { return properties_.getTextureScale(name); }
  /// True when the material holds a value of that name (there are no shader declarations here).
  [[nodiscard]] bool hasProperty(std::string_view name) const { return properties_.has(name); }

  /// "_Color" and "_MainTex", the conventional main colour and texture.
  [[nodiscard]] Color color() const { return getColor("_Color"); }
  void setColor(const Color& value) { setColor("_Color", value); }
  [[nodiscard]] Texture* mainTexture() const { return getTexture("_MainTex"); }
  void setMainTexture(Texture* texture) { setTexture("_MainTex", texture); }

  [[nodiscard]] const ShaderProperties& properties() const { return properties_; }
  [[nodiscard]] ShaderProperties& properties() { return properties_; }

  void enableKeyword(std::string_view keyword);
  void disableKeyword(std::string_view keyword);
  [[nodiscard]] bool isKeywordEnabled(std::string_view keyword) const;
  /// Sorted, each once.
  [[nodiscard]] const std::vector<std::string>& keywords() const { return keywords_; }

  /// Copies `other`'s property values (names it lacks keep theirs here), and takes its keywords,
  /// render queue and global illumination flags. The shader and the name stay.
  void copyPropertiesFromMaterial(const Material& other);

  /// The renderer that made this material as its own instance (its instance id), 0 for others.
  [[nodiscard]] std::int32_t instanceOwner() const { return instanceOwner_; }
  [[nodiscard]] bool isInstance() const { return instanceOwner_ != 0; }
  void setInstanceOwner(std::int32_t ownerId) { instanceOwner_ = ownerId; }

  /// Names the material after its file, sorts its keywords, checks the render queue.
  void validateContent(ReadContext& context) override;

private:
  int renderQueue_ = kDefaultRenderQueue;
  std::vector<std::string> keywords_;
  ShaderProperties properties_;
  std::int32_t instanceOwner_ = 0;
};

} // namespace zoq
