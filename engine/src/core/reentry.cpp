/*
 * Counts nested callbacks per thread and marks guards beyond kMaxCallbackNesting as refused.
 * Guards must end in reverse order of construction, as scoped locals do, because each one restores
 * the origin it saved.
 */
#include "zoq/engine/core/reentry.hpp"

#include "zoq/engine/core/log.hpp"

namespace zoq {
namespace {

struct Nesting {
  int depth = 0;
  bool unwinding = false;
  const std::string* origin = nullptr; // innermost level that named itself
};

thread_local Nesting nesting;

const std::string kNone;

} // namespace

ReentryGuard::ReentryGuard(const std::string* origin) : outerOrigin_(nesting.origin) {
  // Refused levels count too, since the destructor decrements for them as well.
  ++nesting.depth;
  // Only the pointer is kept, so the string must outlive the guard.
  if (origin != nullptr && !origin->empty()) nesting.origin = origin;
  if (nesting.depth > kMaxCallbackNesting) {
    refused_ = true;
    // One chain logs once: the flag stays set until depth is back to 0.
    if (!nesting.unwinding) {
      nesting.unwinding = true;
      const std::string& where = nesting.origin != nullptr ? *nesting.origin : kNone;
      log::error((where.empty() ? std::string() : where + ": ") + "event lists, activation changes and messages nest more than " +
                 std::to_string(kMaxCallbackNesting) +
                 " deep (content that calls itself again); the rest of this chain is skipped");
    }
  }
}

ReentryGuard::~ReentryGuard() {
  nesting.origin = outerOrigin_;
  if (--nesting.depth == 0) nesting.unwinding = false;
}

bool ReentryGuard::unwinding() { return nesting.unwinding; }

int ReentryGuard::depth() { return nesting.depth; }

} // namespace zoq
