#pragma once
// Messages carried by the message bus. They hold no data: the type is the message.

namespace zoq::game {

/// Base of every message type.
class Message {
public:
  virtual ~Message() = 0;

protected:
  Message() = default;
  Message(const Message&) = default;
  Message& operator=(const Message&) = default;
};

inline Message::~Message() = default;

/// Pause the chapter's progression.
class OnPauseChapterMessage final : public Message {};

/// Resume the chapter's progression (the chapter moves on to its next step if it was paused).
class OnResumeChapterMessage final : public Message {};

} // namespace zoq::game
