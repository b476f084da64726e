// The script host: its states, the loader in both modes with the real script bundle, calls of
// script functions by name, and closing or restarting with references still held.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "framework/scripting/LuaLoader.h"
#include "framework/scripting/LuaManager.h"
#include "framework/scripting/Util.h"
#include "script/LuaError.h"
#include "tests/framework/script/ScriptHostFixture.h"

namespace hosttest {
namespace {

namespace fs = std::filesystem;

// Turns a failed read into a printable marker, so that a missing script shows up as a text
// mismatch instead of an access to an empty optional.
std::string Text(const std::optional<std::string>& bytes) { return bytes ? *bytes : "<none>"; }

TEST(LuaLoaderNames, ScriptAssetNames) {
  // Slashes become underscores, and a final ".lua" is dropped before ".lua.bytes" is added. In
  // "x.lua.txt" the ".lua" is not at the end, so it stays.
  struct Case {
    const char* path;
    const char* asset;
  } cases[] = {
      {"Main", "Main.lua.bytes"},
      {"logic/battle", "logic_battle.lua.bytes"},
      {"ui/main.lua", "ui_main.lua.bytes"},
      {"a/b/c", "a_b_c.lua.bytes"},
      {"x.lua.txt", "x.lua.txt.lua.bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(LuaLoader::ScriptAssetName(c.path), c.asset) << c.path;
}

class LuaManagerTest : public ScriptHostTest {
 protected:
  // Main.lua (requiring logic.battle) and ui/main.lua, packed into the script bundle.
  void PackGame(const std::string& version = "1") {
    TempDir src;
    // The version is written into the script's text, so the result of Main.main tells which bundle
    // was read. The global ran counts the calls, which shows whether a machine's state has
    // survived.
    src.Write("Main.lua", "local battle = require 'logic.battle'\n"
                          "Main = {}\n"
                          "function Main.main() ran = (ran or 0) + 1; return 'main " + version + "', battle.name end\n"
                          "return 'chunk', 2\n");
    src.Write("logic/battle.lua", "return { name = 'battle' }\n");
    src.Write("ui/main.lua", "return 'ui main'\n");
    PackScripts(src.path());
  }
};

TEST_F(LuaManagerTest, CreationMakesAReadyMachineThatRunsNoScript) {
  ASSERT_TRUE(mgr->lua);
  ASSERT_TRUE(mgr->loader);
  EXPECT_TRUE(mgr->loader->beZip) << "bundle mode is AppConst.LuaBundleMode";
  EXPECT_FALSE(mgr->loop) << "the per-frame driver comes with InitStart";
  EXPECT_FALSE(mgr->lua->started());
  EXPECT_EQ(EvalString("return type(Util) .. type(AppConst) .. type(LuaManager) .. type(LuaHelper)"),
            "tabletabletabletable");
  EXPECT_EQ(EvalString("return require('cjson').encode({1, 2}) .. require('cjson.safe').encode('x')"), "[1,2]\"x\"");
  // 12 and 10 are 1100 and 1010 in binary and share only the bit worth 8. A library found to be
  // absent would add 100, so exactly 8 means that bit, lpeg and socket.core all work.
  EXPECT_EQ(EvalNumber("return bit.band(12, 10) + (lpeg and 0 or 100) + (require('socket.core') and 0 or 100)"), 8);
  EXPECT_EQ(EvalString("return type(coroutine.start)"), "function") << "the routine bridge is registered";
  EXPECT_FALSE(Util::CallMethod("Main", "main")) << "before InitStart there is no Main.main";
}

TEST_F(LuaManagerTest, InitStartRegistersTheBundleAndAttachesTheDriver) {
  PackGame();
  mgr->InitStart();
  // The folder for loose scripts is registered in bundle mode too.
  EXPECT_EQ(mgr->loader->searchPaths(), std::vector<std::string>{patchData() + "lua"});
  // The packed file is lua.orbis3d; the upper-case name finds it because the lookup ignores case.
  ASSERT_NE(mgr->loader->GetBundle("LUA.ORBIS3D"), nullptr);
  ASSERT_TRUE(mgr->loop);
  EXPECT_EQ(mgr->loop->gameObject(), boot);

  // The driver runs the scripts' per-frame work; the bridge resumes their routines.
  Eval("frames = 0; Loop.Update:Add(function() frames = frames + 1 end)\n"
       "coroutine.start(function() coroutine.step(2); stepped = Time.frameCount end)");
  // No frame has run since the routine started, so this is the frame number it started in.
  // coroutine.step(2) then resumes it at start + 2, within the three frames stepped below.
  const int start = static_cast<int>(EvalNumber("return Time.frameCount"));
  engine::Player::StepFrames(3, kFrame);
  EXPECT_EQ(EvalNumber("return frames"), 3);
  EXPECT_EQ(EvalNumber("return stepped"), start + 2);

  mgr->InitStart();  // again: still one driver, one search path
  EXPECT_EQ(boot->GetComponents<script::LuaLooper>().size(), 1u);
  EXPECT_EQ(mgr->loader->searchPaths().size(), 1u);
}

TEST_F(LuaManagerTest, ScriptsComeFromTheScriptBundleBuiltByThePacker) {
  PackGame();
  mgr->InitStart();
  EXPECT_EQ(Text(mgr->loader->ReadZipFile("ui/main.lua")), "return 'ui main'\n") << "asset ui_main.lua.bytes";
  EXPECT_EQ(Text(mgr->loader->ReadFile("logic/battle")), "return { name = 'battle' }\n");
  EXPECT_EQ(Text(mgr->loader->ReadFile("nothing/here")), "<none>");

  // Running the chunk is what defines Main, so it must come before CallMethod. All values the
  // chunk returns are handed back, here 'chunk' and 2.
  script::Values chunk = mgr->DoFile("Main");
  ASSERT_EQ(chunk.size(), 2u);
  EXPECT_EQ(chunk[0].AsString(), "chunk");
  EXPECT_EQ(chunk[1].AsNumber(), 2);
  auto result = Util::CallMethod("Main", "main");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->size(), 2u);
  EXPECT_EQ((*result)[0].AsString(), "main 1");
  EXPECT_EQ((*result)[1].AsString(), "battle") << "require went through the bundle";
  EXPECT_EQ(mgr->DoFile("ui/main.lua").at(0).AsString(), "ui main");
  // require takes dots where DoFile takes slashes; both names lead to the asset ui_main.lua.bytes.
  EXPECT_EQ(EvalString("return require('ui.main')"), "ui main");
}

TEST_F(LuaManagerTest, WithoutTheScriptBundleEveryScriptReadFails) {
  // A missing bundle does not make the start itself fail; the error comes with the first script
  // that is read.
  mgr->InitStart();
  EXPECT_EQ(mgr->loader->GetBundle(AppConst::LuaBundleName), nullptr);
  EXPECT_THROW(mgr->DoFile("Main"), script::LuaError);
  EXPECT_NE(ScriptError("require 'logic.battle'").find("no script 'logic/battle'"), std::string::npos);

  // A file of that name that is no bundle registers nothing either.
  WriteFileBytes(patchData() + "lua.orbis3d", "not a zip");
  engine::LogCapture log;
  // The unreadable file is reported in the log and not thrown, so the loader simply stays without
  // a bundle.
  mgr->ResetLuaBundle();
  EXPECT_EQ(mgr->loader->GetBundle(AppConst::LuaBundleName), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "lua.orbis3d"));
}

TEST_F(LuaManagerTest, FileModeSearchesTheScriptFolder) {
  // The mode is switched before InitStart and before any script is read. The files below lie in
  // the "lua" folder that InitStart adds to the search paths.
  mgr->loader->beZip = false;
  WriteFileBytes(patchData() + "lua/Main.lua", "Main = { main = function() return 'from file' end }\n");
  WriteFileBytes(patchData() + "lua/logic/battle.lua", "return 'file battle'\n");
  mgr->InitStart();
  mgr->DoFile("Main");
  EXPECT_EQ(Util::CallMethod("Main", "main")->at(0).AsString(), "from file");
  EXPECT_EQ(EvalString("return require 'logic.battle'"), "file battle");
  // The name is accepted with or without ".lua"; the read below gives none for a missing file,
  // while DoFile throws.
  EXPECT_EQ(Text(mgr->loader->ReadFile("logic/battle.lua")), "return 'file battle'\n");
  EXPECT_EQ(Text(mgr->loader->ReadFile("missing")), "<none>");
  EXPECT_THROW(mgr->DoFile("missing"), script::LuaError);
}

TEST_F(LuaManagerTest, ResetLuaBundleReadsTheBundleAgain) {
  PackGame("1");
  mgr->InitStart();
  // Unloading removes the bundle from the loader and from the engine. Both matter: a bundle still
  // loaded in the engine could be handed out again in place of the new file.
  mgr->UnloadLuaBundle();
  EXPECT_EQ(mgr->loader->GetBundle(AppConst::LuaBundleName), nullptr);
  EXPECT_EQ(engine::AssetBundle::FindLoaded("lua.orbis3d"), nullptr) << "unloaded, not only forgotten";
  EXPECT_THROW(mgr->DoFile("Main"), script::LuaError);

  // The second pack writes to the same path, so only the version in the result tells the new
  // bundle from the old.
  PackGame("2");
  mgr->ResetLuaBundle();
  mgr->DoFile("Main");
  EXPECT_EQ(Util::CallMethod("Main", "main")->at(0).AsString(), "main 2");
}

TEST_F(LuaManagerTest, CallMethodFindsFunctionsByDottedName) {
  Eval(R"(
    function f(a, b) return a + b, 'x' end
    A = { B = { g = function(s) return 'g:' .. s end }, n = 5 }
    Lazy = setmetatable({}, { __index = function() return function() return 'meta' end end })
    Deep = setmetatable({}, { __index = { T = { h = function() return 'h' end } } })
  )");
  // "_G" names the table of globals, which is how a global function is reached; 2 + 3 gives the 5
  // checked below.
  auto r = Util::CallMethod("_G", "f", {script::Value(2), script::Value(3)});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].AsNumber(), 5);
  EXPECT_EQ((*r)[1].AsString(), "x");
  EXPECT_EQ(Util::CallMethod("A.B", "g", {script::Value("s")})->at(0).AsString(), "g:s");
  EXPECT_EQ(Util::CallMethod("Deep.T", "h")->at(0).AsString(), "h") << "only the last field is read raw";
  EXPECT_FALSE(Util::CallMethod("A", "n")) << "not a function";
  EXPECT_FALSE(Util::CallMethod("Lazy", "anything")) << "the function's own field is read without metamethods";
  EXPECT_FALSE(Util::CallMethod("Nope", "f"));

