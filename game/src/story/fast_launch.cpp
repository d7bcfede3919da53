/*
 * Gives each of three episodes its own method without parameters, registered by name, which hands
 * the matching Episode value to ChapterStaticManager::RestartProject; a further episode needs both
 * a method and a registration line.
 */
#include "zoq/game/story/fast_launch.hpp"

#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/game/story/chapter_static_manager.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(FastLaunch, "zoq::game::FastLaunch") {
  t.method<&FastLaunch::LaunchEp1>("LaunchEp1");
  t.method<&FastLaunch::LaunchEp2>("LaunchEp2");
  t.method<&FastLaunch::LaunchEp3>("LaunchEp3");
}

void FastLaunch::LaunchEp1() { ChapterStaticManager::RestartProject(ChapterStaticManager::Episode::EP_01); }
void FastLaunch::LaunchEp2() { ChapterStaticManager::RestartProject(ChapterStaticManager::Episode::EP_02); }
void FastLaunch::LaunchEp3() { ChapterStaticManager::RestartProject(ChapterStaticManager::Episode::EP_03); }

} // namespace zoq::game
