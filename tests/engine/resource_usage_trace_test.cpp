// Releasing unused resources sees every way live state can hold one: a reference field, a
// reference inside an event call's argument (a value the walk does not enter but writes), a
// material's texture, and nothing through plain values.

#include "content_types.hpp"
#include "test_world.hpp"

#include <gmock/gmock.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace zoq::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(ZOQ_FIXTURES_DIR) / "resources" / "project";

class ResourceUsageTrace : public TestWorld {
public:
  ResourceUsageTrace() {
    registerContentTestTypes();
    static int counter = 0;
    dir_ =
        fs::temp_directory_path() / ("zoq_usage_trace_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::remove_all(dir_);
    fs::copy(kFixture, dir_, fs::copy_options::recursive);
    project_ = Project::open(dir_);
    project_->install(world());
  }
  ~ResourceUsageTrace() override {
    world_.reset(); // before the project it refers to
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  ResourceUsageTrace(const ResourceUsageTrace&) = delete;
  ResourceUsageTrace& operator=(const ResourceUsageTrace&) = delete;

protected:
  Lamp& lamp() {
    if (lamp_ == nullptr) lamp_ = world().createGameObject("Lamp", &testScene())->addComponent<Lamp>();
    return *lamp_;
  }

  fs::path dir_;
  std::unique_ptr<Project> project_;
  Lamp* lamp_ = nullptr;
};

struct Holder {
  const char* name;
  std::function<void(Lamp&, Object*)> hold; // null lets go
};

TEST_F(ResourceUsageTrace, AResourceHeldAnyWayIsKeptAndReleasedOnceLetGo) {
  const Holder holders[] = {
      {"a reference field", [](Lamp& l, Object* o) { l.anything = o; }},
      {"an event call's argument",
       [](Lamp& l, Object* o) {
         l.onLit.calls.clear();
         if (o != nullptr)
           l.onLit.calls.push_back(EventCall{{}, "GameObject", "SetActive", EventArg(Handle<Object>(o))});
       }},
      {"a list of plain values beside a reference",
       [](Lamp& l, Object* o) {
         l.pattern = {1, 2, 3};
         l.presets.assign(2, LampSettings{});
         l.anything = o;
       }},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.name);
    const Handle<TextAsset> text = Resources::load<TextAsset>(world(), "Scenarios/Day/mapconfig");
    ASSERT_TRUE(text);
    holder.hold(lamp(), text.get());
    EXPECT_EQ(world().assets().releaseResources(), 0u);
    EXPECT_TRUE(text);
    holder.hold(lamp(), nullptr);
    EXPECT_EQ(world().assets().releaseResources(), 1u);
    EXPECT_FALSE(text);
  }
}

TEST_F(ResourceUsageTrace, WhatAHeldResourceRefersToIsKeptWithIt) {
  // The lamp holds a material resource by a plain object reference; the material names its
  // texture through its shader properties.
  const Handle<Material> material = Resources::load<Material>(world(), "Scenarios/Day/M");
  ASSERT_TRUE(material);
  const Handle<Texture> detail = material->getTexture("_DetailTex");
  ASSERT_TRUE(detail);
  lamp().anything = material.get();
  EXPECT_EQ(world().assets().releaseResources(), 0u);
  EXPECT_TRUE(detail);
  lamp().anything = nullptr;
  EXPECT_EQ(world().assets().releaseResources(), 2u);
  EXPECT_FALSE(material);
  EXPECT_FALSE(detail);
}

} // namespace
} // namespace zoq::testing