  // From a script: arguments and results as sequences; nil when there is no such function.
  EXPECT_EQ(EvalString("local r = Util.CallMethod('_G', 'f', {4, 5}); return r[1] .. r[2]"), "9x");
  EXPECT_TRUE(EvalBool("return Util.CallMethod('Nope', 'f', {}) == nil"));
  // CallFunction takes table and function as one dotted name, where CallMethod takes them apart.
  EXPECT_EQ(EvalString("return LuaManager and GameObject.Find('GameManager'):GetComponent('LuaManager')"
                       ":CallFunction('A.B.g', {'t'})[1]"),
            "g:t");

  // A script error reaches the caller with its traceback.
  Eval("function boom() error('bad things') end");
  try {
    // The error crosses into C++ as a LuaError, unlike a missing function, which gives an empty
    // result.
    Util::CallMethod("_G", "boom");
    FAIL() << "no error";
  } catch (const script::LuaError& e) {
    EXPECT_NE(e.message().find("bad things"), std::string::npos);
    EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos);
  }
}

TEST_F(LuaManagerTest, CallMethodWithoutAScriptHostCallsNothing) {
  Eval("function f() called = true end");
  // Only the component is destroyed and boot lives on. The pointer is cleared because it would
  // dangle, and vm() must not be used from here on.
  engine::DestroyImmediate(mgr);
  mgr = nullptr;
  EXPECT_EQ(LuaManager::Registered(), nullptr);
  EXPECT_FALSE(Util::CallMethod("_G", "f"));
  Util::ClearMemory();  // nothing to collect, nothing to fail
}

