#pragma once
// Confinement of names that come from outside (zip entries, packed-file entries, update-list
// lines) to a target folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Joins `relativeName` below `root`, or refuses it (empty result). "\" counts as "/"; empty
// and "." components are dropped and ".." is resolved by text, never through the file system.
// Refused: an empty name (also after resolving), NUL bytes, absolute names ("/x", "//host/x"),
// drive prefixes ("C:", "c:x"), a ".." that would leave root, a component longer than 255
// bytes, a name longer than 4096 bytes. A trailing "/" (folder entries) is accepted and not
// kept. Links that already exist below root are not looked at.
std::optional<std::filesystem::path> SafeJoin(const std::filesystem::path& root, std::string_view relativeName);

// The same check; on success the normalised relative name ("a/b/c"), else the reason refused.
struct SafeName {
  std::string name;    // empty when refused
  std::string reason;  // empty when accepted
  bool ok() const { return reason.empty(); }
};
SafeName NormaliseRelativeName(std::string_view relativeName);

// Whether the name is the folder itself, spelled as "." components only (".", "./", "./.",
// ".\\"), the way some archive tools write an entry for the folder they packed. Such a name
// is still refused by the functions above: what it means is the caller's to decide.
bool NamesTheFolderItself(std::string_view relativeName);

}  // namespace engine
