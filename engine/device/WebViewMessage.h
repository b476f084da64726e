#pragma once
// A message a page sends by navigating to an address of the web view's message scheme,
// "scheme://path?key=value&key=value". Pages are outside input: an address that is no such
// message is refused with the reason, never with the address itself.
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

class WebViewMessage {
 public:
  class Refused : public std::invalid_argument {
   public:
    using std::invalid_argument::invalid_argument;
  };

  static constexpr size_t kMaxLength = 64 * 1024;

  // Parts of the address:
  //   scheme     the text before the first "://"
  //   path       the text after it up to the first "?", trailing "/" removed
  //   args       the text after that "?" up to any further "?", split at "&"; a piece with an
  //              "=" gives its key (before the first "=", as written) and its value (between
  //              the first and any second "=", URL-unescaped: %XX and "+" for a space); a
  //              later key replaces an earlier one; pieces without "=" are skipped
  // Throws Refused for an address without "://", with a bad "%" escape in a value, or longer
  // than kMaxLength.
  static WebViewMessage Parse(std::string_view address);

  // URL-unescaping as above; nothing for a bad "%" escape.
  static bool Unescape(std::string_view in, std::string& out);

  std::string rawMessage;
  std::string scheme;
  std::string path;
  std::map<std::string, std::string> args;
};

}  // namespace engine
