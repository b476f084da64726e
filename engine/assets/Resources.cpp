/*
 * Turns a resource path without extension into a decoded engine object and keeps it for later
 * calls. A load checks the cache under the lower-cased path, then candidate files under the
 * configured root, then the table compiled into the program; the first match is decoded and
 * stored. Root and cache sit in one process-wide state without a lock, so calls must not overlap
 * across threads. The decoder gets a resolver that leads back into the same load, so one load may
 * complete others before its own entry is stored.
 */
#include "engine/assets/Resources.h"

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/assets/AssetDecoder.h"
#include "engine/assets/AssetKind.h"
#include "engine/assets/AssetReference.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/io/UrlFetcher.h"

namespace engine {
namespace {

// The loading panel for packages that bring none.
constexpr std::string_view kPanelLoading = R"({
  "name": "PanelLoading",
  "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    {"type": "Canvas"}],
  "children": [
    {"name": "Background", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "Image", "color": [0.08, 0.08, 0.1, 1]}]},
    {"name": "Text", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, -120], "sizeDelta": [800, 40]},
      {"type": "Text", "text": "", "fontSize": 24, "color": [1, 1, 1, 1], "raycastTarget": false}]},
    {"name": "Slider", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, -160], "sizeDelta": [600, 16]},
      {"type": "Image", "color": [0.3, 0.3, 0.3, 1], "raycastTarget": false},
      {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0, "interactable": false}]}
  ]
})";

struct Builtin {
  const char* path;
  const char* fileName;
  std::string_view bytes;
};
constexpr Builtin kBuiltins[] = {{"PanelLoading", "PanelLoading.prefab", kPanelLoading}};

// The order is a priority: for an untyped load of "a" with both a.png and a.txt under the root,
// a.png is tried first.
constexpr const char* kExtensions[] = {".prefab", ".png", ".jpg", ".jpeg", ".sprite", ".mat", ".txt", ".bytes",
                                       ".json", ".lua", ".xml", ".csv", ".html", ".htm", ".yaml", ".yml", ".fnt"};

// `object` is the handle that reads empty once the object is destroyed; `owned` keeps alive
// whatever the decoder handed over.
struct Entry {
  Ref<Object> object;
  std::unique_ptr<Object> owned;
};
struct State {
  std::string root;
  // One path can hold several objects, because files that share a stem but differ in type are
  // loaded separately and stored under the same key.
  std::map<std::string, std::vector<Entry>> cache;  // by lower-cased path
};
State& state() {
  static auto& s = *new State;  // holds engine objects: never destroyed
  return s;
}

class ResourceResolver final : public AssetResolver {
 public:
  Object* LocalAsset(std::string_view name, std::string_view type) override { return Resources::Load(name, type); }
  std::string describe() const override { return "the built-in resources"; }
};

// Searching backwards from position 0 can match only at the start, so these are prefix tests. They
// are case-sensitive: "HTTP:" counts as a folder path.
bool IsUrl(const std::string& root) {
  return root.rfind("file:", 0) == 0 || root.rfind("jar:", 0) == 0 || root.rfind("http:", 0) == 0 || root.rfind("https:", 0) == 0;
}

