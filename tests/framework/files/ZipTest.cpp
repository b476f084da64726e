/*
 * Runs ZIP's compression and extraction on real files, each test in a TempDir of its own. Archives
 * come from ZIP::compress, ZIP2::compress or engine::ZipArchive directly, and are then read back
 * through ZIP or inspected entry by entry through ZipArchive. Whole folders are compared as Tree
 * values, so contents and folder sets must both match. Failures are judged by the returned value
 * together with the log lines a LogCapture collects, so where a capture is created decides which
 * calls it covers.
 */
#include "framework/files/ZIP.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/io/Crc32.h"
#include "engine/io/ZipArchive.h"
#include "framework/files/ZIP2.h"
#include "support/TempDir.h"
#include "support/ZipCheck.h"
#include "ZipTestTree.h"

using namespace ziptest;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The sample tree without its empty folder: ZIP writes file entries only.
Tree FilesOnly(Tree t) {
  // Dropping this one name is enough: the other four sample folders each hold a file, so
  // extraction has to create them to place it.
  t.folders.erase("hollow");
  return t;
}

}  // namespace

TEST(ZIP, FolderTreeRoundTripWithFileEntriesOnly) {
  TempDir dir;
  WriteTree(dir / "src", SampleTree());
  ZIP::compress((dir / "src").string(), (dir / "src.zip").string(), 6);
  EXPECT_TRUE(UnzipTestPasses(dir / "src.zip"));

  std::set<std::string> expectedNames;
  for (const auto& [name, content] : SampleTree().files) expectedNames.insert(name);
  // Comparing whole sets also catches surplus names, such as an entry for "lua/" or "hollow".
  EXPECT_EQ(EntryNames(dir / "src.zip"), expectedNames);

  // Created after compress, so the check for an empty log at the end speaks for extraction alone.
  engine::LogCapture log;
  EXPECT_TRUE(ZIP::decompress((dir / "src.zip").string(), (dir / "out").string()));
  EXPECT_EQ(ReadTree(dir / "out"), FilesOnly(SampleTree()));
  EXPECT_TRUE(log.Lines().empty());
}

TEST(ZIP, EntriesAreDatedNow) {
  TempDir dir;
  const auto file = dir.Write("src/old.txt", "old");
  // The file is made 400 days old, so an entry that copied the file's own time would fall far
  // below the bound checked at the end.
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  // Taken before compressing, so it is a lower bound. If it is 101 and the entry is written in
  // that second, the time may be stored as 100, which still passes against 99.
  const std::time_t before = std::time(nullptr);
  ZIP::compress((dir / "src").string(), (dir / "d.zip").string(), 6);
  auto zip = engine::ZipArchive::Open(dir / "d.zip");
  // Zip times have a two-second grain.
  EXPECT_GE(zip.Entry(0).mtime, before - 2);
}

TEST(ZIP, SingleFileIsOneEntryNamedByTheFileAlone) {
  TempDir dir;
  dir.Write("a/b/single.bin", std::string("\x01\x02\x03", 3));
  ZIP::compress((dir / "a/b/single.bin").string(), (dir / "s.zip").string(), 9);
  EXPECT_TRUE(UnzipTestPasses(dir / "s.zip"));
  EXPECT_EQ(EntryNames(dir / "s.zip"), std::set<std::string>{"single.bin"});
}

TEST(ZIP, LevelIsTheDeflateLevel) {
  TempDir dir;
  dir.Write("src/t.lua", Compressible(100000));
  ZIP::compress((dir / "src").string(), (dir / "stored.zip").string(), 0);
  ZIP::compress((dir / "src").string(), (dir / "best.zip").string(), 9);
  EXPECT_TRUE(UnzipTestPasses(dir / "stored.zip"));
  // Equality to the byte means the data went in raw: even uncompressed deflate blocks would add
  // headers to the 100000 bytes.
  EXPECT_EQ(engine::ZipArchive::Open(dir / "stored.zip").Entry(0).compressedSize, 100000u);
  // The input repeats one short line, so real compression gets well below a tenth, here 10000
  // bytes.
  EXPECT_LT(engine::ZipArchive::Open(dir / "best.zip").Entry(0).compressedSize, 100000u / 10);
  // 12 lies beyond the 9 used above as the best level. It has to throw, whereas a missing source
  // is merely logged.
  EXPECT_THROW(ZIP::compress((dir / "src").string(), (dir / "bad.zip").string(), 12), std::exception);
}

TEST(ZIP, MissingSourceIsLoggedAndLeavesAnEmptyArchive) {
  TempDir dir;
  // The destination already holds bytes that are no zip, so finding a readable archive with zero
  // entries there shows that compress replaced the file.
  dir.Write("existing.zip", "whatever was here before");
  const std::string missing = (dir / "nothing-here").string();
  engine::LogCapture log;
  ZIP::compress(missing, (dir / "existing.zip").string(), 6);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can't file srcPath " + missing));
  EXPECT_EQ(engine::ZipArchive::Open(dir / "existing.zip").EntryCount(), 0u);
}

