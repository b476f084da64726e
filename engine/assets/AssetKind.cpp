/*
 * Maps asset kinds to and from the names used for them. One table holds each kind's index name and
 * the type name of the object it loads as, and the name lookups scan it in order. Type matching
 * builds on the same table, while file extensions are mapped separately in AssetKindForFile.
 */
#include "engine/assets/AssetKind.h"

#include <string>

#include "engine/core/Object.h"

namespace engine {
namespace {
// The two names differ for some kinds: Clip is the index name of what loads as an AnimationClip. A
// kind without a row would be written as "?", which AssetKindFromName cannot read back.
struct KindRow {
  AssetKind kind;
  const char* name;
  const char* objectType;
};
constexpr KindRow kKinds[] = {
    {AssetKind::Prefab, "Prefab", "GameObject"},
    {AssetKind::Scene, "Scene", "Scene"},
    {AssetKind::TextAsset, "TextAsset", "TextAsset"},
    {AssetKind::Texture2D, "Texture2D", "Texture2D"},
    {AssetKind::Sprite, "Sprite", "Sprite"},
    {AssetKind::Material, "Material", "Material"},
    {AssetKind::AssetBundleManifest, "AssetBundleManifest", "AssetBundleManifest"},
    {AssetKind::Clip, "Clip", "AnimationClip"},
    {AssetKind::StateMachine, "StateMachine", "AnimatorController"},
    {AssetKind::Mesh, "Mesh", "Mesh"},
};
}  // namespace

// Changes only A to Z, whatever the locale, so the bytes of UTF-8 sequences pass through
// untouched.
std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Folds case as AsciiLower does, but in place, without allocating two strings.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::optional<AssetKind> AssetKindFromName(std::string_view name) {
  for (const KindRow& r : kKinds)
    if (name == r.name) return r.kind;
  return std::nullopt;
}

const char* AssetKindName(AssetKind kind) {
  for (const KindRow& r : kKinds)
    if (r.kind == kind) return r.name;
  return "?";
}

const char* AssetKindObjectType(AssetKind kind) {
  for (const KindRow& r : kKinds)
    if (r.kind == kind) return r.objectType;
  return "?";
}

std::optional<AssetKind> AssetKindForFile(std::string_view fileName) {
  size_t dot = fileName.rfind('.');
  size_t slash = fileName.find_last_of("/\\");
  // A dot before the last slash belongs to a folder: in "v1.2/readme" the dot is at 2 and the
  // slash at 4, so the file has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  const std::string ext = AsciiLower(fileName.substr(dot + 1));
  if (ext == "prefab") return AssetKind::Prefab;
  if (ext == "scene") return AssetKind::Scene;
  if (ext == "png" || ext == "jpg" || ext == "jpeg") return AssetKind::Texture2D;
  if (ext == "sprite") return AssetKind::Sprite;
  if (ext == "mat") return AssetKind::Material;
  if (ext == "manifest") return AssetKind::AssetBundleManifest;
  if (ext == "clip") return AssetKind::Clip;
  if (ext == "statemachine") return AssetKind::StateMachine;
  if (ext == "mesh") return AssetKind::Mesh;
  for (const char* t : {"txt", "bytes", "json", "lua", "xml", "csv", "html", "htm", "yaml", "yml", "fnt"})
    if (ext == t) return AssetKind::TextAsset;
  return std::nullopt;
}

bool AssetTypeMatches(std::string_view objectType, std::string_view wanted) {
  if (wanted.empty() || wanted == "Object" || wanted == objectType) return true;
  if (wanted == "Prefab") return objectType == "GameObject";
  // "Texture" is no kind in the table, so it is matched by hand.
  if (wanted == "Texture") return objectType == "Texture2D";
  // Lets a caller ask by index name as well: "StateMachine" matches an object whose type is
  // "AnimatorController".
  if (auto kind = AssetKindFromName(wanted)) return objectType == AssetKindObjectType(*kind);
  return false;
}

bool AssetTypeMatches(const Object& object, std::string_view wanted) { return AssetTypeMatches(object.TypeName(), wanted); }

}  // namespace engine
