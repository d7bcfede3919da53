/*
 * Stores a material's shader properties, keywords and render queue, and converts the properties to
 * and from JSON. ShaderProperties keeps one list of entries sorted by name, each with a typed
 * value and an id; the setters go through slot(), which finds or inserts an entry, and the getters
 * through find(), which never inserts. Material keeps its keywords sorted and unique in the same
 * way. Both orders must hold for the binary searches to work, so loaded keywords have to pass
 * through validateContent() before they are queried.
 */
#include "zoq/engine/render/materials.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>

namespace zoq {

// Reflection binds renderQueue_ and keywords_ directly, bypassing setRenderQueue() and
// enableKeyword(). Loaded values can therefore be out of range, unsorted or repeated until
// validateContent() has run.
ZOQ_DEFINE_TYPE(Material, "zoq::Material") {
  t.field<&Material::shader>("shader");
  t.field<&Material::renderQueue_>("renderQueue");
  t.field<&Material::globalIlluminationFlags>("globalIlluminationFlags");
  t.field<&Material::keywords_>("keywords");
  t.field<&Material::properties_>("properties");
}

namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
  // Needed before the subtraction below, which would otherwise point before the start of the text.
  if (ending.size() > text.size()) return false;
  return std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) {
                      // std::tolower is undefined for negative values other than EOF, and a plain
                      // char may be negative, hence the casts.
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

// Compares an entry with a bare name, so std::lower_bound can search without building an Entry.
struct NameLess {
  bool operator()(const ShaderProperties::Entry& entry, std::string_view name) const { return entry.name < name; }
};

// The JSON groups, in the order they are written; each holds one kind.
struct Group {
  std::string_view key;
  ShaderPropertyType type;
};
// This order fixes the order of groups in written files. read() accepts the groups in any order
// but rejects a key that isn't listed here.
constexpr std::array<Group, 5> kGroups{{{"floats", ShaderPropertyType::Float},
                                        {"ints", ShaderPropertyType::Int},
                                        {"colors", ShaderPropertyType::Color},
                                        {"vectors", ShaderPropertyType::Vector},
                                        {"textures", ShaderPropertyType::Texture}}};

// Accepts a bare reference, or an object that adds scale and offset. Members left out keep the
// defaults of TextureValue, and unknown ones are errors.
TextureValue readTextureValue(ReadContext& context, const JsonElement& value) {
  TextureValue out;
  if (json::kindOf(value) != json::Kind::Object) {
    // The cast relies on readReference() being given Texture's type as the one to accept.
    out.texture = static_cast<Texture*>(detail::readReference(context, value, Texture::staticType()));
    return out;
  }
  json::readObject(context, value, [&](std::string_view key, const JsonElement& member) {
    if (key == "texture") {
      out.texture = static_cast<Texture*>(detail::readReference(context, member, Texture::staticType()));
    } else if (key == "scale") {
      Codec<Vector2>::read(context, member, out.scale);
    } else if (key == "offset") {
      Codec<Vector2>::read(context, member, out.offset);
    } else {
      context.fail("unknown member '" + std::string(key) +
                   "' of a texture property (it has \"texture\", \"scale\" and \"offset\")");
    }
  });
  return out;
}

void writeTextureValue(WriteContext& context, JsonWriter& writer, const TextureValue& value) {
  // The short form drops scale and offset, so it is used only when they are 1 and 0. Reading it
  // back gives the same value only as long as a default TextureValue has those values too.
  const bool plain = value.scale == Vector2(1.0f, 1.0f) && value.offset == Vector2(0.0f, 0.0f);
  if (plain) {
    detail::writeReference(context, writer, value.texture.get());
    return;
  }
  writer.beginObject();
  writer.key("texture");
  detail::writeReference(context, writer, value.texture.get());
  writer.key("scale");
  Codec<Vector2>::write(context, writer, value.scale);
  writer.key("offset");
  Codec<Vector2>::write(context, writer, value.offset);
  writer.endObject();
}

/// "materials/Wall.mat.json" and "materials/Wall.json" → "Wall".
std::string materialNameFromPath(std::string_view path) {
  constexpr std::string_view innerEnding = ".mat";
  // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name.
  std::string_view name = path.substr(path.find_last_of('/') + 1);
  if (endsWithIgnoringCase(name, ".json")) {
    name.remove_suffix(5);
    // The size test keeps a name that is nothing but the inner ending: ".mat.json" becomes ".mat",
    // not an empty string.
    if (name.size() > innerEnding.size() && endsWithIgnoringCase(name, innerEnding)) {
      name.remove_suffix(innerEnding.size());
    }
  } else if (const std::size_t dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) {
    // For other endings only the last one goes: "Wall.v2.asset" becomes "Wall.v2". A dot in first
    // place doesn't count, so ".hidden" stays whole.
    name = name.substr(0, dot);
  }
  return std::string(name);
}

} // namespace