std::optional<std::vector<uint8_t>> ReadCandidate(const std::string& root, const std::string& rel) {
  std::string joined = root;
  // Roots "pkg" and "pkg/" both give "pkg/a.png"; an empty root leaves the path relative.
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += rel;
  if (IsUrl(root)) {
    auto fetch = UrlFetcher::ReadAll(joined);
    // A fetch error counts as a missing file, so the search goes on to the next extension instead
    // of failing the load.
    if (!fetch->error().empty()) return std::nullopt;
    return fetch->TakeBytes();
  }
  std::ifstream in(joined, std::ios::binary);
  if (!in) return std::nullopt;
  // Stream buffer iterators copy raw bytes without skipping whitespace. An empty file gives an
  // empty vector, which still counts as found.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Finds the file of a resource path: the package's first, then the built-ins.
bool Locate(std::string_view path, std::string_view type, AssetKind& kind, std::vector<uint8_t>& bytes, std::string& fileName) {
  const std::string& root = state().root;
  if (!root.empty()) {
    for (const char* ext : kExtensions) {
      const std::string rel = std::string(path) + ext;
      auto k = AssetKindForFile(rel);
      // Checked before anything is read, so a typed load spends no disk access or fetch on
      // extensions that cannot match.
      if (!k || !AssetTypeMatches(AssetKindObjectType(*k), type)) continue;
      if (auto b = ReadCandidate(root, rel)) {
        kind = *k;
        bytes = std::move(*b);
        fileName = rel;
        return true;
      }
    }
  }
  // Reached when the root is unset or had no match. Case is ignored here, while the root lookup
  // above uses the path as the caller spelled it.
  for (const Builtin& b : kBuiltins) {
    auto k = AssetKindForFile(b.fileName);
    if (!EqualsIgnoreCase(b.path, path) || !k || !AssetTypeMatches(AssetKindObjectType(*k), type)) continue;
    kind = *k;
    bytes.assign(b.bytes.begin(), b.bytes.end());
    fileName = b.fileName;
    return true;
  }
  return false;
}
}  // namespace

// The cache is left alone: a path loaded under the earlier root keeps returning that object until
// UnloadAll.
void Resources::SetRoot(std::string root) { state().root = std::move(root); }
const std::string& Resources::root() { return state().root; }

Object* Resources::Load(std::string_view path, std::string_view type) {
  if (path.empty()) return nullptr;
  State& s = state();
  const std::string key = AsciiLower(path);
  auto& entries = s.cache[key];
  // Templates destroyed with the world are made again.
  std::erase_if(entries, [](const Entry& e) { return !e.object; });
  // With several entries under the path, the earliest loaded one that fits the type is returned.
  for (const Entry& e : entries)
    if (AssetTypeMatches(*e.object, type)) return e.object.get();
  AssetKind kind{};
  std::vector<uint8_t> bytes;
  std::string fileName;
  if (!Locate(path, type, kind, bytes, fileName)) return nullptr;
  ResourceResolver resolver;
  // A decoding failure is logged and returned as null. Nothing is stored for it, so the next call
  // tries the files again.
  try {
    // "ui/Panel.prefab" passes "Panel.prefab" to AssetStem. Without a slash, find_last_of returns
    // npos, and npos + 1 wraps to 0, which keeps the whole name.
    DecodedAsset decoded = DecodeAsset(kind, bytes, AssetStem(fileName.substr(fileName.find_last_of('/') + 1)), &resolver);
    Object* obj = decoded.get();
    AssetOrigins::Record(*obj, {std::string(), std::string(path)});
    // A fresh lookup, so storing does not depend on `entries` after the decoder ran. `obj` was
    // taken earlier because the move empties `decoded.object`.
    s.cache[key].push_back({obj, std::move(decoded.object)});
    return obj;
  } catch (const std::exception& e) {
    Log::Error("Resources.Load('" + std::string(path) + "'): " + e.what());
    return nullptr;
  }
}

std::vector<std::string> Resources::BuiltinPaths() {
  std::vector<std::string> out;
  for (const Builtin& b : kBuiltins) out.emplace_back(b.path);
  return out;
}

void Resources::UnloadAll() {
  State& s = state();
  // The map is taken out first, so a Load made while objects are being destroyed fills a new cache
  // instead of changing the one being walked.
  auto cache = std::move(s.cache);
  s.cache.clear();
  for (auto& [k, entries] : cache)
    for (auto& e : entries)
      if (Object* o = e.object.get()) {
        // Needs the live object, so it comes before the destruction.
        AssetOrigins::Forget(*o);
        // GameObjects are destroyed explicitly; other objects are released with their entries when
        // the local map goes out of scope.
        if (auto* go = dynamic_cast<GameObject*>(o)) DestroyImmediate(go);
      }
}

}  // namespace engine

namespace {
// A process reset drops the loaded objects but keeps the root, so later loads search the same
// place.
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kAssets + 2, [] { engine::Resources::UnloadAll(); });
}  // namespace
