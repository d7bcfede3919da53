#pragma once
// World snapshots: the inspectable state of a run as one JSON document (docs/snapshot-format.md).
//
// The document starts with the clock and the scenes with their object trees; then come named
// sections, in a fixed order. The engine writes placeholders (an empty object or list) for the
// sections whose subsystems fill them in later; a subsystem replaces a section's writer, or adds a
// section of its own, with registerSnapshotSection.

#include "zoq/engine/reflect/json.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace zoq {

class Object;
class Scene;
class World;

/// Writes exactly one JSON value (the section's) with `writer`. References inside reflected
/// fields go through `context` (scene paths and asset paths).
using SnapshotSectionWriter = std::function<void(World& world, JsonWriter& writer, WriteContext& context)>;

/// Sets the writer of a section. A known name keeps its place in the document; a new name is
/// added after the existing sections. Registered for the whole process.
void registerSnapshotSection(std::string name, SnapshotSectionWriter writer);

/// The whole snapshot, pretty-printed, ending with a newline.
std::string writeSnapshot(World& world);

/// The text a snapshot writes for a reference to `object`:
/// - an object in a scene: its path, "/Root/Child", prefixed with "<scene>:" when the object is not
///   in `scene` (the scene being written; null prefixes every path);
/// - a component: its object's text followed by " (<short type name>)";
/// - an asset, or the root of a template asset: its project-relative path; an object inside a
///   template: "<template path>:<path in the template>";
/// - a scene: its name; anything else: "<name> (<type>)".
std::string snapshotReferenceText(World& world, const Object& object, const Scene* scene);

} // namespace zoq
