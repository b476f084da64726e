/*
 * Packs files and folders into zip archives and unpacks them again. Packing runs from compress
 * through zipFolder, which calls itself for subfolders, to zipFile, which adds one entry; the
 * archive is completed by the Commit at the end of compress. The three unpacking forms that take a
 * target folder differ only in how they open the archive and share Unzip, which plans all targets
 * before it touches the disk. The form without a folder reads a single entry and writes nothing.
 * DirectorySeparatorChar is shared state that the path helpers read at each call.
 */
#include "framework/files/ZIP.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <iterator>
#include <span>
#include <sstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/io/Crc32.h"
#include "engine/io/ZipArchive.h"
#include "engine/io/ZipExtractor.h"
#include "script/ClassBuilder.h"

namespace fs = std::filesystem;

std::string ZIP::DirectorySeparatorChar(1, fs::path::preferred_separator);

namespace {

// The path relative to root, "/" between components, no leading separator.
std::string EntryName(const std::string& path, const std::string& root) {
  // The root is removed as a plain text prefix, so it must be spelled the way the path is.
  // "data/a/b.txt" with root "data/" gives "a/b.txt"; a path that does not start with the root
  // keeps its folders.
  std::string name = path;
  if (!root.empty() && name.compare(0, root.size(), root) == 0) name.erase(0, root.size());
  for (char& c : name)
    if (c == '\\' || c == fs::path::preferred_separator) c = '/';
  const size_t start = name.find_first_not_of('/');
  return start == std::string::npos ? std::string() : name.substr(start);
}

// Entries are copied out through a buffer of this size.
constexpr size_t kCopyBuffer = 2048;

// Unpacks the archive `open` yields. Every name is checked before anything is written or
// cleared; errors are logged with the target being written and end the unpacking.
bool Unzip(const std::function<engine::ZipArchive()>& open, std::string pathRoot, bool clearRoot, const char* where) {
  // Names are appended directly to pathRoot below, so it has to end in a separator.
  ZIP::checkDirectorSeparatorChar(pathRoot);
  std::string target;
  try {
    // Opened inside the try, so a damaged or unreadable archive is logged and gives false like any
    // later failure.
    engine::ZipArchive archive = open();
    const std::vector<engine::ZipEntry> entries = archive.Entries();
    std::vector<fs::path> targets;
    for (const engine::ZipEntry& e : entries) {
      target = pathRoot + e.name;
      // Targets are stored in entry order, one for each entry, because the writing loop pairs the
      // two lists by index.
      targets.push_back(engine::ZipExtractor::PlanTarget(e, pathRoot));
    }
    // Emptied so that a failure in the space check or in preparing the folder is not logged
    // against the last name planned.
    target.clear();
    engine::ZipExtractor::CheckSpace(entries, pathRoot);

    std::error_code ec;
    if (!fs::exists(pathRoot, ec)) {
      fs::create_directories(pathRoot);
    } else if (clearRoot) {
      // Comes after opening, planning and the space check, so an archive that fails one of these
      // leaves the old content alone. remove_all takes away the root folder itself, not just what
      // is in it.
      fs::remove_all(pathRoot);
    }
    engine::ZipExtractor extractor(kCopyBuffer);
    for (size_t i = 0; i < entries.size(); ++i) {
      target = pathRoot + entries[i].name;
      if (targets[i].empty()) continue;  // the target folder itself
      if (entries[i].isDirectory()) extractor.EnsureFolder(targets[i]);
      else extractor.ExtractFile(archive, entries[i], targets[i]);
    }
    // Reached only when no entry has thrown. After an error in the loop, files already extracted
    // stay on the disk.
    extractor.Finish(pathRoot);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error("unZipFile: " + target + " msg:" + e.what());
    engine::Log::Error(std::string("StackTrace: ") + e.what() + " at " + where);
    return false;
  }
}

}  // namespace

// Brings every separator to "/" first and then to the platform's own, so mixed input such as
// "a\b/c" comes out uniform.
void ZIP::checkFileSeparatorChar(std::string& file) {
  for (char& c : file)
    if (c == '\\') c = '/';
  if (DirectorySeparatorChar != "/") {
    for (char& c : file)
      if (c == '/') c = DirectorySeparatorChar[0];
  }
}

void ZIP::checkDirectorSeparatorChar(std::string& dir) {
  checkFileSeparatorChar(dir);
  if (dir.size() < DirectorySeparatorChar.size() ||
      dir.compare(dir.size() - DirectorySeparatorChar.size(), DirectorySeparatorChar.size(), DirectorySeparatorChar) != 0)
    dir += DirectorySeparatorChar;
}

void ZIP::compress(std::string srcPath, std::string destZipFile, int level) {
  engine::ZipArchive archive = engine::ZipArchive::Open(destZipFile, engine::ZipArchive::Mode::Create);
  // Set before the first file is added, so that it is in place for all entries.
  archive.SetCompressionLevel(level);
  std::error_code ec;
  if (fs::is_directory(srcPath, ec)) {
    zipFolder(srcPath, archive, std::nullopt);
  } else if (fs::is_regular_file(srcPath, ec)) {
    engine::Crc32 crc;
    // The parent folder serves as root, so a single file is stored under its bare name:
    // "out/a.txt" becomes "a.txt".
    zipFile(srcPath, archive, crc, fs::path(srcPath).parent_path().string());
  } else {
    engine::Log::Error("Can't file srcPath " + srcPath);
  }
  // Also reached for a missing source. An exception while adding files skips it.
  archive.Commit();
}

