/*
 * Boots packages on a simulated device and compares what unpacking leaves behind: the files, the
 * progress messages, the log and the marker file. A test builds a package with the real tool or by
 * hand, starts a process on it, and steps frames until the marker appears or the scripts have run.
 * The marker is a copy of an entry in the package and is written after the last file, so a missing
 * or different marker makes the next start unpack everything again. The tests cover complete,
 * repeated, interrupted and failing runs, and packages whose packed file is stored or deflated.
 */
#include <signal.h>
#include <sys/resource.h>

#include "tests/framework/provisioning/BootFixture.h"

#include "engine/core/Log.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/MappedZipEntry.h"
#include "engine/io/ZipArchive.h"
#include "framework/net/ByteBuffer.h"
#include "framework/provisioning/ResourceUnpacker.h"

namespace boot {
namespace {

using engine::LogLevel;

// Each file's text contains its index, so contents written under the wrong name would be noticed.
std::map<std::string, std::string> PlainFiles(int n) {
  std::map<std::string, std::string> files;
  for (int i = 0; i < n; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "data/level1/level2/f%02d.txt", i);
    files[name] = "content of file " + std::to_string(i) + "\n";
  }
  return files;
}

std::string PackagedEntry(const fs::path& apk, const std::string& name) {
  auto zip = engine::ZipArchive::Open(apk);
  auto bytes = zip.Read("assets/" + name);
  return std::string(bytes.begin(), bytes.end());
}

// Returns sorted relative paths, because directory iteration has no fixed order. A missing root
// gives an empty list, so a run that wrote nothing can be compared like any other.
std::vector<fs::path> FilesBelow(const fs::path& root) {
  std::vector<fs::path> out;
  if (!fs::exists(root)) return out;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root));
  std::sort(out.begin(), out.end());
  return out;
}

class ExtractionTest : public BootTest {
 protected:
  fs::path patchData(int baseId) const { return dataFolder() / std::to_string(baseId); }
  // The marker lies inside the folder it vouches for, which is why file counts in the tests below
  // expect one more than the package's content.
  fs::path marker(int baseId) const { return patchData(baseId) / "fileInfoMD5.zembrioinfo"; }
};

TEST_F(ExtractionTest, AFirstStartUnpacksEverythingThenStartsTheScripts) {
  auto files = GameContent();
  auto extra = PlainFiles(22);
  files.insert(extra.begin(), extra.end());
  // 22 plain files and the 3 of the built game. The progress checks below rely on this total: 25
  // is one past the second group of twelve.
  ASSERT_EQ(files.size(), 25u);
  const fs::path apk = BuildPackage(dir.path(), files, 3, 5);

  engine::LogCapture log;
  Boot(apk);
  EXPECT_EQ(messages.Bodies(NotiConst::LOADING_START), std::vector<std::string>{"正在准备游戏"});
  EXPECT_TRUE(log.Contains(LogLevel::Info, "patchRoot:" + patchData(3).string() + "/"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "------> extract start <------"));
  // The scripts come last in the chain, so once their line is logged the unpacking is over and the
  // folder can be read.
  ASSERT_TRUE(RunUntil([&] { return MainCalls() == 1; }));

  auto progress = messages.Progress();
  ASSERT_EQ(progress.size(), 2u) << "after the 12th and the 24th entry, none after the 25th";
  EXPECT_EQ(progress[0].notice, "正在解压:(48%)");
  EXPECT_FLOAT_EQ(progress[0].progress, 12.0f / 25);
  EXPECT_EQ(progress[1].notice, "正在解压:(96%)");
  EXPECT_FLOAT_EQ(progress[1].progress, 24.0f / 25);

  for (auto& [rel, text] : files) EXPECT_EQ(ReadText(patchData(3) / rel), text) << rel;
  EXPECT_EQ(ReadText(marker(3)), PackagedEntry(apk, "fileInfoMD5.zembrioinfo"));
  auto onDevice = FilesBelow(patchData(3));
  EXPECT_EQ(onDevice.size(), files.size() + 1) << "every file and the marker, no temporary files";

  ASSERT_NE(AssetBundleManager::manifest(), nullptr) << "the manifest was loaded before the scripts";
  EXPECT_EQ(AssetBundleManager::manifest()->GetAllAssetBundles(), std::vector<std::string>{"ui/hello"});
  EXPECT_EQ(MainLines(), std::vector<std::string>{
                             "Main.main ran: boot 1 of this machine, behaviours live true, scripts version 1"})
      << "the scripts of the package ran, with the script behaviour components live";
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 0u);
  EXPECT_TRUE(messages.Bodies(NotiConst::UPDATE_MESSAGE).empty()) << "the update step is off";
  EXPECT_EQ(AppFacade::Instance()->GetManager<ThreadManager>("ThreadManager"), nullptr);
}

