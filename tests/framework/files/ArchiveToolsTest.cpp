// Archives as other tools write them: every unpacking form gives what unzip gives.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/Log.h"
#include "framework/files/ZIP.h"
#include "framework/files/ZIP2.h"
#include "support/Shell.h"
#include "support/TempDir.h"
#include "ZipTestTree.h"

using namespace ziptest;
namespace fs = std::filesystem;

namespace {

struct Producer {
  const char* name;
  // Run inside the folder to pack; "OUT" stands for the archive to write.
  std::string command;
};

// The tools' own ways to pack the current folder. bsdtar and fastjar write a "./" entry for
// the folder itself; python's zipfile stores without compressing; jar adds its manifest.
const Producer kProducers[] = {
    {"Info-ZIP zip", "zip -q -r -X OUT ."},
    {"bsdtar", "bsdtar --format zip -cf OUT ."},
    {"7-Zip", "7z a -tzip -bd -bso0 -bsp0 OUT ."},
    {"python zipfile", "python3 -m zipfile -c OUT ."},
    {"fastjar", "fastjar cf OUT ."},
};

struct Form {
  const char* name;
  std::function<bool(const fs::path& archive, const std::string& to)> run;
};

std::vector<uint8_t> FileData(const fs::path& file) {
  const std::string s = ReadFileBytes(file);
  return std::vector<uint8_t>(s.begin(), s.end());
}

const Form kForms[] = {
    {"ZIP2.decompress(file)", [](const fs::path& a, const std::string& to) { return ZIP2::decompress(a.string(), to); }},
    {"ZIP.decompress(file)", [](const fs::path& a, const std::string& to) { return ZIP::decompress(a.string(), to); }},
    {"ZIP.decompress(bytes)",
     [](const fs::path& a, const std::string& to) {
       const std::vector<uint8_t> data = FileData(a);
       return ZIP::decompress(&data, to);
     }},
    {"ZIP.decompress(stream, clearing)",
     [](const fs::path& a, const std::string& to) {
       std::ifstream in(a, std::ios::binary);
       return ZIP::decompress(in, to, true);
     }},
};

}  // namespace

// The yardstick is what unzip writes, not the source tree, because some tools add entries of their
// own, such as a manifest, and a comparison with the source would fail on those.
TEST(ArchiveTools, EveryFormUnpacksWhatUnzipUnpacks) {
  TempDir dir;
  WriteTree(dir / "src", SampleTree());
  for (const Producer& p : kProducers) {
    SCOPED_TRACE(p.name);
    const fs::path archive = dir / "made.zip";
    // zip and 7z add to an archive that already exists, so the previous tool's entries would
    // otherwise stay in this one.
    fs::remove(archive);
    std::string command = p.command;
    // Replaces the first "OUT" only. A command without it makes replace throw std::out_of_range,
    // as find then gives npos.
    command.replace(command.find("OUT"), 3, ShellQuote(archive.string()));
    const ShellRun made = RunShell("cd " + ShellQuote((dir / "src").string()) + " && " + command);
    ASSERT_EQ(made.status, 0) << command << "\n" << made.output;

    const fs::path reference = dir / "unzip";
    // unzip asks before it overwrites a file, so it needs a fresh folder each time.
    fs::remove_all(reference);
    const ShellRun unzipped = RunShell("unzip -q " + ShellQuote(archive.string()) + " -d " + ShellQuote(reference.string()));
    ASSERT_EQ(unzipped.status, 0) << unzipped.output;
    const Tree expected = ReadTree(reference);
    // Guards the yardstick itself: at() throws if the file is missing, and wrong bytes stop the
    // test before any form is compared with them.
    ASSERT_EQ(expected.files.at("bin/blob.dat"), SampleTree().files.at("bin/blob.dat"));

    for (const Form& form : kForms) {
      SCOPED_TRACE(form.name);
      const fs::path target = dir / "ours";
      // Files left by the previous form could make one that writes nothing pass.
      fs::remove_all(target);
      engine::LogCapture log;
      EXPECT_TRUE(form.run(archive, target.string() + "/"));
      // The streamed part is evaluated only when the check fails, so front() is never called on an
      // empty list.
      EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty()) << log.Texts(engine::LogLevel::Error).front();
      EXPECT_EQ(ReadTree(target), expected) << "the same files, folders and bytes as unzip";
    }
  }
}
