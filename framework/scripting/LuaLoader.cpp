/*
 * Turns a script name into the bytes of the script, taken from a text asset of the script bundle
 * or from a file in the search folders, as `beZip` decides. AddBundle or AddSearchPath has to come
 * first, or ReadFile finds nothing. Bundle names are lower-cased on the way into the map and on
 * lookup, so callers may use either case. A script that is not found is an empty result, not an
 * exception, and Where describes the same search for the error text.
 */
#include "framework/scripting/LuaLoader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "framework/assets/ResourceManager.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, which a plain char above 7F can
  // be; hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  // The size test comes first because the subtraction is unsigned and would wrap for a string
  // shorter than the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::optional<std::string> ReadWhole(const fs::path& file) {
  // Binary mode keeps the bytes as stored, with no line-end translation on platforms that have
  // one.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

LuaLoader::LuaLoader() : beZip(AppConst::LuaBundleMode()) {}

LuaLoader::~LuaLoader() {
  // The bundles go with their loader: a new loader (a restarted machine) reads them afresh,
  // and an engine bundle name can be loaded only once at a time.
  for (auto& [name, bundle] : zipMap_)
    if (engine::AssetBundle* b = bundle.get()) b->Unload(true);
}

void LuaLoader::AddBundle(const std::string& bundleName) {
  const std::string name = Lower(bundleName);
  // An entry whose bundle no longer exists yields null here, so the bundle is loaded again and the
  // assignment below replaces the stale entry.
  if (GetBundle(name)) return;
  const std::string path = AppConst::PatchDataPath() + name;
  std::error_code ec;
  // With the error_code overload, a path that cannot be examined counts as no file instead of
  // throwing.
  if (!fs::is_regular_file(path, ec)) return;
  if (engine::AssetBundle* b = engine::AssetBundle::LoadFromFile(path)) zipMap_[name] = b;
}

bool LuaLoader::RemoveBundle(const std::string& bundleName) {
  auto it = zipMap_.find(Lower(bundleName));
  if (it == zipMap_.end()) return false;
  // The pointer is read before the erase, which invalidates the iterator. The result is false as
  // well for an entry whose bundle was already gone.
  engine::AssetBundle* b = it->second.get();
  zipMap_.erase(it);
  if (b) b->Unload(true);
  return b != nullptr;
}

engine::AssetBundle* LuaLoader::GetBundle(const std::string& bundleName) const {
  auto it = zipMap_.find(Lower(bundleName));
  return it == zipMap_.end() ? nullptr : it->second.get();
}

void LuaLoader::AddSearchPath(const std::string& path) {
  // The order of adding is the search order: ReadFile takes the first folder that has the script,
  // so an earlier folder hides a later one.
  if (std::find(searchPaths_.begin(), searchPaths_.end(), path) == searchPaths_.end()) searchPaths_.push_back(path);
}

std::optional<std::string> LuaLoader::ReadFile(const std::string& fileName) {
  if (beZip) return ReadZipFile(fileName);
  const std::string name = EndsWith(fileName, ".lua") ? fileName : fileName + ".lua";
  for (const std::string& folder : searchPaths_) {
    const fs::path file = fs::path(folder) / name;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    // A file that exists but cannot be read does not end the search; the next folder is tried.
    if (auto bytes = ReadWhole(file)) return bytes;
  }
  return std::nullopt;
}

std::optional<std::string> LuaLoader::ReadZipFile(const std::string& fileName) {
  engine::AssetBundle* bundle = GetBundle(AppConst::LuaBundleName);
  if (!bundle) return std::nullopt;
  // The cast gives null both for a missing asset and for one of another type, and both count as no
  // script.
  const auto* text = dynamic_cast<engine::TextAsset*>(bundle->LoadAsset(ScriptAssetName(fileName), "TextAsset"));
  if (!text) return std::nullopt;
  const std::vector<uint8_t>& bytes = text->bytes();
  // The bytes are copied, so the result stays valid after the bundle is unloaded.
  return std::string(bytes.begin(), bytes.end());
}

std::string LuaLoader::Where(const std::string& fileName) const {
  if (beZip) {
    std::string where = "the asset " + ScriptAssetName(fileName) + " of the script bundle " + AppConst::LuaBundleName;
    if (!GetBundle(AppConst::LuaBundleName)) where += ", which is not loaded (" + AppConst::PatchDataPath() + Lower(AppConst::LuaBundleName) + " is missing or no bundle)";
    return where;
  }
  const std::string name = EndsWith(fileName, ".lua") ? fileName : fileName + ".lua";
  if (searchPaths_.empty()) return name + ", with no script folder to look in";
  std::string where = name + " in ";
  // With folders a and b, the text for "logic/battle" reads "logic/battle.lua in a, b".
  for (size_t i = 0; i < searchPaths_.size(); ++i) where += (i ? ", " : "") + searchPaths_[i];
  return where;
}

std::string LuaLoader::ScriptAssetName(const std::string& fileName) {
  std::string name = fileName;
  // Since "/" becomes "_", the names "a/b" and "a_b" lead to the same asset.
  std::replace(name.begin(), name.end(), '/', '_');
  if (!EndsWith(name, ".lua")) name += ".lua";
  return name + AppConst::LuaExtName;
}

ResourceManager* LuaLoader::resMgr() {
  if (!m_resMgr) m_resMgr = AppFacade::Instance()->GetManager<ResourceManager>(ManagerName::Resource);
  return m_resMgr.get();
}