TEST_F(ExtractionTest, ASecondStartUnpacksNothingAndANewPackageUnpacksAgain) {
  auto files = GameContent();
  // With the 3 game files this makes 15 entries, enough to pass the twelfth and produce a progress
  // message whenever unpacking really happens.
  auto extra = PlainFiles(12);
  files.insert(extra.begin(), extra.end());
  const fs::path first = BuildPackage(dir.path(), files, 3, 5, "first.apk");
  Boot(first);
  ASSERT_TRUE(RunUntil([&] { return MainCalls() == 1; }));
  ASSERT_FALSE(messages.Progress().empty());

  // The device's copy is what counts from now on: a second start leaves it alone.
  const fs::path sample = patchData(3) / "data/level1/level2/f00.txt";
  // Serves as a probe: if the second start unpacked again, the package's text would replace this
  // one.
  WriteFileBytes(sample, "changed on the device");
  Restart(first);
  ASSERT_TRUE(RunUntil([&] { return MainCalls() == 1; }));
  EXPECT_TRUE(messages.Progress().empty()) << "no progress: nothing was written";
  EXPECT_EQ(ReadText(sample), "changed on the device");

  // Another package (another marker): everything is unpacked again.
  files["data/new.txt"] = "new in this package";
  // The base and patch ids stay at 3 and 5, so the renewed unpacking is caused by the changed
  // marker and not by a new id or folder.
  const fs::path second = BuildPackage(dir.path(), files, 3, 5, "second.apk");
  ASSERT_NE(PackagedEntry(first, "fileInfoMD5.zembrioinfo"), PackagedEntry(second, "fileInfoMD5.zembrioinfo"));
  Restart(second);
  ASSERT_TRUE(RunUntil([&] { return MainCalls() == 1; }));
  EXPECT_FALSE(messages.Progress().empty());
  EXPECT_EQ(ReadText(sample), files["data/level1/level2/f00.txt"]);
  EXPECT_EQ(ReadText(patchData(3) / "data/new.txt"), "new in this package");
  EXPECT_EQ(ReadText(marker(3)), PackagedEntry(second, "fileInfoMD5.zembrioinfo"));
}

// A packed file made by hand, for input the packaging tool never writes.
struct Entry {
  std::string path;
  std::string data;
};
// Writes the count, then a path and data for each entry. The count is independent of the entries
// given, so it can announce too many or a negative number, and cut drops that many bytes from the
// end: a count of 0 with a cut of 4 leaves a packed file of no bytes at all.
fs::path HandMadePackage(const fs::path& where, const std::string& name, int32_t count, const std::vector<Entry>& entries,
                         size_t cut = 0, bool stored = false) {
  ByteBuffer b;
  b.WriteInt(count);
  for (auto& e : entries) {
    b.WriteString(e.path);
    b.WriteBytes(std::vector<uint8_t>(e.data.begin(), e.data.end()));
  }
  std::vector<uint8_t> packed = b.ToBytes();
  if (cut) packed.resize(packed.size() - cut);
  const fs::path apk = where / name;
  auto zip = engine::ZipArchive::Open(apk, engine::ZipArchive::Mode::Create);
  if (stored) zip.SetCompressionLevel(0);
  zip.AddFile("assets/data.zembrio", std::span<const uint8_t>(packed));
  // Level 0 is meant for the packed file alone; this puts the default back for the two small
  // entries.
  zip.SetCompressionLevel(-1);
  // The text includes the package name, so hand-made packages with different names carry different
  // markers. The base id of 1 below decides which data folder is used.
  zip.AddFile("assets/fileInfoMD5.zembrioinfo", std::string_view("hand-made " + name));
  zip.AddFile("assets/patch_info.json", std::string_view(R"({"B_ID": 1, "P_ID": 1})"));
  zip.Commit();
  return apk;
}

