// Names from outside that try to leave their folder, through every place that takes one: the
// entries of a packed resource file (booted), the lines of an update list (served by nginx)
// and the entries of zip archives (ZIP and ZIP2). Each is refused, and nothing outside the
// target folder changes: the folders around it (with a sentinel file at every level) stay as
// they were, and no file of the escaping name appears in the target's folder or any above it.
// Beside them, two more packed files from a broken tool: entries that name one file twice, and
// patch files nested too deep to decode.
#include "tests/framework/provisioning/BootFixture.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <span>

#include "engine/crypto/Md5.h"
#include "engine/io/Crc32.h"
#include "engine/io/ZipArchive.h"
#include "framework/files/ZIP.h"
#include "framework/files/ZIP2.h"
#include "framework/net/ByteBuffer.h"
#include "framework/provisioning/PatchInfo.h"
#include "support/NginxServer.h"

namespace boot {
namespace {

using engine::LogLevel;

// Every escape below ends in this name.
constexpr const char* kLeaf = "escaped.txt";

// One bad name with the label that SCOPED_TRACE prints for it. The name is a std::string because
// some of them contain NUL bytes.
struct Hostile {
  const char* why;
  std::string name;
};

// `outside` is an absolute folder above the target.
std::vector<Hostile> HostileNames(const fs::path& outside) {
  // The same absolute folder spelled with backslashes: /tmp/x becomes \tmp\x.
  std::string back = outside.string();
  for (char& c : back)
    if (c == '/') c = '\\';
  // A std::string, so that the literals below can be joined to it with +.
  const std::string leaf = kLeaf;
  // Most names would create kLeaf somewhere above the target, where Escaped looks. Others, such as
  // "..", "/" or "a/..", name no file at all and have to be refused for that. The NUL name needs
  // its explicit length of 14 (6 for ok.txt, 1 for the NUL, 7 for /../../), or the string would
  // end at the NUL. 5000 bytes exceed Linux's path limit of 4096, and 300 the usual 255 for one
  // component.
  return {
      {"absolute, into a folder above", outside.string() + "/" + leaf},
      {"absolute with a doubled slash", "/" + outside.string() + "/" + leaf},
      {"absolute with backslashes", back + "\\" + leaf},
      {"network path", "\\\\server\\share\\" + leaf},
      {"drive prefix", "C:/" + leaf},
      {"drive-relative", "c:" + leaf},
      {"drive prefix with backslashes", "C:\\" + leaf},
      {"drive prefix then a climb", "Z:../" + leaf},
      {"drive prefix after a dot", "./C:/" + leaf},
      {"drive prefix after a climb that stays inside", "a/../d:" + leaf},
      {"the parent itself", ".."},
      {"one level up", "../" + leaf},
      {"two levels up", "../../" + leaf},
      {"far up", "../../../../../../../../../../../../" + leaf},
      {"climbs out below a folder", "a/../../" + leaf},
      {"climbs out below two folders", "a/b/../../../" + leaf},
      {"dot then up", "./../" + leaf},
      {"dots mixed in", "a/./../.././" + leaf},
      {"up with backslashes", "..\\" + leaf},
      {"climbs out with backslashes", "a\\..\\..\\" + leaf},
      {"mixed separators", "a/..\\../" + leaf},
      {"a folder entry that climbs", "../" + leaf + "/"},
      {"empty", ""},
      {"only a slash", "/"},
      {"only slashes", "//"},
      {"only a dot", "./"},
      {"resolves to nothing", "a/.."},
      {"empty segments then a climb", "a//..//..//" + leaf},
      {"NUL, then a climb", std::string("ok.txt\0/../../", 14) + leaf},
      {"NUL first", std::string("\0", 1) + leaf},
      {"very long", std::string(5000, 'a')},
      {"a component too long", "a/" + std::string(300, 'b')},
  };
}

// Makes a name fit for a trace line: a NUL is shown as \0, and text over 80 characters is cut to
// 60 plus the size of the original name. The name of 5000 letters prints as 60 of them and
// "...(5000 bytes)".
std::string Printable(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\0' ? std::string("\\0") : std::string(1, c);
  return out.size() > 80 ? out.substr(0, 60) + "...(" + std::to_string(s.size()) + " bytes)" : out;
}

// Everything below `root` but below `skip`, each with what it holds.
std::map<std::string, std::string> Snapshot(const fs::path& root, const fs::path& skip) {
  // Maps each relative path to "link", "folder" or the file's MD5, so comparing two snapshots
  // shows entries that were added, removed, altered or changed in kind. Times and permissions are
  // not part of it.
  std::map<std::string, std::string> out;
  // An explicit iterator instead of a range loop, because skipping a folder's contents needs
  // disable_recursion_pending on the iterator itself.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    // Leaves out the folder and all it holds. A skip path that does not exist matches nothing,
    // which is how a caller gets a complete snapshot.
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string key = fs::relative(it->path(), root).string();
    // Asked before is_directory, which follows links and would report a link to a folder as a
    // folder.
    if (it->is_symlink()) out[key] = "link";
    else if (it->is_directory()) out[key] = "folder";
    else out[key] = engine::Md5::OfFile(it->path());
  }
  return out;
}

// Copies of the escaping file in the target's folder or any folder above it.
std::vector<fs::path> Escaped(const fs::path& target) {
  std::vector<fs::path> out;
  // The root folder is its own parent, so the loop has no natural end. The check at the bottom
  // stops it once the root has been searched as well.
  for (fs::path p = target.parent_path();; p = p.parent_path()) {
    if (fs::exists(p / kLeaf)) out.push_back(p / kLeaf);
    if (p == p.root_path()) break;
  }
  return out;
}

// Sentinels at every level between `root` and `target`.
void PlaceSentinels(const fs::path& root, const fs::path& target) {
  // Each step up shortens the path, so comparing lengths ends the walk after `root` itself. This
  // needs `target` to lie below `root`: for w1/w2/w3/target the files go into w3, w2, w1 and the
  // root.
  for (fs::path p = target.parent_path(); p.string().size() >= root.string().size(); p = p.parent_path()) {
    fs::create_directories(p);
    // Each sentinel holds its own path, so no two are alike and one that replaced another would
    // change the snapshot.
    WriteFileBytes(p / "sentinel", "sentinel of " + p.string());
  }
}

// Relative names of everything but folders. A missing root gives an empty list, and sorting is
// needed because directory iteration has no fixed order; callers have to compare with sorted
// lists.
std::vector<std::string> FilesIn(const fs::path& root) {
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) out.push_back(fs::relative(e.path(), root).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

// A zip written byte by byte (stored entries), so any name can go in.
std::vector<uint8_t> ZipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Both parts grow together: `out` takes the local headers and data, while `central` collects the
  // directory that is appended once all the offsets are known.
  std::string out, central;
  // Writes the low byte first, as zip requires: 0x04034b50 in 4 bytes comes out as 50 4b 03 04,
  // which starts with "PK".
  auto put = [](std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  for (auto& [name, data] : entries) {
    engine::Crc32 crc;
    crc.Update(data.data(), data.size());
    // Noted before the local header is written, because the directory entry has to point at the
    // start of that header.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    // The empty name is one of the cases, and calling back() on it would be undefined.
    const bool folder = !name.empty() && name.back() == '/';
    put(out, 0x04034b50, 4);
    put(out, 20, 2);
    put(out, 0, 2);  // flags
    put(out, 0, 2);  // stored
    put(out, 0, 2);
    put(out, 0x21, 2);  // 1980-01-01
    put(out, crc.Value(), 4);
    // Compressed and uncompressed size are the same, since stored data is not transformed.
    put(out, static_cast<uint32_t>(data.size()), 4);
    put(out, static_cast<uint32_t>(data.size()), 4);
    // Lengths go into two bytes, which holds up to 65535, so the name of 5000 bytes still fits.
    put(out, static_cast<uint32_t>(name.size()), 2);
    put(out, 0, 2);
    out += name;
    out += data;
    // The directory entry repeats the values of the local header. Both must agree, or a reader
    // could reject the archive for that instead of for its name.
    put(central, 0x02014b50, 4);
    put(central, 0x031e, 2);  // made on unix
    put(central, 20, 2);
    put(central, 0, 2);
    put(central, 0, 2);
    put(central, 0, 2);
    put(central, 0x21, 2);
    put(central, crc.Value(), 4);
    put(central, static_cast<uint32_t>(data.size()), 4);
    put(central, static_cast<uint32_t>(data.size()), 4);
    put(central, static_cast<uint32_t>(name.size()), 2);
    put(central, 0, 2);
    put(central, 0, 2);
    put(central, 0, 2);
    put(central, 0, 2);
    // The upper 16 bits carry the Unix mode, a folder with 755 or a regular file with 644. The
    // 0x10 in the low byte is the DOS folder flag.
    put(central, folder ? (040755u << 16) | 0x10 : 0100644u << 16, 4);
    put(central, offset, 4);
    central += name;
  }
  // The directory's start, taken before it is appended. The end record needs it along with the
  // directory's size.
  const uint32_t at = static_cast<uint32_t>(out.size());
  out += central;
  put(out, 0x06054b50, 4);
  put(out, 0, 2);
  put(out, 0, 2);
  // The count appears twice, once for this disk and once for the whole archive. With a single disk
  // the two are equal.
  put(out, static_cast<uint32_t>(entries.size()), 2);
  put(out, static_cast<uint32_t>(entries.size()), 2);
  put(out, static_cast<uint32_t>(central.size()), 4);
  put(out, at, 4);
  put(out, 0, 2);
  return std::vector<uint8_t>(out.begin(), out.end());
}

// A package made by hand, for packed files and descriptions the tools never write.
fs::path HandMadeApk(const fs::path& apk, const std::vector<uint8_t>& packed,
                     const std::string& description = R"({"B_ID": 1, "P_ID": 1})") {
  // The callers reuse one path for all their cases, so the package of the previous case has to go
  // first.
  fs::remove(apk);
  auto zip = engine::ZipArchive::Open(apk, engine::ZipArchive::Mode::Create);
  zip.AddFile("assets/data.zembrio", std::span<const uint8_t>(packed));
  // The MD5 is computed from the very bytes packed above, so the pair is consistent and what a
  // test provokes comes from the contents.
  zip.AddFile("assets/fileInfoMD5.zembrioinfo", std::string_view(engine::Md5::OfText(std::string(packed.begin(), packed.end()))));
  zip.AddFile("assets/patch_info.json", std::string_view(description));
  zip.Commit();
  return apk;
}

// Adds to the boot fixture the folder that packages unpack into and the hostile names aimed at it.
// The absolute names point at the test's own temp folder, which lies above the target and is
// covered by the snapshots.
class PathConfinementTest : public BootTest {
 protected:
  fs::path target() const { return dataFolder() / "1"; }
  std::vector<Hostile> names() const { return HostileNames(dir.path()); }
};

TEST_F(PathConfinementTest, PackedEntriesAreRefusedAndTheChainStops) {
  // ok.txt, the hostile entry, then a whole game: were the hostile entry skipped instead of
  // refused, the scripts would start.
  std::vector<std::pair<std::string, std::string>> game(GameContent().begin(), GameContent().end());
  // Belongs to `game` before the entries are counted, so it is included in game.size() below.
  game.emplace_back("late.txt", "after the hostile entry");
  PlaceSentinels(dir.path(), target());
  for (const Hostile& h : names()) {
    SCOPED_TRACE(std::string(h.why) + ": " + Printable(h.name));
    ByteBuffer b;
    // The count comes first and must match what follows: ok.txt, the hostile entry and everything
    // in `game`.
    b.WriteInt(static_cast<int32_t>(2 + game.size()));
    b.WriteString("ok.txt");
    b.WriteBytes({'o', 'k'});
    b.WriteString(h.name);
    const std::string evil = "written by the hostile entry";
    b.WriteBytes(std::vector<uint8_t>(evil.begin(), evil.end()));
    for (auto& [rel, bytes] : game) {
      b.WriteString(rel);
      b.WriteBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    const fs::path apk = HandMadeApk(dir.path() / "hostile.apk", b.ToBytes());
    fs::remove_all(target());
    fs::create_directories(target());
    // Taken after the package is written and the target recreated, so neither counts as a change
    // when it is compared at the end.
    const auto around = Snapshot(dir.path(), target());

    engine::LogCapture log;
    Restart(apk);
    // The condition is never met, so this runs to its limit and gives the scripts a chance to
    // start if the hostile entry failed to stop them.
    RunUntil([] { return false; }, 30);

    // Entries are counted from 1: ok.txt is the first and the hostile one the second.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "extraction stopped at entry 2 of"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "refused resource path")) << ::testing::PrintToString(log.Texts(LogLevel::Error));
    EXPECT_EQ(FilesIn(target()), std::vector<std::string>{"ok.txt"}) << "the entry before stays; nothing after it";
    EXPECT_EQ(MainCalls(), 0u) << "the scripts did not start";
    EXPECT_EQ(Snapshot(dir.path(), target()), around);
    EXPECT_EQ(Escaped(target()), std::vector<fs::path>{});
  }
}

// Names that are not hostile but land on one file: the later entry replaces the earlier one,
// whole, as writing one entry after another would.
TEST_F(PathConfinementTest, PackedEntriesThatNameTheSameFileLeaveTheLastOneWhole) {
  // The long content comes before the short one, so overwriting without truncating would leave a
  // tail of 'e' behind "short".
  const std::string longer(64 * 1024, 'e');
  struct Case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> entries;
    std::map<std::string, std::string> want;
  };
  // Apart from the plain repeats, the second name has to be resolved before it matches the first:
  // a/c/../b.txt drops "c" and becomes a/b.txt.
  const Case cases[] = {
      {"the same name twice", {{"dup.txt", longer}, {"dup.txt", "short"}}, {{"dup.txt", "short"}}},
      {"an empty segment", {{"a/b.txt", longer}, {"a//b.txt", "short"}}, {{"a/b.txt", "short"}}},
      {"a dot", {{"a/b.txt", longer}, {"a/./b.txt", "short"}}, {{"a/b.txt", "short"}}},
      {"a backslash", {{"a/b.txt", longer}, {"a\\b.txt", "short"}}, {{"a/b.txt", "short"}}},
      {"a climb that stays inside", {{"a/b.txt", longer}, {"a/c/../b.txt", "short"}}, {{"a/b.txt", "short"}}},
      {"three times", {{"x", "1"}, {"x", longer}, {"x", "3"}}, {{"x", "3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ByteBuffer b;
    b.WriteInt(static_cast<int32_t>(c.entries.size()));
    for (auto& [name, bytes] : c.entries) {
      b.WriteString(name);
      b.WriteBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    const fs::path apk = HandMadeApk(dir.path() / "same.apk", b.ToBytes());
    fs::remove_all(target());
    engine::LogCapture log;
    Restart(apk);
    // The appearance of this file in the target is taken as the sign that unpacking has finished.
    // Reading the results earlier could catch a half-written tree.
    ASSERT_TRUE(RunUntil([&] { return fs::exists(target() / "fileInfoMD5.zembrioinfo"); }, 30))
        << ::testing::PrintToString(log.Texts(LogLevel::Error));
    for (auto& [rel, bytes] : c.want) EXPECT_EQ(ReadText(target() / rel), bytes) << rel;
    std::vector<std::string> files;
    for (auto& [rel, bytes] : c.want) files.push_back(rel);
    // The marker file is expected as well, and the list is sorted again because FilesIn returns
    // sorted names.
    files.push_back("fileInfoMD5.zembrioinfo");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(FilesIn(target()), files) << "no temporary file left";
  }
}

// Patch files nested so deep that decoding them recursively would exhaust the stack: a clear
// error stops the start, as for any other malformed description or record.
TEST_F(PathConfinementTest, DeeplyNestedPatchFilesStopTheStartWithAnError) {
  // The brackets balance, so the text is valid JSON and its depth is the one thing left to object
  // to.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  ByteBuffer empty;
  // A packed file with zero entries, so that no entry can be the cause of a failed start.
  empty.WriteInt(0);
  struct Case {
    const char* why;
    std::string description;
    std::optional<std::string> record;
  };
  // Deep nesting can arrive by two routes: the description inside the package, or the record
  // patch_info.r in the data folder. The second case has a plain description, so its failure has
  // to come from the record.
  const Case cases[] = {
      {"a deep description", R"({"B_ID": )" + deep + R"(, "P_ID": 1})", std::nullopt},
      {"a deep record", R"({"B_ID": 1, "P_ID": 1})", R"({"bid": 1, "pid": )" + deep + "}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Clears the whole data folder, not just the target, because the record is written directly
    // into it.
    fs::remove_all(dataFolder());
    if (c.record) WriteFileBytes(dataFolder() / "patch_info.r", *c.record);
    const fs::path apk = HandMadeApk(dir.path() / "deep.apk", empty.ToBytes(), c.description);
    // Only std::runtime_error counts as the clear error wanted here. Another exception type would
    // leave the test body and fail it.
    try {
      Restart(apk);
      ADD_FAILURE() << "expected the start to fail";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("nested deeper than"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(target() / "fileInfoMD5.zembrioinfo"));
  }
  EXPECT_THROW(PatchInfo(R"({"P_ID": 1, "PATCH_LIST": [{"pid": )" + deep + "}]}"), std::runtime_error);
  // The enclosing object is one level itself, so kMaxDepth - 1 arrays inside it reach exactly
  // kMaxDepth, the deepest nesting that must still be read.
  const std::string within = std::string(PatchInfo::kMaxDepth - 1, '[') + std::string(PatchInfo::kMaxDepth - 1, ']');
  EXPECT_EQ(PatchInfo(R"({"P_ID": 2, "x": )" + within + "}").getCurPatchId(), 2) << "nesting within the limit still reads";
}

TEST_F(PathConfinementTest, UpdateListLinesAreRefusedWhole) {
  // Shorter timeouts keep a stalled transfer from holding up a loop that boots once for every
  // name.
  ThreadManager::SetStallTimeout(2);
  ThreadManager::SetConnectTimeout(2);
  GameManager::SetListTimeout(5);
  auto content = GameContent();
  content["data/a.txt"] = "a version 1";
  const fs::path apk = BuildPackage(dir.path(), content, 1, 1);
  TempDir srv;
  for (auto& [rel, text] : content) WriteFileBytes(srv / rel, text);
  // The server offers newer content than the package, so the good line would visibly change the
  // file if it were carried out.
  WriteFileBytes(srv / "data/a.txt", "a version 2");
  // Gives a request for the escaping name something to fetch, so that a missing file on the server
  // does not stand in for a refusal.
  WriteFileBytes(srv / kLeaf, "served for the hostile line");
  NginxServer server(srv.path());
  // The device has unpacked the package once.
  Restart(apk);
  ASSERT_TRUE(RunUntil([&] { return MainCalls() == 1; }));
  PlaceSentinels(dir.path(), target());

  // A list line is a path, a bar and the MD5 of the served content. This sum differs from that of
  // the unpacked version 1, so the line calls for a download.
  const std::string good = "data/a.txt|" + engine::Md5::OfText("a version 2") + "\n";
  for (const Hostile& h : names()) {
    SCOPED_TRACE(std::string(h.why) + ": " + Printable(h.name));
    // The hostile line stands between two ordinary ones, so the test can tell refusing the whole
    // list from stopping at or skipping the bad line.
    WriteFileBytes(srv / "files.txt", good + h.name + "|" + engine::Md5::OfText("served for the hostile line") + "\n" +
                                          "late.txt|" + engine::Md5::OfText("late") + "\n");
    const auto around = Snapshot(dir.path(), target());
    // "none" is a path that does not exist, so nothing is skipped and the whole target is
    // recorded.
    const auto inside = Snapshot(target(), target() / "none");

    engine::LogCapture log;
    Restart(apk, BootOptions{true, server.baseUrl() + "/"});
    // Also ends when the scripts start, so a wrongly accepted list fails in the checks below
    // without waiting out the limit.
    ASSERT_TRUE(RunUntilReal(
        [&] {
          for (auto& m : messages.Bodies(NotiConst::UPDATE_MESSAGE))
            if (m.rfind("更新失败!>", 0) == 0) return true;
          return MainCalls() > 0;
        },
        20));

    EXPECT_TRUE(log.Contains(LogLevel::Error, "update refused: refused resource path"));
    // Exactly one message means the list was checked in full before the first download was
    // announced.
    const auto updates = messages.Bodies(NotiConst::UPDATE_MESSAGE);
    ASSERT_EQ(updates.size(), 1u) << "the failure, and no \"downloading>>\"";
    EXPECT_EQ(updates[0].rfind("更新失败!>", 0), 0u);
    EXPECT_EQ(MainCalls(), 0u);
    EXPECT_EQ(ReadText(target() / "data/a.txt"), "a version 1") << "not even the good line ran";
    EXPECT_FALSE(fs::exists(target() / "files.txt")) << "a refused list is not kept";
    EXPECT_EQ(Snapshot(target(), target() / "none"), inside) << "nothing changed inside either";
    EXPECT_EQ(Snapshot(dir.path(), target()), around);
    EXPECT_EQ(Escaped(target()), std::vector<fs::path>{});
  }
  // These settings are static and outlive the test, so they are put back for the tests that run
  // after it.
  ThreadManager::SetStallTimeout(ThreadManager::kDefaultStallTimeout);
  ThreadManager::SetConnectTimeout(10);
}

TEST(PathConfinementZipTest, ZipEntriesAreRefusedAndNothingIsWritten) {
  TempDir dir;
  // Three folders lie between the temp folder and the target's parent level, so climbs of one or
  // two levels land in w3 or w2, inside the area the snapshots cover.
  const fs::path root = dir / "w1/w2/w3";
  const fs::path target = root / "target";
  PlaceSentinels(dir.path(), target);
  // Takes in the error lines the refusals log. No check below reads it.
  engine::LogCapture quiet;
  for (const Hostile& h : HostileNames(dir.path())) {
    SCOPED_TRACE(std::string(h.why) + ": " + Printable(h.name));
    // A name ending in a slash is a folder entry and gets no data. The ordinary entries on either
    // side show whether extraction began before the refusal or carried on after it.
    const std::vector<uint8_t> bytes =
        ZipOf({{"ok.txt", "ok"}, {h.name, h.name.ends_with("/") ? "" : "written by the hostile entry"}, {"late.txt", "late"}});
    const fs::path archive = dir / "hostile.zip";
    WriteFileBytes(archive, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

    // A label and a call that unpacks the same archive into a given folder, so one set of checks
    // serves every entry point. The stream variants open the file anew on each call, starting from
    // its first byte.
    struct Way {
      const char* name;
      std::function<bool(const std::string&)> run;
    };
    const Way ways[] = {
        {"ZIP.decompress(file)", [&](const std::string& to) { return ZIP::decompress(archive.string(), to); }},
        {"ZIP.decompress(bytes)", [&](const std::string& to) { return ZIP::decompress(&bytes, to); }},
        {"ZIP.decompress(stream)",
         [&](const std::string& to) {
           std::ifstream in(archive, std::ios::binary);
           return ZIP::decompress(in, to, false);
         }},
        {"ZIP.decompress(stream, clearing)",
         [&](const std::string& to) {
           std::ifstream in(archive, std::ios::binary);
           return ZIP::decompress(in, to, true);
         }},
        {"ZIP2.decompress", [&](const std::string& to) { return ZIP2::decompress(archive.string(), to); }},
    };
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name);
      // Each way starts from the same target holding one known file, since an earlier way may have
      // unpacked into it or cleared it.
      fs::remove_all(target);
      WriteFileBytes(target / "keep.txt", "was here before");
      const auto around = Snapshot(dir.path(), target);
      const bool done = way.run(target.string() + "/");
      if (h.name == "./") {
        // A folder entry for the target itself, as archive tools write one: nothing to do for
        // it, and the rest of the archive unpacks.
        EXPECT_TRUE(done);
        // Whether a way clears the target is read from its label, so the word "clearing" has to
        // stay in that label and out of the others.
        const bool clears = std::string_view(way.name).find("clearing") != std::string_view::npos;
        const std::vector<std::string> kept = {"keep.txt", "late.txt", "ok.txt"}, cleared = {"late.txt", "ok.txt"};
        EXPECT_EQ(FilesIn(target), clears ? cleared : kept);
      } else if (h.name.find('\0') == std::string::npos) {
        EXPECT_FALSE(done);
        // Holds for the clearing way too: all names must be checked before the old contents are
        // removed.
        EXPECT_EQ(FilesIn(target), std::vector<std::string>{"keep.txt"}) << "nothing written, nothing cleared";
        EXPECT_EQ(ReadFileBytes(target / "keep.txt"), "was here before");
      }
      // A NUL never reaches the extractors: the zip library reads it as a space, so the name
      // is refused for what follows ("ok.txt /../../") or stays a plain name inside.
      EXPECT_EQ(Snapshot(dir.path(), target), around);
      // Checked for every name, those with a NUL included, and it looks beyond the temp folder up
      // to the file system root, which the snapshot does not reach.
      EXPECT_EQ(Escaped(target), std::vector<fs::path>{});
    }
  }
}

}  // namespace
}  // namespace boot