TEST_F(LuaManagerTest, RestartGivesAFreshMachineAndDropsTheOldReferences) {
  PackGame();
  mgr->InitStart();
  mgr->DoFile("Main");
  Eval("T = { v = 1 }; function keep() return 'old' end");
  script::FunctionRef keep = mgr->lua->GetFunction("keep");
  script::TableRef table = mgr->GetLuaTable("T");
  ASSERT_TRUE(keep.valid());
  ASSERT_TRUE(table.valid());
  // This call sets ran to 1 in the old machine. If any state outlived the restart, the call at the
  // end of the test would make it 2.
  EXPECT_TRUE(Util::CallMethod("Main", "main"));

  // Restart also starts the new machine, so the driver is there again without a call of InitStart,
  // but no script has been run yet.
  mgr->Restart();
  EXPECT_FALSE(keep.valid());
  EXPECT_FALSE(table.valid());
  // A reference whose machine is gone throws when called, while releasing it stays harmless, so
  // holders may outlive the machine.
  EXPECT_THROW(keep.Call(), script::LuaError);
  keep.Release();  // after the machine is gone: nothing happens
  table.Release();
  EXPECT_FALSE(Util::CallMethod("Main", "main")) << "Main.main is gone until Main runs again";
  EXPECT_FALSE(mgr->GetLuaTable("T").valid());
  ASSERT_TRUE(mgr->loop);
  EXPECT_EQ(boot->GetComponents<script::LuaLooper>().size(), 1u) << "the old driver went with the old machine";

  mgr->DoFile("Main");  // the bundle was read afresh by the new loader
  EXPECT_EQ(Util::CallMethod("Main", "main")->at(0).AsString(), "main 1");
  EXPECT_EQ(EvalNumber("return ran"), 1) << "no state survives a restart";
}

