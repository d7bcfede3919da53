/*
 * Turns the reflection tables into a Markdown listing, a JSON listing and a JSON Schema, each
 * built whole as a string before anything is printed. The two listings share the choice of types,
 * the default instances and describeValue(), while the schema has its own path through
 * valueSchema(), propertiesOf() and typedUnion(). The run functions register the types before
 * using the tables. The functions that only return strings do not, so whoever calls them directly
 * must have registered the types.
 */
#include "types_command.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/engine/reflect/event_list.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/game/game.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace zoq::app {
namespace {

// With no default case, a compiler can warn when a new TypeKind is left out here; "?" is reached
// only by a value that no case handles.
const char* typeKindName(TypeKind kind) {
  switch (kind) {
  case TypeKind::Record: return "record";
  case TypeKind::Object: return "object";
  case TypeKind::GameObject: return "game object";
  case TypeKind::Component: return "component";
  case TypeKind::Asset: return "asset";
  }
  return "?";
}

/// "list of reference to zoq::Light", "enum (None, Hold, Loop)".
std::string describeValue(const ValueCodec& codec) {
  const ValueShape& shape = codec.shape;
  const std::string kind = codec.kind;
  // Recursion unwraps nested lists, so a list of lists of int reads "list of list of int".
  if (shape.item != nullptr) return "list of " + describeValue(*shape.item());
  if (shape.type != nullptr) {
    if (kind == "record") return "record " + shape.type().name();
    if (kind == "reference") return "reference to " + shape.type().name();
    // A codec with a type that is neither a record nor a reference is taken to own its object.
    return "owned " + shape.type().name();
  }
  // An enum without a name list skips this branch and is shown by its bare kind.
  if (shape.names != nullptr) {
    std::string text = "enum (";
    bool first = true;
    for (std::string_view name : shape.names()) {
      text += (first ? "" : ", ") + std::string(name);
      first = false;
    }
    return text + ")";
  }
  return kind;
}

/// Every registered type, by full name.
std::vector<const TypeInfo*> sortedTypes() {
  // Copies the pointers, so sorting leaves the registry's own order alone.
  std::vector<const TypeInfo*> types(TypeRegistry::all().begin(), TypeRegistry::all().end());
  std::sort(types.begin(), types.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name() < b->name(); });
  return types;
}

/// A default instance of a type, to read the defaults of its fields from.
struct DefaultInstance {
  // At most one of the two is set. The record's type is erased, and shared_ptr<void> still
  // destroys it properly because it keeps the deleter it was created with.
  std::unique_ptr<Object> object;
  std::shared_ptr<void> record;
  [[nodiscard]] void* get() const { return object ? static_cast<void*>(object.get()) : record.get(); }
};

// Records are made without asking creatable(). A type of another kind that is not creatable leaves
// both pointers null, which makes get() null and defaultText() empty.
DefaultInstance defaultOf(const TypeInfo& type) {
  DefaultInstance instance;
  if (type.kind() == TypeKind::Record)
    instance.record = type.createRecord();
  else if (type.creatable())
    instance.object = type.create();
  return instance;
}

/// The field's default as compact JSON, "" when the type has no default instance.
std::string defaultText(const FieldInfo& field, const DefaultInstance& instance) {
  void* self = instance.get();
  // Empty text can stand for "no default" because even an empty string value is two quote
  // characters in JSON. Both listings test for it.
  if (self == nullptr) return {};
  JsonWriter writer(false);
  WriteContext context;
  field.codec->write(context, writer, field.access(self));
  return writer.take();
}

// Gives a blank table cell for a method without an argument. typesJson() calls argKindName()
// directly, so there None is written by its name.
std::string argText(ArgKind kind) { return kind == ArgKind::None ? std::string() : argKindName(kind); }

