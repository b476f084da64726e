// Page messages of the web view: any address is parsed by the fixed rules or refused, and
// what is parsed is made of the address's own text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/device/WebViewMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view address(reinterpret_cast<const char*>(data), size);
  try {
    const engine::WebViewMessage m = engine::WebViewMessage::Parse(address);
    const size_t sep = address.find("://");
    if (size > engine::WebViewMessage::kMaxLength || sep == std::string_view::npos) std::abort();
    if (m.rawMessage != address || m.scheme != address.substr(0, sep)) std::abort();
    // The path is a prefix of what follows the scheme, and keeps no trailing "/".
    const std::string_view rest = address.substr(sep + 3);
    if (rest.compare(0, m.path.size(), m.path) != 0 || (!m.path.empty() && m.path.back() == '/')) std::abort();
    if (m.path.find('?') != std::string::npos) std::abort();
    for (const auto& [key, value] : m.args) {
      if (key.find_first_of("&=?") != std::string::npos) std::abort();
      if (value.size() > rest.size()) std::abort();
    }
  } catch (const engine::WebViewMessage::Refused& r) {
    // A refusal names one of the reasons, never the address.
    const std::string what = r.what();
    const std::string prefix = "web view message refused: ";
    if (what != prefix + "no \"://\" after a scheme" && what != prefix + "a bad \"%\" escape in an argument" &&
        what != prefix + "longer than " + std::to_string(engine::WebViewMessage::kMaxLength) + " bytes")
      std::abort();
  }
  return 0;
}