TEST_F(LuaManagerTest, CloseDisposesTheMachineAtOnce) {
  PackGame();
  mgr->InitStart();
  Eval("function f() return 1 end");
  script::FunctionRef f = mgr->lua->GetFunction("f");
  // Taken only to show that a driver exists. Close destroys it, so the pointer must not be
  // followed afterwards.
  script::LuaLooper* driver = mgr->loop.get();
  ASSERT_NE(driver, nullptr);

  mgr->Close();
  EXPECT_FALSE(mgr->lua);
  EXPECT_FALSE(mgr->loader);
  EXPECT_TRUE(boot->GetComponents<script::LuaLooper>().empty()) << "destroyed at once, not at the end of the frame";
  EXPECT_EQ(engine::AssetBundle::FindLoaded("lua.orbis3d"), nullptr);
  EXPECT_FALSE(f.valid());
  // On a closed host, lookups by name give an empty result, while running a file or starting
  // throws. LuaGC and a second Close do nothing.
  EXPECT_FALSE(mgr->CallFunction("f"));
  EXPECT_FALSE(mgr->GetLuaTable("_G").valid());
  EXPECT_THROW(mgr->DoFile("Main"), script::LuaError);
  EXPECT_THROW(mgr->InitStart(), script::LuaError);
  mgr->LuaGC();
  mgr->Close();  // twice: nothing more
  // A frame after closing shows that nothing left in the player loop still reaches for the old
  // machine.
  engine::Player::Step(kFrame);

  // Restart brings a closed host back, which InitStart alone does not do.
  mgr->Restart();
  mgr->DoFile("Main");
  EXPECT_TRUE(Util::CallMethod("Main", "main"));
}

TEST_F(LuaManagerTest, ScriptsMayCloseAndRestartTheHostFromInside) {
  PackGame();
  mgr->InitStart();
  // From a chunk: the old machine finishes the chunk, then it is gone.
  script::Values r = vm().DoString(
      "old = true\n"
      "local m = GameObject.Find('GameManager'):GetComponent('LuaManager')\n"
      "m:Restart()\n"
      "return old and 'finished'");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].AsString(), "finished");
  // EvalBool fetches the machine through mgr each time, so this runs in the new one. A LuaState
  // reference kept from before the restart would still mean the old one.
  EXPECT_TRUE(EvalBool("return old == nil and type(Loop) == 'table'")) << "a new machine, started";

  // From a per-frame listener and from a routine, over frames.
  Eval("Loop.Update:Add(function() GameObject.Find('GameManager'):GetComponent('LuaManager'):Restart() end)");
  // The listener is lost with the machine it restarts, so the first frame replaces the machine and
  // the second runs on the new one without restarting again.
  engine::Player::StepFrames(2, kFrame);
  EXPECT_EQ(boot->GetComponents<script::LuaLooper>().size(), 1u);
  Eval("coroutine.start(function() coroutine.step() GameObject.Find('GameManager'):GetComponent('LuaManager'):Close() end)");
  // The routine waits one frame and then closes the machine it is running in; the remaining frames
  // run with no machine at all.
  engine::Player::StepFrames(3, kFrame);
  EXPECT_FALSE(mgr->lua);
  EXPECT_TRUE(boot->GetComponents<script::LuaLooper>().empty());
}

TEST_F(LuaManagerTest, GarbageCollectionRunsAFullCycle) {
  Eval("weak = setmetatable({}, { __mode = 'v' }); weak[1] = {}");
  // A table with weak values does not keep its entry alive, so the entry turns nil only once a
  // collection has really run. The same probe is set again for each of the other two ways to
  // collect.
  mgr->LuaGC();
  EXPECT_TRUE(EvalBool("return weak[1] == nil"));
  Eval("weak[1] = {}; Util.ClearMemory()");
  EXPECT_TRUE(EvalBool("return weak[1] == nil"));
  Eval("weak[1] = {}; GameObject.Find('GameManager'):GetComponent('LuaManager'):LuaGC()");
  EXPECT_TRUE(EvalBool("return weak[1] == nil"));
}

TEST_F(LuaManagerTest, DestroyingTheHostClosesTheMachine) {
  mgr->InitStart();
  Eval("function f() end");
  script::FunctionRef f = mgr->lua->GetFunction("f");
  // The host goes with its boot object, so neither boot nor mgr may be used after this; only the
  // reference and the static lookup are checked.
  engine::DestroyImmediate(boot);
  EXPECT_FALSE(f.valid());
  EXPECT_EQ(LuaManager::Registered(), nullptr);
}

}  // namespace
}  // namespace hosttest
