// zoq-docs: writes the texts made from the command table and the reflection tables (the man page,
// the bash completion, the README's command block, docs/reference.md). The build runs it for the
// man page and the completion; scripts/gen-reference.sh for the documents.

#include "command_definitions.hpp"
#include "types_command.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/game/game.hpp"

#include <cstdio>
#include <string_view>

#ifndef ZOQ_VERSION
#define ZOQ_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
  const std::string_view what = argc == 2 ? argv[1] : "";
  std::string text;
  if (what == "man") {
    text = zoq::app::manPage(ZOQ_VERSION);
  } else if (what == "completion") {
    text = zoq::app::bashCompletion();
  } else if (what == "commands") {
    text = zoq::app::commandBlock();
  } else if (what == "reference") {
    zoq::registerEngineTypes();
    zoq::game::registerGameTypes();
    text = zoq::app::referenceDocument();
  } else {
    std::fputs("usage: zoq-docs man|completion|commands|reference\n", stderr);
    return 2;
  }
  std::fputs(text.c_str(), stdout);
  return 0;
}
