#include "test_world.hpp"

#include "zoq/game/core/initializable.hpp"

namespace zoq::game::initializable_test {

class CountingInit final : public AInitializable {
  ZOQ_OBJECT(CountingInit, AInitializable)
public:
  void Init() override { ++calls; }
  int calls = 0;
};
ZOQ_DEFINE_TYPE(CountingInit, "zoq::game::initializable_test::CountingInit") {}

using InitializableTest = zoq::testing::TestWorld;

// Event lists and the load-template step reach Init by name; the call must land on the override.
TEST_F(InitializableTest, InitCalledByNameRunsTheOverride) {
  ASSERT_EQ(TypeRegistry::find("AInitializable"), &AInitializable::staticType());
  GameObject* object = world().createGameObject("Template copy", &testScene());
  auto* counting = object->addComponent<CountingInit>();
  invokeMethod(*counting, "Init", EventArg{});
  EXPECT_EQ(counting->calls, 1);

  auto* base = object->addComponent<AInitializable>();
  EXPECT_NO_THROW(invokeMethod(*base, "Init", EventArg{}));
}

} // namespace zoq::game::initializable_test
