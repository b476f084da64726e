/*
 * Exercises ZIP2 on real files in a temporary folder, mostly by packing a tree, unpacking it and
 * comparing the result. Where a test needs names or bytes that compress would not produce, it
 * builds the archive through ZipArchive or edits it by hand. The two directions report failure
 * differently: compress throws, while decompress logs an error that starts with "decompress
 * error:" and returns false. Several tests also list the target folder afterwards, which shows
 * stray files as well as missing ones.
 */
#include "framework/files/ZIP2.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/io/ZipArchive.h"
#include "support/TempDir.h"
#include "support/ZipCheck.h"
#include "ZipTestTree.h"

using namespace ziptest;

TEST(ZIP2, FolderTreeRoundTrip) {
  TempDir dir;
  const Tree tree = SampleTree();
  WriteTree(dir / "pack", tree);
  dir.Write("pack/pack/deeper.txt", "deeper");  // the root's own name again, one level down
  Tree expected = tree;
  expected.files["pack/deeper.txt"] = "deeper";

  ZIP2::compress((dir / "pack").string(), (dir / "pack.zip").string(), 6);
  EXPECT_TRUE(UnzipTestPasses(dir / "pack.zip"));

  const auto names = EntryNames(dir / "pack.zip");
  // Folders have entries of their own, ending in a slash, besides those of the files in them.
  EXPECT_TRUE(names.count("lua/"));
  EXPECT_TRUE(names.count("hollow/"));
  EXPECT_TRUE(names.count("lua/logic/battle.lua"));
  // The root's name is cut from the front of the path only. If it were cut wherever it occurs,
  // these two files would lose the folder "pack" inside the root.
  EXPECT_TRUE(names.count("pack/deeper.txt"));
  EXPECT_TRUE(names.count("pack/inner.txt"));
  for (const auto& n : names) {
    EXPECT_NE(n.front(), '/') << n;
    EXPECT_EQ(n.find('\\'), std::string::npos) << n;
    // The temporary path is compared without its leading slash, because an entry that carried the
    // full path could have dropped that slash.
    EXPECT_EQ(n.find(dir.path().string().substr(1)), std::string::npos) << n;
  }
  // One entry for each file and each folder below the root, and none for the root itself.
  EXPECT_EQ(names.size(), expected.files.size() + expected.folders.size());

  engine::LogCapture log;
  EXPECT_TRUE(ZIP2::decompress((dir / "pack.zip").string(), (dir / "out").string()));
  EXPECT_EQ(ReadTree(dir / "out"), expected);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(ZIP2, SourcePathsAreNormalised) {
  TempDir dir;
  WriteTree(dir / "src", SampleTree());
  // A trailing separator and backslashes name the same folder and give the same entries.
  std::string withBackslashes = (dir / "src").string() + "\\";
  // Changes every separator in the path text; the folder on disk is the same one, so both archives
  // must hold the same names.
  for (char& c : withBackslashes)
    if (c == '/') c = '\\';
  ZIP2::compress(withBackslashes, (dir / "a.zip").string(), 6);
  ZIP2::compress((dir / "src").string(), (dir / "b.zip").string(), 6);
  EXPECT_EQ(EntryNames(dir / "a.zip"), EntryNames(dir / "b.zip"));
}

TEST(ZIP2, SingleFileIsOneEntryNamedByTheFileAlone) {
  TempDir dir;
  dir.Write("deep/folder/notes.txt", "just me");
  ZIP2::compress((dir / "deep/folder/notes.txt").string(), (dir / "one.zip").string(), 6);
  EXPECT_TRUE(UnzipTestPasses(dir / "one.zip"));
  // None of the parent folders, deep or folder, may appear in the entry name.
  EXPECT_EQ(EntryNames(dir / "one.zip"), std::set<std::string>{"notes.txt"});
  ASSERT_TRUE(ZIP2::decompress((dir / "one.zip").string(), (dir / "out").string()));
  EXPECT_EQ(dir.Read("out/notes.txt"), "just me");
}

// The second call merges into the archive: b.txt is added, shared.txt is replaced by the newer
// content and a.txt stays, which leaves three names from four source files.
TEST(ZIP2, CompressingIntoAnExistingArchiveKeepsItsOtherEntries) {
  TempDir dir;
  dir.Write("first/a.txt", "a1");
  dir.Write("first/shared.txt", "old");
  dir.Write("second/b.txt", "b");
  dir.Write("second/shared.txt", "new");
  ZIP2::compress((dir / "first").string(), (dir / "both.zip").string(), 6);
  ZIP2::compress((dir / "second").string(), (dir / "both.zip").string(), 6);
  EXPECT_TRUE(UnzipTestPasses(dir / "both.zip"));
  EXPECT_EQ(EntryNames(dir / "both.zip"), (std::set<std::string>{"a.txt", "b.txt", "shared.txt"}));
  ASSERT_TRUE(ZIP2::decompress((dir / "both.zip").string(), (dir / "out").string()));
  EXPECT_EQ(dir.Read("out/shared.txt"), "new");
  EXPECT_EQ(dir.Read("out/a.txt"), "a1");
}

TEST(ZIP2, DeflatesAtLevelNineWhateverTheLevelSays) {
  TempDir dir;
  dir.Write("src/text.lua", Compressible(200000));
  ZIP2::compress((dir / "src").string(), (dir / "l0.zip").string(), 0);
  ZIP2::compress((dir / "src").string(), (dir / "l9.zip").string(), 9);
  auto size = [&](const char* name) {
    auto zip = engine::ZipArchive::Open(dir / name);
    return zip.Entry(*zip.Find("text.lua")).compressedSize;
  };
  // Stored data would take 200000 bytes, so staying under 20000 shows that the level 0 archive was
  // compressed. Equal sizes then show that the argument changes nothing.
  EXPECT_LT(size("l0.zip"), 200000u / 10);
  EXPECT_EQ(size("l0.zip"), size("l9.zip"));
}

TEST(ZIP2, CompressErrorsRiseAndLeaveTheDestinationAlone) {
  TempDir dir;
  dir.Write("src/a.txt", "a");
  dir.Write("not-a-zip.zip", "plain text, not an archive");
  // The existing file cannot be opened as an archive to merge into, so the call fails and its text
  // has to survive unchanged.
  EXPECT_THROW(ZIP2::compress((dir / "src").string(), (dir / "not-a-zip.zip").string(), 6), std::exception);
  EXPECT_EQ(dir.Read("not-a-zip.zip"), "plain text, not an archive");
  // A missing parent folder of the destination is an error; compress does not create it.
  EXPECT_THROW(ZIP2::compress((dir / "src").string(), (dir / "no/such/folder/x.zip").string(), 6), std::exception);
}

TEST(ZIP2, DecompressOverwritesExistingFiles) {
  TempDir dir;
  dir.Write("src/a.txt", "from the archive");
  ZIP2::compress((dir / "src").string(), (dir / "a.zip").string(), 6);
  // Longer than the new content on purpose: writing over the old bytes without cutting the file
  // would leave a visible tail.
  dir.Write("out/a.txt", "old content that is longer than the new one");
  dir.Write("out/other.txt", "untouched");
  ASSERT_TRUE(ZIP2::decompress((dir / "a.zip").string(), (dir / "out").string()));
  EXPECT_EQ(dir.Read("out/a.txt"), "from the archive");
  EXPECT_EQ(dir.Read("out/other.txt"), "untouched");
  EXPECT_EQ(Listing(dir / "out"), (std::set<std::string>{"a.txt", "other.txt"}));
}

TEST(ZIP2, EntriesWithBackslashesLandInFolders) {
  TempDir dir;
  {
    // Built directly, since compress turns backslashes into slashes and could not produce such a
    // name.
    auto zip = engine::ZipArchive::Open(dir / "win.zip", engine::ZipArchive::Mode::Create);
    zip.AddFile("lua\\logic\\x.lua", std::string_view("x"));
    zip.Commit();
  }
  ASSERT_TRUE(ZIP2::decompress((dir / "win.zip").string(), (dir / "out").string()));
  EXPECT_EQ(dir.Read("out/lua/logic/x.lua"), "x");
}

TEST(ZIP2, DecompressFailuresAreLoggedAndFalse) {
  TempDir dir;
  dir.Write("src/a.txt", std::string(5000, 'a'));
  ZIP2::compress((dir / "src").string(), (dir / "good.zip").string(), 6);
  const std::string good = dir.Read("good.zip");
  dir.Write("text.zip", "not an archive");
  // A zip file keeps its directory of entries at the end, so the first half alone cannot be read
  // as an archive.
  dir.Write("cut.zip", good.substr(0, good.size() / 2));
  for (const char* name : {"missing.zip", "text.zip", "cut.zip"}) {
    SCOPED_TRACE(name);
    engine::LogCapture log;
    EXPECT_FALSE(ZIP2::decompress((dir / name).string(), (dir / "out").string()));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
    // rfind with position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(log.Lines()[0].text.rfind("decompress error:", 0), 0u) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find(name), std::string::npos) << log.Lines()[0].text;
  }
  EXPECT_TRUE(Listing(dir / "out").empty());
}

TEST(ZIP2, HostileEntryNamesAreRefusedAndNothingIsWritten) {
  TempDir dir;
  // An absolute path inside the temporary folder, so that a file written there would show up in
  // the listing below and be cleaned up with the rest.
  const std::string outside = (dir / "abs-evil.txt").string();
  for (const std::string& name : HostileNames(outside)) {
    SCOPED_TRACE(name);
    const auto archive = MakeHostileArchive(dir / "hostile.zip", name);
    engine::LogCapture log;
    EXPECT_FALSE(ZIP2::decompress(archive.string(), (dir / "out").string()));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "decompress error:"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "refused entry"));
    // Lists the whole temporary folder and not just the target, which also catches a file that
    // climbed one level out of it.
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"hostile.zip"}));
  }
}

