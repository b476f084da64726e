// Util as scripts call it: conversions and their rounding, digests, paths, files, zip entries,
// device state and logging.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/io/ZipArchive.h"
#include "framework/config/AppConst.h"
#include "framework/scripting/Util.h"
#include "tests/framework/script/ScriptHostFixture.h"

namespace hosttest {
namespace {

namespace fs = std::filesystem;
using engine::LogLevel;

// Drives the script-facing Util from both sides: most checks run a short script as text through
// the fixture's Eval helpers, and a few call the C++ functions directly where a Lua number could
// not carry the result. Files and archives are written under the fixture's device folder and then
// read back through Util. Platform, data path and network state are process-wide engine settings,
// so the tests that depend on them set them first, and call AppConst::ResetForTests before reading
// paths derived from the configuration. Failures are checked by a fragment of the error text or by
// captured log lines.
class UtilTest : public ScriptHostTest {};

// Scripts reach the conversions through a path that reads a number straight from the stack;
// it must give what the generic value path gives, results and errors alike.
TEST_F(UtilTest, TheScriptPathOfTheConversionsMatchesTheGenericOne) {
  // Each entry is Lua source, so a quoted one reaches the conversion as a string and 0/0 is
  // computed by the machine. The list sits on the edges of the 32-bit, 64-bit and float ranges:
  // 2147483647.5 rounds up to 2^31 and leaves Int's range, while -2147483648.5 rounds to the even
  // -2^31 and stays inside.
  const char* args[] = {"0.5",         "1.5",     "2.5",          "-0.5",        "-1.5",         "-2.5",
                        "2.345",       "-2.345",  "2147483647",   "-2147483648", "2147483647.5", "-2147483648.5",
                        "2147483648",  "1e10",    "2^53",         "2^63",        "-2^63",        "0/0",
                        "1/0",         "-1/0",    "1e39",         "-1e39",       "1e-40",        "-0.0",
                        "'7'",         "' -3 '",  "'2.5'",        "'abc'",       "true",         "false",
                        "nil",         "{}"};
  using Generic = double (*)(const script::Value&);
  // Widening each result to double gives the three conversions one signature. It is also the form
  // a script receives, since a Lua number is a double, so both sides lose the same precision.
  const std::pair<const char*, Generic> conversions[] = {
      {"Int", [](const script::Value& v) { return static_cast<double>(Util::Int(v)); }},
      {"Long", [](const script::Value& v) { return static_cast<double>(Util::Long(v)); }},
      {"Float", [](const script::Value& v) { return static_cast<double>(Util::Float(v)); }},
  };
  // The outcome as text: the number, or the error's message.
  auto viaScript = [&](const std::string& name, const char* arg) {
    // Seventeen significant digits tell any two doubles apart, so equal text means equal numbers.
    // string.format returns a string, which is true in Lua, so the "and/or" form falls through to
    // tostring only when pcall failed.
    return EvalString("local ok, r = pcall(Util." + name + ", " + arg + ") return ok and string.format('%.17g', r) or tostring(r)");
  };
  for (const auto& [name, generic] : conversions)
    for (const char* arg : args) {
      SCOPED_TRACE(std::string(name) + "(" + arg + ")");
      std::string expected;
      bool threw = false;
      try {
        char buf[64];
        // The argument becomes a script::Value first and is then converted in C++, which is the
        // generic path. It must use the same format as the script side, or equal values would
        // compare as different text.
        std::snprintf(buf, sizeof buf, "%.17g", generic(Eval(std::string("return ") + arg)));
        expected = buf;
      } catch (const std::exception& e) {
        expected = e.what();
        threw = true;
      }
      std::string got = viaScript(name, arg);
      // The sign of a NaN is not kept by the machine's own arithmetic (0/0 folds either way).
      if (got.find("nan") != std::string::npos && expected.find("nan") != std::string::npos) got = expected;
      // The script's message may have more text around the C++ one, hence the substring search. If
      // only one path fails, the test fails too: a number does not contain the message, and a
      // message does not equal a number.
      if (threw)
        EXPECT_NE(got.find(expected), std::string::npos) << got << " / " << expected;
      else
        EXPECT_EQ(got, expected);
    }
}

TEST_F(UtilTest, IntAndLongRoundHalvesToEven) {
  struct Case {
    const char* arg;
    double expected;
  } cases[] = {
      {"2.5", 2},         {"3.5", 4},          {"-2.5", -2},          {"-3.5", -4},     {"0.5", 0},
      {"1.5", 2},         {"2.4999", 2},       {"2.5001", 3},         {"-0.5", 0},      {"7", 7},
      {"'42'", 42},       {"' -7 '", -7},      {"'+5'", 5},           {"true", 1},      {"false", 0},
      {"nil", 0},         {"2147483647", 2147483647}, {"-2147483648.5", -2147483648.0},
  };
  // Every row runs through both functions, so its result must fit in 32 bits. For -2147483648.5
  // the neighbours are -2147483648 and -2147483649, and the tie goes to the even first one, which
  // is the lowest value Int can hold.
  for (const auto& c : cases) {
    EXPECT_EQ(EvalNumber(std::string("return Util.Int(") + c.arg + ")"), c.expected) << c.arg;
    EXPECT_EQ(EvalNumber(std::string("return Util.Long(") + c.arg + ")"), c.expected) << c.arg;
  }
  // 2^40 + 0.5 is exact in a double, so this is a true tie beyond the 32-bit range; the even
  // neighbour is 2^40 itself.
  EXPECT_EQ(EvalNumber("return Util.Long(2^40 + 0.5)"), 1099511627776.0);
  // The text is -(2^53 + 1), which no double can hold, so the result lands on -2^53 on its way
  // back to the script.
  EXPECT_EQ(EvalNumber("return Util.Long('-9007199254740993')"), -9007199254740992.0);  // as a Lua number
  // Called from C++ to see the full 64-bit result: as a double, the largest int64 would turn into
  // 2^63 and hide an error of one.
  EXPECT_EQ(Util::Long(script::Value("9223372036854775807")), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Util::Long(script::Value("-9223372036854775808")), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(Util::Int(script::Value("-2147483648")), std::numeric_limits<int32_t>::min());

  // Text is held to a stricter rule than numbers: 2.5 as a number is rounded, but '2.5' is
  // refused, as are empty text and two numbers in one string. The range is checked on the rounded
  // value, and NaN counts as out of range.
  struct Bad {
    const char* call;
    const char* message;
  } bad[] = {
      {"Util.Int('2.5')", "is not a whole number"},
      {"Util.Int('abc')", "is not a whole number"},
      {"Util.Int('')", "is not a whole number"},
      {"Util.Int('1 2')", "is not a whole number"},
      {"Util.Int(2147483647.5)", "out of range"},  // rounds to 2^31
      {"Util.Int(1e10)", "out of range"},
      {"Util.Int('2147483648')", "out of range"},
      {"Util.Int(0/0)", "out of range"},
      {"Util.Int({})", "cannot be converted"},
      {"Util.Long('9223372036854775808')", "out of range"},
      {"Util.Long(2^63)", "out of range"},
  };
  for (const auto& b : bad) EXPECT_NE(ScriptError(b.call).find(b.message), std::string::npos) << b.call << ": " << ScriptError(b.call);
}

TEST_F(UtilTest, FloatRoundsTheFloatValueToTwoDecimals) {
  struct Case {
    const char* arg;
    float expected;
  } cases[] = {
      {"0.125", 0.12f},   // exactly a half: to the even neighbour
      {"0.375", 0.38f},   // exactly a half, the other way
      {"2.345", 2.35f},   // its float lies just above 2.345
      {"-2.345", -2.35f},
      {"1.005", 1.0f},    // its float lies just below 1.005
      {"'2.345'", 2.35f},
      {"' 1.5e1 '", 15.0f},
      {"3", 3.0f},
      {"true", 1.0f},
      {"nil", 0.0f},
      {"1e20", 1e20f},     // too big to have decimals: unchanged
  };
  for (const auto& c : cases) {
    const double got = EvalNumber(std::string("return Util.Float(") + c.arg + ")");
    EXPECT_EQ(static_cast<float>(got), c.expected) << c.arg;
    // Holds only if the returned double is a widened float. A result rounded in double precision,
    // such as the double 2.35, would change when narrowed and fail here.
    EXPECT_EQ(got, static_cast<double>(static_cast<float>(got))) << c.arg << ": a 32-bit float";
  }
  // Overflow from a number gives infinity without an error, whereas the text 'inf' below is
  // refused.
  EXPECT_TRUE(EvalBool("return Util.Float(1e39) == math.huge")) << "beyond the float range";
  EXPECT_NE(ScriptError("Util.Float('x1')").find("is not a number"), std::string::npos);
  EXPECT_NE(ScriptError("Util.Float('inf')").find("is not a number"), std::string::npos);
}

TEST_F(UtilTest, RandomOverloadsFollowTheArguments) {
  // An integral number picks the integer form, [min, max); any other the float form, [min, max].
  EXPECT_TRUE(EvalBool("for i = 1, 200 do if Util.Random(1, 2) ~= 1 then return false end end return true"));
  // Each bound is tested on its own draw, so a pass takes up to two random numbers.
  EXPECT_TRUE(EvalBool("for i = 1, 200 do if Util.Random(0, 0.5) > 0.5 or Util.Random(0, 0.5) < 0 then return false end end return true"));
  // One fractional argument is enough to choose the float form, even though 0 is integral. A
  // single fractional result among the 400 draws proves it.
  EXPECT_TRUE(EvalBool("local seen = false for i = 1, 400 do local v = Util.Random(0, 0.5) if v ~= math.floor(v) then seen = true end end return seen"));
  // Both ends belong to the float range, so equal bounds are valid and give that one value.
  EXPECT_EQ(EvalNumber("return Util.Random(2.5, 2.5)"), 2.5);
}

TEST_F(UtilTest, UidAndTime) {
  // The result is what follows the last underscore: "a_b_c" gives "c" and "abc_" gives an empty
  // string. Without an underscore the whole input comes back.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"abc", "abc"}, {"a_b_c", "c"}, {"abc_", ""}, {"", ""}, {"_x", "x"}};
  for (const auto& c : cases) EXPECT_EQ(EvalString(std::string("return Util.Uid('") + c.in + "')"), c.out) << c.in;

  using namespace std::chrono;
  // Both readings are cut to whole milliseconds like the value under test, so the bounds hold even
  // when all three fall within the same millisecond.
  const double before = static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
  const double t = EvalNumber("return Util.GetTime()");
  const double after = static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
  EXPECT_GE(t, before);
  EXPECT_LE(t, after);
  EXPECT_EQ(t, std::floor(t));
}

// The doubled backslashes leave decimal escapes for Lua to read, so '\\97\\98\\99' arrives as the
// bytes of "abc" and must give the same digest. The pair of bytes 0 and 255 shows that a zero byte
// does not end the input.
TEST_F(UtilTest, Digests) {
  struct Case {
    const char* call;
    const char* digest;
  } cases[] = {
      {"Util.md5('')", "d41d8cd98f00b204e9800998ecf8427e"},
      {"Util.md5Byte('')", "d41d8cd98f00b204e9800998ecf8427e"},
      {"Util.md5('abc')", "900150983cd24fb0d6963f7d28e17f72"},
      {"Util.GetMD5('abc')", "900150983cd24fb0d6963f7d28e17f72"},
      {"Util.md5Byte('\\97\\98\\99')", "900150983cd24fb0d6963f7d28e17f72"},
      {"Util.md5('message digest')", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"Util.md5Byte('\\0\\255')", "d07d34efac6328007ad67c7e0a985e00"},
  };
  for (const auto& c : cases) EXPECT_EQ(EvalString(std::string("return ") + c.call), c.digest) << c.call;

  const fs::path file = device.Write("f.txt", "abc");
  EXPECT_EQ(Util::md5file(file.string()), "900150983cd24fb0d6963f7d28e17f72");
  const std::string err = ScriptError("Util.md5file('" + (device / "missing").string() + "')");
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(err.rfind("md5file() fail, error:", 0), 0u) << err;
  EXPECT_NE(err.find("missing"), std::string::npos) << err;
  EXPECT_EQ(ScriptError("Util.md5file('" + device.path().string() + "')").rfind("md5file() fail, error:", 0), 0u)
      << "a folder cannot be read";
}

TEST_F(UtilTest, PathsByPlatform) {
  using engine::Application;
  using engine::RuntimePlatform;
  // Platform and data path have to be set before the reset below, because the configuration takes
  // its paths from them.
  Application::set_platform(RuntimePlatform::LinuxPlayer);
  Application::set_dataPath("/opt/game/data");
  AppConst::ResetForTests();  // the configuration reads the new engine paths; the script host stays
  EXPECT_EQ(EvalString("return Util.AppContentPath(false)"), "/opt/game/data/StreamingAssets/") << "no scheme on desktop";
  EXPECT_EQ(EvalString("return Util.AppContentPath(true)"), "file:///opt/game/data/StreamingAssets/");
  EXPECT_EQ(EvalString("return Util.GetRelativePath()"), "file:///opt/game/data/PublishAssets");
  EXPECT_EQ(EvalString("return Util.DataPath"), "c:/game/");

  Application::set_platform(RuntimePlatform::Android);
  Application::set_dataPath("/data/app/base.apk");
  AppConst::ResetForTests();  // the configuration reads the new engine paths; the script host stays
  // On Android the assets lie inside the package, so the address has its scheme whichever flag is
  // passed.
  EXPECT_EQ(EvalString("return Util.AppContentPath(false)"), "jar:file:///data/app/base.apk!/assets/");
  EXPECT_EQ(EvalString("return Util.AppContentPath(true)"), "jar:file:///data/app/base.apk!/assets/");
  EXPECT_EQ(EvalString("return Util.DataPath"), AppConst::DataPath());
  EXPECT_EQ(EvalString("return Util.GetRelativePath()"), "file:///" + AppConst::DataPath());

  // No reset is needed here: in the editor the expected path comes from the working directory, not
  // from the data path still set to the package above.
  Application::set_platform(RuntimePlatform::LinuxEditor);
  const std::string cwd = fs::current_path().string();
  EXPECT_EQ(EvalString("return Util.GetRelativePath()"), "file://" + cwd + "/Assets/PublishAssets/");
}

TEST_F(UtilTest, FileText) {
  const fs::path file = device.Write("t.txt", "line 1\nline 2");
  EXPECT_EQ(EvalString("return Util.GetFileText('" + file.string() + "')"), "line 1\nline 2");
  EXPECT_NE(ScriptError("Util.GetFileText('" + (device / "none.txt").string() + "')").find("none.txt"), std::string::npos);
}

TEST_F(UtilTest, ReadZipBytes) {
  const std::string zipPath = (device / "pkg.apk").string();
  {
    // The block ends the archive object's life before anything below reads or alters the file.
    engine::ZipArchive zip = engine::ZipArchive::Open(zipPath, engine::ZipArchive::Mode::Create);
    zip.AddFile("assets/a.txt", std::string_view("hello"));
    zip.AddFile("assets/empty.txt", std::string_view(""));
    zip.SetCompressionLevel(0);  // stored: its bytes can be damaged in place below
    zip.AddFile("assets/stored.bin", std::string_view("STOREDSTOREDSTORED"));
    zip.Commit();
  }
  const std::string call = "Util.ReadZipBytes('" + zipPath + "', ";
  EXPECT_EQ(EvalString("return " + call + "'assets/a.txt')"), "hello");
  // An empty entry gives an empty string, which a script can tell from the nil of a missing entry.
  EXPECT_EQ(EvalString("return " + call + "'assets/empty.txt')"), "");
  EXPECT_TRUE(EvalBool("return " + call + "'assets/none.txt') == nil")) << "no such entry";
  EXPECT_TRUE(EvalBool("return " + call + "'assets/A.TXT') == nil")) << "names match exactly";
  EXPECT_NE(ScriptError("Util.ReadZipBytes('" + (device / "no.apk").string() + "', 'a')"), "<no error>")
      << "an archive that cannot be opened is an error";

  // A damaged entry gives nothing rather than part of itself.
  std::string bytes = ReadFileBytes(zipPath);
  // The upper-case text matches the entry's content and not its lower-case name, and it can be
  // found only because the entry was stored uncompressed.
  const size_t at = bytes.find("STOREDSTORED");
  // Must stop the test here, since the next line would otherwise write at a meaningless index.
  ASSERT_NE(at, std::string::npos);
  // Replaces one byte and keeps the length, so the archive's offsets stay valid and only this
  // entry's content disagrees with its checksum.
  bytes[at + 3] = 'X';
  WriteFileBytes(zipPath, bytes);
  engine::LogCapture log;
  EXPECT_FALSE(Util::ReadZipBytes(zipPath, "assets/stored.bin"));
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  // The damage is confined to its entry: another one in the same archive still reads in full.
  EXPECT_EQ(*Util::ReadZipBytes(zipPath, "assets/a.txt"), std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o'}));
}

TEST_F(UtilTest, DeviceStateAndLogging) {
  using engine::Application;
  using engine::NetworkReachability;
  struct Case {
    NetworkReachability r;
    bool available, wifi;
  } cases[] = {{NetworkReachability::NotReachable, false, false},
               {NetworkReachability::ReachableViaCarrierDataNetwork, true, false},
               {NetworkReachability::ReachableViaLocalAreaNetwork, true, true}};
  // The state changes between reads within one script host, so both properties must follow the
  // engine's current value. Carrier data counts as available but not as wifi.
  for (const auto& c : cases) {
    Application::set_internetReachability(c.r);
    EXPECT_EQ(EvalBool("return Util.NetAvailable"), c.available);
    EXPECT_EQ(EvalBool("return Util.IsWifi"), c.wifi);
  }
  Application::set_internetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_NE(ScriptError("Util.IsWifi = false").find("Util.IsWifi is read-only"), std::string::npos);

  engine::LogCapture log;
  Eval("Util.Log('i'); Util.LogWarning('w'); Util.LogError('e')");
  // Stops the test when the count is wrong, as the lines below index into the list.
  ASSERT_EQ(log.Lines().size(), 3u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Info);
  EXPECT_EQ(log.Lines()[1].level, LogLevel::Warning);
  EXPECT_EQ(log.Lines()[2].level, LogLevel::Error);
  EXPECT_EQ(log.Lines()[2].text, "e");
  EXPECT_TRUE(EvalBool("return Util.CheckEnvironment()"));
}

TEST_F(UtilTest, CheckRuntimeFileInTheEditor) {
  using engine::Application;
  EXPECT_EQ(EvalNumber("return Util.CheckRuntimeFile()"), 0) << "outside the editor";
  Application::set_platform(engine::RuntimePlatform::LinuxEditor);
  Application::set_dataPath((device / "Assets").string());
  AppConst::ResetForTests();  // the configuration reads the new engine paths; the script host stays
  // Runs the check anew at each call. The steps below add one missing piece at a time, so their
  // order matters: the published assets are judged first with -1, and only when they are complete
  // does the binding folder give -2.
  const auto check = [&] { return EvalNumber("return Util.CheckRuntimeFile()"); };
  EXPECT_EQ(check(), -1) << "no published assets";
  device.Write("Assets/PublishAssets/sub/x.orbis3d", "x");
  EXPECT_EQ(check(), -1) << "no file directly in the folder";
  device.Write("Assets/PublishAssets/a.orbis3d", "a");
  EXPECT_EQ(check(), -1) << "no files.txt";
  device.Write("Assets/PublishAssets/files.txt", "a.orbis3d|0");
  EXPECT_EQ(check(), -2) << "no binding folder";
  fs::create_directories(device / ("Assets/Hostwerk" + std::string(Util::kBindingFolder)));
  EXPECT_EQ(check(), -2) << "an empty binding folder";
  // The file is empty, so its presence alone satisfies the check.
  device.Write("Assets/Hostwerk" + std::string(Util::kBindingFolder) + "/Util.txt", "");
  EXPECT_EQ(check(), 0);
}

TEST_F(UtilTest, SceneMembersAreReachableFromScripts) {
  // The tree is Root with children A and C, and B under A. Peer searches from the parent of the
  // object given, so from A the path 'A/B' starts at Root and finds B. The results go into globals
  // because later scripts read them.
  Eval(R"(
    local root = GameObject.New('Root')
    local a = GameObject.New('A'); a.transform:SetParent(root.transform, false)
    local b = GameObject.New('B'); b.transform:SetParent(a.transform, false)
    local c = GameObject.New('C'); c.transform:SetParent(root.transform, false)
    found = { Util.Child(root, 'A/B') == b, Util.Child(root.transform, 'A') == a, Util.Child(root, 'Z') == nil,
              Util.Peer(a, 'C') == c, Util.Peer(a.transform, 'A/B') == b, Util.Child(nil, 'A') == nil }
    behaviour = Util.AddLuaScript(c, { name = 'c' })
    Util.ClearChild(root.transform)
  )");
  EXPECT_EQ(EvalString("local s = '' for i = 1, 6 do s = s .. tostring(found[i]) .. ' ' end return s"),
            "true true true true true true ");
  // Has to come before the frame step: C is already marked for removal by ClearChild, but it can
  // still be reached until the frame ends.
  EXPECT_TRUE(EvalBool("return behaviour ~= nil and behaviour.gameObject.name == 'C'"));
  engine::Player::Step(kFrame);  // the children go at the end of the frame
  EXPECT_EQ(EvalNumber("return GameObject.Find('Root').transform.childCount"), 0);
}

}  // namespace
}  // namespace hosttest
