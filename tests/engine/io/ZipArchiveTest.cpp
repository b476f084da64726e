/*
 * Covers writing, reading, updating and refusing zip archives on disk and in memory. Most tests
 * start from the five entries of MakeSample, reopen the file and compare the content. Changes are
 * staged on the open archive and reach the disk only at Commit, which also closes it; dropping the
 * archive or failing the commit leaves the old file as it was. Errors arrive as ZipError, whether
 * from bad input, damaged data or a call the mode does not allow.
 */
#include "engine/io/ZipArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/io/ZipEntryReader.h"
#include "support/TempDir.h"
#include "support/ZipCheck.h"

using engine::ZipArchive;
using engine::ZipError;

namespace {

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<uint8_t> AsBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Sorted, so that comparisons do not depend on the order in which the archive stores its entries.
std::vector<std::string> Names(const ZipArchive& zip) {
  std::vector<std::string> names;
  for (const auto& e : zip.Entries()) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Repeats a 44 byte phrase and cuts it to the exact size: 100000 bytes take 2273 copies, 100012
// bytes, less the last 12. The repetition lets tests expect deflate to shrink it to less than a
// tenth.
std::string Compressible(size_t size) {
  std::string s;
  while (s.size() < size) s += "the quick brown fox jumps over the lazy dog ";
  s.resize(size);
  return s;
}

// An archive with a few kinds of entries, written through our own writer.
std::filesystem::path MakeSample(const TempDir& dir) {
  // The explicit length of 7 keeps the leading NUL, so the test also shows that content from disk
  // is handled as binary.
  const auto src = dir.Write("src/disk.bin", std::string("\0\1\2disk", 7));
  const auto file = dir / "sample.zip";
  ZipArchive zip = ZipArchive::Open(file, ZipArchive::Mode::Create);
  zip.AddFile("a.txt", std::string_view("alpha"));
  // The directory is stored as "dir/", and lookups need that trailing slash.
  zip.AddDirectory("dir");
  zip.AddFile("dir/b.txt", std::string_view(Compressible(100000)));
  zip.AddFile("dir/empty.txt", std::string_view(""));
  zip.AddFileFromDisk("dir/disk.bin", src);
  zip.Commit();
  return file;
}

}  // namespace

TEST(ZipArchive, WritesWhatItReadsBackAndUnzipAccepts) {
  TempDir dir;
  const auto file = MakeSample(dir);
  // A check by a separate unzip tool: reading back with our own code alone would miss a mistake
  // shared by writer and reader.
  EXPECT_TRUE(UnzipTestPasses(file));

  ZipArchive zip = ZipArchive::Open(file);
  EXPECT_EQ(Names(zip), (std::vector<std::string>{"a.txt", "dir/", "dir/b.txt", "dir/disk.bin", "dir/empty.txt"}));
  EXPECT_EQ(AsText(zip.Read("a.txt")), "alpha");
  EXPECT_EQ(AsText(zip.Read("dir/b.txt")), Compressible(100000));
  EXPECT_EQ(zip.Read("dir/empty.txt").size(), 0u);
  EXPECT_EQ(AsText(zip.Read("dir/disk.bin")), std::string("\0\1\2disk", 7));

  auto dirIndex = zip.Find("dir/");
  ASSERT_TRUE(dirIndex);
  EXPECT_TRUE(zip.Entry(*dirIndex).isDirectory());
  const auto b = zip.Entry(*zip.Find("dir/b.txt"));
  EXPECT_EQ(b.size, 100000u);
  EXPECT_LT(b.compressedSize, b.size / 10);  // deflated
}

TEST(ZipArchive, FindIsExactOnTheFullName) {
  TempDir dir;
  ZipArchive zip = ZipArchive::Open(MakeSample(dir));
  EXPECT_TRUE(zip.Find("dir/b.txt"));
  EXPECT_FALSE(zip.Find("b.txt"));
  EXPECT_FALSE(zip.Find("DIR/B.TXT"));
  EXPECT_FALSE(zip.Find("dir"));
  // The view is 7 bytes long with a NUL in the middle. A lookup that stopped at the NUL would
  // wrongly find a.txt.
  EXPECT_FALSE(zip.Find(std::string_view("a.txt\0x", 7)));
  EXPECT_THROW(zip.Read("missing.txt"), ZipError);
}

TEST(ZipArchive, StreamsAnEntryInPieces) {
  TempDir dir;
  ZipArchive zip = ZipArchive::Open(MakeSample(dir));
  engine::ZipEntryReader reader = zip.OpenReader(*zip.Find("dir/b.txt"));
  std::string got;
  // 777 does not divide 100000, so the entry cannot end on a full buffer: after 128 full pieces
  // 544 bytes are left.
  char piece[777];
  while (size_t n = reader.Read(piece, sizeof piece)) got.append(piece, n);
  EXPECT_EQ(got, Compressible(100000));
  // Reading on after the end keeps giving 0 instead of failing.
  EXPECT_EQ(reader.Read(piece, sizeof piece), 0u);
}

TEST(ZipArchive, OpensAnArchiveInMemory) {
  TempDir dir;
  const std::string bytes = ReadFileBytes(MakeSample(dir));
  std::vector<uint8_t> data = AsBytes(bytes);
  {
    // This archive works on bytes the caller owns, so data must outlive it. The block closes the
    // view before data is moved away below.
    ZipArchive view = ZipArchive::OpenMemory(std::span<const uint8_t>(data));
    EXPECT_EQ(AsText(view.Read("a.txt")), "alpha");
    EXPECT_THROW(view.AddFile("x", std::string_view("y")), ZipError);
  }
  ZipArchive owned = ZipArchive::OpenMemory(std::move(data));
  // The archive now owns its bytes, and they must stay readable after it has moved to another
  // object.
  ZipArchive moved = std::move(owned);
  EXPECT_EQ(AsText(moved.Read("dir/b.txt")), Compressible(100000));
}

TEST(ZipArchive, UpdateKeepsReplacesAndRemovesEntries) {
  TempDir dir;
  const auto file = MakeSample(dir);
  {
    ZipArchive zip = ZipArchive::Open(file, ZipArchive::Mode::Update);
    zip.AddFile("a.txt", std::string_view("replaced"));
    zip.AddFile("new/c.txt", std::string_view("gamma"));
    zip.Remove("dir/empty.txt");
    // Staged changes show in the listing before the commit: one entry added, one removed, and
    // a.txt replaced rather than listed twice.
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"a.txt", "dir/", "dir/b.txt", "dir/disk.bin", "new/c.txt"}));
    EXPECT_EQ(zip.Entry(*zip.Find("a.txt")).size, 8u);  // the staged content
    zip.Commit();
  }
  EXPECT_TRUE(UnzipTestPasses(file));
  ZipArchive zip = ZipArchive::Open(file);
  EXPECT_EQ(Names(zip), (std::vector<std::string>{"a.txt", "dir/", "dir/b.txt", "dir/disk.bin", "new/c.txt"}));
  EXPECT_EQ(AsText(zip.Read("a.txt")), "replaced");
  EXPECT_EQ(AsText(zip.Read("dir/b.txt")), Compressible(100000));
}