// --- ShaderProperties -----------------------------------------------------------------------

const ShaderProperties::Entry* ShaderProperties::find(std::string_view name) const {
  // lower_bound gives the first entry not less than the name, which may be a different one, so the
  // name is compared again.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name, NameLess{});
  return it != entries_.end() && it->name == name ? &*it : nullptr;
}

ShaderProperties::Entry* ShaderProperties::findMutable(std::string_view name) {
  // Casting const away is allowed here because this method runs on a non-const object.
  return const_cast<Entry*>(std::as_const(*this).find(name));
}

// Finds the entry or inserts it at its sorted place. The initial value is used only for a new
// entry, so callers that want to overwrite must still assign. An insertion can move the other
// entries, so earlier references and indexes don't survive it.
ShaderProperties::Entry& ShaderProperties::slot(std::string_view name, const Value& initial) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name, NameLess{});
  if (it != entries_.end() && it->name == name) return *it;
  return *entries_.insert(it, Entry{std::string(name), initial, shader::propertyToId(name)});
}

const ShaderProperties::Entry* ShaderProperties::find(ShaderPropertyId id) const {
  // The list is sorted by name, not by id, so a search by id has to walk it.
  for (const Entry& entry : entries_)
    if (entry.id == id) return &entry;
  return nullptr;
}

ShaderProperties::Entry& ShaderProperties::slot(ShaderPropertyId id, const Value& initial) {
  for (Entry& entry : entries_)
    if (entry.id == id) return entry;
  // Checked only after the search has failed, since a new entry needs a name and an invalid id has
  // none to give.
  if (!id.valid()) throw Error("shader property id names no property");
  return slot(shader::propertyName(id), initial);
}

// Tries the caller's hint first and falls back to the search, then stores the index found. That
// index can go stale: an entry at 2 moves to 3 when a name that sorts before it is inserted.
ShaderProperties::Entry& ShaderProperties::slot(ShaderPropertyId id, const Value& initial, ShaderPropertyHint& hint) {
  if (Entry* hit = hinted(id, hint)) return *hit;
  Entry& entry = slot(id, initial);
  hint.index = static_cast<std::uint32_t>(&entry - entries_.data());
  return entry;
}

// Assigning replaces a value of another kind too, so a name that held a color holds a float
// afterwards. A name never has two kinds at once.
void ShaderProperties::setFloat(ShaderPropertyId id, float value) { slot(id, value).value = value; }
void ShaderProperties::setColor(ShaderPropertyId id, const Color& value) { slot(id, value).value = value; }
void ShaderProperties::setVector(ShaderPropertyId id, const Vector4& value) { slot(id, value).value = value; }

void ShaderProperties::setTextureOffset(ShaderPropertyId id, const Vector2& offset) {
  Entry& entry = slot(id, TextureValue{});
  // A value of another kind is replaced first; otherwise std::get below would throw.
  if (!std::holds_alternative<TextureValue>(entry.value)) entry.value = TextureValue{};
  std::get<TextureValue>(entry.value).offset = offset;
}

float ShaderProperties::getFloat(ShaderPropertyId id) const {
  const Entry* entry = find(id);
  if (entry == nullptr) return 0.0f;
  if (const auto* f = std::get_if<float>(&entry->value)) return *f;
  // An int is readable as a float. A missing property or any other kind reads as 0, so callers
  // can't tell these from a stored 0; has() can.
  if (const auto* i = std::get_if<std::int32_t>(&entry->value)) return static_cast<float>(*i);
  return 0.0f;
}

Color ShaderProperties::getColor(ShaderPropertyId id) const {
  const Entry* entry = find(id);
  if (entry == nullptr) return Color{0.0f, 0.0f, 0.0f, 0.0f};
  if (const auto* c = std::get_if<Color>(&entry->value)) return *c;
  // Colors and vectors stand in for each other, with x, y, z, w matching r, g, b, a.
  if (const auto* v = std::get_if<Vector4>(&entry->value)) return Color{v->x, v->y, v->z, v->w};
  return Color{0.0f, 0.0f, 0.0f, 0.0f};
}

