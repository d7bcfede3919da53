// Saving bindings when the tracks can't be named: nothing already saved may be lost.

#include "timeline_bindings_fixture.hpp"

#include "zoq/game/timeline_bindings/timeline_controller.hpp"

#include <gmock/gmock.h>

#include <limits>

namespace zoq::game::timeline_test {
namespace {

class SaveBindingsFailure : public TimelineBindingsTest {};

TEST_F(SaveBindingsFailure, ACounterAtItsEndKeepsTheSavedRecordsNamesAndMarkers) {
  TimelineAsset& tl = timeline("TL");
  TrackAsset& saved = addTrack<LampTrack>(tl, "NONE");
  TimelineController& controller = director(scene("Main"), tl);
  Lamp* lamp = chain(loadScene("Set"), "Stage/Lamp")->addComponent<Lamp>();
  controller.pd->setBinding(saved, lamp);
  controller.SaveBindings();
  ASSERT_EQ(controller.data->bindings.size(), 1u);
  const TimelineTrackBinding before = controller.data->bindings[0];

  // A new track needs a number the counter can't give.
  addTrack<LampTrack>(tl, "NONE");
  controller.SetCounter(std::numeric_limits<std::int32_t>::max());
  EXPECT_THROW(controller.SaveBindings(), Error);

  ASSERT_EQ(controller.data->bindings.size(), 1u) << "the saved records were lost";
  EXPECT_EQ(controller.data->bindings[0].streamName, before.streamName);
  EXPECT_EQ(controller.data->bindings[0].objectName, "Lamp");
  EXPECT_EQ(saved.name(), "TL###0");
  EXPECT_EQ(tl.tracks.at(1)->name(), "NONE");
  EXPECT_EQ(controller.GetAllSceneBindings().size(), 1u);

  // The records still bind a fresh copy of the player.
  controller.pd->setBinding(saved, nullptr);
  controller.ResolveBindings();
  EXPECT_EQ(controller.pd->getBinding(saved), lamp);
}

} // namespace
} // namespace zoq::game::timeline_test