TEST(ZIP, ZipFolderNamesRelativeToTheGivenRoot) {
  TempDir dir;
  dir.Write("root/sub/x.txt", "x");
  dir.Write("root/sub/deeper/y.txt", "y");
  {
    auto zip = engine::ZipArchive::Open(dir / "r.zip", engine::ZipArchive::Mode::Create);
    // The root given is the parent of the zipped folder, so "sub/" stays in the names:
    // root/sub/x.txt becomes sub/x.txt.
    ZIP::zipFolder((dir / "root/sub").string(), zip, (dir / "root").string() + "/");
    zip.Commit();
  }
  EXPECT_EQ(EntryNames(dir / "r.zip"), (std::set<std::string>{"sub/x.txt", "sub/deeper/y.txt"}));
}

TEST(ZIP, ZipFileLeavesTheContentsCrcInTheChecksum) {
  TempDir dir;
  const std::string content = Compressible(12345);
  dir.Write("f.txt", content);
  engine::Crc32 crc;
  // Feeding the checksum first makes the test fail unless zipFile resets it before adding the
  // file's bytes.
  crc.Update("stale state", 11);
  {
    auto zip = engine::ZipArchive::Open(dir / "f.zip", engine::ZipArchive::Mode::Create);
    ZIP::zipFile((dir / "f.txt").string(), zip, crc, dir.path().string());
    // An absent file must add no entry and also leave the checksum as it is, because the
    // comparisons below expect the value from f.txt.
    ZIP::zipFile((dir / "absent.txt").string(), zip, crc, dir.path().string());  // nothing
    zip.Commit();
  }
  auto zip = engine::ZipArchive::Open(dir / "f.zip");
  ASSERT_EQ(zip.EntryCount(), 1u);
  EXPECT_EQ(zip.Entry(0).name, "f.txt");
  EXPECT_EQ(crc.Value(), zip.Entry(0).crc);
  engine::Crc32 fresh;
  fresh.Update(content.data(), content.size());
  EXPECT_EQ(crc.Value(), fresh.Value());
}

TEST(ZIP, DecompressFromPathBytesAndStream) {
  TempDir dir;
  WriteTree(dir / "src", SampleTree());
  ZIP::compress((dir / "src").string(), (dir / "src.zip").string(), 6);
  const std::vector<uint8_t> data = Bytes(dir.Read("src.zip"));

  EXPECT_TRUE(ZIP::decompress(&data, (dir / "from-bytes").string()));
  EXPECT_EQ(ReadTree(dir / "from-bytes"), FilesOnly(SampleTree()));

  std::ifstream stream(dir / "src.zip", std::ios::binary);
  EXPECT_TRUE(ZIP::decompress(stream, (dir / "from-stream").string(), false));
  EXPECT_EQ(ReadTree(dir / "from-stream"), FilesOnly(SampleTree()));
}

TEST(ZIP, ClearRootEmptiesTheTargetFirst) {
  TempDir dir;
  dir.Write("src/new.txt", "new");
  ZIP::compress((dir / "src").string(), (dir / "n.zip").string(), 6);
  const std::string bytes = dir.Read("n.zip");
  // The stale file is written again on each pass, since the clearing pass has to find something to
  // remove.
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear);
    dir.Write("out/stale.txt", "stale");
    // Each pass needs a new stream, because extraction reads the previous one.
    std::istringstream stream(bytes);
    EXPECT_TRUE(ZIP::decompress(stream, (dir / "out").string(), clear));
    EXPECT_EQ(std::filesystem::exists(dir / "out/stale.txt"), !clear);
    EXPECT_EQ(dir.Read("out/new.txt"), "new");
  }
}

TEST(ZIP, FolderEntriesFromZip2BecomeFolders) {
  TempDir dir;
  WriteTree(dir / "src", SampleTree());
  ZIP2::compress((dir / "src").string(), (dir / "z2.zip").string(), 6);
  EXPECT_TRUE(ZIP::decompress((dir / "z2.zip").string(), (dir / "out").string()));
  // Compared with the full tree, not FilesOnly: ZIP2 writes folder entries, so the empty "hollow"
  // has to come back too.
  EXPECT_EQ(ReadTree(dir / "out"), SampleTree());
}