Vector4 ShaderProperties::getVector(ShaderPropertyId id) const {
  const Entry* entry = find(id);
  if (entry == nullptr) return Vector4(0.0f);
  if (const auto* v = std::get_if<Vector4>(&entry->value)) return *v;
  if (const auto* c = std::get_if<Color>(&entry->value)) return Vector4(c->r, c->g, c->b, c->a);
  return Vector4(0.0f);
}

Vector2 ShaderProperties::getTextureOffset(ShaderPropertyId id) const {
  const Entry* entry = find(id);
  const auto* t = entry == nullptr ? nullptr : std::get_if<TextureValue>(&entry->value);
  return t == nullptr ? Vector2(0.0f, 0.0f) : t->offset;
}

void ShaderProperties::setFloat(std::string_view name, float value) { slot(name, value).value = value; }
void ShaderProperties::setInt(std::string_view name, std::int32_t value) { slot(name, value).value = value; }
void ShaderProperties::setColor(std::string_view name, const Color& value) { slot(name, value).value = value; }
void ShaderProperties::setVector(std::string_view name, const Vector4& value) { slot(name, value).value = value; }

void ShaderProperties::setTexture(std::string_view name, Texture* texture) {
  Entry& entry = slot(name, TextureValue{});
  if (auto* existing = std::get_if<TextureValue>(&entry.value)) {
    // Swapping the texture keeps the scale and offset already set, whichever setter ran first.
    existing->texture = texture;
  } else {
    entry.value = TextureValue{texture, {1.0f, 1.0f}, {0.0f, 0.0f}};
  }
}

void ShaderProperties::setTextureOffset(std::string_view name, const Vector2& offset) {
  Entry& entry = slot(name, TextureValue{});
  if (!std::holds_alternative<TextureValue>(entry.value)) entry.value = TextureValue{};
  std::get<TextureValue>(entry.value).offset = offset;
}

void ShaderProperties::setTextureScale(std::string_view name, const Vector2& scale) {
  Entry& entry = slot(name, TextureValue{});
  if (!std::holds_alternative<TextureValue>(entry.value)) entry.value = TextureValue{};
  std::get<TextureValue>(entry.value).scale = scale;
}

float ShaderProperties::getFloat(std::string_view name) const {
  const Entry* entry = find(name);
  if (entry == nullptr) return 0.0f;
  if (const auto* f = std::get_if<float>(&entry->value)) return *f;
  if (const auto* i = std::get_if<std::int32_t>(&entry->value)) return static_cast<float>(*i);
  return 0.0f;
}

std::int32_t ShaderProperties::getInt(std::string_view name) const {
  const Entry* entry = find(name);
  if (entry == nullptr) return 0;
  if (const auto* i = std::get_if<std::int32_t>(&entry->value)) return *i;
  if (const auto* f = std::get_if<float>(&entry->value)) {
    // Truncated toward zero; out-of-range floats saturate instead of overflowing, NaN reads 0.
    if (std::isnan(*f)) return 0;
    // The cast below is undefined outside the int32 range. The upper bound is 2147483648 because a
    // float can't hold 2147483647 exactly; 3e9 therefore gives 2147483647, while 2.9 gives 2 and
    // -2.9 gives -2.
    if (*f <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    if (*f >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(*f);
  }
  return 0;
}

Color ShaderProperties::getColor(std::string_view name) const {
  const Entry* entry = find(name);
  if (entry == nullptr) return Color{0.0f, 0.0f, 0.0f, 0.0f};
  if (const auto* c = std::get_if<Color>(&entry->value)) return *c;
  if (const auto* v = std::get_if<Vector4>(&entry->value)) return Color{v->x, v->y, v->z, v->w};
  return Color{0.0f, 0.0f, 0.0f, 0.0f};
}

Vector4 ShaderProperties::getVector(std::string_view name) const {
  const Entry* entry = find(name);
  if (entry == nullptr) return Vector4(0.0f);
  if (const auto* v = std::get_if<Vector4>(&entry->value)) return *v;
  if (const auto* c = std::get_if<Color>(&entry->value)) return Vector4(c->r, c->g, c->b, c->a);
  return Vector4(0.0f);
}

Texture* ShaderProperties::getTexture(std::string_view name) const {
  const Entry* entry = find(name);
  if (entry == nullptr) return nullptr;
  const auto* t = std::get_if<TextureValue>(&entry->value);
  return t == nullptr ? nullptr : t->texture.get();
}

Vector2 ShaderProperties::getTextureOffset(std::string_view name) const {
  const Entry* entry = find(name);
  const auto* t = entry == nullptr ? nullptr : std::get_if<TextureValue>(&entry->value);
  return t == nullptr ? Vector2(0.0f, 0.0f) : t->offset;
}

Vector2 ShaderProperties::getTextureScale(std::string_view name) const {
  const Entry* entry = find(name);
  const auto* t = entry == nullptr ? nullptr : std::get_if<TextureValue>(&entry->value);
  // The neutral scale is 1, unlike the zeros the other getters fall back to.
  return t == nullptr ? Vector2(1.0f, 1.0f) : t->scale;
}

bool ShaderProperties::has(std::string_view name, ShaderPropertyType type) const {
  const Entry* entry = find(name);
  // The kind must match exactly: a float isn't found as an int, although getInt() would convert
  // it.
  return entry != nullptr && entry->type() == type;
}

bool ShaderProperties::remove(std::string_view name) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name, NameLess{});
  if (it == entries_.end() || it->name != name) return false;
  entries_.erase(it);
  return true;
}

