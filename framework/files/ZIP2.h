#pragma once
// Packs a file or folder tree into a zip archive on disk (updating an existing archive) and
// unpacks an archive into a folder. What Tools.Compress and Tools.Decompress call.
#include <string>

namespace engine {
class ZipArchive;
}

class ZIP2 {
 public:
  // The platform's folder separator, one character.
  static std::string DirectorySeparatorChar;

  // Adds `srcPath` (a file, or a folder with everything below it) to the archive at
  // `destZipFile`, creating it when missing; other entries of an existing archive stay.
  // Files are deflated at level 9 whatever `level` says. Errors (a destination that is not an
  // archive, an unreadable source) throw; a failed write leaves the old archive as it was.
  static void compress(std::string srcPath, std::string destZipFile, int level);
  // Extracts every entry into `pathRoot`, overwriting files there. false (logged) on any
  // error, also when an entry name would leave `pathRoot`; such an archive writes nothing.
  static bool decompress(std::string zipFileName, std::string pathRoot);
  // Adds `srcPath` under its name relative to `root`: a folder as a folder entry (unless it is
  // the root itself) followed by its contents; a file as a file entry.
  static void addFile(engine::ZipArchive& zipFile, const std::string& srcPath, const std::string& root);

  static void checkFileSeparatorChar(std::string& file);
  static void checkDirectorSeparatorChar(std::string& dir);
};
