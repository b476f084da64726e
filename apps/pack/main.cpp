// hostwerk-pack: builds what goes into a game package. Usage: hostwerk-pack COMMAND ARGS...
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "apps/common/CommandLine.h"
#include "apps/pack/PackageCommands.h"
#include "apps/pack/Subcommands.h"

namespace {

// One row of the command table. main compares name with the first argument, the two usage printers
// show synopsis and about, and what run returns becomes the exit status of the process. The rows
// below are filled by position, so a new field has to be added in the same place in each of them.
struct Subcommand {
  const char* name;
  const char* synopsis;
  const char* about;
  int (*run)(const pack::Args&);
};

// Ends the general help as well as the help of a single command, so a changed exit code is
// described in one place.
constexpr const char* kExitStatus =
    "exit status: 0 done; 1 bad input (nothing is written, an old output stays whole); 2 a bad command line\n";

// One entry per subcommand.
constexpr Subcommand kSubcommands[] = {
    {"lua", "lua SRC OUT",
     "The script bundle OUT/lua.orbis3d from every .lua file below SRC, each compiled first (a syntax\n"
     "error names its file and line). logic/battle.lua becomes the asset logic_battle.lua.bytes,\n"
     "which `require \"logic.battle\"` finds.",
     pack::Lua},
    {"bundles", "bundles SRC OUT",
     "One asset bundle per entry of SRC/bundles.json, a JSON object from bundle name to the files\n"
     "(below SRC) it holds: {\"UI/Login\": [\"ui/PanelLogin.prefab\", \"ui/credits.txt\"]}. Also the\n"
     "manifest bundle OUT/PublishAssets, which every game needs ({} makes only the manifest).",
     pack::Bundles},
    {"proto", "proto SRC OUT.pb", "One descriptor set for pb.load from the .proto files below SRC.", pack::Proto},
    {"data", "data CONTENT OUT", "The packed resource file OUT/data.zembrio of every file below CONTENT, and its marker.",
     pack::RunData},
    {"files", "files DIR [--sign PRIVATE.pem] [--delta-from OLD_DIR]",
     "The update list DIR/files.txt (\"path|md5\" per file below DIR); with --sign also its signature\n"
     "DIR/files.txt.sig. DIR is the folder --update-url points at. With --delta-from, each file that\n"
     "differs from OLD_DIR's file of the same path and patches to a fifth of its size or less gets a\n"
     "patch in DIR/files.delta/, offered by a third field \"delta:<old md5>:<patch path>:<patch md5>\"\n"
     "and a field \"patch-size:<bytes>\". Every line also gives the file's \"size:<bytes>\".",
     pack::RunFiles},
    {"app", "app --content DIR --base-id B --patch-id P --out PACKAGE [--with-bundles] [--no-manifest]",
     "A package of the content folder: OUT ending in .apk is a zip laid out like an Android package\n"
     "(content under assets/); any other OUT is a folder package for the desktop platforms (content\n"
     "under StreamingAssets/). B and P (0 or more) go into patch_info.json. A content folder\n"
     "without the manifest bundle PublishAssets gets an empty one, unless --no-manifest. With\n"
     "--with-bundles the content files are also stored unpacked beside the packed file.",
     pack::RunApp},
    {"api", "api OUT",
     "The script API reference of this build: OUT/api.md (every class scripts see, its members with\n"
     "their parameter and result kinds, properties read or write, enums) and OUT/api.lua, the same\n"
     "as annotations for a Lua language server. The repository keeps them in docs/.",
     pack::RunApi},
    {"keygen", "keygen PRIVATE.pem PUBLIC.pem [--force]",
     "An Ed25519 key pair for signing update lists. An existing file is not replaced without --force.",
     pack::RunKeygen},
};

// The caller picks the stream: standard output when help was asked for, standard error when the
// command line was wrong. The list is built from the table, so a new row shows up here by itself.
void Usage(std::FILE* to) {
  std::fprintf(to, "usage: hostwerk-pack COMMAND ARGS...   (hostwerk-pack COMMAND --help for one command)\n");
  for (const Subcommand& s : kSubcommands) std::fprintf(to, "  hostwerk-pack %s\n", s.synopsis);
  std::fprintf(to, "Options take their value as the next argument or after \"=\" (--base-id=1).\n%s", kExitStatus);
}

// Unlike Usage, this prints the long description too. It serves both --help after a command and a
// UsageError thrown by that command.
void CommandUsage(std::FILE* to, const Subcommand& s) {
  std::fprintf(to, "usage: hostwerk-pack %s\n%s\n%s", s.synopsis, s.about, kExitStatus);
}

}  // namespace

// Settles the help and version words first, then looks the command up in the table and turns its
// outcome into an exit status. The exceptions of a subcommand are caught here.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "hostwerk-pack: a command is missing\n");
    Usage(stderr);
    return 2;
  }
  // argv[1] exists at this point because the argc check above has returned otherwise.
  const std::string_view command = argv[1];
  if (command == "-h" || command == "--help" || command == "help") {
    Usage(stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("hostwerk-pack %s\n", apps::kVersion);
    return 0;
  }
  for (const Subcommand& s : kSubcommands) {
    if (command != s.name) continue;
    // The 2 skips the program name and the command name, so the subcommand sees just its own
    // arguments.
    pack::Args args = apps::SplitOptions(argc, argv, 2);
    for (const std::string& a : args) {
      // A "--" ends the search for help. In "data -- --help out" the word --help is therefore left
      // for the subcommand instead of printing the usage.
      if (a == "--") break;
      if (a == "-h" || a == "--help") {
        CommandUsage(stdout, s);
        return 0;
      }
    }
    try {
      return s.run(args);
    } catch (const pack::UsageError& e) {
      // This handler has to stand before the one for std::exception. UsageError derives from it
      // through std::runtime_error, so in the other order a bad command line would end with 1 and
      // without the usage text.
      std::fprintf(stderr, "hostwerk-pack %s: %s\n", s.name, e.what());
      CommandUsage(stderr, s);
      return 2;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "hostwerk-pack %s: error: %s\n", s.name, e.what());
      return 1;
    }
  }
  // The word comes straight from the command line, so its control bytes are escaped before it
  // reaches the terminal.
  std::fprintf(stderr, "hostwerk-pack: unknown command '%s'\n", pack::Printable(std::string(command)).c_str());
  Usage(stderr);
  return 2;
}
