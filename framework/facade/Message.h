#pragma once
// The one message class the facade sends. Bodies in use: none, text (std::string),
// NotiConst::MsgProgress, NotiConst::MsgUpdateProgress (its text form is its speed) and the
// socket pair (int32_t id, std::shared_ptr<ByteBuffer>).
#include <any>
#include <optional>
#include <string>

#include "framework/facade/IMessage.h"

class Message : public IMessage {
 public:
  explicit Message(std::string name);
  Message(std::string name, std::any body);
  Message(std::string name, std::any body, std::optional<std::string> type);

  const std::string& Name() const override { return m_name; }
  const std::any& Body() const override { return m_body; }
  void SetBody(std::any body) override { m_body = std::move(body); }
  const std::optional<std::string>& Type() const override { return m_type; }
  void SetType(std::optional<std::string> type) override { m_type = std::move(type); }
  // "Notification Name: N\nBody:B\nType:T", with "null" for a missing body or type.
  std::string ToString() const override;

  // The text form of a body: text as itself, numbers in decimal, "null" for none.
  static std::string BodyText(const std::any& body);

 private:
  std::string m_name;
  std::optional<std::string> m_type;
  std::any m_body;
};
