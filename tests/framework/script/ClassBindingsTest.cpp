// The system's classes as scripts see them: what they may read and write, byte buffers, the
// file and zip tools, and the download worker's queue.
#include <any>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Player.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/Controller.h"
#include "framework/facade/IMessage.h"
#include "framework/facade/IView.h"
#include "framework/net/ByteBuffer.h"
#include "framework/provisioning/ThreadManager.h"
#include "support/ZipCheck.h"
#include "tests/framework/script/ScriptHostFixture.h"

namespace hosttest {
namespace {

namespace fs = std::filesystem;
using engine::LogLevel;

// Adds nothing to the script host fixture; it gives these tests a suite name of their own. The
// machine, the device folder and the Eval helpers come from the base.
class ClassBindingsTest : public ScriptHostTest {};

// Writes two lower-case digits per byte, high half first, so that 0xfb becomes "fb" and zero bytes
// become visible.
std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  // The bytes are taken as unsigned: a negative char from 0x80 upwards would index before the
  // start of the digit table.
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// The expected paths are computed when the table is built, before the script below changes
// anything. PatchDataPath therefore still equals DataPath, as no patch root has been set.
TEST_F(ClassBindingsTest, AppConstReadsEverythingAndWritesOnlyTheSettableMembers) {
  struct Read {
    const char* member;
    std::string expected;
  } reads[] = {
      {"AppName", "Game"},
      {"LuaBundleName", "lua.orbis3d"},
      {"LuaExtName", ".bytes"},
      {"ExtName", ".orbis3d"},
      {"PublishAssetDir", "PublishAssets"},
      {"FinalSingleFileInfoMD5", "fileInfoMD5.zembrioinfo"},
      {"GameKey", "kite58"},
      {"LuaTempDir", "LuaTemp/"},
      {"DataPath", AppConst::DataPath()},
      {"PatchDataPath", AppConst::DataPath()},
      {"StreamingAssetsPath", AppConst::StreamingAssetsPath()},
      {"PatchRecordFile", AppConst::PatchRecordFile()},
      {"WebUrl", AppConst::WebUrl()},
  };
  for (const auto& r : reads) EXPECT_EQ(EvalString(std::string("return AppConst.") + r.member), r.expected) << r.member;
  // Lua cannot concatenate booleans, so they go through tostring, while the number joins as it is:
  // "false", "30" and "true".
  EXPECT_EQ(EvalString("return tostring(AppConst.SDKMode) .. AppConst.GameFrameRate .. tostring(AppConst.LuaBundleMode)"),
            "false30true");
  // AppContentPath is a function and needs the call; the members above are read as plain fields.
  EXPECT_EQ(EvalString("return AppConst.AppContentPath()"), AppConst::AppContentPath());
  EXPECT_TRUE(EvalBool("return AppConst.kSimulateAssetBundles == nil and AppConst.m_SimulateAssetBundleInEditor == nil"))
      << "not script-visible";

  // Written from the script and read back through the native class below, which shows that the
  // values are shared and not kept in a table on the script side.
  Eval(R"(
    AppConst.UseMD5 = true
    AppConst.GameKey = 'k2'
    AppConst.UserId = 'u1'
    AppConst.SocketPort = 9000
    AppConst.SocketAddress = '127.0.0.1'
    AppConst.patchRoot = '3/'
    AppConst.ReleasePathRoot = '/r/'
    AppConst.PatchRecordFile = '/r/patch_info.r'
    AppConst.SimulateAssetBundleInEditor = true
  )");
  EXPECT_TRUE(AppConst::UseMD5());
  EXPECT_EQ(AppConst::GameKey(), "k2");
  EXPECT_EQ(AppConst::UserId(), "u1");
  EXPECT_EQ(AppConst::SocketPort(), 9000);
  EXPECT_EQ(AppConst::SocketAddress(), "127.0.0.1");
  EXPECT_EQ(AppConst::patchRoot(), "3/");
  // PatchDataPath is worked out on each read: with the root "3/" it is DataPath followed by "3/".
  EXPECT_EQ(EvalString("return AppConst.PatchDataPath"), AppConst::DataPath() + "3/") << "follows patchRoot";
  EXPECT_EQ(AppConst::ReleasePathRoot(), "/r/");
  EXPECT_EQ(AppConst::PatchRecordFile(), "/r/patch_info.r");
  EXPECT_FALSE(EvalBool("return AppConst.SimulateAssetBundleInEditor")) << "a write has no effect";

  // A write to one of these must raise an error that names the member, so that a script author can
  // find the line; being ignored in silence would not do.
  for (const char* member : {"DataPath", "PatchDataPath", "AppName", "UpdateMode", "LuaBundleMode", "WebUrl",
                             "TimerInterval", "PublishAssetsPath", "PatchTempPath"}) {
    const std::string err = ScriptError(std::string("AppConst.") + member + " = 'x'");
    EXPECT_NE(err.find(std::string("AppConst.") + member + " is read-only"), std::string::npos) << err;
  }
  // The refused write has left the old value in place.
  EXPECT_EQ(EvalString("return AppConst.AppName"), "Game");
  EXPECT_NE(ScriptError("AppConst.SocketPort = 'many'").find("AppConst.SocketPort"), std::string::npos)
      << "a value of the wrong kind names the member";
}

TEST_F(ClassBindingsTest, NotiConstNamesAreReadOnly) {
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {{"START_UP", "StartUp"},           {"DISPATCH_MESSAGE", "DispatchMessage"},
               {"UPDATE_MESSAGE", "UpdateMessage"}, {"UPDATE_EXTRACT", "UpdateExtract"},
               {"UPDATE_DOWNLOAD", "UpdateDownload"}, {"UPDATE_PROGRESS", "UpdateProgress"},
               {"REBOOT_GAME", "RebootGame"},     {"LOADING_START", "LoadingStart"},
               {"LOADING_PROGRESS", "LoadingProgress"}, {"LOADING_END", "LoadingEnd"}};
  // The values are spelled out here instead of taken from the native constants, so that renaming a
  // message breaks this test before it breaks the scripts that listen for it.
  for (const auto& c : cases) EXPECT_EQ(EvalString(std::string("return NotiConst.") + c.name), c.value) << c.name;
  EXPECT_NE(ScriptError("NotiConst.LOADING_END = 'x'").find("NotiConst.LOADING_END is read-only"), std::string::npos);
  EXPECT_EQ(EvalString("return NotiConst.LOADING_END"), "LoadingEnd");
}

TEST_F(ClassBindingsTest, ByteBufferRoundTripFromScripts) {
  // `bytes`, `got` and `held` are globals because later chunks read them. The reads must follow
  // the order of the writes: the stream holds no type marks, so a swapped pair would give wrong
  // values.
  Eval(R"(
    local w = ByteBuffer.New()
    w:WriteInt(1)
    w:WriteFloat(1.0)
    w:WriteString('ab')
    w:WriteShort(65535)
    w:WriteByte(7)
    w:WriteLong(-5)
    w:WriteDouble(0.5)
    w:WriteBuffer('x\0y')
    w:WriteBytes('')
    w:Flush()
    bytes = w:ToBytes()
    local r = ByteBuffer.New(bytes)
    got = { r:ReadInt(), r:ReadFloat(), r:ReadString(), r:ReadShort(), r:ReadByte(), r:ReadLong(), r:ReadDouble(),
            r:ReadBuffer(), #r:ReadBytes() }
    held = r
  )");
  // The byte layout is fixed here because a round trip alone would pass with any layout. Integers
  // are little-endian, float and double big-endian; a string has a two-byte length in front, a
  // buffer a four-byte one. 'ab' becomes 02 00 61 62.
  EXPECT_EQ(Hex(EvalString("return bytes")),
            "01000000"          // WriteInt(1)
            "3f800000"          // WriteFloat(1.0), big-endian
            "02006162"          // WriteString('ab')
            "ffff" "07"         // WriteShort, WriteByte
            "fbffffffffffffff"  // WriteLong(-5)
            "3fe0000000000000"  // WriteDouble(0.5), big-endian
            "03000000780079"    // WriteBuffer
            "00000000");        // WriteBytes('')
  // 65535 must come back as it was written; a signed short would give -1. The float 1.0 is printed
  // as 1.
  EXPECT_EQ(EvalString("return table.concat({got[1], got[2], got[3], got[4], got[5], got[6], got[7]}, ',')"),
            "1,1,ab,65535,7,-5,0.5");
  // The length is given because the text contains a zero byte; without it the string would end
  // after the x.
  EXPECT_EQ(EvalString("return got[8]"), std::string("x\0y", 3));
  EXPECT_EQ(EvalNumber("return got[9]"), 0);

  // The script's buffer is the native object (a shared one).
  std::shared_ptr<ByteBuffer> held = vm().GetGlobal("held").AsShared<ByteBuffer>();
  ASSERT_TRUE(held);
  // Nothing is left over, so the reads have taken exactly as many bytes as were written.
  EXPECT_EQ(held->Remaining(), 0u);
  EXPECT_TRUE(EvalBool("return ByteBuffer.New(nil):ToBytes() == ''")) << "no data: a buffer for writing";

  // Relies on `held` having been read to its end above.
  EXPECT_NE(ScriptError("held:ReadByte()").find("end of stream"), std::string::npos);
  EXPECT_NE(ScriptError("held:WriteByte(1)"), "<no error>") << "a reading buffer does not write";
  // 256 is the first value that does not fit a byte. It is refused with an error, not cut down to
  // 0.
  EXPECT_NE(ScriptError("ByteBuffer.New():WriteByte(256)").find("ByteBuffer.WriteByte"), std::string::npos);
  // A closed buffer refuses writes, so the bytes have to be taken before Close.
  EXPECT_NE(ScriptError("local b = ByteBuffer.New() b:Close() b:WriteInt(1)"), "<no error>");
}

TEST_F(ClassBindingsTest, ToolsAndZipFromScripts) {
  const std::string root = device.path().string();
  device.Write("tree/a.txt", "A");
  device.Write("tree/sub/c.txt", "C");
  // The path is placed between single quotes in the script, so it must not contain a quote or a
  // backslash.
  Eval("root = '" + root + "'");
  // sub(-9) and sub(-5) cut the paths to "sub/c.txt" and "a.txt". The files of the subfolder come
  // before those of the folder itself.
  EXPECT_EQ(EvalString("local l = Tools.FindAllFile(root .. '/tree', nil, true) return #l .. ':' .. l[1]:sub(-9) .. ',' .. l[2]:sub(-5)"),
            "2:sub/c.txt,a.txt");
  EXPECT_EQ(EvalString("local l = { 'first' } Tools.FindAllFile(l, root .. '/tree', function(p) return p:find('c.txt') ~= nil end, true) "
                       "return #l .. ':' .. l[1] .. ',' .. l[2]:sub(-9)"),
            "2:first,sub/c.txt")
      << "the list form appends, the filter sees every file";
  // The doubled backslash reaches Lua as \0, which makes one zero byte; the file has to be two
  // bytes long and must not end at the b.
  Eval("Tools.WriteAllBytes(root .. '/w/b.bin', 'b\\0') Tools.WriteAllText(root .. '/w/t.txt', 'text')");
  EXPECT_EQ(device.Read("w/t.txt"), "text");
  EXPECT_EQ(device.Read("w/b.bin"), std::string("b\0", 2));
  // Reading a file that does not exist gives an empty text and no error, so a script has to ask
  // ExistsFile to tell it from an empty file.
  EXPECT_TRUE(EvalBool("return Tools.ExistsFile(root .. '/w/t.txt') and Tools.ExistsDirectory(root .. '/w') and "
                       "Tools.ReadAllText(root .. '/none') == ''"));
  // Three results joined without a separator: "YWJj", "abc" and "y.z".
  EXPECT_EQ(EvalString("return Tools.Encode('abc') .. Tools.Decode('YWJj') .. Tools.GetFileName('/x/y.z')"), "YWJjabcy.z");
  EXPECT_TRUE(EvalBool("return Tools.isAndroidPlatform and not Tools.isApplePlatform and not Tools.isEditorPlatform"));
  EXPECT_EQ(EvalString("return type(Tools.New())"), "userdata") << "scripts may make an instance";
  EXPECT_EQ(EvalNumber("return #Tools.GetDataString()"), 11);

  // Zip: pack and unpack a folder, read the first entry of an archive in memory.
  Eval("Tools.Compress(root .. '/tree', root .. '/t.zip')");
  // The archive is tested by a separate helper before it is unpacked, since packing and unpacking
  // could share the same mistake.
  EXPECT_TRUE(UnzipTestPasses(device / "t.zip"));
  EXPECT_TRUE(EvalBool("return ZIP2.decompress(root .. '/t.zip', root .. '/out')"));
  EXPECT_EQ(device.Read("out/sub/c.txt"), "C");
  Eval("ZIP.compress(root .. '/tree/a.txt', root .. '/one.zip', 6)");
  // With one argument the string is taken as the archive itself, not as a path, and the content of
  // the first entry is returned.
  EXPECT_EQ(EvalString("local f = io.open(root .. '/one.zip', 'rb') local d = f:read('*a') f:close() return ZIP.decompress(d)"), "A");
  // With a folder as second argument the same bytes are unpacked to disk and a boolean is
  // returned.
  EXPECT_TRUE(EvalBool("local f = io.open(root .. '/one.zip', 'rb') local d = f:read('*a') f:close() "
                       "return ZIP.decompress(d, root .. '/mem', false)"));
  EXPECT_EQ(device.Read("mem/a.txt"), "A");
  // A path to a missing archive gives false, and nil data gives nil; neither raises an error.
  EXPECT_FALSE(EvalBool("return ZIP.decompress(root .. '/none.zip', root .. '/x')"));
  EXPECT_TRUE(EvalBool("return ZIP.decompress(nil) == nil"));
  // Four backslashes here are one in the script's string. Both functions turn it into a slash, but
  // the first also ends the path with one: "a/b/" against "c/d".
  EXPECT_EQ(EvalString("return ZIP2.checkDirectorSeparatorChar('a\\\\b') .. ' ' .. ZIP.checkFileSeparatorChar('c\\\\d')"),
            "a/b/ c/d");

  // SendMessageCommand reaches the facade with a text body.
  struct Witness : IView {
    // The cast throws for any other type, so this also checks that the body arrives as a
    // std::string.
    void OnMessage(IMessage& m) override { body = std::any_cast<std::string>(m.Body()); }
    std::string body;
  } witness;
  Controller::Instance()->RegisterViewCommand(&witness, {"Ping"});
  Eval("Tools.SendMessageCommand('Ping', 'pong')");
  EXPECT_EQ(witness.body, "pong");
  // The controller was given the address of a local object, so it has to be removed before the
  // test returns.
  Controller::Instance()->RemoveViewCommand(&witness, {"Ping"});
}

TEST_F(ClassBindingsTest, ThreadManagerJobsCallBackOnTheMainThread) {
  auto* worker = boot->AddComponent<ThreadManager>();
  engine::Player::Step(kFrame);  // its first frame starts the worker thread
  engine::LogCapture log;
  // The parameters are of mixed kinds on purpose: text, number and boolean must all get through
  // the table. The callback also reads Time, as a script on the main thread may do.
  Eval(R"(
    notes = {}
    local tm = GameObject.Find('GameManager'):GetComponent('ThreadManager')
    tm:AddEvent({ Key = 'UpdateExtract', evParams = { 'a', 2, true } }, function(data)
      notes[#notes + 1] = data.evName .. ':' .. tostring(data.evParam) .. ':' .. tostring(Time.frameCount >= 0)
    end)
  )");
  EXPECT_TRUE(StepUntil([&] { return EvalNumber("return #notes") >= 1; }));
  // The event passed to the callback is not the one queued: the key was UpdateExtract, the name
  // that comes back is UpdateDownload, and its parameter is nil.
  EXPECT_EQ(EvalString("return notes[1]"), "UpdateDownload:nil:true");
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Thread evParams: >>3"));
  // The missing key is reported at the call itself, where the script can see it, and not later by
  // the worker.
  EXPECT_NE(ScriptError("GameObject.Find('GameManager'):GetComponent('ThreadManager'):AddEvent({}, nil)").find("no Key"),
            std::string::npos);

  // A callback that outlives its machine is dropped quietly.
  Eval("GameObject.Find('GameManager'):GetComponent('ThreadManager'):AddEvent({ Key = 'UpdateExtract' }, function() end)");
  // The restart replaces the script machine while the queued job still holds a function of the old
  // one.
  mgr->Restart();
  // The script can no longer report, so the worker's log line shows that the job was taken; it has
  // no parameters, hence >>0.
  EXPECT_TRUE(StepUntil([&] { return log.Count(LogLevel::Warning, "Thread evParams: >>0") == 1; }));
  // These frames give the main thread the chance to run the stale callback, which must pass
  // without harm.
  engine::Player::StepFrames(2, kFrame);
  engine::DestroyImmediate(worker);
}

}  // namespace
}  // namespace hosttest