// Null is returned both for an empty name, meaning all types, and for an unknown one. Only the
// second fills `error`, so callers must test that and not the pointer.
const TypeInfo* selected(const std::string& name, std::string& error) {
  if (name.empty()) return nullptr;
  const TypeInfo* type = TypeRegistry::find(name);
  if (type == nullptr) error = "no type named '" + name + "'";
  return type;
}

// An unknown name gives an empty list, not an error, so typesText() would return "" and
// typesJson() an empty array. runTypes() rejects such names beforehand through selected().
std::vector<const TypeInfo*> typesFor(const std::string& name) {
  if (name.empty()) return sortedTypes();
  const TypeInfo* type = TypeRegistry::find(name);
  return type == nullptr ? std::vector<const TypeInfo*>{} : std::vector<const TypeInfo*>{type};
}

void registerAll() {
  registerEngineTypes();
  game::registerGameTypes();
}

// --- The JSON Schema -------------------------------------------------------------------------

std::string jsonText(std::string_view text) { return "\"" + JsonWriter::escape(text) + "\""; }

// Definitions and the references to them both take their key from here, so a change to the naming
// keeps them matched.
std::string defName(const TypeInfo& type) { return type.name(); }

// Only JSON escaping is applied, so a name must not contain '/' or '~', which have a meaning of
// their own in a JSON Pointer.
std::string refTo(const std::string& name) { return "{\"$ref\": \"#/$defs/" + JsonWriter::escape(name) + "\"}"; }

// A reference is a string, null, or an object that must have "object" and may add "component".
const char* kReferenceSchema =
    "{\"anyOf\": [{\"type\": \"string\"}, {\"type\": \"null\"}, {\"type\": \"object\", \"required\": [\"object\"], "
    "\"properties\": {\"object\": {\"type\": \"string\"}, \"component\": {\"type\": \"string\"}}, "
    "\"additionalProperties\": false}]}";

std::string valueSchema(const ValueCodec& codec) {
  const ValueShape& shape = codec.shape;
  const std::string kind = codec.kind;
  // The event list is recognised by the identity of its codec, ahead of the shape tests. The
  // reference resolves only if contentSchema() has added a definition for zoq::EventCall.
  if (&codec == &codecOf<EventList>()) return "{\"type\": \"array\", \"items\": " + refTo("zoq::EventCall") + "}";
  if (shape.item != nullptr) return "{\"type\": \"array\", \"items\": " + valueSchema(*shape.item()) + "}";
  if (shape.type != nullptr) {
    // Referring to the definition instead of expanding it here keeps a record that contains itself
    // from recursing without end.
    if (kind == "record") return refTo(defName(shape.type()));
    if (kind == "reference") return kReferenceSchema;
    // Other members are not forbidden, so an owned object's own fields pass without being checked.
    return "{\"type\": [\"object\", \"null\"], \"properties\": {\"type\": {\"type\": \"string\"}, \"name\": {\"type\": "
           "\"string\"}}}";
  }
  if (kind == "bool") return "{\"type\": \"boolean\"}";
  if (kind == "int") return "{\"type\": \"integer\"}";
  if (kind == "float") return "{\"type\": \"number\"}";
  if (kind == "string") return "{\"type\": \"string\"}";
  if (kind == "enum") {
    if (shape.names == nullptr) return "{\"type\": \"integer\"}";
    std::string names;
    for (std::string_view name : shape.names()) names += (names.empty() ? "" : ", ") + jsonText(name);
    // For the names None, Hold and Loop this accepts those three strings and also any integer,
    // such as 7.
    return "{\"anyOf\": [{\"enum\": [" + names + "]}, {\"type\": \"integer\"}]}";
  }
  // The three kinds share one length range, so the schema does not tell a two-number vector from a
  // four-number color.
  if (kind == "vector" || kind == "quaternion" || kind == "color")
    return "{\"type\": \"array\", \"items\": {\"type\": \"number\"}, \"minItems\": 2, \"maxItems\": 4}";
  // Every JSON type except an array is allowed.
  if (kind == "argument")
    return "{\"type\": [\"boolean\", \"number\", \"string\", \"null\", \"object\"]}";
  return "{}"; // kinds of their own (layer masks, shader properties): described in the docs
}

