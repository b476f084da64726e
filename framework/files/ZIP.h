#pragma once
// Writes and reads zip archives as streams: packs a file or folder (file entries only, no
// folder entries), unpacks an archive from a file, from memory or from a stream, and returns
// the first entry of an archive in memory.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Crc32;
class ZipArchive;
}

class ZIP {
 public:
  // The platform's folder separator, one character.
  static std::string DirectorySeparatorChar;

  // Writes a new archive at `destZipFile` (replacing any file there once it is complete),
  // deflating at `level` (0 stores, 1 to 9; -1 the default). A missing source is logged and
  // leaves an empty archive.
  static void compress(std::string srcPath, std::string destZipFile, int level);
  // Adds every file below `resPath` to `stream`, named relative to `pathRoot` (or to
  // `resPath` itself when none).
  static void zipFolder(std::string resPath, engine::ZipArchive& stream, std::optional<std::string> pathRoot);
  // Adds one file named relative to `pathRoot`, dated now; `crc` is reset and left holding the
  // file's CRC-32. Nothing when `resPath` is not a file.
  static void zipFile(const std::string& resPath, engine::ZipArchive& stream, engine::Crc32& crc,
                      const std::string& pathRoot);

  // Unpack into `pathRoot`; false on any error (logged), also when an entry name would leave
  // `pathRoot`, in which case nothing is written. A missing archive file is false, unlogged.
  static bool decompress(std::string zipFile, std::string pathRoot);
  // `zipFileData` null stands for no data.
  static bool decompress(const std::vector<uint8_t>* zipFileData, std::string pathRoot);
  // The stream is read to its end (a zip's directory sits at the end). `clearRoot` empties
  // `pathRoot` first, only once the archive has been read and its names checked.
  static bool decompress(std::istream& zipFileStream, std::string pathRoot, bool clearRoot);
  // The content of the first entry, or none (no data, no entries, or an error, logged).
  static std::optional<std::vector<uint8_t>> decompress(const std::vector<uint8_t>* zipFileData);

  static void checkFileSeparatorChar(std::string& file);
  static void checkDirectorSeparatorChar(std::string& dir);
};
