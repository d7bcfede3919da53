#pragma once
// Asking for memory ahead of its use. Look-ups that chase pointers through scattered objects (ids to
// components, paths to objects) run much faster in groups: each step asks for what the next step
// reads for the whole group, and the reads then overlap instead of waiting one after the other.

#include <cstddef>

namespace zoq {

/// Asks for every cache line `object` spans (heap objects are only 16-byte aligned, so a member
/// near the end of a small object may sit on the next line).
template <class T>
inline void prefetchObject(const T* object) noexcept {
  if (object == nullptr) return;
  const char* bytes = reinterpret_cast<const char*>(object);
  for (std::size_t offset = 0; offset < sizeof(T); offset += 64) __builtin_prefetch(bytes + offset);
  __builtin_prefetch(bytes + sizeof(T) - 1);
}

} // namespace zoq
