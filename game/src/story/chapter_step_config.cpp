/*
 * Registers the step record's members under string keys and turns a step type into text. The keys
 * are separate from the member pointers, so renaming a member leaves its key as it was unless the
 * string is edited too.
 */
#include "zoq/game/story/chapter_step_config.hpp"

namespace zoq::game {

ZOQ_DEFINE_RECORD(ChapterStepConfig, "zoq::game::ChapterStepConfig") {
  t.field<&ChapterStepConfig::expand>("expand");
  t.field<&ChapterStepConfig::currentSceneIndex>("currentSceneIndex");
  t.field<&ChapterStepConfig::currentPlayableDirector>("currentPlayableDirector");
  t.field<&ChapterStepConfig::nextConfigType>("nextConfigType");
  t.field<&ChapterStepConfig::type>("type");
  t.field<&ChapterStepConfig::waitCompleteBeforeContinue>("waitCompleteBeforeContinue");
  t.field<&ChapterStepConfig::levelIDs>("levelIDs");
  t.field<&ChapterStepConfig::prefabs>("prefabs");
  t.field<&ChapterStepConfig::gameEvent>("gameEvent");
  t.field<&ChapterStepConfig::playableDirector>("playableDirector");
  t.field<&ChapterStepConfig::timelinePlayAll>("timelinePlayAll");
  t.field<&ChapterStepConfig::timelineResume>("timelineResume");
  t.field<&ChapterStepConfig::timelinePlayToEnd>("timelinePlayToEnd");
  t.field<&ChapterStepConfig::timelineFrom>("timelineFrom");
  t.field<&ChapterStepConfig::timelineTo>("timelineTo");
}

// Scans the enum's name table and returns the name of the first entry whose value matches.
std::string typeName(ChapterStepConfig::types type) {
  for (const auto& [value, name] : zoqEnumNames(type))
    if (value == type) return std::string(name);
  // A value without a table entry comes out as its number, so an unnamed 42 gives "42".
  return std::to_string(static_cast<int>(type));
}

} // namespace zoq::game
