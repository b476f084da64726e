/*
 * Starts the app from small packages whose patch description and on-device patch record disagree
 * in different ways, then checks which folder becomes the patch root and which seeded folders
 * survive. Both table tests wipe the device, seed folders, write the record and build the package
 * before restarting, because the selection runs in the first frame. The last test needs no start
 * and reads patch lists straight from JSON text.
 */
#include "tests/framework/provisioning/BootFixture.h"

#include <optional>

#include "engine/core/Log.h"
#include "engine/io/ZipArchive.h"
#include "framework/net/ByteBuffer.h"
#include "framework/provisioning/PatchInfo.h"

namespace boot {
namespace {

using engine::LogLevel;

// A package with an empty packed file and, when given, a patch description.
fs::path PackageWith(const fs::path& where, const std::string& name, const std::optional<std::string>& patchInfo) {
  ByteBuffer packed;
  packed.WriteInt(0);
  const fs::path apk = where / name;
  auto zip = engine::ZipArchive::Open(apk, engine::ZipArchive::Mode::Create);
  zip.AddFile("assets/data.zembrio", std::span<const uint8_t>(packed.ToBytes()));
  zip.AddFile("assets/fileInfoMD5.zembrioinfo", std::string_view("marker"));
  // A missing description adds no entry, while an empty string still adds one without bytes; the
  // table covers both.
  if (patchInfo) zip.AddFile("assets/patch_info.json", std::string_view(*patchInfo));
  zip.Commit();
  return apk;
}

class PatchSelectionTest : public BootTest {
 protected:
  // Folders of three base builds, each with a file in it.
  void SeedFolders() {
    for (const char* b : {"2", "3", "4"}) WriteFileBytes(dataFolder() / b / "keep.txt", b);
  }
  // The result keeps the fixed order 2, 3, 4, so a plain vector comparison is enough.
  std::vector<std::string> Remaining() {
    std::vector<std::string> out;
    for (const char* b : {"2", "3", "4"})
      if (fs::exists(dataFolder() / b / "keep.txt")) out.push_back(b);
    return out;
  }
};

// The folder named by the record's bid goes when the record is older than the description; patch
// ids count only when the bases match. Against B_ID 3 and P_ID 5, record 2/9 loses folder 2
// although 9 is above 5, and 3/4 loses folder 3, while 3/5, 3/6 and 4/1 lose nothing.
TEST_F(PatchSelectionTest, TheTableOfBaseAndPatchIds) {
  struct Case {
    const char* name;
    std::optional<std::string> description;
    std::optional<std::string> record;
    std::string patchRoot;
    std::vector<std::string> remaining;
  };
  const Case cases[] = {
      {"no description", std::nullopt, std::nullopt, "", {"2", "3", "4"}},
      {"empty description", std::string(), R"({"bid": 1, "pid": 1})", "", {"2", "3", "4"}},
      {"no record", R"({"B_ID": 3, "P_ID": 5})", std::nullopt, "3/", {"2", "3", "4"}},
      {"older base on the device", R"({"B_ID": 3, "P_ID": 5})", R"({"bid": 2, "pid": 9})", "3/", {"3", "4"}},
      {"older patch of this base", R"({"B_ID": 3, "P_ID": 5})", R"({"bid": 3, "pid": 4})", "3/", {"2", "4"}},
      {"same patch", R"({"B_ID": 3, "P_ID": 5})", R"({"bid": 3, "pid": 5})", "3/", {"2", "3", "4"}},
      {"newer patch on the device", R"({"B_ID": 3, "P_ID": 5})", R"({"bid": 3, "pid": 6})", "3/", {"2", "3", "4"}},
      {"newer base on the device", R"({"B_ID": 3, "P_ID": 5})", R"({"bid": 4, "pid": 1})", "3/", {"2", "3", "4"}},
      {"ids as text and whole floats", R"({"B_ID": "3", "P_ID": 5.0, "other": [1]})", R"({"bid": "3", "pid": "4"})", "3/", {"2", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Otherwise files left by the previous case's start would count as this case's state.
    fs::remove_all(device());
    SeedFolders();
    if (c.record) WriteFileBytes(dataFolder() / "patch_info.r", *c.record);
    const fs::path apk = PackageWith(dir.path(), "patch.apk", c.description);
    engine::LogCapture log;
    Restart(apk);  // the selection runs in the first frame, before the extraction writes anything

    EXPECT_EQ(AppConst::patchRoot(), c.patchRoot);
    // An empty root yields the data folder with a trailing slash; "3/" yields its subfolder 3,
    // also with a slash.
    const std::string patchData = dataFolder().string() + "/" + c.patchRoot;
    EXPECT_EQ(AppConst::PatchDataPath(), patchData);
    EXPECT_EQ(AppConst::ReleasePathRoot(), patchData);
    EXPECT_EQ(AppConst::PatchRecordFile(), dataFolder().string() + "/patch_info.r") << "the record stays in the data folder";
    EXPECT_TRUE(log.Contains(LogLevel::Info, "patchRoot:" + patchData));
    EXPECT_EQ(Remaining(), c.remaining);
  }
}

// A bad description or record must end the start with a runtime_error before any seeded folder is
// deleted. Ids may be written as "3" or 5.0, but 3.5, "three" and 4294967296 (2 to the 32nd) are
// refused.
TEST_F(PatchSelectionTest, AMalformedDescriptionOrRecordStopsTheStart) {
  struct Case {
    const char* name;
    std::string description;
    std::optional<std::string> record;
    const char* error;
  };
  const Case cases[] = {
      {"description not JSON", "{B_ID: 3", std::nullopt, "patch_info.json is not valid JSON"},
      {"no P_ID", R"({"B_ID": 3})", std::nullopt, "patch_info.json has no \"P_ID\""},
      {"not a whole number", R"({"B_ID": 3.5, "P_ID": 1})", std::nullopt, "\"B_ID\" is not a whole number"},
      {"text that is no number", R"({"B_ID": "three", "P_ID": 1})", std::nullopt, "\"B_ID\" is not a whole number"},
      {"beyond 32 bits", R"({"B_ID": 4294967296, "P_ID": 1})", std::nullopt, "\"B_ID\" is not a whole number"},
      {"record not JSON", R"({"B_ID": 3, "P_ID": 5})", "garbage", "patch_info.r is not valid JSON"},
      {"record without pid", R"({"B_ID": 3, "P_ID": 5})", R"({"bid": 3})", "has no \"pid\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(device());
    SeedFolders();
    if (c.record) WriteFileBytes(dataFolder() / "patch_info.r", *c.record);
    const fs::path apk = PackageWith(dir.path(), "bad.apk", c.description);
    try {
      Restart(apk);
      // ADD_FAILURE does not leave the loop, so the checks below and the later cases still run.
      ADD_FAILURE() << "expected the start to fail";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
    EXPECT_EQ(AppConst::ReleasePathRoot(), dataFolder().string() + "/") << "not set";
    EXPECT_EQ(Remaining(), (std::vector<std::string>{"2", "3", "4"})) << "nothing deleted";
    EXPECT_EQ(AppFacade::Instance()->GetManager<GameManager>("GameManager"), nullptr) << "the start stopped";
  }
}

// Fractions are cut here, so 12.7 reads as 12, whereas the selection at the start refuses them.
// Empty and null entries count toward the list length and read as 0, but a bare number in place of
// an entry throws.
TEST(PatchInfoTest, ReadsThePatchList) {
  PatchInfo info(R"({"P_ID": 12.7, "HOST": "h", "PATCH_LIST": [{"pid": 7.9}, {}, null, {"pid": -3.5}]})");
  EXPECT_EQ(info.getCurPatchId(), 12);
  EXPECT_EQ(info.getPatchListCount(), 4);
  EXPECT_EQ(info.getPatchIdAt(0), 7);
  EXPECT_EQ(info.getPatchIdAt(1), 0) << "an empty entry";
  EXPECT_EQ(info.getPatchIdAt(2), 0);
  EXPECT_EQ(info.getPatchIdAt(3), -3) << "cut toward zero";
  EXPECT_THROW(info.getPatchIdAt(4), std::out_of_range);
  EXPECT_THROW(info.getPatchIdAt(-1), std::out_of_range);
  EXPECT_EQ(info.patchInfo["HOST"], "h");

  engine::LogCapture log;
  info.printInfo();
  EXPECT_TRUE(log.Contains(LogLevel::Info, "path list count:4, cur pid:12"));

  // A missing PATCH_LIST counts as an empty list; one that is not an array throws, as does a root
  // that is not an object.
  PatchInfo bare(R"({"P_ID": 1})");
  EXPECT_EQ(bare.getPatchListCount(), 0);
  EXPECT_FALSE(bare.patchList);
  EXPECT_THROW(PatchInfo("[1, 2]"), std::runtime_error);
  EXPECT_THROW(PatchInfo("{"), std::runtime_error);
  EXPECT_THROW(PatchInfo(R"({"PATCH_LIST": 3})"), std::runtime_error);
  EXPECT_THROW(PatchInfo(R"({"P_ID": "1"})").getCurPatchId(), std::runtime_error) << "a number is required";
  EXPECT_THROW(PatchInfo(R"({"PATCH_LIST": [{"pid": 1e12}]})").getPatchIdAt(0), std::runtime_error);
  EXPECT_THROW(PatchInfo(R"({"PATCH_LIST": [5]})").getPatchIdAt(0), std::runtime_error);
}

}  // namespace
}  // namespace boot
