#pragma once
// A small folder tree for the zip helper tests, and a way to compare trees.
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "engine/io/ZipArchive.h"
#include "support/TempDir.h"

namespace ziptest {

struct Tree {
  std::map<std::string, std::string> files;  // relative path -> content
  std::set<std::string> folders;             // relative paths
  bool operator==(const Tree&) const = default;
};

inline std::string Compressible(size_t size) {
  std::string s;
  while (s.size() < size) s += "local function update(dt) return dt * 2 end\n";
  s.resize(size);
  return s;
}

// Files at several depths, an empty file, binary content, an empty folder, and a folder whose
// name repeats the root folder's ("pack/pack/...").
inline Tree SampleTree() {
  Tree t;
  t.files["top.txt"] = "top level";
  t.files["empty.txt"] = "";
  t.files["lua/main.lua"] = Compressible(40000);
  t.files["lua/logic/battle.lua"] = "return {}";
  t.files["bin/blob.dat"] = std::string("\0\xff\x10\x80zip", 7);
  t.files["pack/inner.txt"] = "inner";
  t.folders = {"lua", "lua/logic", "bin", "pack", "hollow"};
  return t;
}

inline void WriteTree(const std::filesystem::path& root, const Tree& t) {
  std::filesystem::create_directories(root);
  for (const auto& f : t.folders) std::filesystem::create_directories(root / f);
  for (const auto& [name, content] : t.files) WriteFileBytes(root / name, content);
}

inline Tree ReadTree(const std::filesystem::path& root) {
  Tree t;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string rel = std::filesystem::relative(e.path(), root).generic_string();
    if (e.is_directory()) t.folders.insert(rel);
    else t.files[rel] = ReadFileBytes(e.path());
  }
  return t;
}

inline std::set<std::string> EntryNames(const std::filesystem::path& archive) {
  std::set<std::string> names;
  for (const auto& e : engine::ZipArchive::Open(archive).Entries()) names.insert(e.name);
  return names;
}

// Everything below `root`, relative, files and folders alike.
inline std::set<std::string> Listing(const std::filesystem::path& root) {
  std::set<std::string> out;
  if (!std::filesystem::exists(root)) return out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    out.insert(std::filesystem::relative(e.path(), root).generic_string());
  return out;
}

// Archive entry names that try to leave the target folder, as a hostile or careless packer
// would write them. `outside` is the absolute path of a file beside the target folder.
inline std::vector<std::string> HostileNames(const std::string& outside) {
  return {
      "../evil.txt",
      "..\\evil.txt",
      "a/../../evil.txt",
      "a\\..\\..\\evil.txt",
      "./../evil.txt",
      "a/b/../../../evil.txt",
      outside,
      "C:/evil.txt",
      "C:evil.txt",
      "c:\\evil.txt",
      "//server/share/evil.txt",
      "\\\\server\\share\\evil.txt",
      "..",
  };
}

// An archive with an ordinary entry first and then `hostile`.
inline std::filesystem::path MakeHostileArchive(const std::filesystem::path& file, const std::string& hostile) {
  engine::ZipArchive zip = engine::ZipArchive::Open(file, engine::ZipArchive::Mode::Create);
  zip.AddFile("good.txt", std::string_view("fine"));
  zip.AddFile(hostile, std::string_view("escaped!"));
  zip.Commit();
  return file;
}

}  // namespace ziptest
