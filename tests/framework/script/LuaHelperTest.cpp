// LuaHelper: the scripts' way to the managers after the real start-up, and the two relays.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "framework/assets/ResourceManager.h"
#include "framework/net/NetworkManager.h"
#include "framework/scripting/LuaHelper.h"
#include "framework/startup/Main.h"
#include "tests/framework/script/ScriptHostFixture.h"

namespace hosttest {
namespace {

using engine::LogLevel;

// The tests start on the host that ScriptHostTest::SetUp registers by hand. Only
// ManagersAfterTheStartUp calls StartUp, which replaces that host with the one Main brings up, so
// boot and mgr point to different objects from then on.
class LuaHelperTest : public ScriptHostTest {
 protected:
  // The first frame of the first scene: the start-up registers the managers itself.
  void StartUp() {
    Reset();
    engine::ProcessState::ResetAll();
    boot = engine::GameObject::Create("GameManager");
    boot->AddComponent<Main>();
    // The host is looked up only after a whole frame has run, so the start-up may do its work in
    // that frame rather than while the component is being added.
    engine::Player::Step(kFrame);
    mgr = LuaManager::Registered();
    ASSERT_NE(mgr, nullptr) << "the start-up registers the script host";
  }
};

TEST_F(LuaHelperTest, ManagersAfterTheStartUp) {
  StartUp();
  ASSERT_NE(LuaHelper::GetResManager(), nullptr);
  EXPECT_TRUE(EvalBool("return LuaHelper.GetResManager() == GameObject.Find('GameManager'):GetComponent('ResourceManager')"));
  EXPECT_TRUE(EvalBool("return LuaHelper.GetAssetBundleManager() == GameObject.Find('GameManager'):GetComponent('AssetBundleManager')"));
  // Two nil values would also compare equal above, so this line makes those comparisons
  // meaningful.
  EXPECT_TRUE(EvalBool("return LuaHelper.GetResManager() ~= nil and LuaHelper.GetAssetBundleManager() ~= nil"));
  // Nothing registers these.
  EXPECT_TRUE(EvalBool("return LuaHelper.GetPanelManager() == nil and LuaHelper.GetSoundManager() == nil "
                       "and LuaHelper.GetNetManager() == nil"));

  // A script may add the network manager; once registered, the helper finds it.
  auto* net = boot->AddComponent<NetworkManager>();
  AppFacade::Instance()->AddManager(ManagerName::Network, net);
  EXPECT_TRUE(EvalBool("return LuaHelper.GetNetManager() == GameObject.Find('GameManager'):GetComponent('NetworkManager')"));
}

TEST_F(LuaHelperTest, GetTypeFindsTheSystemsOwnClasses) {
  EXPECT_TRUE(EvalBool("return LuaHelper.GetType('LuaManager') == LuaManager"));
  EXPECT_TRUE(EvalBool("return LuaHelper.GetType('ByteBuffer') == ByteBuffer"));
  // The result is the class table itself, so its functions can be called at once; Uid('a_b') keeps
  // the part after the underscore.
  EXPECT_TRUE(EvalBool("return LuaHelper.GetType('Util').Uid('a_b') == 'b'"));
  EXPECT_TRUE(EvalBool("return LuaHelper.GetType('GameObject') == nil and LuaHelper.GetType('engine.GameObject') == nil"))
      << "engine classes are not the system's";
  EXPECT_TRUE(EvalBool("return LuaHelper.GetType('Nothing') == nil and LuaHelper.GetType('') == nil"));
}

TEST_F(LuaHelperTest, OnJsonCallFuncLogsThenCalls) {
  engine::LogCapture log;
  Eval(R"(LuaHelper.OnJsonCallFunc('{"a":1}', nil))");
  // The whole list is compared, so exactly one warning is expected, spelled as here. {"a":1} has 7
  // characters, and a nil function is accepted.
  EXPECT_EQ(log.Texts(LogLevel::Warning), std::vector<std::string>{"OnJsonCallback data:>>{\"a\":1} lenght:>>7"});

  log.Clear();
  Eval(R"(got = nil; LuaHelper.OnJsonCallFunc('正在', function(d) got = d end))");
  // Each of the two characters takes three bytes in UTF-8, so a byte count would give 6.
  EXPECT_EQ(log.Texts(LogLevel::Warning), std::vector<std::string>{"OnJsonCallback data:>>正在 lenght:>>2"})
      << "characters, not bytes";
  EXPECT_EQ(EvalString("return got"), "正在");

  log.Clear();
  // Nil data raises the error before the warning is written and before the function runs.
  EXPECT_NE(ScriptError("called = false; LuaHelper.OnJsonCallFunc(nil, function() called = true end)"), "<no error>");
  EXPECT_FALSE(EvalBool("return called")) << "no data: the function is not called";
  EXPECT_TRUE(log.Texts(LogLevel::Warning).empty());
}

TEST_F(LuaHelperTest, OnCallLuaFuncCallsThenLogs) {
  engine::LogCapture log;
  // The doubled backslash leaves the escape \0 for Lua to read, so the data is three bytes: a,
  // zero, c.
  Eval("order = {}; LuaHelper.OnCallLuaFunc('a\\0c', function(d) order[#order + 1] = #d end)");
  EXPECT_EQ(EvalNumber("return order[1]"), 3) << "the bytes as a string, zero byte included";
  EXPECT_EQ(log.Texts(LogLevel::Warning), std::vector<std::string>{"OnCallLuaFunc length:>>3"});
  // Empty data is not nil data: it is logged with length 0, and the nil function is skipped.
  Eval("LuaHelper.OnCallLuaFunc('', nil)");
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "OnCallLuaFunc length:>>0"));

  // The order is the reverse of OnJsonCallFunc: the function first runs with nil, and the error
  // comes after it.
  EXPECT_NE(ScriptError("called = 0; LuaHelper.OnCallLuaFunc(nil, function(d) called = called + 1; arg = d end)"), "<no error>");
  EXPECT_EQ(EvalNumber("return called"), 1) << "no data: the function has been called by then";
  EXPECT_TRUE(EvalBool("return arg == nil"));
}

}  // namespace
}  // namespace hosttest
