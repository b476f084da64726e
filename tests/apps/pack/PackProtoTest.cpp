// hostwerk-pack proto: .proto files to one descriptor set that pb.load takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "script/LuaState.h"
#include "support/PackTool.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Gives both the success and the failure tests the same sound input. game.proto names its import
// by the path from the folder's root, common/id.proto, so the file in the subfolder has to be
// found too. With notes.txt the folder holds three files, but the success test expects "2
// file(s)", so the text file must not be counted.
void WriteGame(const TempDir& src) {
  src.Write("game.proto", "syntax = \"proto3\";\npackage game;\nimport \"common/id.proto\";\n"
                          "message Login { common.Id user = 1; string token = 2; }\n");
  src.Write("common/id.proto", "syntax = \"proto3\";\npackage common;\nmessage Id { int64 value = 1; }\n");
  src.Write("notes.txt", "not a proto file");
}

TEST(PackProto, CompilesEveryFileWithItsImportsIntoOneSet) {
  TempDir src, out;
  WriteGame(src);
  PackRun run = RunPack({"proto", src.path().string(), (out / "game.pb").string()});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("wrote " + (out / "game.pb").string() + ": 2 file(s)"), std::string::npos) << run.output;
  script::LuaState vm;
  std::string set = out.Read("game.pb");
  // A descriptor set is binary and may hold zero bytes, so it goes to Lua with its length and not
  // as a C string.
  lua_pushlstring(vm.L(), set.data(), set.size());
  lua_setglobal(vm.L(), "set");
  // The round trip needs both packages in the set: user.value is a field of common.Id, reached
  // through game.Login.
  auto r = vm.DoString(R"(
    local pb = require "pb"
    assert(pb.load(set))
    local m = pb.decode("game.Login", pb.encode("game.Login", {user = {value = 7}, token = "t"}))
    return m.user.value == 7 and m.token == "t")");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].AsBool());
}

TEST(PackProto, BadFilesFailWithTheirPlaceAndWriteNothing) {
  struct Case {
    const char* name;
    const char* file;
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"a syntax error", "bad.proto", "syntax = \"proto3\";\nmessage Bad {\n  int32 x = 1\n}\n", "bad.proto:4:1: Expected \";\"."},
      {"an unknown type", "bad.proto", "syntax = \"proto3\";\nmessage Bad { Nope x = 1; }\n", "bad.proto:2:15: \"Nope\" is not defined."},
      {"a missing import", "bad.proto", "syntax = \"proto3\";\nimport \"gone.proto\";\n", "Import \"gone.proto\" was not found"},
      {"an import outside the folder", "bad.proto", "syntax = \"proto3\";\nimport \"../game.proto\";\n", "\"..\" are not allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir src, out;
    // The sound files are there as well, so one bad file has to stop the whole set.
    WriteGame(src);
    src.Write(c.file, c.text);
    out.Write("game.pb", "the previous set");
    PackRun run = RunPack({"proto", src.path().string(), (out / "game.pb").string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nothing written"), std::string::npos) << run.output;
    EXPECT_EQ(out.Read("game.pb"), "the previous set");
    size_t files = 0;
    // Only game.pb may be left; a half-written file under another name would make the count 2.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(out.path())) ++files;
    EXPECT_EQ(files, 1u) << "no temporary left beside it";
  }
}

TEST(PackProto, AFolderWithoutProtoFilesIsAnError) {
  TempDir src, out;
  src.Write("readme.txt", "nothing here");
  PackRun run = RunPack({"proto", src.path().string(), (out / "game.pb").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("there is no .proto file below"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(out / "game.pb"));
  // Leaving out the output path is a usage error, status 2; a folder with nothing to compile is
  // bad input, status 1.
  EXPECT_EQ(RunPack({"proto", src.path().string()}).status, 2);
}

}  // namespace