TEST_F(ExtractionTest, ProgressAfterEveryTwelfthEntry) {
  struct Case {
    int entries;
    std::vector<std::string> notices;
  };
  // Percentages are cut off, not rounded: 24 of 36 is 66.7 and shows as 66%. A remainder of fewer
  // than twelve entries reports nothing, so 3 entries give no message and 25 end at 96%.
  const Case cases[] = {
      {0, {}},
      {3, {}},
      {12, {"正在解压:(100%)"}},
      {25, {"正在解压:(48%)", "正在解压:(96%)"}},
      {36, {"正在解压:(33%)", "正在解压:(66%)", "正在解压:(100%)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    // All cases share base id 1, so without this the files of the case before would still be there
    // and spoil the count.
    fs::remove_all(dataFolder());
    // The tool refuses empty content; an empty packed file is made by hand.
    const fs::path apk = c.entries == 0 ? HandMadePackage(dir.path(), "n0.apk", 0, {})
                                        : BuildPackage(dir.path(), PlainFiles(c.entries), 1, 1, "n" + std::to_string(c.entries) + ".apk");
    Restart(apk);
    // These packages hold no scripts, so the marker is the sign of completion here, not a call of
    // the scripts' main function.
    ASSERT_TRUE(RunUntil([&] { return fs::exists(marker(1)); }));
    std::vector<std::string> notices;
    for (auto& p : messages.Progress()) notices.push_back(p.notice);
    EXPECT_EQ(notices, c.notices);
    EXPECT_EQ(FilesBelow(patchData(1)).size(), static_cast<size_t>(c.entries) + 1);
    EXPECT_EQ(ReadText(marker(1)), PackagedEntry(apk, "fileInfoMD5.zembrioinfo")) << "also for an empty packed file";
  }
}

TEST_F(ExtractionTest, AStartStoppedMidwayLeavesNoMarkerAndTheNextStartUnpacksEverything) {
  const auto files = PlainFiles(36);
  const fs::path apk = BuildPackage(dir.path(), files, 2, 1);
  Boot(apk);
  // Until the first twelve entries are written and the routine pauses.
  ASSERT_TRUE(RunUntil([&] { return !messages.Progress().empty(); }));
  ASSERT_EQ(messages.Progress().size(), 1u);
  EndProcess();  // the process ends here
  EXPECT_FALSE(fs::exists(marker(2)));
  EXPECT_EQ(FilesBelow(patchData(2)).size(), 12u);

  Restart(apk);
  ASSERT_TRUE(RunUntil([&] { return fs::exists(marker(2)); }));
  // Three messages stand for entries 12, 24 and 36. A start that resumed after the 12 files
  // already there would send only two.
  EXPECT_EQ(messages.Progress().size(), 3u);
  EXPECT_EQ(FilesBelow(patchData(2)).size(), files.size() + 1);
  EXPECT_TRUE(fs::exists(marker(2)));
}

TEST_F(ExtractionTest, HostileOrDamagedPackedFilesStopTheChainAndWriteNothingOutside) {
  struct Case {
    const char* name;
    int32_t count;
    std::vector<Entry> entries;
    size_t cut;
    const char* error;
    std::vector<std::string> written;  // what stays below the patch data folder
  };
  // The written column lists the good entries that come before the bad one, since those stay on
  // disk. In the first case ok.txt is kept and late.txt is never reached; in the case cut by 4
  // bytes, two.txt has only 17 of its 21 bytes left and is not written at all.
  const Case cases[] = {
      {"climbs out", 3, {{"ok.txt", "fine"}, {"../outside.txt", "evil"}, {"late.txt", "never"}}, 0,
       "refused resource path \"../outside.txt\"", {"ok.txt"}},
      {"climbs out below a folder", 1, {{"a/../../../outside.txt", "evil"}}, 0, "refused resource path", {}},
      {"absolute", 1, {{(std::string("/") + "tmp/hostwerk-absolute-entry.txt"), "evil"}}, 0, "refused resource path", {}},
      {"drive prefix", 1, {{"C:/outside.txt", "evil"}}, 0, "refused resource path", {}},
      {"backslashes", 1, {{"..\\outside.txt", "evil"}}, 0, "refused resource path", {}},
      {"empty name", 1, {{"", "evil"}}, 0, "refused resource path", {}},
      {"more entries announced than present", 5, {{"one.txt", "1"}, {"two.txt", "2"}}, 0, "end of stream", {"one.txt", "two.txt"}},
      {"last entry cut short", 2, {{"one.txt", "1"}, {"two.txt", "the whole second file"}}, 4, "end of stream", {"one.txt"}},
      {"negative count", -1, {}, 0, "announces -1 entries", {}},
      {"empty packed file", 0, {}, 4, "has no entry count", {}},
  };
  for (const bool stored : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (stored ? ", stored" : ", deflated"));
    fs::remove_all(dataFolder());
    // Lies outside the test's own folder, so a copy left by an earlier run would otherwise be
    // blamed on this one.
    fs::remove("/tmp/hostwerk-absolute-entry.txt");
    const fs::path apk = HandMadePackage(dir.path(), std::string(c.name) + ".apk", c.count, c.entries, c.cut, stored);
    engine::LogCapture log;
    Restart(apk);
    // The condition never holds, so this simply runs 20 frames: a chain that has stopped gives no
    // event to wait for.
    RunUntil([] { return false; }, 20);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "extraction stopped")) << c.error;
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.error));
    EXPECT_FALSE(fs::exists(marker(1))) << "the marker is written only after the last entry";
    EXPECT_EQ(MainCalls(), 0u) << "the chain stopped: no scripts";
    EXPECT_EQ(AssetBundleManager::InProgressCount(), 0u) << "not even the manifest was asked for";
    std::vector<fs::path> want(c.written.begin(), c.written.end());
    EXPECT_EQ(FilesBelow(patchData(1)), want);
    // These are the places the climbing paths would reach. From the folder of base id 1,
    // "../outside.txt" leads to the data folder, and "a/../../../outside.txt" leads one level
    // higher, to the device folder.
    EXPECT_FALSE(fs::exists(dataFolder() / "outside.txt"));
    EXPECT_FALSE(fs::exists(device() / "outside.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "outside.txt"));
    EXPECT_FALSE(fs::exists("/tmp/hostwerk-absolute-entry.txt"));
  }
}