TEST(ZIP2, DamagedEntryNeverReplacesAGoodFile) {
  TempDir dir;
  const std::string text = Compressible(30000);
  {
    auto zip = engine::ZipArchive::Open(dir / "bad.zip", engine::ZipArchive::Mode::Create);
    // Level 0 stores the bytes as they are, so the text can be found and changed inside the
    // finished archive.
    zip.SetCompressionLevel(0);
    zip.AddFile("first.txt", std::string_view("first is fine"));
    zip.AddFile("target.lua", std::string_view(text));
    zip.Commit();
  }
  std::string bytes = dir.Read("bad.zip");
  // Offset 2 is the "d" of "update", which becomes "e". The length stays the same, so only the
  // checksum can reveal the damage.
  bytes[bytes.find("update(dt)") + 2] ^= 0x01;  // breaks the CRC of target.lua only
  dir.Write("bad.zip", bytes);
  dir.Write("out/target.lua", "the good old version");

  engine::LogCapture log;
  EXPECT_FALSE(ZIP2::decompress((dir / "bad.zip").string(), (dir / "out").string()));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "decompress error:"));
  EXPECT_EQ(dir.Read("out/target.lua"), "the good old version");
  EXPECT_EQ(dir.Read("out/first.txt"), "first is fine");  // what came before the error stays
  // No temporary file is left behind by the entry that failed.
  EXPECT_EQ(Listing(dir / "out"), (std::set<std::string>{"first.txt", "target.lua"}));
}

TEST(ZIP2, SeparatorHelpers) {
  struct Case {
    const char* in;
    const char* file;
    const char* dir;
  };
  const Case cases[] = {
      {"a\\b\\c", "a/b/c", "a/b/c/"},
      {"a/b/", "a/b/", "a/b/"},
      {"a\\b\\", "a/b/", "a/b/"},
      {"", "", "/"},
      {"x", "x", "x/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // Both helpers change their argument in place, so each gets its own copy.
    std::string f = c.in, d = c.in;
    ZIP2::checkFileSeparatorChar(f);
    // Adds a slash only where the end has none: "a/b/" stays as it is, "x" becomes "x/", and an
    // empty string becomes "/".
    ZIP2::checkDirectorSeparatorChar(d);
    EXPECT_EQ(f, c.file);
    EXPECT_EQ(d, c.dir);
  }
  EXPECT_EQ(ZIP2::DirectorySeparatorChar, "/");
}
