// The script API reference kept in docs/ is what this build's registrations say, and it says
// what a game needs: kinds of parameters and results, read-only and writable properties, enums.
#include <gtest/gtest.h>

#include <string>

#include "support/PackTool.h"
#include "support/TempDir.h"

namespace {

TEST(ApiReference, TheCopyInDocsIsCurrent) {
  TempDir out;
  PackRun run = RunPack({"api", out.path().string()});
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* file : {"api.md", "api.lua"}) {
    const std::string kept = ReadFileBytes(std::string(HOSTWERK_SOURCE_DIR "/docs/") + file);
    EXPECT_TRUE(kept == out.Read(file)) << "docs/" << file << " is out of date: run hostwerk-pack api docs";
  }
}

TEST(ApiReference, StatesKindsAccessAndEnums) {
  TempDir out;
  ASSERT_EQ(RunPack({"api", out.path().string()}).status, 0);
  const std::string md = out.Read("api.md"), lua = out.Read("api.lua");
  for (const char* line : {
           "## Util",
           "| `md5` | static method | string | string |",
           "| `DataPath` | property, read only | | string |",
           "## GameObject",
           "Base: [Object](#Object)",
       })
    EXPECT_NE(md.find(line), std::string::npos) << line;
  EXPECT_NE(md.find("property, read and write"), std::string::npos);
  EXPECT_NE(md.find("| enum |"), std::string::npos);
  EXPECT_EQ(lua.rfind("---@meta\n", 0), 0u);
  EXPECT_NE(lua.find("---@class GameObject : Object\n"), std::string::npos);
  EXPECT_NE(lua.find("function Util.md5(p1) end"), std::string::npos);
  EXPECT_NE(lua.find("---@enum "), std::string::npos);
}

}  // namespace