TEST_F(ExtractionTest, AWriteThatFailsMidwayLeavesTheOldFileWhole) {
  // The device holds a good copy from an earlier package.
  const std::string old(64 * 1024, 'o');
  WriteFileBytes(patchData(1) / "big.bin", old);
  WriteFileBytes(patchData(1) / "fileInfoMD5.zembrioinfo", "an earlier package");
  const fs::path apk = HandMadePackage(dir.path(), "big.apk", 2, {{"small.txt", "fits"}, {"big.bin", std::string(256 * 1024, 'n')}});

  // The file system refuses files above 128 KiB while the entries are written.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the size limit raises this signal, which ends the process by default. When it is
  // ignored, the write returns an error instead, and that error is what the test needs.
  auto previous = signal(SIGXFSZ, SIG_IGN);
  engine::LogCapture log;
  Restart(apk);
  struct rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  small.rlim_cur = 128 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  engine::Player::StepFrames(3, kFrame);
  // Put back before any expectation runs, because the limit and the signal setting apply to the
  // whole test process, not just to the unpacking.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);

  EXPECT_TRUE(log.Contains(LogLevel::Error, "extraction stopped at entry 2 of 2 (big.bin)")) ;
  EXPECT_EQ(ReadText(patchData(1) / "big.bin"), old) << "the old file, whole";
  EXPECT_EQ(ReadText(patchData(1) / "small.txt"), "fits");
  EXPECT_EQ(ReadText(marker(1)), "an earlier package") << "the old marker stays: the next start unpacks again";
  for (auto& e : fs::directory_iterator(patchData(1)))
    EXPECT_FALSE(engine::AtomicFile::IsTemporaryName(e.path().filename().string())) << "left behind: " << e.path();
  EXPECT_EQ(MainCalls(), 0u);

  Restart(apk);
  // Waits for the marker's content to change, not for the file to exist, since the earlier
  // package's marker is still in place.
  ASSERT_TRUE(RunUntil([&] { return ReadText(marker(1)) != "an earlier package"; }));
  EXPECT_EQ(ReadText(patchData(1) / "big.bin"), std::string(256 * 1024, 'n'));
}

// The same package as another tool would build it: every entry deflated.
fs::path Deflated(const fs::path& package, const fs::path& out) {
  auto from = engine::ZipArchive::Open(package);
  auto to = engine::ZipArchive::Open(out, engine::ZipArchive::Mode::Create);
  to.SetCompressionLevel(6);
  for (const auto& e : from.Entries()) to.AddFile(e.name, std::span<const uint8_t>(from.Read(e.index)));
  to.Commit();
  return out;
}

// Where the first entry's data starts in a zip file (its local header begins the file).
size_t FirstEntryData(const std::string& zip) {
  const auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<uint8_t>(zip[i])); };
  // A local header has 30 fixed bytes, followed by a name and an extra field whose lengths stand
  // at offsets 26 and 28, low byte first. A 19-character name without an extra field puts the data
  // at 49. The cast to an unsigned byte keeps values above 127 from turning negative.
  return 30 + (byte(26) | byte(27) << 8) + (byte(28) | byte(29) << 8);
}

