// hostwerk-pack lua SRC OUT: every .lua file below SRC, compiled to check it, becomes a text asset of the script
// bundle OUT/lua.orbis3d, named as the script host looks scripts up: the path below SRC with
// "/" turned into "_", ".lua" added unless it ends so, then ".bytes" (logic/battle.lua ->
// logic_battle.lua.bytes).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <lua.hpp>

#include "apps/pack/Subcommands.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/assets/AssetKind.h"

namespace pack {
namespace {
namespace fs = std::filesystem;

constexpr const char* kScriptBundle = "lua.orbis3d";

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string ScriptAssetName(std::string path) {
  std::replace(path.begin(), path.end(), '/', '_');
  if (!EndsWith(path, ".lua")) path += ".lua";
  return path + ".bytes";
}

// Compiles a script the way the script host will; the compiler's message ("path:line: ...")
// when it does not compile.
std::string CompileError(const std::string& rel, const std::vector<uint8_t>& content) {
  lua_State* L = luaL_newstate();
  if (!L) throw PackError("cannot start the Lua compiler");
  const std::string chunk = "@" + rel;
  std::string error;
  if (luaL_loadbuffer(L, reinterpret_cast<const char*>(content.data()), content.size(), chunk.c_str()) != 0)
    error = lua_tostring(L, -1);
  lua_close(L);
  return error;
}

}  // namespace

int Lua(const Args& args) {
  const CommandArgs a = CommandArgs::Read(args, {"SRC", "OUT"});
  const fs::path src = a.positional[0], out = a.positional[1];
  if (!fs::is_directory(src)) throw PackError("'" + src.string() + "' is not a folder");

  std::vector<std::string> scripts;  // paths below SRC with "/" separators
  for (auto it = fs::recursive_directory_iterator(src); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file()) continue;
    const std::string rel = fs::relative(it->path(), src).generic_string();
    if (EndsWith(rel, ".lua")) scripts.push_back(rel);
  }
  if (scripts.empty()) throw PackError("there is no .lua file below '" + src.string() + "'");
  std::sort(scripts.begin(), scripts.end());  // the listing order of the file system is no order

  std::map<std::string, std::string> byName;  // lower-cased asset name -> script, for clashes
  std::vector<engine::BundleAsset> assets;
  size_t bytes = 0;
  std::vector<std::string> faults;
  for (const std::string& rel : scripts) {
    const std::string name = ScriptAssetName(rel);
    auto [it, fresh] = byName.emplace(engine::AsciiLower(name), rel);
    if (!fresh) throw PackError("'" + it->second + "' and '" + rel + "' would both be the asset '" + name + "'");
    std::ifstream in(src / rel, std::ios::binary);
    if (!in) throw PackError("cannot read '" + (src / rel).string() + "'");
    std::vector<uint8_t> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (std::string error = CompileError(rel, content); !error.empty()) faults.push_back(Printable(error));
    bytes += content.size();
    assets.push_back({name, engine::AssetKind::TextAsset, std::move(content)});
  }
  if (!faults.empty()) {
    std::string text = std::to_string(faults.size()) + " script(s) do not compile:";
    for (const std::string& f : faults) text += "\n  " + f;
    throw PackError(text);
  }
  const fs::path file = out / kScriptBundle;
  engine::AssetBundleWriter::Write(file, kScriptBundle, assets);
  std::printf("wrote %s: %zu script(s), %zu byte(s)\n", file.string().c_str(), assets.size(), bytes);
  return 0;
}

}  // namespace pack
