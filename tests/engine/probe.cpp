/*
 * Keeps the journal shared by Probe objects, filters its entries by hook name, and registers Ping
 * and Say as named methods of the reflected type.
 */
#include "probe.hpp"

namespace zoq::testing {

ZOQ_DEFINE_TYPE(Probe, "zoq::testing::Probe") {
  t.method<&Probe::Ping>("Ping");
  t.method<&Probe::Say>("Say");
}

std::vector<std::string>& Probe::journal() {
  static std::vector<std::string> entries;
  return entries;
}

std::vector<std::string> journalOf(std::initializer_list<const char*> hooks) {
  std::vector<std::string> out;
  for (const std::string& entry : Probe::journal()) {
    if (hooks.size() == 0) {
      out.push_back(entry);
      continue;
    }
    // Splits at the first dot: "Root.update" gives "update".
    const std::string hook = entry.substr(entry.find('.') + 1);
    for (const char* h : hooks)
      if (hook == h) out.push_back(entry);
  }
  return out;
}

} // namespace zoq::testing