/// The members a type's JSON object may have: its fields, base classes first.
std::string propertiesOf(const TypeInfo& type, std::string extra) {
  // `extra` is either empty or complete members without a trailing comma. If it holds "type", the
  // first field is preceded by ", "; if it is empty, the first field starts the list.
  std::string properties = std::move(extra);
  type.forEachField([&](const FieldInfo& field) {
    properties += (properties.empty() ? "" : ", ") + jsonText(field.name) + ": " + valueSchema(*field.codec);
  });
  return "\"properties\": {" + properties + "}";
}

std::string typeNames(const TypeInfo& type) {
  std::string names = jsonText(type.name());
  // The short name is offered only when looking it up leads back to this very type. If it resolves
  // to another type, content has to use the full name.
  if (TypeRegistry::find(type.shortName()) == &type) names += ", " + jsonText(type.shortName());
  return names;
}

/// {"type": name, ...fields}, picked by "type" among `types`.
std::string typedUnion(const std::vector<const TypeInfo*>& types) {
  // JSON Schema requires "allOf" to have at least one entry, so `types` must not be empty.
  std::string branches;
  for (const TypeInfo* type : types) {
    // "required" belongs inside the "if" because "properties" also holds when the member is
    // absent; without it, an object lacking "type" would trigger every branch. A type that no
    // branch names triggers none, so its fields go unchecked.
    branches += std::string(branches.empty() ? "" : ", ") + "{\"if\": {\"properties\": {\"type\": {\"enum\": [" +
                typeNames(*type) + "]}}, \"required\": [\"type\"]}, \"then\": " + refTo(defName(*type)) + "}";
  }
  return "{\"type\": \"object\", \"required\": [\"type\"], \"properties\": {\"type\": {\"type\": \"string\"}}, "
         "\"allOf\": [" +
         branches + "]}";
}

} // namespace

std::string typesText(const std::string& name) {
  std::string out;
  for (const TypeInfo* type : typesFor(name)) {
    out += "## " + type->name() + "\n\n";
    out += std::string(typeKindName(type->kind()));
    if (type->base() != nullptr) out += ", based on " + type->base()->name();
    // Records are left out because defaultOf() can make them whatever creatable() says.
    if (!type->creatable() && type->kind() != TypeKind::Record) out += " (abstract)";
    out += "\n\n";
    // One instance serves all fields of the type and must outlive the loop, since each default is
    // read straight from its memory.
    const DefaultInstance instance = defaultOf(*type);
    if (!type->ownFields().empty()) {
      out += "| field | kind | default |\n| --- | --- | --- |\n";
      for (const FieldInfo& field : type->ownFields()) {
        std::string value = defaultText(field, instance);
        // A '|' would end the table cell early. A default of "a|b" therefore appears as "a/b"
        // here, while typesJson() keeps it unchanged.
        std::replace(value.begin(), value.end(), '|', '/');
        out += "| `" + field.name + "` | " + describeValue(*field.codec) + " | " +
               (value.empty() ? std::string() : "`" + value + "`") + " |\n";
      }
      out += "\n";
    }
    if (!type->ownMethods().empty()) {
      out += "| operation | argument |\n| --- | --- |\n";
      for (const MethodInfo& method : type->ownMethods())
        out += "| `" + method.name + "` | " + argText(method.arg) + " |\n";
      out += "\n";
    }
  }
  return out;
}

