// hostwerk-pack bundles SRC OUT: reads SRC/bundles.json ({"Bundle/Name": ["file under SRC", ...]}),
// checks every file and every asset reference, then writes one bundle file per bundle (named
// by its lower-cased name) and the manifest bundle "PublishAssets" with the asset
// "AssetBundleManifest" (bundle -> the bundles its assets refer to). Nothing is written unless
// the whole input is sound.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/pack/Subcommands.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/assets/AssetKind.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/SafePath.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

namespace pack {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;
using engine::AssetKind;

// Mixed case, while listed bundles get lower-cased names; ReadSources refuses a listed name that
// equals this one in any case.
constexpr const char* kManifestBundle = "PublishAssets";
constexpr const char* kManifestAsset = "AssetBundleManifest";

struct SourceAsset {
  std::string file;  // as listed
  std::string name;  // the file's name
  AssetKind kind;
  // What goes into the bundle: the file as read, or for JSON kinds the text dumped from `data`
  // once its references are checked.
  std::vector<uint8_t> bytes;
  json data;  // JSON kinds
};

struct SourceBundle {
  std::string listed;  // as bundles.json writes it
  std::string name;    // lower-cased
  std::vector<SourceAsset> assets;
  // Lower-cased names of the other bundles its assets refer to, filled by CheckReferences. As a
  // set it holds each name once and in order, which the manifest takes over.
  std::set<std::string> dependencies;
};

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw PackError("cannot read '" + p.string() + "'");
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The JSON of a file, or a PackError naming the file, line and column of the first fault.
json ParseJson(const std::vector<uint8_t>& bytes, const std::string& where) {
  try {
    return json::parse(bytes.begin(), bytes.end());
  } catch (const json::parse_error& e) {
    size_t line = 1, column = 1;
    const size_t upTo = std::min(bytes.size(), e.byte > 0 ? e.byte - 1 : 0);
    for (size_t i = 0; i < upTo; ++i) {
      if (bytes[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    // Cuts the library's own prefix, which would give the position a second time; a message
    // without "syntax error " stays whole.
    if (auto at = what.find("syntax error "); at != std::string::npos) what = what.substr(at);
    throw PackError(where + " is not valid JSON: line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
  }
}

// These kinds have their `data` parsed, their references checked and their bytes written anew.
// CheckShape reads `data` for each of them, so a JSON kind left out here would reach it with null
// data.
bool IsJsonKind(AssetKind k) {
  return k == AssetKind::Prefab || k == AssetKind::Scene || k == AssetKind::Material || k == AssetKind::Sprite ||
         k == AssetKind::Clip || k == AssetKind::StateMachine || k == AssetKind::Mesh;
}

// Looks through the whole bundle for the full file name first and only then for the stem, so a
// full match wins even over a stem match listed earlier. Case is ignored, and within a pass the
// first listed asset wins. Scenes are passed over, so a reference to one counts as missing. The
// pointer leads into b.assets and lasts only while that vector is unchanged.
const SourceAsset* FindAsset(const SourceBundle& b, const std::string& name, const std::string& type) {
  for (int pass = 0; pass < 2; ++pass)
    for (const SourceAsset& a : b.assets) {
      const std::string candidate = pass == 0 ? a.name : engine::AssetStem(a.name);
      if (engine::EqualsIgnoreCase(candidate, name) && a.kind != AssetKind::Scene &&
          engine::AssetTypeMatches(engine::AssetKindObjectType(a.kind), type))
        return &a;
    }
  return nullptr;
}

// Walks an object tree through "children". It only warns: an unknown class does not stop the
// packing, and nodes or components of another shape are passed over in silence.
void WarnUnknownComponents(const json& node, const std::string& where) {
  if (!node.is_object()) return;
  if (auto c = node.find("components"); c != node.end() && c->is_array())
    for (const json& comp : *c)
      if (comp.is_object() && comp.contains("type") && comp["type"].is_string()) {
        const std::string type = comp["type"].get<std::string>();
        if (!engine::TypeRegistry::Find(type))
          std::fprintf(stderr, "warning: %s: the component class '%s' is unknown to this engine\n", where.c_str(), type.c_str());
      }
  if (auto k = node.find("children"); k != node.end() && k->is_array())
    for (const json& child : *k) WarnUnknownComponents(child, where);
}

// Checks the shape the engine's loaders need before anything is written.
void CheckShape(const SourceAsset& a, const std::string& where) {
  const json& j = a.data;
  switch (a.kind) {
    case AssetKind::Prefab:
      if (!j.is_object()) throw PackError(where + ": a prefab must be a JSON object (an object tree)");
      WarnUnknownComponents(j, where);
      break;
    case AssetKind::Scene:
      // The order of the tests matters: `j` is const, and operator[] on a const object must not be
      // given a key that is absent.
      if (!j.is_object() || !j.contains("roots") || !j["roots"].is_array())
        throw PackError(where + ": a scene must be a JSON object with a \"roots\" array");
      for (const json& r : j["roots"]) WarnUnknownComponents(r, where);
      break;
    case AssetKind::Material:
      if (!j.is_object()) throw PackError(where + ": a material must be a JSON object");
      break;
    case AssetKind::Sprite:
      if (!j.is_object() || !j.contains("texture")) throw PackError(where + ": a sprite must be a JSON object naming its \"texture\"");
      break;
    case AssetKind::Clip:
    case AssetKind::StateMachine:
    case AssetKind::Mesh:
      // The engine's own checks take text, so the parsed data is dumped for them. Their exceptions
      // are turned into a PackError that names the file and bundle.
      try {
        if (a.kind == AssetKind::Clip)
          engine::AnimationClip::Check(j.dump());
        else if (a.kind == AssetKind::Mesh)
          engine::Mesh::Check(j.dump());
        else
          engine::AnimatorController::Check(j.dump());
      } catch (const std::exception& e) {
        throw PackError(where + ": " + e.what());
      }
      break;
    case AssetKind::Texture2D: {
      // Decoded only to see that it can be; the bundle receives the image file's bytes as they
      // were read.
      engine::Texture2D probe(0, 0);
      if (!probe.LoadImage(a.bytes)) throw PackError(where + ": not a PNG or JPEG image we can read (" + probe.lastError() + ")");
      break;
    }
    default:
      break;
  }
}

// Every asset reference inside `j`: checked against the bundles, its bundle name written in
// lower case, and the bundles it points into recorded as dependencies.
void CheckReferences(json& j, SourceBundle& self, const std::map<std::string, SourceBundle>& all, const std::string& where) {
  if (j.is_array()) {
    for (json& e : j) CheckReferences(e, self, all, where);
    return;
  }
  if (!j.is_object()) return;
  auto asset = j.find("asset");
  // An object is a reference only if it has "asset" and no keys besides these three. {"asset":
  // "a", "size": 2} is an ordinary object, and its values are searched like any others.
  const bool isReference = asset != j.end() && std::all_of(j.items().begin(), j.items().end(), [](const auto& kv) {
    return kv.key() == "asset" || kv.key() == "bundle" || kv.key() == "type";
  });
  if (isReference) {
    if (!asset->is_string() || asset->get<std::string>().empty()) throw PackError(where + ": an asset reference without a name: " + j.dump());
    std::string type;
    if (auto t = j.find("type"); t != j.end()) {
      if (!t->is_string()) throw PackError(where + ": the \"type\" of an asset reference must be a string: " + j.dump());
      type = t->get<std::string>();
    }
    // Without a "bundle", or with a null one, the name is looked up in the referring asset's own
    // bundle.
    const SourceBundle* target = &self;
    if (auto b = j.find("bundle"); b != j.end() && !b->is_null()) {
      if (!b->is_string()) throw PackError(where + ": the \"bundle\" of an asset reference must be a string: " + j.dump());
      // The map's keys are lower-cased, so "UI/Main" has to be looked up as "ui/main"; that
      // spelling is then written back into the reference.
      const std::string wanted = engine::AsciiLower(b->get<std::string>());
      auto it = all.find(wanted);
      if (it == all.end())
        throw PackError(where + ": refers to the bundle '" + b->get<std::string>() + "', which bundles.json does not list");
      target = &it->second;
      *b = target->name;
    }
    const std::string name = asset->get<std::string>();
    if (!FindAsset(*target, name, type))
      throw PackError(where + ": refers to the missing asset '" + name + "' of the bundle '" + target->name + "'");
    // Compares addresses, so `self` must be the element of `all` and not a copy of it. A reference
    // that names its own bundle then adds no dependency.
    if (target != &self) self.dependencies.insert(target->name);
    return;
  }
  // `v` refers to the value inside `j`, so bundle names rewritten further down change this
  // document.
  for (auto& [k, v] : j.items()) CheckReferences(v, self, all, where);
}

// Loads and checks every listed bundle, then resolves the references between them. The result is
// keyed by lower-cased bundle name, with each asset's bytes ready to write; the first fault ends
// the run with a PackError.
std::map<std::string, SourceBundle> ReadSources(const fs::path& src) {
  const fs::path listFile = src / "bundles.json";
  if (!fs::is_regular_file(listFile)) throw PackError("'" + listFile.string() + "' is missing");
  const std::vector<uint8_t> raw = ReadAll(listFile);
  json list = ParseJson(raw, std::string("'").append(listFile.string()).append("'"));
  if (!list.is_object()) throw PackError("'" + listFile.string() + "' must map bundle names to lists of files");

  std::map<std::string, SourceBundle> bundles;
  for (auto& [listed, files] : list.items()) {
    const std::string name = engine::AsciiLower(listed);
    // The name becomes a path below OUT. One that normalising would change is refused, not quietly
    // written under another name.
    const engine::SafeName safe = engine::NormaliseRelativeName(name);
    if (!safe.ok() || safe.name != name) throw PackError("the bundle name '" + listed + "' cannot name a file below OUT");
    if (engine::EqualsIgnoreCase(name, kManifestBundle)) throw PackError("the bundle name '" + listed + "' is the manifest bundle's");
    // The parsed object holds a key only once, so a clash here comes from two spellings such as
    // "UI/Main" and "ui/main".
    if (bundles.count(name)) throw PackError("the bundle names '" + bundles[name].listed + "' and '" + listed + "' differ only in case");
    if (!files.is_array()) throw PackError("the bundle '" + listed + "' must list its files in an array");
    SourceBundle b{listed, name, {}, {}};
    // Lower-cased asset names of this bundle. Folders do not count: "a/icon.png" and "b/Icon.png"
    // clash, as references carry no folder and FindAsset ignores case.
    std::set<std::string> names;
    for (const json& f : files) {
      if (!f.is_string()) throw PackError("the bundle '" + listed + "' lists something that is not a file name: " + f.dump());
      const std::string rel = f.get<std::string>();
      const std::string where = "'" + rel + "' (bundle '" + listed + "')";
      auto path = engine::SafeJoin(src, rel);
      if (!path) throw PackError(where + ": the path leaves SRC");
      auto kind = engine::AssetKindForFile(rel);
      if (!kind) throw PackError(where + ": unknown file kind");
      if (*kind == AssetKind::AssetBundleManifest) throw PackError(where + ": the manifest is built, not listed");
      if (!fs::is_regular_file(*path)) throw PackError(where + ": no such file");
      SourceAsset a{rel, path->filename().string(), *kind, ReadAll(*path), {}};
      if (!names.insert(engine::AsciiLower(a.name)).second)
        throw PackError(where + ": another file of the bundle has the name '" + a.name + "'");
      if (IsJsonKind(a.kind)) {
        a.data = ParseJson(a.bytes, where);
      }
      // Needs a.data, so it has to follow the parsing above.
      CheckShape(a, where);
      b.assets.push_back(std::move(a));
    }
    bundles.emplace(name, std::move(b));
  }
  // A second round, because a reference may point into a bundle that is listed later: all of them
  // must be in the map before the first lookup.
  for (auto& [name, b] : bundles)
    for (SourceAsset& a : b.assets)
      if (IsJsonKind(a.kind)) {
        CheckReferences(a.data, b, bundles, "'" + a.file + "' (bundle '" + b.listed + "')");
        // Dumped even if no reference changed, so the packed text is compact, with sorted keys,
        // and need not match the source file byte for byte.
        const std::string text = a.data.dump();
        a.bytes.assign(text.begin(), text.end());
      }
  return bundles;
}
}  // namespace

int Bundles(const Args& args) {
  const CommandArgs a = CommandArgs::Read(args, {"SRC", "OUT"});
  const fs::path src = a.positional[0], out = a.positional[1];
  if (!fs::is_directory(src)) throw PackError("'" + src.string() + "' is not a folder");
  // Every check on the sources happens in here, before the first write below.
  std::map<std::string, SourceBundle> bundles = ReadSources(src);

  // Starts as an object so that an empty bundles.json gives "{}" and not "null". A bundle without
  // dependencies still gets an entry: if "ui" uses an asset of "shared", the manifest is
  // {"shared": [], "ui": ["shared"]}.
  json manifest = json::object();
  for (auto& [name, b] : bundles) manifest[name] = std::vector<std::string>(b.dependencies.begin(), b.dependencies.end());

  for (auto& [name, b] : bundles) {
    std::vector<engine::BundleAsset> assets;
    size_t bytes = 0;
    for (SourceAsset& a : b.assets) {
      // Counted before the next line moves the content away.
      bytes += a.bytes.size();
      assets.push_back({a.name, a.kind, std::move(a.bytes)});
    }
    // A name may hold "/", so "bundle/name" lands in a subfolder of OUT.
    const fs::path file = out / name;
    engine::AssetBundleWriter::Write(file, name, assets);
    std::printf("wrote %s: %zu asset(s), %zu byte(s) of content, depends on %zu bundle(s)\n", file.string().c_str(),
                assets.size(), bytes, b.dependencies.size());
  }
  const std::string text = manifest.dump(1);
  const fs::path file = out / kManifestBundle;
  // Written after all the bundles it lists.
  engine::AssetBundleWriter::Write(file, kManifestBundle,
                                   {{kManifestAsset, AssetKind::AssetBundleManifest, std::vector<uint8_t>(text.begin(), text.end())}});
  std::printf("wrote %s: the manifest of %zu bundle(s)\n", file.string().c_str(), bundles.size());
  return 0;
}

}  // namespace pack
