#pragma once
// Hides one UI image while the application has no focus. An image that was already off when
// focus went stays off when it comes back.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/ui/ui.hpp"

namespace zoq::game {

class DisableOnFocusLost final : public Behaviour {
  ZOQ_OBJECT(DisableOnFocusLost, Behaviour)
public:
  /// The image to hide; the image on this component's own object when not set.
  Handle<Image> ToDisable;
  /// The image was disabled by this component and is enabled again when focus returns.
  bool disabled = false;

  void start() override;
  void onApplicationFocus(bool hasFocus) override;

private:
  Image* target();
};

} // namespace zoq::game
