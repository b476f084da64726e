/*
 * Turns a relative name into a plain form with forward slashes that cannot climb above its root,
 * or refuses it with a reason. NormaliseRelativeName() does the work on the text alone, without
 * looking at the disk, and SafeJoin() puts an accepted name under a root folder.
 * NamesTheFolderItself() separately recognises names such as "./", which normalising refuses as
 * empty.
 */
#include "engine/io/SafePath.h"

#include <vector>

namespace engine {
namespace {
constexpr size_t kMaxName = 4096;
constexpr size_t kMaxComponent = 255;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

SafeName Refuse(std::string reason) { return SafeName{{}, std::move(reason)}; }
}  // namespace

SafeName NormaliseRelativeName(std::string_view relativeName) {
  if (relativeName.empty()) return Refuse("empty name");
  if (relativeName.size() > kMaxName) return Refuse("name too long");
  if (relativeName.find('\0') != std::string_view::npos) return Refuse("NUL byte in name");
  std::string name(relativeName);
  // Done before the checks and the split, so a leading backslash counts as absolute and "..\\x" is
  // seen as climbing.
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.front() == '/') return Refuse("absolute name");
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') return Refuse("drive prefix in name");

  // The parts are views into `name`, which must not change from here on.
  std::vector<std::string_view> parts;
  std::string_view rest(name);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    // Each ".." removes one earlier part: "a/../b" becomes "b", while "a/../../b" is refused at
    // the second one.
    if (part == "..") {
      if (parts.empty()) return Refuse("name climbs out of the target folder");
      parts.pop_back();
      continue;
    }
    if (part.size() > kMaxComponent) return Refuse("name component too long");
    parts.push_back(part);
  }
  if (parts.empty()) return Refuse("empty name");
  // Resolved, "./C:/x" is "C:/x".
  if (parts.front().size() >= 2 && IsAsciiLetter(parts.front()[0]) && parts.front()[1] == ':')
    return Refuse("drive prefix in name");

  SafeName out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.name += '/';
    out.name += parts[i];
  }
  return out;
}

// True for ".", "./" and "././."; false for an empty name, "/", ".." and also "a/..", which is not
// resolved here.
bool NamesTheFolderItself(std::string_view relativeName) {
  if (relativeName.empty() || relativeName.front() == '/' || relativeName.front() == '\\') return false;
  bool dot = false;
  for (size_t i = 0; i < relativeName.size(); ++i) {
    const char c = relativeName[i];
    if (c == '/' || c == '\\') continue;
    if (c != '.') return false;
    // A component of one dot: the next character ends it.
    if (i + 1 < relativeName.size() && relativeName[i + 1] != '/' && relativeName[i + 1] != '\\') return false;
    dot = true;
  }
  return dot;
}

std::optional<std::filesystem::path> SafeJoin(const std::filesystem::path& root, std::string_view relativeName) {
  SafeName safe = NormaliseRelativeName(relativeName);
  if (!safe.ok()) return std::nullopt;
  // The name must be relative at this point, because operator/ drops the root when its right side
  // is absolute.
  return root / std::filesystem::path(safe.name);
}

}  // namespace engine