void ZIP::zipFolder(std::string resPath, engine::ZipArchive& stream, std::optional<std::string> pathRoot) {
  checkDirectorSeparatorChar(resPath);
  // Only the outermost call lacks a root and uses its own folder; nested calls are handed that
  // same root, so entries keep their subfolder path. Without it, files of the same name in
  // different subfolders would collide.
  const std::string root = pathRoot ? *pathRoot : resPath;
  engine::Crc32 crc;  // shared by the files directly in this folder
  for (const fs::directory_entry& entry : fs::directory_iterator(resPath)) {
    const std::string path = entry.path().string();
    if (fs::is_directory(entry.path())) zipFolder(path, stream, root);
    else if (fs::is_regular_file(entry.path())) zipFile(path, stream, crc, root);
  }
}

void ZIP::zipFile(const std::string& resPath, engine::ZipArchive& stream, engine::Crc32& crc,
                  const std::string& pathRoot) {
  std::error_code ec;
  if (!fs::is_regular_file(resPath, ec)) return;
  // The CRC is taken here; the content itself is read by the archive when it is written, so
  // a large tree is never held in memory whole.
  crc.Reset();
  std::ifstream in(resPath, std::ios::binary);
  if (!in) throw engine::ZipError("cannot read " + resPath);
  char buffer[1 << 16];
  while (in) {
    // The last read usually comes up short and sets the end state, yet its bytes still count, so
    // gcount is used and not the buffer size. A file of 100,000 bytes updates the CRC with 65,536
    // and then 34,464.
    in.read(buffer, sizeof buffer);
    crc.Update(buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) throw engine::ZipError("cannot read " + resPath);
  // Only the path is handed over, so the file must stay in place and unchanged until the archive
  // has been written. The CRC goes back to the caller through crc and is not passed on here.
  stream.AddFileFromDisk(EntryName(resPath, pathRoot), resPath, std::time(nullptr));
}

bool ZIP::decompress(std::string zipFile, std::string pathRoot) {
  checkFileSeparatorChar(zipFile);
  std::error_code ec;
  if (!fs::is_regular_file(zipFile, ec)) return false;
  // The lambda refers to the local zipFile, which is sound because Unzip calls it before
  // returning.
  return Unzip([&] { return engine::ZipArchive::Open(zipFile); }, std::move(pathRoot), false,
               "ZIP.decompress(zipFile, pathRoot)");
}

bool ZIP::decompress(const std::vector<uint8_t>* zipFileData, std::string pathRoot) {
  if (!zipFileData) return false;
  // The archive is opened on a view of the caller's bytes, so the vector must not change or go
  // away during the call.
  return Unzip([&] { return engine::ZipArchive::OpenMemory(std::span<const uint8_t>(*zipFileData)); },
               std::move(pathRoot), false, "ZIP.decompress(zipFileData, pathRoot)");
}

bool ZIP::decompress(std::istream& zipFileStream, std::string pathRoot, bool clearRoot) {
  return Unzip(
      [&] {
        // Reads from the stream's current position, and does so inside Unzip's try and before any
        // clearing of the target folder.
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(zipFileStream)), std::istreambuf_iterator<char>());
        if (zipFileStream.bad()) throw engine::ZipError("cannot read the archive stream");
        return engine::ZipArchive::OpenMemory(std::move(data));
      },
      std::move(pathRoot), clearRoot, "ZIP.decompress(zipFileStream, pathRoot, clearRoot)");
}

std::optional<std::vector<uint8_t>> ZIP::decompress(const std::vector<uint8_t>* zipFileData) {
  if (!zipFileData) return std::nullopt;
  try {
    engine::ZipArchive archive = engine::ZipArchive::OpenMemory(std::span<const uint8_t>(*zipFileData));
    // An archive without entries gives no value and logs nothing; only exceptions are logged.
    if (archive.EntryCount() == 0) return std::nullopt;
    return archive.Read(0, engine::ZipArchive::MemoryLimit());
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("StackTrace: ") + e.what() + " at ZIP.decompress(zipFileData)");
    return std::nullopt;
  }
}

// Byte arrays are script strings, so the forms are told apart by their arguments: two texts
// unpack an archive file, an archive in memory with a clear flag unpacks it as a stream, one
// archive in memory gives its first entry. The stream writers take engine archives and are not
// offered to scripts.
HOSTWERK_BIND(ZIP) {
  cls.field("DirectorySeparatorChar", &ZIP::DirectorySeparatorChar)
      .method("compress", &ZIP::compress)
      .method("decompress",
              script::overloads([](const std::string& zipFile, const std::string& pathRoot) { return ZIP::decompress(zipFile, pathRoot); },
                                [](const std::string& zipFileData, const std::string& pathRoot, bool clearRoot) {
                                  // The stream holds its own copy of the script's bytes. Zero
                                  // bytes are kept, since the string carries its length.
                                  std::istringstream stream(zipFileData);
                                  return ZIP::decompress(stream, pathRoot, clearRoot);
                                },
                                [](std::optional<std::vector<uint8_t>> zipFileData) {
                                  return ZIP::decompress(zipFileData ? &*zipFileData : nullptr);
                                }))
      .method("checkFileSeparatorChar", [](std::string file) {
        // The C++ form edits its argument in place, which a Lua string does not allow, so the
        // script gets the changed copy as the result.
        ZIP::checkFileSeparatorChar(file);
        return file;
      })
      .method("checkDirectorSeparatorChar", [](std::string dir) {
        ZIP::checkDirectorSeparatorChar(dir);
        return dir;
      });
}
