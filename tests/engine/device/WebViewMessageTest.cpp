// Messages that pages send to the web view: parsed by the fixed rules, or refused with a
// reason that does not repeat the address.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/device/WebView.h"
#include "engine/device/WebViewMessage.h"

using engine::WebViewMessage;
using Args = std::map<std::string, std::string>;

TEST(WebViewMessage, AddressesSplitIntoSchemePathAndArguments) {
  // The rows fix the parsing rules. Trailing slashes leave the path, and a second "?" ends the
  // arguments. Each piece between "&" signs is cut at "=": "a=1=2" gives "1", "b" without "=" is
  // dropped, and "=empty" has an empty key. The last of two equal keys wins. Escapes and "+" are
  // decoded in values but not in keys, so "k%41" stays. The row with "%00" passes explicit
  // lengths, because its decoded value holds a zero byte.
  struct Case {
    std::string address, scheme, path;
    Args args;
  } cases[] = {
      {"game://close", "game", "close", {}},
      {"game://", "game", "", {}},
      {"://x", "", "x", {}},
      {"game://shop/item///?id=7", "game", "shop/item", {{"id", "7"}}},
      // Everything after the first "://" stays as written, later "://" included.
      {"game://open?u=http://x.example/a?b=1", "game", "open", {{"u", "http://x.example/a"}}},
      {"a://b://c?k=v", "a", "b://c", {{"k", "v"}}},
      {"game://pay?amount=10&amount=20", "game", "pay", {{"amount", "20"}}},
      {"game://p?a=1=2&b&=empty&c=", "game", "p", {{"a", "1"}, {"", "empty"}, {"c", ""}}},
      {"game://p?msg=hello%20world+again%21&k%41=%e4%bd%a0", "game", "p", {{"msg", "hello world again!"}, {"k%41", "\xe4\xbd\xa0"}}},
      {"game://p?a=1?b=2", "game", "p", {{"a", "1"}}},
      {"game://p?", "game", "p", {}},
      {"game://p?&&", "game", "p", {}},
      {std::string("game://p?z=a%00b", 16), "game", "p", {{"z", std::string("a\0b", 3)}}},
  };
  for (const Case& c : cases) {
    const WebViewMessage m = WebViewMessage::Parse(c.address);
    // The address is kept exactly as received, before any decoding.
    EXPECT_EQ(m.rawMessage, c.address);
    EXPECT_EQ(m.scheme, c.scheme) << c.address;
    EXPECT_EQ(m.path, c.path) << c.address;
    EXPECT_EQ(m.args, c.args) << c.address;
  }
}

TEST(WebViewMessage, MalformedAddressesAreRefusedWithTheReason) {
  // Most addresses carry "secret-token" in varying places, so the check below can tell whether a
  // reason repeats part of its address.
  struct Case {
    std::string address, reason;
  } cases[] = {
      {"no scheme at all secret-token", "no \"://\""},
      {"", "no \"://\""},
      {"game:/half?secret-token=1", "no \"://\""},
      {"game://p?secret-token=%", "bad \"%\" escape"},
      {"game://p?secret-token=%4", "bad \"%\" escape"},
      {"game://p?secret-token=%zz", "bad \"%\" escape"},
      {"game://p?x=1&secret-token=ab%g1", "bad \"%\" escape"},
      {"game://p?secret-token=" + std::string(WebViewMessage::kMaxLength, 'a'), "longer than 65536 bytes"},
  };
  for (const Case& c : cases) {
    try {
      WebViewMessage::Parse(c.address);
      // Reached only if Parse did not throw. The address is cut to 40 characters because one row
      // is longer than the size limit.
      ADD_FAILURE() << "accepted: " << c.address.substr(0, 40);
    } catch (const WebViewMessage::Refused& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
      EXPECT_EQ(what.find("secret-token"), std::string::npos) << what;
    }
  }
  // A key is taken as written, so a "%" in it is no escape; the limit is inclusive.
  EXPECT_EQ(WebViewMessage::Parse("g://p?%zz=1").args, (Args{{"%zz", "1"}}));
  const std::string longest = "g://" + std::string(WebViewMessage::kMaxLength - 4, 'a');
  EXPECT_EQ(WebViewMessage::Parse(longest).path.size(), WebViewMessage::kMaxLength - 4);
}

TEST(WebViewMessage, TheViewHandsParsedMessagesOnAndLogsRefusals) {
  // Called directly because these tests have no fixture; it clears objects left by earlier tests.
  engine::ProcessState::ResetAll();
  engine::LogCapture log;
  auto* view = engine::GameObject::Create("Web")->AddComponent<engine::WebView>();
  EXPECT_TRUE(view->ReceivePageAddress("game://nobody/listens"));  // no handler: nothing happens
  std::string path;
  // The handler writes to the local path through a reference, so the view must not call it after
  // this test ends.
  view->SetMessageHandler([&](engine::WebView&, const WebViewMessage& m) { path = m.path; });
  EXPECT_TRUE(view->ReceivePageAddress("game://buy/gem?n=3"));
  EXPECT_EQ(path, "buy/gem");
  // This address has no "://", so parsing refuses it and the view returns false instead of letting
  // the exception out.
  EXPECT_FALSE(view->ReceivePageAddress("javascript:alert(secret-token)"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "web view message refused: no \"://\""));
  EXPECT_FALSE(log.Contains("secret-token"));
  // The old value is still there, so the handler was not called for the refused address.
  EXPECT_EQ(path, "buy/gem");
  engine::ProcessState::ResetAll();
}
