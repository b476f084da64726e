/*
 * Holds a message's name, body and optional type and turns them into readable text, testing the
 * body in turn against the types known here.
 */
#include "framework/facade/Message.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <utility>

#include "framework/config/ClassName.h"
#include "framework/facade/NotiConst.h"

class ByteBuffer;

Message::Message(std::string name) : m_name(std::move(name)) {}

Message::Message(std::string name, std::any body) : m_name(std::move(name)), m_body(std::move(body)) {}

Message::Message(std::string name, std::any body, std::optional<std::string> type)
    : m_name(std::move(name)), m_type(std::move(type)), m_body(std::move(body)) {}

std::string Message::ToString() const {
  return "Notification Name: " + m_name + "\nBody:" + BodyText(m_body) + "\nType:" + m_type.value_or("null");
}

namespace {
// A stream writes up to six significant digits and drops trailing zeros: 0.5f gives "0.5", where
// std::to_string would give "0.500000".
template <class T>
std::string Decimal(T v) {
  std::ostringstream out;
  out << v;
  return out.str();
}
}  // namespace

// any_cast on a pointer matches the exact stored type and yields null otherwise, with no numeric
// conversion: a uint32_t body matches no test and ends as its type's name from ClassName. A pair
// of 7 and an empty buffer pointer gives "[7, null]".
std::string Message::BodyText(const std::any& body) {
  if (!body.has_value()) return "null";
  if (auto* s = std::any_cast<std::string>(&body)) return *s;
  if (auto* s = std::any_cast<const char*>(&body)) return *s ? *s : "null";
  if (auto* v = std::any_cast<bool>(&body)) return *v ? "true" : "false";
  if (auto* v = std::any_cast<int32_t>(&body)) return std::to_string(*v);
  if (auto* v = std::any_cast<int64_t>(&body)) return std::to_string(*v);
  if (auto* v = std::any_cast<float>(&body)) return Decimal(*v);
  if (auto* v = std::any_cast<double>(&body)) return Decimal(*v);
  if (auto* p = std::any_cast<NotiConst::MsgProgress>(&body))
    return "MsgProgress(" + p->notice + ", " + Decimal(p->progress) + ")";
  if (auto* p = std::any_cast<NotiConst::MsgUpdateProgress>(&body)) return p->speed;
  if (auto* p = std::any_cast<std::pair<int32_t, std::shared_ptr<ByteBuffer>>>(&body))
    return "[" + std::to_string(p->first) + ", " + (p->second ? "ByteBuffer" : "null") + "]";
  return ClassName(body.type());
}