// Values from the other set win and names found only here stay: {a:1, b:2} merged with {b:3, c:4}
// gives {a:1, b:3, c:4}. A texture brings its scale and offset along.
void ShaderProperties::merge(const ShaderProperties& other) {
  if (&other == this) return;
  for (const Entry& entry : other.entries_) slot(entry.name, entry.value).value = entry.value;
}

// Comparing by position works because both lists are sorted, so the order in which properties were
// set doesn't matter. Kinds count as well: a float 1 differs from an int 1. A NaN float makes even
// a set compared with itself unequal.
bool operator==(const ShaderProperties& a, const ShaderProperties& b) {
  if (a.entries_.size() != b.entries_.size()) return false;
  for (std::size_t i = 0; i < a.entries_.size(); ++i) {
    if (a.entries_[i].name != b.entries_[i].name || !(a.entries_[i].value == b.entries_[i].value)) return false;
  }
  return true;
}

void ShaderProperties::read(ReadContext& context, const JsonElement& value) {
  // Checked before the list is cleared. From then on, loading replaces the old properties instead
  // of adding to them.
  json::requireObject(context, value);
  entries_.clear();
  json::readObject(context, value, [&](std::string_view groupKey, const JsonElement& group) {
    const auto it = std::find_if(kGroups.begin(), kGroups.end(), [&](const Group& g) { return g.key == groupKey; });
    if (it == kGroups.end()) {
      context.fail("unknown member '" + std::string(groupKey) +
                   "' of shader properties (groups: floats, ints, colors, vectors, textures)");
    }
    // The iterator may be the end of the list above, so this relies on context.fail() not
    // returning.
    const ShaderPropertyType type = it->type;
    json::requireObject(context, group);
    json::readObject(context, group, [&](std::string_view name, const JsonElement& item) {
      if (name.empty()) context.fail("a shader property needs a name");
      // The check spans all groups, because a name in both "floats" and "colors" could keep only
      // one of its values.
      if (has(name)) context.fail("the property '" + std::string(name) + "' is given twice");
      switch (type) {
      case ShaderPropertyType::Float: setFloat(name, json::readFloat(context, item)); break;
      case ShaderPropertyType::Int: {
        std::int32_t v = 0;
        Codec<std::int32_t>::read(context, item, v);
        setInt(name, v);
        break;
      }
      case ShaderPropertyType::Color: {
        Color c;
        Codec<Color>::read(context, item, c);
        setColor(name, c);
        break;
      }
      case ShaderPropertyType::Vector: {
        Vector4 v(0.0f);
        Codec<Vector4>::read(context, item, v);
        setVector(name, v);
        break;
      }
      // No assignment follows because the name is known to be new here, so slot() stores the
      // initial value as it is.
      case ShaderPropertyType::Texture: slot(name, readTextureValue(context, item)); break;
      }
    });
  });
}

