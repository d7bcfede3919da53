#include "zoq/engine/engine.hpp"

namespace zoq {

void registerEngineTypes() {
  // Order matters: it fixes the type indexes, and so the order of per-frame type groups.
  (void)Object::staticType();
  (void)GameObject::staticType();
  (void)Component::staticType();
  (void)Behaviour::staticType();
  (void)Transform::staticType();
  (void)Scene::staticType();
  (void)Asset::staticType();
  (void)EventCall::staticType();
}

} // namespace zoq