TEST(ZipArchive, ChangesWithoutCommitAreDropped) {
  TempDir dir;
  const auto file = MakeSample(dir);
  const std::string before = ReadFileBytes(file);
  {
    ZipArchive zip = ZipArchive::Open(file, ZipArchive::Mode::Update);
    zip.AddFile("a.txt", std::string_view("never written"));
    // The block ends without a Commit, so the destructor has to discard both changes.
    zip.Remove("dir/b.txt");
  }
  EXPECT_EQ(ReadFileBytes(file), before);
}

TEST(ZipArchive, FailedCommitLeavesTheOldArchiveIntact) {
  TempDir dir;
  const auto file = MakeSample(dir);
  const std::string before = ReadFileBytes(file);
  const auto source = dir.Write("vanishing.txt", "here now");
  ZipArchive zip = ZipArchive::Open(file, ZipArchive::Mode::Update);
  zip.AddFile("a.txt", std::string_view("changed"));
  zip.AddFileFromDisk("vanishing.txt", source);
  std::filesystem::remove(source);  // read at commit: gone by then
  EXPECT_THROW(zip.Commit(), ZipError);
  // A failed commit closes the archive too, so the staged changes cannot be retried on the same
  // object.
  EXPECT_FALSE(zip.isOpen());
  EXPECT_EQ(ReadFileBytes(file), before);
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))  // no temporary left
    EXPECT_TRUE(e.path() == file || e.path().filename() == "src") << e.path();
}

TEST(ZipArchive, CreateReplacesTheOldFileOnlyAtCommit) {
  TempDir dir;
  const auto file = MakeSample(dir);
  // Create ignores what the existing file holds and starts with no entries, but the file itself
  // stays readable until the commit.
  ZipArchive zip = ZipArchive::Open(file, ZipArchive::Mode::Create);
  EXPECT_EQ(zip.EntryCount(), 0u);
  zip.AddFile("only.txt", std::string_view("one"));
  EXPECT_EQ(Names(ZipArchive::Open(file)).size(), 5u);  // the old archive, still whole
  zip.Commit();
  EXPECT_EQ(Names(ZipArchive::Open(file)), (std::vector<std::string>{"only.txt"}));
}

