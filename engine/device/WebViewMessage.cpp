/*
 * Splits a page's message address into scheme, path and arguments, throwing Refused at the first
 * rule it breaks. Parse() works on views into the caller's text and copies the pieces into the
 * message, and only argument values go through Unescape(). Keys stay as written.
 */
#include "engine/device/WebViewMessage.h"

namespace engine {
namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool WebViewMessage::Unescape(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the text: "%4" fails as 0 + 2 >= 2, while "%41" passes and
      // gives 4 * 16 + 1 = 65, "A".
      if (i + 2 >= in.size()) return false;
      int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return true;
}

WebViewMessage WebViewMessage::Parse(std::string_view address) {
  if (address.size() > kMaxLength)
    throw Refused("web view message refused: longer than " + std::to_string(kMaxLength) + " bytes");
  const size_t sep = address.find("://");
  if (sep == std::string_view::npos) throw Refused("web view message refused: no \"://\" after a scheme");
  WebViewMessage m;
  m.rawMessage = address;
  m.scheme = address.substr(0, sep);
  const std::string_view rest = address.substr(sep + 3);
  const size_t q = rest.find('?');
  std::string_view path = rest.substr(0, q);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  m.path = path;
  // Without a "?" the message is complete, with empty args.
  if (q == std::string_view::npos) return m;
  std::string_view query = rest.substr(q + 1);
  query = query.substr(0, query.find('?'));
  std::string value;
  while (true) {
    const size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    const size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      std::string_view raw = piece.substr(eq + 1);
      // "k=a=b" gives "a": a second "=" ends the value.
      raw = raw.substr(0, raw.find('='));
      if (!Unescape(raw, value)) throw Refused("web view message refused: a bad \"%\" escape in an argument");
      m.args[std::string(piece.substr(0, eq))] = value;
    }
    // The last piece has no "&" behind it; leaving here also keeps amp + 1 from wrapping round on
    // npos.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return m;
}

}  // namespace engine
