/*
 * Opens zip archives that carry a JSON index as named bundles and turns their entries into engine
 * objects on demand. The file, memory and async loaders all end in Open, which checks the index
 * and puts the bundle on a process-wide list. LoadAsset finds an asset by name and type, and
 * Materialise decodes it on first use and remembers the object. Unload releases one holder at a
 * time, and the last release takes the bundle off the list and deletes it.
 */
#include "engine/assets/AssetBundle.h"

#include "engine/core/ProcessState.h"
#include "engine/crypto/Md5.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetDecoder.h"
#include "engine/assets/AssetReference.h"
#include "engine/assets/AsyncLoads.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/ZipArchive.h"

namespace engine {

HOSTWERK_OBJECT(AssetBundle, Object);

namespace {
using json = nlohmann::json;

// Never destroyed: bundles hold engine objects, which must not outlive the object table.
std::vector<std::unique_ptr<AssetBundle>>& loaded() {
  static auto& v = *new std::vector<std::unique_ptr<AssetBundle>>;
  return v;
}
// Objects of bundles unloaded without their objects: they stay alive for their users.
std::vector<std::unique_ptr<Object>>& orphans() {
  static auto& v = *new std::vector<std::unique_ptr<Object>>;
  return v;
}
uint64_t g_fileReads = 0;

constexpr int kIndexFormat = 1;
constexpr const char* kIndexEntry = "bundle.json";
}  // namespace

// Lets an asset that is being decoded ask for others of its own bundle. The request goes back
// through LoadAsset, so Materialise can be entered again before the outer call has finished.
class AssetBundle::Resolver final : public AssetResolver {
 public:
  explicit Resolver(AssetBundle& b) : bundle_(b) {}
  Object* LocalAsset(std::string_view name, std::string_view type) override { return bundle_.LoadAsset(name, type); }
  std::string describe() const override { return "the bundle '" + bundle_.name() + "'"; }

 private:
  AssetBundle& bundle_;
};

AssetBundle* AssetBundleCreateRequest::assetBundle() const { return bundle_.get(); }
// Polling a request runs the loads that are due, so waiting on one can itself move the queue
// forward.
void AssetBundleCreateRequest::Poll() { AsyncLoads::RunDue(); }
void AssetBundleRequest::Poll() { AsyncLoads::RunDue(); }

AssetBundle::AssetBundle(std::string name, std::unique_ptr<ZipArchive> archive, std::vector<Asset> assets)
    : Object(std::move(name)), archive_(std::move(archive)), assets_(std::move(assets)) {}

AssetBundle::~AssetBundle() = default;

// Opening at the end makes tellg return the size, so the buffer is allocated once. An empty file
// succeeds with no bytes.
bool AssetBundle::ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error = "cannot open '" + path + "'";
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size < 0) {
    error = "cannot read '" + path + "'";
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  in.seekg(0);
  // Counted once the file is open and its size known, even if the read then fails. Bundles loaded
  // from memory never count.
  ++g_fileReads;
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    error = "cannot read '" + path + "'";
    return false;
  }
  return true;
}

// Returns null with `error` set to the source and the reason. Nothing goes on the list until every
// check has passed, so a failed call leaves the loaded bundles as they were.
AssetBundle* AssetBundle::Open(std::vector<uint8_t> bytes, const std::string& source, std::string& error) {
  auto fail = [&](const std::string& why) -> AssetBundle* {
    error = source + ": " + why;
    return nullptr;
  };
  std::unique_ptr<ZipArchive> archive;
  json index;
  // The digest has to be taken now, because the next step moves the bytes into the archive.
  const std::string digest = Md5::OfBytes(bytes.data(), bytes.size());
  try {
    archive = std::make_unique<ZipArchive>(ZipArchive::OpenMemory(std::move(bytes)));
    if (!archive->Find(kIndexEntry)) return fail("not an asset bundle (no bundle.json index)");
    const std::vector<uint8_t> raw = archive->Read(kIndexEntry);
    // With exceptions switched off, a syntax error gives a discarded value, which is tested below.
    index = json::parse(raw.begin(), raw.end(), nullptr, false);
  } catch (const ZipError& e) {
    return fail(std::string("not an asset bundle: ") + e.what());
  }
  if (index.is_discarded() || !index.is_object()) return fail("bad bundle index: not a JSON object");
  auto format = index.find("format");
  if (format == index.end() || !format->is_number_integer() || format->get<int64_t>() != kIndexFormat)
    return fail("bad bundle index: unsupported format (expected " + std::to_string(kIndexFormat) + ")");
  auto bundle = index.find("bundle");
  if (bundle == index.end() || !bundle->is_string() || bundle->get<std::string>().empty())
    return fail("bad bundle index: no bundle name");
  auto list = index.find("assets");
  if (list == index.end() || !list->is_array()) return fail("bad bundle index: no asset list");
  std::vector<Asset> assets;
  for (const json& a : *list) {
    if (!a.is_object()) return fail("bad bundle index: an asset is not an object");
    auto n = a.find("name"), t = a.find("type"), e = a.find("entry");
    if (n == a.end() || !n->is_string() || n->get<std::string>().empty()) return fail("bad bundle index: an asset has no name");
    const std::string name = n->get<std::string>();
    if (t == a.end() || !t->is_string()) return fail("bad bundle index: the asset '" + name + "' has no type");
    auto kind = AssetKindFromName(t->get<std::string>());
    if (!kind) return fail("bad bundle index: the asset '" + name + "' has the unknown type '" + t->get<std::string>() + "'");
    if (e == a.end() || !e->is_string()) return fail("bad bundle index: the asset '" + name + "' has no entry");
    const std::string entry = e->get<std::string>();
    // Entries are only looked up here and decoded later, so a missing one fails the whole bundle
    // at load and not at first use.
    if (!archive->Find(entry)) return fail("the entry '" + entry + "' of the asset '" + name + "' is missing");
    assets.push_back({name, AssetStem(name), *kind, entry, {}, false});
  }
  const std::string bundleName = bundle->get<std::string>();
  // The name is inside the index, so a clash can be seen only now. For the same content the
  // archive just opened is dropped and the bundle already loaded is returned.
  if (AssetBundle* same = FindLoaded(bundleName)) {
    // Two loaders of the same file (the start chain's manifest and the scripts' resource
    // manager) share one bundle; it is unloaded when the last of them lets it go.
    if (same->digest_ == digest) {
      ++same->holders_;
      return same;
    }
    return fail("the bundle '" + bundleName + "' cannot be loaded because another bundle of that name is loaded already");
  }
  auto* b = new AssetBundle(bundleName, std::move(archive), std::move(assets));
  b->digest_ = digest;
  // The list owns the bundle from here on, and callers get a bare pointer that lasts until the
  // final Unload.
  loaded().emplace_back(b);
  return b;
}