void ShaderProperties::write(WriteContext& context, JsonWriter& writer) const {
  writer.beginObject();
  for (const Group& group : kGroups) {
    const bool any =
        std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.type() == group.type; });
    // Groups without entries are left out, so an empty set is written as an empty object.
    if (!any) continue;
    writer.key(group.key);
    writer.beginObject();
    // Entries come out in name order within their group, so equal sets produce the same order of
    // keys.
    for (const Entry& entry : entries_) {
      if (entry.type() != group.type) continue;
      writer.key(entry.name);
      std::visit(
          [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, TextureValue>) {
              writeTextureValue(context, writer, v);
            } else if constexpr (std::is_same_v<V, std::int32_t>) {
              writer.value(static_cast<std::int64_t>(v));
            } else {
              Codec<V>::write(context, writer, v);
            }
          },
          entry.value);
    }
    writer.endObject();
  }
  writer.endObject();
}

// The plain copy still points at the source's textures, so each one that is set is then passed
// through the context's remapping. The cast expects a texture to be remapped to a texture.
void ShaderProperties::copyFrom(const CopyContext& context, const ShaderProperties& source) {
  entries_ = source.entries_;
  for (Entry& entry : entries_) {
    if (auto* t = std::get_if<TextureValue>(&entry.value)) {
      Object* object = t->texture.get();
      t->texture = object == nullptr ? nullptr : static_cast<Texture*>(context.remap(object));
    }
  }
}

// --- Material -------------------------------------------------------------------------------

std::unique_ptr<Material> Material::instantiate(const Material& source) {
  // The copy belongs to the caller. Later changes to its properties or keywords don't reach the
  // source, but its texture values refer to the same textures, as nothing is remapped here.
  auto copy = std::make_unique<Material>(source.name() + " (Instance)");
  copy->shader = source.shader;
  copy->globalIlluminationFlags = source.globalIlluminationFlags;
  copy->renderQueue_ = source.renderQueue_;
  copy->keywords_ = source.keywords_;
  copy->properties_ = source.properties_;
  return copy;
}

// Out-of-range values are clamped here, whereas validateContent() rejects them in loaded content.
void Material::setRenderQueue(int queue) { renderQueue_ = std::clamp(queue, kMinRenderQueue, kMaxRenderQueue); }

void Material::enableKeyword(std::string_view keyword) {
  // Inserts at the sorted place and only if absent, so enabling a keyword twice still takes a
  // single disableKeyword() to undo.
  auto it = std::lower_bound(keywords_.begin(), keywords_.end(), keyword);
  if (it == keywords_.end() || *it != keyword) keywords_.insert(it, std::string(keyword));
}

void Material::disableKeyword(std::string_view keyword) {
  auto it = std::lower_bound(keywords_.begin(), keywords_.end(), keyword);
  if (it != keywords_.end() && *it == keyword) keywords_.erase(it);
}

bool Material::isKeywordEnabled(std::string_view keyword) const {
  return std::binary_search(keywords_.begin(), keywords_.end(), keyword);
}

// Properties are merged, so those found only here survive, while keywords, queue and flags are
// replaced outright. The shader and the name stay as they are.
void Material::copyPropertiesFromMaterial(const Material& other) {
  if (&other == this) return;
  properties_.merge(other.properties_);
  keywords_ = other.keywords_;
  renderQueue_ = other.renderQueue_;
  globalIlluminationFlags = other.globalIlluminationFlags;
}

void Material::validateContent(ReadContext& context) {
  // "Wall.mat.json" names the material "Wall": ".mat" marks the file's kind, not its name.
  if (!path().empty()) setName(materialNameFromPath(path()));
  if (renderQueue_ < kMinRenderQueue || renderQueue_ > kMaxRenderQueue) {
    ReadContext::Scope scope(context, "renderQueue");
    context.fail("the render queue must be between 0 and 5000");
  }
  // Runs before the sort so that the reported index matches the position in the loaded list.
  for (std::size_t i = 0; i < keywords_.size(); ++i) {
    if (keywords_[i].empty()) {
      ReadContext::Scope keywordsScope(context, "keywords");
      ReadContext::Scope scope(context, i);
      context.fail("a keyword can't be empty");
    }
  }
  // Restores the order the keyword searches need: ["B", "A", "B"] becomes ["A", "B"]. std::unique
  // drops only neighbouring repeats, so the sort has to come first.
  std::sort(keywords_.begin(), keywords_.end());
  keywords_.erase(std::unique(keywords_.begin(), keywords_.end()), keywords_.end());
}

} // namespace zoq
