#pragma once
// hostwerk-pack subcommands that build an application package:
//   data CONTENT OUT                  OUT/data.zembrio and OUT/fileInfoMD5.zembrioinfo
//   files DIR [--sign KEYFILE]        DIR/files.txt ("path|md5" lines), and DIR/files.txt.sig
//         [--delta-from OLD_DIR]      with patches from OLD_DIR's files in DIR/files.delta/
//                                     ("path|md5|delta:<old md5>:<patch path>:<patch md5>")
//   app --content DIR --base-id B --patch-id P --out PACKAGE [--with-bundles] [--no-manifest]
//   keygen PRIVATE.pem PUBLIC.pem [--force]   an Ed25519 key pair for signing update lists
//   api OUT                           OUT/api.md and OUT/api.lua, the script API reference
// Each returns the process exit status; it throws UsageError or PackError (Subcommands.h).
#include <string>
#include <vector>

namespace pack {

int RunData(const std::vector<std::string>& args);
int RunFiles(const std::vector<std::string>& args);
int RunApp(const std::vector<std::string>& args);
int RunKeygen(const std::vector<std::string>& args);
int RunApi(const std::vector<std::string>& args);

}  // namespace pack