AssetBundle* AssetBundle::LoadFromFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  AssetBundle* b = ReadFile(path, bytes, error) ? Open(std::move(bytes), path, error) : nullptr;
  if (!b) Log::Error("AssetBundle.LoadFromFile: " + error);
  return b;
}

AssetBundle* AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes) {
  std::string error;
  AssetBundle* b = Open(std::move(bytes), "<memory>", error);
  if (!b) Log::Error("AssetBundle.LoadFromMemory: " + error);
  return b;
}

// Neither opens nor checks anything yet: the file is read when the queue runs the task, and a
// failure is both logged and passed to the request.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(std::string path) {
  auto op = std::make_shared<AssetBundleCreateRequest>();
  AsyncLoads::Queue([op, path = std::move(path)] {
    std::vector<uint8_t> bytes;
    std::string error;
    AssetBundle* b = ReadFile(path, bytes, error) ? Open(std::move(bytes), path, error) : nullptr;
    if (!b) Log::Error("AssetBundle.LoadFromFileAsync: " + error);
    // Set before Complete, so whoever sees the request finished finds the bundle in place. An
    // empty string passed to Complete stands for success.
    op->bundle_ = b;
    op->Complete(b ? std::string() : error);
  });
  return op;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<uint8_t> bytes) {
  auto op = std::make_shared<AssetBundleCreateRequest>();
  // The lambda is not mutable, so a vector captured by value would be const and could not be moved
  // from. Through the shared pointer Open can take the bytes without a copy.
  auto shared = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  AsyncLoads::Queue([op, shared] {
    std::string error;
    AssetBundle* b = Open(std::move(*shared), "<memory>", error);
    if (!b) Log::Error("AssetBundle.LoadFromMemoryAsync: " + error);
    op->bundle_ = b;
    op->Complete(b ? std::string() : error);
  });
  return op;
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<AssetBundle*> out;
  for (auto& b : loaded()) out.push_back(b.get());
  return out;
}

// Letter case is ignored, so bundles named "UI" and "ui" count as the same name when Open looks
// for a clash.
AssetBundle* AssetBundle::FindLoaded(std::string_view bundleName) {
  for (auto& b : loaded())
    if (EqualsIgnoreCase(b->name(), bundleName)) return b.get();
  return nullptr;
}

// Each turn either lowers a holder count or removes the bundle, so the loop ends. A bundle with
// three holders takes three turns: 3 to 2, 2 to 1, then removal.
void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  while (!loaded().empty()) loaded().back()->Unload(unloadAllObjects);
}

uint64_t AssetBundle::fileReads() { return g_fileReads; }

// Full names are tried over the whole list before stems, so an exact name wins over an earlier
// asset that matches only by stem. Scenes are left out, as ReadScene serves them, and the type
// filter lets assets of different types share a name.
AssetBundle::Asset* AssetBundle::FindAsset(std::string_view assetName, std::string_view type) {
  auto usable = [&](const Asset& a) { return a.kind != AssetKind::Scene && AssetTypeMatches(AssetKindObjectType(a.kind), type); };
  for (Asset& a : assets_)
    if (EqualsIgnoreCase(a.name, assetName) && usable(a)) return &a;
  for (Asset& a : assets_)
    if (EqualsIgnoreCase(a.stem, assetName) && usable(a)) return &a;
  return nullptr;
}