std::string typesJson(const std::string& name) {
  JsonWriter w;
  w.beginArray();
  for (const TypeInfo* type : typesFor(name)) {
    const DefaultInstance instance = defaultOf(*type);
    w.beginObject();
    w.key("name");
    w.value(type->name());
    w.key("kind");
    w.value(typeKindName(type->kind()));
    w.key("base");
    if (type->base() != nullptr)
      w.value(type->base()->name());
    else
      w.null();
    w.key("abstract");
    w.value(!type->creatable() && type->kind() != TypeKind::Record);
    w.key("fields");
    w.beginArray();
    for (const FieldInfo& field : type->ownFields()) {
      w.beginObject();
      w.key("name");
      w.value(field.name);
      w.key("kind");
      w.value(describeValue(*field.codec));
      const std::string value = defaultText(field, instance);
      // The key is left out when there is no default instance, which keeps that case apart from a
      // default that is null.
      if (!value.empty()) {
        w.key("default");
        // The text is already JSON. Passing it to value() would quote it, turning 0.5 into the
        // string "0.5".
        w.raw(value);
      }
      w.endObject();
    }
    w.endArray();
    w.key("operations");
    w.beginArray();
    for (const MethodInfo& method : type->ownMethods()) {
      w.beginObject();
      w.key("name");
      w.value(method.name);
      w.key("argument");
      w.value(argKindName(method.arg));
      w.endObject();
    }
    w.endArray();
    w.endObject();
  }
  w.endArray();
  return w.take() + "\n";
}

std::string referenceDocument() {
  return "# Reference of the reflected types\n\n"
         "Made by `zoq types` from the reflection tables (regenerate with `scripts/gen-reference.sh`; a test "
         "fails when this file is stale). Each type lists its own persisted fields, with their kinds and the "
         "values a new instance has, and the operations that event lists, timeline cues and input-script calls "
         "may name. Fields of the base types apply too. The file format of each kind is in "
         "[content-format.md](content-format.md).\n\n" +
         typesText();
}

