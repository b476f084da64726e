/*
 * Packs a file or folder tree into a zip archive and unpacks one into a folder, on top of the
 * engine's archive classes. Packing evens out the separators, opens the archive for update,
 * settles which leading folder to strip from entry names, walks the tree recursively and commits
 * once at the end. Unpacking plans the target paths and checks the space before it creates the
 * target folder, then writes entry by entry and turns a standard exception into a logged false.
 */
#include "framework/files/ZIP2.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/io/ZipArchive.h"
#include "engine/io/ZipExtractor.h"
#include "script/ClassBuilder.h"

namespace fs = std::filesystem;

std::string ZIP2::DirectorySeparatorChar(1, fs::path::preferred_separator);

namespace {

// The path relative to root, with "/" between components and no leading separator. The root
// is removed from the start only: a deeper folder that repeats the root's text keeps it.
std::string EntryName(const std::string& path, const std::string& root) {
  std::string name = path;
  // With root "/data/lvl" the path "/data/lvl/a/b.txt" loses its first nine characters and, once
  // the leading slash is cut below, becomes "a/b.txt". The root itself gives an empty name.
  if (!root.empty() && name.compare(0, root.size(), root) == 0) name.erase(0, root.size());
  for (char& c : name)
    if (c == '\\' || c == fs::path::preferred_separator) c = '/';
  const size_t start = name.find_first_not_of('/');
  return start == std::string::npos ? std::string() : name.substr(start);
}

}  // namespace

void ZIP2::checkFileSeparatorChar(std::string& file) {
  for (char& c : file)
    if (c == '\\') c = '/';
  // The first loop left only "/", so where that is the platform's separator nothing remains to do.
  if (DirectorySeparatorChar != "/") {
    for (char& c : file)
      if (c == '/') c = DirectorySeparatorChar[0];
  }
}

void ZIP2::checkDirectorSeparatorChar(std::string& dir) {
  checkFileSeparatorChar(dir);
  // The size test keeps the subtraction below from wrapping on an empty string, which becomes a
  // lone separator.
  if (dir.size() < DirectorySeparatorChar.size() ||
      dir.compare(dir.size() - DirectorySeparatorChar.size(), DirectorySeparatorChar.size(), DirectorySeparatorChar) != 0)
    dir += DirectorySeparatorChar;
}

void ZIP2::compress(std::string srcPath, std::string destZipFile, int level) {
  checkFileSeparatorChar(srcPath);
  checkFileSeparatorChar(destZipFile);
  engine::ZipArchive archive = engine::ZipArchive::Open(destZipFile, engine::ZipArchive::Mode::Update);
  archive.SetCompressionLevel(9);

  std::error_code ec;
  std::string root;
  if (fs::is_regular_file(srcPath, ec)) {
    // A single file is stored under its bare name: "/data/a.txt" has the root "/data", which
    // leaves "a.txt".
    root = fs::path(srcPath).parent_path().string();
  } else {
    // A folder is its own root, so its own name does not appear in the entry names. The trimming
    // stops at one character, which keeps "/" whole.
    root = srcPath;
    while (root.size() > 1 && root.back() == DirectorySeparatorChar[0]) root.pop_back();
  }
  addFile(archive, srcPath, root);
  // Reached only when the whole walk succeeded; an exception from addFile leaves before the
  // commit.
  archive.Commit();
}

void ZIP2::addFile(engine::ZipArchive& zipFile, const std::string& srcPath, const std::string& root) {
  const std::string name = EntryName(srcPath, root);
  if (fs::is_directory(srcPath)) {
    if (!name.empty()) zipFile.AddDirectory(name);
    // The root is handed down unchanged, so names at every depth stay relative to the folder
    // compress started from.
    for (const fs::directory_entry& entry : fs::directory_iterator(srcPath)) addFile(zipFile, entry.path().string(), root);
  } else if (fs::is_regular_file(srcPath)) {
    zipFile.AddFileFromDisk(name, srcPath);
  }
}

bool ZIP2::decompress(std::string zipFileName, std::string pathRoot) {
  try {
    checkFileSeparatorChar(zipFileName);
    checkFileSeparatorChar(pathRoot);
    engine::ZipArchive archive = engine::ZipArchive::Open(zipFileName);
    const std::vector<engine::ZipEntry> entries = archive.Entries();
    // Element i of targets belongs to element i of entries; the loop below relies on that pairing.
    const std::vector<fs::path> targets = engine::ZipExtractor::PlanTargets(entries, pathRoot);
    engine::ZipExtractor::CheckSpace(entries, pathRoot);
    engine::ZipExtractor extractor;
    extractor.EnsureFolder(pathRoot);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (targets[i].empty()) continue;  // the target folder itself
      if (entries[i].isDirectory()) extractor.EnsureFolder(targets[i]);
      else extractor.ExtractFile(archive, entries[i], targets[i]);
    }
    extractor.Finish(pathRoot);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("decompress error:") + e.what());
    return false;
  }
}

// addFile takes an open engine archive and is not offered to scripts.
HOSTWERK_BIND(ZIP2) {
  cls.field("DirectorySeparatorChar", &ZIP2::DirectorySeparatorChar)
      .method("compress", &ZIP2::compress)
      .method("decompress", &ZIP2::decompress)
      .method("checkFileSeparatorChar", [](std::string file) {
        // The C++ helper edits its argument in place, so the script gets the changed copy back as
        // the result.
        ZIP2::checkFileSeparatorChar(file);
        return file;
      })
      .method("checkDirectorSeparatorChar", [](std::string dir) {
        ZIP2::checkDirectorSeparatorChar(dir);
        return dir;
      });
}