// Scenes count here and types are not looked at, so true does not mean that LoadAsset will return
// something.
bool AssetBundle::Contains(std::string_view assetName) const {
  return std::any_of(assets_.begin(), assets_.end(),
                     [&](const Asset& a) { return EqualsIgnoreCase(a.name, assetName) || EqualsIgnoreCase(a.stem, assetName); });
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  for (const Asset& a : assets_) out.push_back(a.name);
  return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> out;
  for (const Asset& a : assets_)
    if (a.kind == AssetKind::Scene) out.push_back(a.name);
  return out;
}

// Returns the object from an earlier load if it is still there and decodes the entry otherwise.
// Failures are logged and give null.
Object* AssetBundle::Materialise(Asset& a) {
  if (Object* o = a.loaded.get()) return o;
  // Catches cycles: if A needs B and B needs A, the nested call for A finds the flag set and
  // returns null where it would otherwise recurse without end.
  if (a.loading) {
    Log::Error("AssetBundle '" + name() + "': the asset '" + a.name + "' refers back to itself through other assets");
    return nullptr;
  }
  a.loading = true;
  try {
    const std::vector<uint8_t> bytes = archive_->Read(a.entry);
    Resolver resolver(*this);
    DecodedAsset decoded = DecodeAsset(a.kind, bytes, a.stem, &resolver);
    // The pointer is taken before the next line moves the ownership away.
    Object* obj = decoded.get();
    // Some results come without an owned object. Game objects among them are destroyed through
    // `a.loaded` in Unload.
    if (decoded.object) owned_.push_back(std::move(decoded.object));
    AssetOrigins::Record(*obj, {name(), a.name});
    a.loaded = obj;
  } catch (const std::exception& e) {
    Log::Error("AssetBundle '" + name() + "': cannot load the asset '" + a.name + "': " + e.what());
  }
  // Reached after a caught failure too, so a later request can try the asset again and is not
  // taken for a cycle.
  a.loading = false;
  return a.loaded.get();
}

Object* AssetBundle::LoadAsset(std::string_view assetName, std::string_view type) {
  Asset* a = FindAsset(assetName, type);
  return a ? Materialise(*a) : nullptr;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string assetName, std::string type) {
  auto op = std::make_shared<AssetBundleRequest>();
  // The bundle may be unloaded before the task runs, so the task holds a Ref and checks it. An
  // asset that is not found still completes without an error and leaves the request's asset null.
  Ref<AssetBundle> self(this);
  AsyncLoads::Queue([op, self, assetName = std::move(assetName), type = std::move(type)] {
    AssetBundle* b = self.get();
    if (b) op->asset_ = b->LoadAsset(assetName, type);
    op->Complete(b ? std::string() : "the bundle was unloaded before the asset '" + assetName + "' was loaded");
  });
  return op;
}

// Matches full names in the first pass and stems in the second, and returns the undecoded bytes.
// `foundName` receives the stem whichever way the scene matched. A read error ends the search at
// once.
std::optional<std::vector<uint8_t>> AssetBundle::ReadScene(std::string_view sceneName, std::string* foundName) {
  for (int pass = 0; pass < 2; ++pass)
    for (const Asset& a : assets_) {
      if (a.kind != AssetKind::Scene || !EqualsIgnoreCase(pass == 0 ? a.name : a.stem, sceneName)) continue;
      try {
        auto bytes = archive_->Read(a.entry);
        if (foundName) *foundName = a.stem;
        return bytes;
      } catch (const ZipError& e) {
        Log::Error("AssetBundle '" + name() + "': cannot read the scene '" + a.name + "': " + e.what());
        return std::nullopt;
      }
    }
  return std::nullopt;
}

// With true, the objects loaded from the bundle go away with it; with false they move to the
// orphan list and keep their recorded origins.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (holders_ > 1) {
    --holders_;  // another loader still holds it, and the objects loaded from it
    return;
  }
  if (unloadAllLoadedObjects) {
    for (Asset& a : assets_) {
      Object* o = a.loaded.get();
      if (!o) continue;
      // Has to come before the destruction, while the reference is still valid.
      AssetOrigins::Forget(*o);
      if (auto* go = dynamic_cast<GameObject*>(o)) DestroyImmediate(go);
    }
    owned_.clear();
  } else {
    for (auto& o : owned_) orphans().push_back(std::move(o));
    owned_.clear();
  }
  auto& list = loaded();
  auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
  if (it == list.end()) return;
  // Taking the bundle out of the list before deleting it means that anything its destructor
  // reaches no longer finds it there.
  std::unique_ptr<AssetBundle> self = std::move(*it);
  list.erase(it);
  self.reset();  // deletes this; nothing may follow
}

}  // namespace engine

namespace {
// Constructed during static initialisation, so a process reset also unloads every bundle together
// with its objects.
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kAssets + 1, [] { engine::AssetBundle::UnloadAllAssetBundles(true); });
}  // namespace
