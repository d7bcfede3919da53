#include "zoq/engine/core/object.hpp"

#include "zoq/engine/reflect/reflection.hpp"

#include <vector>

namespace zoq {
namespace {

using Slot = detail::HandleSlot;

// Slot 0 is never used, so a zero handle is always null.
struct HandleTable {
  std::vector<Slot> slots{Slot{}};
  std::vector<std::uint32_t> free;
  std::int32_t nextId = 1;
  std::size_t live = 0;
};

// Never destroyed: objects held by static objects of a program (a world kept until exit) are
// destroyed after every function-local static, whatever the order of construction was.
HandleTable& table() {
  static HandleTable& t = *new HandleTable;
  return t;
}

} // namespace

Object::Object() : Object(std::string()) {}

Object::Object(std::string name) : name_(std::move(name)) {
  HandleTable& t = table();
  if (!t.free.empty()) {
    slot_ = t.free.back();
    t.free.pop_back();
  } else {
    slot_ = static_cast<std::uint32_t>(t.slots.size());
    t.slots.push_back(Slot{});
    detail::handleTableView = {t.slots.data(), t.slots.size()};
  }
  Slot& s = t.slots[slot_];
  s.object = this;
  generation_ = s.generation;
  instanceId_ = t.nextId++;
  ++t.live;
}

Object::~Object() {
  HandleTable& t = table();
  Slot& s = t.slots[slot_];
  s.object = nullptr;
  // Generation 0 is reserved for empty handles.
  if (++s.generation == 0) s.generation = 1;
  t.free.push_back(slot_);
  --t.live;
}

void Object::resetInstanceIds() {
  HandleTable& t = table();
  if (t.live == 0) t.nextId = 1;
}

std::string Object::toString() const { return name_ + " (" + type().name() + ")"; }

const TypeInfo& Object::staticType() {
  static const TypeInfo& type = []() -> const TypeInfo& {
    auto* t = new TypeInfo("zoq::Object", nullptr, TypeKind::Object);
    TypeRegistry::add(*t);
    return *t;
  }();
  return type;
}

} // namespace zoq
