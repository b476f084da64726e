// Notifications as scripts see them (the download worker's callbacks): the message name and
// the body's text form.
#include "framework/facade/NotiData.h"

#include "framework/facade/Message.h"
#include "script/ClassBuilder.h"

HOSTWERK_BIND(NotiData) {
  cls.property("evName", [](const NotiData& d) { return d.evName; })
      .property("evParam", [](const NotiData& d) -> std::optional<std::string> {
        if (!d.evParam.has_value()) return std::nullopt;
        return Message::BodyText(d.evParam);
      });
}
