// ZIP2.decompress against `unzip -o -q`, and ZIP2.compress against `zip -r -9 -q`, on the same
// generated tree (2,000 files, about 100 MB: script-like text and incompressible blobs).
// Each side runs a few times; the best time of each is compared.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/files/ZIP2.h"

namespace fs = std::filesystem;

namespace {

// With three runs a side the best one is kept, so a single slow run does not decide the figure. Of
// the 2000 files, 1400 come out as text and 600 as noise.
constexpr int kFiles = 2000;
constexpr int kRuns = 3;

// A linear congruential generator whose state wraps at 64 bits. Next returns the upper 31 bits, so
// values run from 0 to 2147483647, and the fixed seed gives the same tree in every run of the
// program.
struct Lcg {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
};

// Returns the sum of the file sizes, which main later checks the unpacked tree against. As 20 and
// 7 share no factor, the files spread over 140 leaf directories: file 27 lands in group7/sub6.
uint64_t MakeTree(const fs::path& root) {
  static const char* kWords[] = {"local", "function", "end", "return", "self", "nil", "then", "if", "else",
                                 "for", "in", "pairs", "ipairs", "table", "insert", "battle", "unit", "hp",
                                 "damage", "skill", "=", "==", "(", ")", "{", "}", ",", ".", "\n", "  "};
  Lcg rng{12345};
  uint64_t total = 0;
  std::string content;
  for (int i = 0; i < kFiles; ++i) {
    const fs::path dir = root / ("group" + std::to_string(i % 20)) / ("sub" + std::to_string(i % 7));
    fs::create_directories(dir);
    const size_t size = 10000 + rng.Next() % 80000;  // 50 KB on average
    content.clear();
    if (i % 10 < 7) {
      while (content.size() < size) {
        content += kWords[rng.Next() % (sizeof kWords / sizeof kWords[0])];
        content += ' ';
        if (rng.Next() % 16 == 0) content += std::to_string(rng.Next() % 100000);
      }
      // The loop stops only after passing `size`, so the text is cut back to keep the file as long
      // as `total` assumes.
      content.resize(size);
    } else {
      content.resize(size);
      for (char& c : content) c = static_cast<char>(rng.Next() >> 7);
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads the tree.
    std::ofstream(dir / ("file" + std::to_string(i) + (i % 10 < 7 ? ".lua" : ".bin")), std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    total += size;
  }
  return total;
}

// `before` runs ahead of each run and outside the timed span, so clearing old output costs neither
// side anything. An empty function tests false and is skipped.
double Seconds(const std::function<void()>& work, const std::function<void()>& before = {}) {
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    if (before) before();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s < best) best = s;
  }
  return best;
}

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "command failed: %s\n", command.c_str());
    std::exit(1);
  }
}

std::pair<size_t, uint64_t> CountFiles(const fs::path& root) {
  size_t files = 0;
  uint64_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) {
      ++files;
      bytes += e.file_size();
    }
  return {files, bytes};
}

// A ratio below 1 means our side was faster: 0.9 s against 1.2 s prints 0.750. The target is only
// printed and does not affect the exit code.
void Report(const char* name, double ours, double limit, double target) {
  std::printf("%s: ours %.3f s, limit %.3f s, ratio %.3f (target <= %.1f)\n", name, ours, limit, ours / limit, target);
  std::fflush(stdout);
}

}  // namespace

int main() {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/hostwerk-bench-zip-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const fs::path work = pattern;
  const fs::path tree = work / "tree";
  const uint64_t total = MakeTree(tree);
  std::printf("tree: %d files, %.1f MB\n", kFiles, static_cast<double>(total) / 1e6);

  const fs::path ours = work / "ours.zip", theirs = work / "theirs.zip";
  const double compressOurs = Seconds([&] { ZIP2::compress(tree.string(), ours.string(), 9); },
                                      [&] { fs::remove(ours); });
  // The old archive has to go first, because zip updates an existing archive instead of building a
  // new one.
  const double compressTheirs = Seconds([&] { Shell("cd '" + tree.string() + "' && zip -r -9 -q '" + theirs.string() + "' ."); },
                                        [&] { fs::remove(theirs); });
  std::printf("archives: ours %.1f MB, zip's %.1f MB\n", static_cast<double>(fs::file_size(ours)) / 1e6,
              static_cast<double>(fs::file_size(theirs)) / 1e6);

  const fs::path outOurs = work / "out-ours", outTheirs = work / "out-unzip";
  bool ok = true;
  // The call stands left of `&&` so that it runs even after an earlier failure; the other way
  // round, a failed run would leave later ones timing nothing.
  const double decompressOurs = Seconds([&] { ok = ZIP2::decompress(ours.string(), outOurs.string()) && ok; },
                                        [&] { fs::remove_all(outOurs); });
  // unzip reads our archive and not zip's, so both sides unpack the same bytes, and an archive
  // that unzip rejects ends the program in Shell.
  const double decompressTheirs = Seconds([&] { Shell("unzip -o -q '" + ours.string() + "' -d '" + outTheirs.string() + "'"); },
                                          [&] { fs::remove_all(outTheirs); });
  // The output of the last timed run is still there, since clearing happens only before a run.
  const auto [files, bytes] = CountFiles(outOurs);
  if (!ok || files != static_cast<size_t>(kFiles) || bytes != total) {
    std::fprintf(stderr, "ZIP2.decompress produced %zu files, %llu bytes\n", files, static_cast<unsigned long long>(bytes));
    ok = false;
  }

  Report("ZIP2.decompress vs unzip -o -q", decompressOurs, decompressTheirs, 1.0);
  Report("ZIP2.compress vs zip -r -9 -q", compressOurs, compressTheirs, 1.1);
  fs::remove_all(work);
  return ok ? 0 : 1;
}
