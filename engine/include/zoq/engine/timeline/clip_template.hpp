#pragma once
// A clip's template: the clip behaviour whose values a track family's clip holds, and of which
// every playing graph gets its own copy.
//
//   class GlowClip final : public ClipAsset {
//     ZOQ_OBJECT(GlowClip, ClipAsset)
//   public:
//     ClipTemplate<GlowBehaviour> template_;   // persisted as "template"
//     std::unique_ptr<PlayableBehaviour> createBehaviour(TimelineGraph&, GameObject&) override {
//       return template_.instantiate();
//     }
//   };
//
// In a file the template is written as the behaviour's own fields, {"intensity": 2}; a "type" member
// may be given as well ({"type": "GlowBehaviour", "intensity": 2}) and must then name the
// behaviour's type or one derived from it. A template left out has the behaviour's default values.

#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/timeline/timeline.hpp"

#include <memory>

namespace zoq {

/// A new behaviour of `source`'s run-time type with a copy of every reflected field and its name.
/// References are copied as they are, or through `context` when one is given (a copied hierarchy).
/// This is how a clip's behaviour is made from its template.
[[nodiscard]] std::unique_ptr<PlayableBehaviour> copyBehaviour(const PlayableBehaviour& source,
                                                               const CopyContext* context = nullptr);

namespace detail {
/// Reads a template of type `base` (or a type derived from it that the "type" member names). Null
/// only while the context defers making objects (ReadContext::deferObjects).
std::unique_ptr<PlayableBehaviour> readClipTemplate(ReadContext& context, const JsonElement& value,
                                                    const TypeInfo& base);
/// Writes its fields, with "type" only when it is not exactly `base`.
void writeClipTemplate(WriteContext& context, JsonWriter& writer, const PlayableBehaviour& behaviour,
                       const TypeInfo& base);
} // namespace detail

/// The template clip behaviour of a clip. Never empty: a new one holds a default `B`.
template <class B>
class ClipTemplate {
  static_assert(std::is_base_of_v<PlayableBehaviour, B>, "a clip template is a clip behaviour");

public:
  ClipTemplate() : value_(std::make_unique<B>()) {}
  ClipTemplate(ClipTemplate&&) noexcept = default;
  ClipTemplate& operator=(ClipTemplate&&) noexcept = default;
  ClipTemplate(const ClipTemplate&) = delete;
  ClipTemplate& operator=(const ClipTemplate&) = delete;
  ~ClipTemplate() = default;

  B* operator->() const noexcept { return value_.get(); }
  B& operator*() const noexcept { return *value_; }
  [[nodiscard]] B& get() const noexcept { return *value_; }

  /// A copy for one clip instance of a playing graph.
  [[nodiscard]] std::unique_ptr<B> instantiate() const {
    return std::unique_ptr<B>(static_cast<B*>(copyBehaviour(*value_).release()));
  }

  /// Replaces the template (a null one becomes a default `B`).
  void reset(std::unique_ptr<B> value) { value_ = value ? std::move(value) : std::make_unique<B>(); }

private:
  std::unique_ptr<B> value_;
};

template <class B>
struct Codec<ClipTemplate<B>> {
  static constexpr const char* kind = "object";
  /// An owned behaviour, for tools that walk content.
  static ValueShape shape() {
    ValueShape s;
    s.type = []() -> const TypeInfo& { return B::staticType(); };
    s.object = [](const void* v) -> const Object* { return &static_cast<const ClipTemplate<B>*>(v)->get(); };
    return s;
  }
  static void read(ReadContext& c, const JsonElement& e, ClipTemplate<B>& v) {
    std::unique_ptr<PlayableBehaviour> made = detail::readClipTemplate(c, e, B::staticType());
    if (made) v.reset(std::unique_ptr<B>(static_cast<B*>(made.release()))); // else read again later
  }
  static void write(WriteContext& c, JsonWriter& w, const ClipTemplate<B>& v) {
    detail::writeClipTemplate(c, w, v.get(), B::staticType());
  }
  static void copy(const CopyContext& c, ClipTemplate<B>& target, const ClipTemplate<B>& source) {
    target.reset(std::unique_ptr<B>(static_cast<B*>(copyBehaviour(source.get(), &c).release())));
  }
};

} // namespace zoq
