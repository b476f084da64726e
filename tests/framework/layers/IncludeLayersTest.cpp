// The include rules between engine/, script/ and the framework/ folders: the checker on small
// trees that break them, then on this source tree.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"
#include "tests/framework/layers/IncludeLayers.h"

namespace {

// One source tree and the findings it must give. The order of files does not matter, since the
// scan sorts the paths, but the order of findings does.
struct LayerCase {
  // Becomes the last part of the test's name, so it must be unique in the suite and made of
  // letters and digits.
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;  // path, content
  std::vector<std::string> findings;                        // each expected in full
};

// Puts one finding on each line for the failure message of the source tree test; an empty list
// gives an empty string.
std::string Joined(const std::vector<std::string>& findings) {
  std::string all;
  for (const auto& f : findings) all += f + "\n";
  return all;
}

// The case's name, not a byte dump, in test listings.
void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class IncludeLayersCase : public testing::TestWithParam<LayerCase> {};

// Runs scan and check together on real files, so the cases also cover path resolution and line
// counting. The whole lists are compared: a missing, extra or misplaced finding fails the case.
TEST_P(IncludeLayersCase, FindsEachBrokenRule) {
  TempDir dir;
  for (const auto& [path, content] : GetParam().files) dir.Write(path, content);
  EXPECT_EQ(layers::CheckLayers(layers::ScanIncludes(dir.path())), GetParam().findings);
}

// Breaks no rule wherever it is placed: the scan skips angle brackets, and engine/ is open to the
// other layers and to itself.
const char* kClean = "#include <vector>\n#include \"engine/core/A.h\"\n";

INSTANTIATE_TEST_SUITE_P(
    Trees, IncludeLayersCase,
    testing::Values(
        LayerCase{"ThreeFolderCycle",
                  {{"engine/core/A.h", "#pragma once\n"},
                   {"engine/io/B.cpp", kClean},
                   {"script/S.cpp", kClean},
                   {"framework/a/A.cpp", "#include \"framework/b/B.h\"\n#include \"script/S.h\"\n"},
                   {"framework/b/B.h", "#include \"framework/c/C.h\"\n"},
                   {"framework/c/C.h", kClean},
                   // A folder's own files and a file directly below framework/ do not count.
                   {"framework/c/C.cpp", "#include \"framework/c/C.h\"\n#include \"framework/a/A.h\"\n"},
                   {"framework/c/D.cpp", "#include \"C.h\"\n"}},
                  {"framework/ folders form a cycle: framework/a -> framework/b -> framework/c -> framework/a\n"
                   "  framework/a/A.cpp:1 includes \"framework/b/B.h\"\n"
                   "  framework/b/B.h:1 includes \"framework/c/C.h\"\n"
                   "  framework/c/C.cpp:2 includes \"framework/a/A.h\""}},
        LayerCase{"Clean",
                  {{"engine/core/A.h", "#pragma once\n"},
                   {"engine/io/B.cpp", kClean},
                   {"script/S.cpp", kClean},
                   {"framework/a/A.cpp", "#include \"framework/b/B.h\"\n#include \"script/S.h\"\n"},
                   {"framework/b/B.h", "  #  include \"framework/c/C.h\"\n"},
                   {"framework/c/C.cpp", "#include \"framework/c/C.h\"\n#include \"engine/core/A.h\"\n"},
                   {"framework/Top.cpp", "#include \"framework/a/A.h\"\n"}},
                  {}},
        LayerCase{"UpwardLayers",
                  {{"engine/core/A.cpp", "#include \"engine/core/A.h\"\n\n#include \"script/S.h\"\n"},
                   {"engine/io/B.h", "#include \"framework/a/A.h\"\n"},
                   {"script/S.cpp", "#include \"engine/core/A.h\"\n#include \"framework/a/A.h\"\n"}},
                  {"engine/core/A.cpp:3 includes \"script/S.h\": engine/ may not include script/",
                   "engine/io/B.h:1 includes \"framework/a/A.h\": engine/ may not include framework/",
                   "script/S.cpp:2 includes \"framework/a/A.h\": script/ may not include framework/"}},
        LayerCase{"RelativePath",
                  {{"engine/core/A.cpp", "#include \"../../script/S.h\"\n"},
                   {"script/S.h", "#pragma once\n"},
                   {"framework/a/A.cpp", "#include \"../b/B.h\"\n"},
                   {"framework/b/B.h", "#include \"framework/a/A.h\"\n"},
                   {"framework/a/A.h", "#pragma once\n"}},
                  {"engine/core/A.cpp:1 includes \"script/S.h\": engine/ may not include script/",
                   "framework/ folders form a cycle: framework/a -> framework/b -> framework/a\n"
                   "  framework/a/A.cpp:1 includes \"framework/b/B.h\"\n"
                   "  framework/b/B.h:1 includes \"framework/a/A.h\""}},
        LayerCase{"GroupLargerThanItsCycle",
                  {{"framework/a/A.h", "#include \"framework/b/B.h\"\n"},
                   {"framework/b/B.h", "#include \"framework/a/A.h\"\n#include \"framework/c/C.h\"\n"},
                   {"framework/c/C.h", "#include \"framework/b/B.h\"\n"}},
                  {"framework/ folders form a cycle: framework/a -> framework/b -> framework/a (and all of "
                   "framework/a framework/b framework/c reach each other)\n"
                   "  framework/a/A.h:1 includes \"framework/b/B.h\"\n"
                   "  framework/b/B.h:1 includes \"framework/a/A.h\""}},
        LayerCase{"TwoCycles",
                  {{"framework/a/A.h", "#include \"framework/b/B.h\"\n"},
                   {"framework/b/B.h", "#include \"framework/a/A.h\"\n#include \"framework/c/C.h\"\n"},
                   {"framework/c/C.h", "#include \"framework/d/D.h\"\n"},
                   {"framework/d/D.h", "#include \"framework/c/C.h\"\n"}},
                  {"framework/ folders form a cycle: framework/c -> framework/d -> framework/c\n"
                   "  framework/c/C.h:1 includes \"framework/d/D.h\"\n"
                   "  framework/d/D.h:1 includes \"framework/c/C.h\"",
                   "framework/ folders form a cycle: framework/a -> framework/b -> framework/a\n"
                   "  framework/a/A.h:1 includes \"framework/b/B.h\"\n"
                   "  framework/b/B.h:1 includes \"framework/a/A.h\""}}),
    [](const testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

// Applies the rules to the real tree, so a forbidden include added anywhere below the three top
// folders fails here with its file and line.
TEST(IncludeLayers, SourceTreeKeepsItsLayers) {
  const auto includes = layers::ScanIncludes(HOSTWERK_SOURCE_DIR);
  // The scan sees the tree: the start-up includes the facade it wires.
  bool seen = false;
  // A wrong root gives an empty list, because missing folders are skipped, and an empty list has
  // no findings. Requiring one known include keeps the test from passing that way; moving either
  // of the two files means changing this pair.
  for (const auto& inc : includes)
    seen |= inc.file == "framework/startup/StartUpCommand.cpp" && inc.target == "framework/facade/AppFacade.h";
  // Stops before the check when the scan missed the tree, and prints the count and the root to
  // tell an empty scan from a moved file.
  ASSERT_TRUE(seen) << includes.size() << " includes scanned below " << HOSTWERK_SOURCE_DIR;
  const auto findings = layers::CheckLayers(includes);
  EXPECT_TRUE(findings.empty()) << Joined(findings);
}

}  // namespace
