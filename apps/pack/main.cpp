// hostwerk-pack: builds what goes into a game package. Usage: hostwerk-pack COMMAND ARGS...
#include <cstdio>
#include <exception>
#include <string_view>

#include "apps/pack/PackageCommands.h"
#include "apps/pack/Subcommands.h"

namespace {

struct Subcommand {
  const char* name;
  const char* usage;
  int (*run)(const pack::Args&);
};

// One line per subcommand.
constexpr Subcommand kSubcommands[] = {
    {"bundles", "bundles SRC OUT   asset bundles listed in SRC/bundles.json, and the manifest bundle PublishAssets", pack::Bundles},
    {"lua", "lua SRC OUT       the script bundle lua.orbis3d from the .lua files below SRC", pack::Lua},
    {"proto", "proto SRC OUT.pb  one descriptor set for pb.load from the .proto files below SRC", pack::Proto},
    {"data", "data CONTENT OUT  the packed resource file data.zembrio and its marker", pack::RunData},
    {"files", "files DIR [--sign KEYFILE]   the update list DIR/files.txt (and its signature)", pack::RunFiles},
    {"app", "app --content DIR --base-id B --patch-id P --out PACKAGE [--with-bundles]   a package (.apk: a zip)", pack::RunApp},
    {"keygen", "keygen PRIVATE.pem PUBLIC.pem   an Ed25519 key pair for signing update lists", pack::RunKeygen},
};

void Usage(std::FILE* to) {
  std::fprintf(to, "usage: hostwerk-pack COMMAND ARGS...\n");
  for (const Subcommand& s : kSubcommands) std::fprintf(to, "  hostwerk-pack %s\n", s.usage);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const std::string_view command = argv[1];
  if (command == "-h" || command == "--help" || command == "help") {
    Usage(stdout);
    return 0;
  }
  for (const Subcommand& s : kSubcommands) {
    if (command != s.name) continue;
    pack::Args args(argv + 2, argv + argc);
    try {
      return s.run(args);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "hostwerk-pack %s: error: %s\n", s.name, e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "hostwerk-pack: unknown command '%.*s'\n", static_cast<int>(command.size()), command.data());
  Usage(stderr);
  return 2;
}