std::string contentSchema() {
  std::vector<const TypeInfo*> components;
  std::vector<const TypeInfo*> assets;
  std::string defs;
  // `schema` is inserted as it stands and must be valid JSON; only the name is quoted and escaped.
  const auto addDef = [&](const std::string& name, const std::string& schema) {
    defs += std::string(defs.empty() ? "" : ",\n") + "    " + jsonText(name) + ": " + schema;
  };
  for (const TypeInfo* type : sortedTypes()) {
    if (type->kind() == TypeKind::Record) {
      // Unknown members are rejected, so propertiesOf() has to include inherited fields or content
      // that sets them would fail.
      addDef(defName(*type), "{\"type\": \"object\", " + propertiesOf(*type, "") + ", \"additionalProperties\": false}");
      continue;
    }
    // Types that cannot be created get no definition of their own; their fields still appear in
    // the definitions of the types derived from them.
    if (!type->creatable()) continue;
    // typedUnion() sends the whole object, "type" included, to this definition. Unless the member
    // is listed, "additionalProperties": false would reject every component and asset.
    const std::string typeMember = "\"type\": {\"type\": \"string\"}";
    if (type->isComponent()) {
      components.push_back(type);
      addDef(defName(*type),
             "{\"type\": \"object\", " + propertiesOf(*type, typeMember) + ", \"additionalProperties\": false}");
    } else if (type->isAsset()) {
      assets.push_back(type);
      addDef(defName(*type),
             "{\"type\": \"object\", " + propertiesOf(*type, typeMember) + ", \"additionalProperties\": false}");
    }
  }
  // Used for position, rotation and scale alike, so each accepts three or four numbers.
  const std::string vector3 = "{\"type\": \"array\", \"items\": {\"type\": \"number\"}, \"minItems\": 3, \"maxItems\": 4}";
  // The unions come after the loop because they need the complete lists. These fixed keys share
  // "$defs" with the type names, so no type may be called "component", "asset" or the like.
  addDef("component", typedUnion(components));
  addDef("asset", typedUnion(assets));
  // "children" refers back to this same definition, which allows nesting to any depth.
  addDef("gameObject",
         "{\"type\": \"object\", \"required\": [\"name\"], \"additionalProperties\": false, \"properties\": {"
         "\"name\": {\"type\": \"string\"}, \"active\": {\"type\": \"boolean\"}, "
         "\"layer\": {\"type\": [\"integer\", \"string\"]}, \"tag\": {\"type\": \"string\"}, "
         "\"transform\": {\"type\": \"object\", \"additionalProperties\": false, \"properties\": {\"position\": " +
             vector3 + ", \"rotation\": " + vector3 + ", \"scale\": " + vector3 +
             "}}, "
             "\"components\": {\"type\": \"array\", \"items\": " +
             refTo("component") + "}, \"children\": {\"type\": \"array\", \"items\": " + refTo("gameObject") + "}}}");
  addDef("scene", "{\"type\": \"object\", \"required\": [\"objects\"], \"additionalProperties\": false, "
                  "\"properties\": {\"objects\": {\"type\": \"array\", \"items\": " +
                      refTo("gameObject") + "}}}");
  addDef("template", "{\"type\": \"object\", \"required\": [\"template\"], \"additionalProperties\": false, "
                     "\"properties\": {\"template\": " +
                         refTo("gameObject") + "}}");
  // The layer pattern admits the keys 0 to 31 without leading zeros: "7", "29" and "31" match,
  // "07" and "32" do not. The resolution scale must be above 0.
  addDef("project",
         "{\"type\": \"object\", \"required\": [\"scenes\"], \"additionalProperties\": false, \"properties\": {"
         "\"name\": {\"type\": \"string\"}, "
         "\"scenes\": {\"type\": \"array\", \"minItems\": 1, \"items\": {\"type\": \"string\"}}, "
         "\"startScene\": {\"type\": \"string\"}, "
         "\"locales\": {\"type\": \"array\", \"items\": {\"type\": \"string\"}}, "
         "\"startupLocale\": {\"type\": \"string\"}, "
         "\"layers\": {\"type\": \"object\", \"propertyNames\": {\"pattern\": \"^([0-9]|[12][0-9]|3[01])$\"}, "
         "\"additionalProperties\": {\"type\": \"string\"}}, "
         "\"tags\": {\"type\": \"array\", \"items\": {\"type\": \"string\"}}, "
         "\"headset\": {\"type\": \"object\", \"additionalProperties\": false, \"properties\": {"
         "\"present\": {\"type\": \"boolean\"}, \"runtimeName\": {\"type\": \"string\"}, "
         "\"eyeTextureResolutionScale\": {\"type\": \"number\", \"exclusiveMinimum\": 0}}}}}");
  // Each alternative requires a different member: "scenes" for a project, "objects" for a scene,
  // "template" for a template and "type" for an asset. A file with none of them matches nothing.
  return "{\n  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n"
         "  \"title\": \"zoq content\",\n"
         "  \"description\": \"A project.json, a scene, an object template or a data asset (timelines included). "
         "Editors may point at #/$defs/project, #/$defs/scene, #/$defs/template or #/$defs/asset.\",\n"
         "  \"anyOf\": [" +
         refTo("project") + ", " + refTo("scene") + ", " + refTo("template") + ", " + refTo("asset") +
         "],\n  \"$defs\": {\n" + defs + "\n  }\n}\n";
}

int runTypes(const TypesOptions& options, std::FILE* out, std::FILE* err) {
  registerAll();
  std::string error;
  // Called only for `error`. Testing the name before any text is built means an unknown type
  // writes nothing to `out`.
  selected(options.name, error);
  if (!error.empty()) {
    std::fprintf(err, "zoq: types: %s\n", error.c_str());
    return kExitUsage;
  }
  const std::string text = options.format == OutputFormat::Json ? typesJson(options.name) : typesText(options.name);
  std::fputs(text.c_str(), out);
  return kExitOk;
}

// Takes no type name, so unlike runTypes() it has no usage error to return.
int runSchema(std::FILE* out) {
  registerAll();
  std::fputs(contentSchema().c_str(), out);
  return kExitOk;
}

} // namespace zoq::app
