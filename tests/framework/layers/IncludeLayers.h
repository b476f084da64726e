#pragma once
// The include rules of the source tree: engine/ includes neither script/ nor framework/,
// script/ does not include framework/, and no two framework/ folders include each other,
// directly or through others.
#include <filesystem>
#include <string>
#include <vector>

namespace layers {

// One `#include "..."` line: the including file and the included one, both relative to the
// source root (a path relative to the including file is resolved when it names a file there).
struct Include {
  std::string file;
  int line = 0;
  std::string target;
};

// Every quoted include of the .h and .cpp files below root/engine, root/script and
// root/framework, in path order.
std::vector<Include> ScanIncludes(const std::filesystem::path& root);

// One line per broken rule: "FILE:LINE includes \"TARGET\": engine/ may not include script/",
// and for a cycle of framework/ folders "framework/ folders form a cycle: framework/a ->
// framework/b -> framework/a", followed by one include per step of the cycle; one cycle of
// each group of folders that reach each other, and the whole group when it is larger.
std::vector<std::string> CheckLayers(const std::vector<Include>& includes);

}  // namespace layers
