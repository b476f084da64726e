/*
 * Validates and indexes all assets first, then creates folders and opens the archive, so a bad or
 * repeated name throws before the disk is touched. The index loop and the payload loop both form
 * the entry path as "assets/" plus the name and must stay in step. Commit comes last, once every
 * entry has been added and stamped.
 */
#include "engine/assets/AssetBundleWriter.h"

#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/io/ZipArchive.h"

namespace engine {

std::time_t AssetBundleWriter::FixedTimestamp() {
  std::tm tm{};
  // tm_year counts from 1900, so 100 means 2000; tm_isdst of -1 lets mktime work out daylight
  // saving itself.
  tm.tm_year = 100;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

void AssetBundleWriter::Write(const std::filesystem::path& file, const std::string& bundleName,
                              const std::vector<BundleAsset>& assets) {
  if (bundleName.empty()) throw std::runtime_error("a bundle needs a name");
  nlohmann::json list = nlohmann::json::array();
  std::set<std::string> names;
  for (const BundleAsset& a : assets) {
    // The explicit length of 3 keeps the NUL character in the set, where a plain literal would end
    // before it.
    if (a.name.empty() || a.name == "." || a.name == ".." || a.name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
      throw std::runtime_error("the asset name '" + a.name + "' cannot name a bundle entry");
    if (!names.insert(a.name).second) throw std::runtime_error("the asset name '" + a.name + "' is given twice");
    list.push_back({{"name", a.name}, {"type", AssetKindName(a.kind)}, {"entry", "assets/" + a.name}});
  }
  nlohmann::json index = {{"format", 1}, {"bundle", bundleName}, {"assets", std::move(list)}};
  const std::string indexText = index.dump(1);

  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  const std::time_t stamp = FixedTimestamp();
  ZipArchive zip = ZipArchive::Open(file, ZipArchive::Mode::Create);
  zip.SetCompressionLevel(9);
  zip.SetModificationTime(zip.AddFile("bundle.json", indexText), stamp);
  for (const BundleAsset& a : assets) {
    zip.SetCompressionLevel(a.kind == AssetKind::Texture2D ? 0 : 9);
    zip.SetModificationTime(zip.AddFile("assets/" + a.name, std::span<const uint8_t>(a.bytes)), stamp);
  }
  zip.Commit();
}

}  // namespace engine