TEST(ZIP, DecompressFailures) {
  TempDir dir;
  {
    engine::LogCapture log;
    EXPECT_FALSE(ZIP::decompress((dir / "missing.zip").string(), (dir / "out").string()));
    // The cast picks the byte-vector overload. A null pointer and a missing file both return false
    // without a log line, unlike the damaged archives below.
    EXPECT_FALSE(ZIP::decompress(static_cast<const std::vector<uint8_t>*>(nullptr), (dir / "out").string()));
    EXPECT_TRUE(log.Lines().empty());
  }
  dir.Write("src/a.txt", std::string(4000, 'a'));
  ZIP::compress((dir / "src").string(), (dir / "good.zip").string(), 6);
  const std::string good = dir.Read("good.zip");
  // The second input is cut by 30 bytes. The end record of a zip without a comment takes 22, so
  // that record is gone along with the last 8 bytes of the central directory.
  for (const std::string& bad : {std::string("not an archive"), good.substr(0, good.size() - 30)}) {
    engine::LogCapture log;
    const auto file = dir.Write("bad.zip", bad);
    std::vector<uint8_t> data = Bytes(bad);
    EXPECT_FALSE(ZIP::decompress(file.string(), (dir / "out").string()));
    EXPECT_FALSE(ZIP::decompress(&data, (dir / "out").string()));
    std::istringstream stream(bad);
    EXPECT_FALSE(ZIP::decompress(stream, (dir / "out").string(), true));
    // One line for each of the three calls above: file, bytes and stream.
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "unZipFile: "), 3u);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "StackTrace: "), 3u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, " msg:"));
  }
}

TEST(ZIP, HostileEntryNamesAreRefusedAndNothingIsWritten) {
  TempDir dir;
  const std::string outside = (dir / "abs-evil.txt").string();
  dir.Write("out/keep.txt", "keep me");
  for (const std::string& name : HostileNames(outside)) {
    SCOPED_TRACE(name);
    const auto archive = MakeHostileArchive(dir / "hostile.zip", name);
    const std::vector<uint8_t> data = Bytes(dir.Read("hostile.zip"));
    engine::LogCapture log;
    EXPECT_FALSE(ZIP::decompress(archive.string(), (dir / "out").string()));
    EXPECT_FALSE(ZIP::decompress(&data, (dir / "out").string()));
    std::ifstream stream(archive, std::ios::binary);
    // With clearRoot set, keep.txt must still survive, so the names have to be checked before the
    // target is emptied.
    EXPECT_FALSE(ZIP::decompress(stream, (dir / "out").string(), /*clearRoot=*/true));
    // The logged path is the target and the raw entry name joined by a slash, not a resolved path:
    // "../evil.txt" is reported as out/../evil.txt.
    const std::string target = "unZipFile: " + (dir / "out").string() + "/" + name + " msg:";
    EXPECT_EQ(log.Count(engine::LogLevel::Error, target), 3u);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "StackTrace: "), 3u);
    // Lists the whole temp folder, so a file beside "out" would show, and so would good.txt, the
    // ordinary entry that precedes the hostile one.
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"hostile.zip", "out", "out/keep.txt"}));
  }
}

TEST(ZIP, FirstEntryOfAnArchiveInMemory) {
  TempDir dir;
  {
    auto zip = engine::ZipArchive::Open(dir / "two.zip", engine::ZipArchive::Mode::Create);
    // 70000 bytes is more than 64 KiB, so a reader that stopped after one buffer of that size
    // would return too little.
    zip.AddFile("first.bin", std::string_view(Compressible(70000)));
    zip.AddFile("second.bin", std::string_view("second"));
    zip.Commit();
  }
  // Compressing a missing source is the way to get an empty archive here. The error it logs falls
  // before the capture below starts.
  ZIP::compress((dir / "nothing").string(), (dir / "empty.zip").string(), 6);
  const std::vector<uint8_t> two = Bytes(dir.Read("two.zip"));
  const std::vector<uint8_t> empty = Bytes(dir.Read("empty.zip"));
  const std::vector<uint8_t> garbage = Bytes("garbage, not an archive");

  engine::LogCapture log;
  auto first = ZIP::decompress(&two);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::string(first->begin(), first->end()), Compressible(70000));
  EXPECT_FALSE(ZIP::decompress(&empty));
  EXPECT_FALSE(ZIP::decompress(static_cast<const std::vector<uint8_t>*>(nullptr)));
  // An empty archive and a null pointer give no result but no stack trace either. The count runs
  // on, so the garbage input brings it to 1.
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "StackTrace: "), 0u);
  EXPECT_FALSE(ZIP::decompress(&garbage));
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "StackTrace: "), 1u);
}

TEST(ZIP, SeparatorHelpers) {
  std::string f = "a\\b/c", d = "a\\b";
  ZIP::checkFileSeparatorChar(f);
  // Unlike the file variant, this one also ends the path with a slash, and the "x/" case below
  // shows that it does not add a second.
  ZIP::checkDirectorSeparatorChar(d);
  EXPECT_EQ(f, "a/b/c");
  EXPECT_EQ(d, "a/b/");
  std::string already = "x/";
  ZIP::checkDirectorSeparatorChar(already);
  EXPECT_EQ(already, "x/");
  EXPECT_EQ(ZIP::DirectorySeparatorChar, "/");
}
