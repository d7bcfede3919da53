#pragma once
// What the device reports about itself: graphics API, memory, processor.
//
// A headless run has no graphics device and must log the same on every machine, so the values are
// fixed ones describing the headless device rather than read from the host. Tests and tools may set
// them.
//
//   const SystemInfo& info = SystemInfo::of(world);
//   log::info("cores: " + std::to_string(info.processorCount));

#include "zoq/engine/core/world.hpp"

#include <string>

namespace zoq {

class SystemInfo final : public WorldExtension {
public:
  explicit SystemInfo(World&) {}
  static SystemInfo& of(World& world) { return world.extension<SystemInfo>(); }

  /// Name of the graphics API.
  std::string graphicsDeviceType = "Null";
  /// Video memory in MB.
  int graphicsMemorySize = 0;
  int processorCount = 1;
  /// In MHz.
  int processorFrequency = 0;
  /// In MB.
  int systemMemorySize = 0;
};

} // namespace zoq