std::map<std::string, std::string> ContentWithALargeFile() {
  auto files = PlainFiles(30);
  // Larger than a batch: written in pieces.
  std::string large(ResourceUnpacker::kBatchBytes + 123457, '\0');
  uint32_t x = 12345;
  // A generator with a fixed seed, so each run gets the same bytes. They look random and hardly
  // compress, which keeps this file the bulk of the package even when deflated. The top byte is
  // taken because the low bits of such a generator repeat quickly.
  for (auto& c : large) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  files["data/large.bin"] = large;
  files["data/empty.txt"] = "";
  return files;
}

TEST_F(ExtractionTest, StoredAndDeflatedPackagesGiveTheSameFolder) {
  auto files = GameContent();
  auto extra = ContentWithALargeFile();
  files.insert(extra.begin(), extra.end());
  const fs::path stored = BuildPackage(dir.path(), files, 4, 1);
  const fs::path deflated = Deflated(stored, dir.path() / "deflated.apk");

  // The tool stores the packed file, its data on a page boundary, and deflates the rest.
  auto inPlace = engine::MappedZipEntry::Map(stored, "assets/data.zembrio");
  ASSERT_TRUE(inPlace.has_value());
  EXPECT_EQ(inPlace->offset() % 4096, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(inPlace->bytes().data()), inPlace->bytes().size()),
            PackagedEntry(stored, "data.zembrio"));
  EXPECT_FALSE(engine::MappedZipEntry::Map(stored, "assets/patch_info.json").has_value()) << "deflated";
  EXPECT_FALSE(engine::MappedZipEntry::Map(deflated, "assets/data.zembrio").has_value());

  std::map<fs::path, std::string> first;
  for (const fs::path& package : {stored, deflated}) {
    SCOPED_TRACE(package.filename().string());
    // Clears the whole device, so the second package cannot pass on files the first one left.
    fs::remove_all(device());
    engine::LogCapture log;
    Restart(package);
    ASSERT_TRUE(RunUntil([&] { return MainCalls() == 1; }));
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0u);
    std::map<fs::path, std::string> folder;
    for (auto& rel : FilesBelow(patchData(4))) folder[rel] = ReadText(patchData(4) / rel);
    EXPECT_EQ(folder.size(), files.size() + 1) << "every file and the marker";
    // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not the contents
    // of the large file.
    for (auto& [rel, text] : files) EXPECT_TRUE(folder[rel] == text) << rel;
    // The stored package fills this in the first round; the deflated one is compared with it in
    // the second.
    if (first.empty()) first = folder;
    else EXPECT_TRUE(folder == first) << "byte-identical folders";
  }
}

TEST_F(ExtractionTest, ADamagedOrTruncatedPackageStopsWithoutAMarker) {
  const fs::path good = BuildPackage(dir.path(), ContentWithALargeFile(), 4, 1);
  const std::string storedBytes = ReadText(good);
  const std::string deflatedBytes = ReadText(Deflated(good, dir.path() / "deflated.apk"));
  struct Case {
    const char* name;
    const std::string* package;
    bool truncate;  // else one byte of the packed file's data is changed
    const char* error;
  };
  // The deflated, damaged case expects only the general message, because a changed byte may break
  // the decompression itself or show up later in the checksum.
  const Case cases[] = {
      {"stored, damaged", &storedBytes, false, "its CRC does not match"},
      {"stored, truncated", &storedBytes, true, "cannot fetch"},
      {"deflated, damaged", &deflatedBytes, false, "extraction stopped"},
      {"deflated, truncated", &deflatedBytes, true, "cannot fetch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = *c.package;
    // A zip file keeps its directory at the end, so half a file has lost it and no entry can be
    // looked up.
    if (c.truncate) bytes.resize(bytes.size() / 2);
    else bytes[FirstEntryData(bytes) + bytes.size() / 3] ^= 0x5a;
    const fs::path apk = dir.path() / (std::string(c.name) + ".apk");
    WriteFileBytes(apk, bytes);
    fs::remove_all(device());
    engine::LogCapture log;
    Restart(apk);
    RunUntil([] { return false; }, 30);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "extraction stopped"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.error));
    EXPECT_FALSE(fs::exists(marker(4)));
    EXPECT_EQ(MainCalls(), 0u);
  }
}

}  // namespace
}  // namespace boot
