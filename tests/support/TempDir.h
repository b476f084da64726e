#pragma once
// A fresh folder under /tmp for one test, removed with everything in it at the end.
#include <filesystem>
#include <string>
#include <string_view>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

  // Writes a file below the folder, creating its parents; returns its path.
  std::filesystem::path Write(std::string_view relative, std::string_view content) const;
  // The whole file below the folder; throws when it cannot be read.
  std::string Read(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

// Whole-file helpers for any path.
void WriteFileBytes(const std::filesystem::path& file, std::string_view content);
std::string ReadFileBytes(const std::filesystem::path& file);
