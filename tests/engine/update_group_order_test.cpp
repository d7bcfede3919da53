// The per-frame passes run each type's components together, types in registration order, however
// late the first component of a type arrives, and a type whose components are all gone leaves no
// trace in the pass.

#include "test_world.hpp"

#include "zoq/engine/engine.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace zoq::testing {

std::vector<std::string>& updateGroupJournal() {
  static std::vector<std::string> entries;
  return entries;
}

class EarlyUpdater : public Behaviour {
  ZOQ_OBJECT(EarlyUpdater, Behaviour)
public:
  void update() override { updateGroupJournal().push_back("early " + gameObject().name()); }
  void lateUpdate() override { updateGroupJournal().push_back("early late " + gameObject().name()); }
};

class LateUpdater : public Behaviour {
  ZOQ_OBJECT(LateUpdater, Behaviour)
public:
  void update() override { updateGroupJournal().push_back("late " + gameObject().name()); }
};

ZOQ_DEFINE_TYPE(EarlyUpdater, "zoq::testing::EarlyUpdater") {}
ZOQ_DEFINE_TYPE(LateUpdater, "zoq::testing::LateUpdater") {}

namespace {

using ::testing::ElementsAre;

class UpdateGroupOrder : public TestWorld {
protected:
  UpdateGroupOrder() {
    // Registered in this order (a no-op when another test registered them first, in the same order).
    (void)EarlyUpdater::staticType();
    (void)LateUpdater::staticType();
    updateGroupJournal().clear();
  }
  template <class T>
  T* add(const std::string& name) {
    return world().createGameObject(name, &testScene())->addComponent<T>();
  }
};

TEST_F(UpdateGroupOrder, TypesRunInRegistrationOrderWhateverOrderTheyArrive) {
  ASSERT_LT(EarlyUpdater::staticType().index(), LateUpdater::staticType().index());
  add<LateUpdater>("L1");
  run(1);
  EXPECT_THAT(updateGroupJournal(), ElementsAre("late L1"));

  updateGroupJournal().clear();
  EarlyUpdater* e1 = add<EarlyUpdater>("E1");
  add<LateUpdater>("L2");
  add<EarlyUpdater>("E2");
  run(1);
  EXPECT_THAT(updateGroupJournal(),
              ElementsAre("early E1", "early E2", "late L1", "late L2", "early late E1", "early late E2"));

  updateGroupJournal().clear();
  world().destroyImmediate(&e1->gameObject());
  world().destroyImmediate(&testScene().roots().back()->transform().gameObject()); // E2
  run(1);
  EXPECT_THAT(updateGroupJournal(), ElementsAre("late L1", "late L2"));
  EXPECT_EQ(world().updateLists().size(UpdateLists::Update), 2u);
  EXPECT_EQ(world().updateLists().size(UpdateLists::LateUpdate), 0u);

  updateGroupJournal().clear();
  add<EarlyUpdater>("E3");
  run(1);
  EXPECT_THAT(updateGroupJournal(), ElementsAre("early E3", "late L1", "late L2", "early late E3"));
}

} // namespace
} // namespace zoq::testing