TEST(ZipArchive, AnArchiveWithNoEntriesIsStillWritten) {
  TempDir dir;
  const auto fresh = dir / "fresh.zip";
  ZipArchive::Open(fresh, ZipArchive::Mode::Create).Commit();
  ASSERT_TRUE(std::filesystem::exists(fresh));
  EXPECT_EQ(ZipArchive::Open(fresh).EntryCount(), 0u);

  const auto emptied = MakeSample(dir);
  {
    ZipArchive zip = ZipArchive::Open(emptied, ZipArchive::Mode::Update);
    // Entries are removed by index while the listing is walked, so a removal must not renumber the
    // entries still to come.
    for (const auto& e : zip.Entries()) zip.Remove(e.index);
    zip.Commit();
  }
  ASSERT_TRUE(std::filesystem::exists(emptied));
  EXPECT_EQ(ZipArchive::Open(emptied).EntryCount(), 0u);
}

TEST(ZipArchive, CompressionLevelChoosesStoreOrDeflate) {
  TempDir dir;
  const auto file = dir / "levels.zip";
  const std::string text = Compressible(50000);
  {
    ZipArchive zip = ZipArchive::Open(file, ZipArchive::Mode::Create);
    // The level applies to files added after the call. Setting 9 later leaves stored.txt
    // uncompressed, although nothing is written before the commit.
    zip.SetCompressionLevel(0);
    zip.AddFile("stored.txt", std::string_view(text));
    zip.SetCompressionLevel(9);
    zip.AddFile("deflated.txt", std::string_view(text));
    // A refused level must not spoil the archive: the commit that follows still has to succeed.
    EXPECT_THROW(zip.SetCompressionLevel(10), ZipError);
    zip.Commit();
  }
  EXPECT_TRUE(UnzipTestPasses(file));
  ZipArchive zip = ZipArchive::Open(file);
  EXPECT_EQ(zip.Entry(*zip.Find("stored.txt")).compressedSize, text.size());
  EXPECT_LT(zip.Entry(*zip.Find("deflated.txt")).compressedSize, text.size() / 10);
  EXPECT_EQ(AsText(zip.Read("stored.txt")), text);
}

TEST(ZipArchive, BadInputFailsCleanly) {
  TempDir dir;
  const std::string good = ReadFileBytes(MakeSample(dir));
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A zip is located through the end record in its last bytes, at least 22 of them, so cutting off
  // 10 is enough to make it unreadable. Each case is tried both from disk and from memory.
  const Case cases[] = {
      {"text file", "this is not an archive at all, just some words"},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"end record cut", good.substr(0, good.size() - 10)},
      {"only the first byte", good.substr(0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = dir.Write("bad.zip", c.bytes);
    EXPECT_THROW(ZipArchive::Open(file), ZipError);
    std::vector<uint8_t> data = AsBytes(c.bytes);
    EXPECT_THROW(ZipArchive::OpenMemory(std::span<const uint8_t>(data)), ZipError);
  }
  EXPECT_THROW(ZipArchive::Open(dir / "missing.zip"), ZipError);
  EXPECT_THROW(ZipArchive::Open(dir.path()), ZipError);
  // The throw itself is asserted just above; this second attempt reads the message, which must
  // name the file.
  try {
    ZipArchive::Open(dir / "missing.zip");
  } catch (const ZipError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.zip"), std::string::npos) << e.what();
  }
}

TEST(ZipArchive, DamagedEntryDataIsAnErrorNotWrongBytes) {
  TempDir dir;
  const auto file = dir / "one.zip";
  const std::string text = Compressible(20000);
  {
    ZipArchive zip = ZipArchive::Open(file, ZipArchive::Mode::Create);
    zip.SetCompressionLevel(0);  // stored, so a flipped byte decodes fine and only the CRC catches it
    zip.AddFile("t.txt", std::string_view(text));
    zip.Commit();
  }
  std::string bytes = ReadFileBytes(file);
  const size_t at = bytes.find("quick brown");
  ASSERT_NE(at, std::string::npos);
  // Flips one letter's case, q to Q, and leaves the length and the zip structure alone.
  bytes[at] ^= 0x20;
  WriteFileBytes(file, bytes);
  // Opening still succeeds because the directory is intact; the damage comes to light when the
  // entry is read.
  ZipArchive zip = ZipArchive::Open(file);
  EXPECT_THROW(zip.Read("t.txt"), ZipError);
}

TEST(ZipArchive, ReadOnlyAndClosedArchivesRefuseChanges) {
  TempDir dir;
  ZipArchive zip = ZipArchive::Open(MakeSample(dir));
  EXPECT_THROW(zip.AddFile("x", std::string_view("y")), ZipError);
  EXPECT_THROW(zip.AddDirectory("x"), ZipError);
  EXPECT_THROW(zip.Remove("a.txt"), ZipError);
  zip.Commit();  // read-only: just closes
  EXPECT_THROW(zip.EntryCount(), ZipError);
  // A source that is already missing is refused when it is added, unlike one that vanishes later,
  // which fails at the commit.
  EXPECT_THROW(ZipArchive::Open(dir / "n.zip", ZipArchive::Mode::Create).AddFileFromDisk("x", dir / "none"), ZipError);
}
