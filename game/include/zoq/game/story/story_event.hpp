#pragma once
// A plain multicast event of the story flow: a step's completion, a level loaded or failed, a
// chapter step started or finished.
//
//   const int id = levels.OnLevelLoaded.Subscribe([](const std::string& level) { ... });
//   ...
//   levels.OnLevelLoaded.Unsubscribe(id);
//
// Each subscription is separate: the same handler subscribed twice is called twice. A handler may
// subscribe or unsubscribe anything (itself included) while the event is being raised: handlers
// added meanwhile wait for the next raise, handlers removed meanwhile are skipped, and the handler
// that is running stays alive until it returns.
//
// An owner key, when given, lets a subscriber remove its subscription without keeping the id.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zoq::game {

template <class... Args>
class StoryEvent {
public:
  using Handler = std::function<void(Args...)>;

  /// Adds a handler at the end of the list. Returns its id (never 0).
  int Subscribe(Handler handler, const void* owner = nullptr) {
    const int id = nextId_++;
    entries_.push_back(Entry{id, owner, std::make_shared<Handler>(std::move(handler))});
    return id;
  }

  /// Removes the subscription with this id; an unknown id changes nothing.
  void Unsubscribe(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }

  /// Removes the most recent subscription made for `owner`. Returns false when there is none.
  bool UnsubscribeOwner(const void* owner) {
    const auto found =
        std::find_if(entries_.rbegin(), entries_.rend(), [owner](const Entry& e) { return e.owner == owner; });
    if (found == entries_.rend()) return false;
    entries_.erase(std::next(found).base());
    return true;
  }

  /// Calls every handler in subscription order; nothing when there is none.
  void Invoke(Args... args) const {
    if (entries_.empty()) return;
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& entry : snapshot) {
      if (!subscribed(entry.id)) continue;
      (*entry.handler)(args...);
    }
  }

  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  [[nodiscard]] bool subscribed(int id) const {
    return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  }
  void clear() noexcept { entries_.clear(); }

private:
  struct Entry {
    int id;
    const void* owner;
    std::shared_ptr<Handler> handler; // shared: a raise in progress keeps the running handler alive
  };
  std::vector<Entry> entries_;
  int nextId_ = 1;
};

} // namespace zoq::game
