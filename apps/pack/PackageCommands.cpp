#include "apps/pack/PackageCommands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <stdexcept>
#include <system_error>

#include "engine/crypto/Ed25519.h"
#include "engine/crypto/Md5.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/ZipArchive.h"

namespace fs = std::filesystem;

namespace pack {
namespace {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw Failure("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes beside the target, flushes and renames over it: a failed run never leaves half a file.
void WriteFileAtomic(const fs::path& p, std::string_view bytes) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  try {
    engine::AtomicFile::Write(p, bytes, false);
  } catch (const std::system_error& e) {
    throw Failure(e.what());
  }
}

// Every regular file below `root`, as sorted relative paths with "/".
std::vector<std::string> ListFiles(const fs::path& root) {
  if (!fs::is_directory(root)) throw Failure(root.string() + " is not a folder");
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    out.push_back(fs::relative(e.path(), root).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

void Progress(const char* what, size_t done, size_t total) {
  if (!isatty(STDOUT_FILENO) || total == 0) return;
  std::printf("\r%s %zu/%zu (%zu%%)", what, done, total, done * 100 / total);
  if (done == total) std::printf("\n");
  std::fflush(stdout);
}

void PutLE(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The packed resource file of every file below `content`, and its marker text.
std::pair<std::string, std::string> BuildPacked(const fs::path& content) {
  auto files = ListFiles(content);
  if (files.size() > 0x7fffffff) throw Failure("too many files");
  std::string packed;
  PutLE(packed, files.size(), 4);
  size_t n = 0;
  for (auto& rel : files) {
    if (rel.size() > 0xffff) throw Failure("path too long to pack: " + rel);
    std::string data = ReadFile(content / rel);
    if (data.size() > 0x7fffffff) throw Failure("file too large to pack: " + rel);
    PutLE(packed, rel.size(), 2);
    packed += rel;
    PutLE(packed, data.size(), 4);
    packed += data;
    Progress("packing", ++n, files.size());
  }
  return {packed, engine::Md5::OfText(packed)};
}

std::map<std::string, std::string> Options(const std::vector<std::string>& args, size_t from,
                                           std::vector<std::string>* positional = nullptr) {
  std::map<std::string, std::string> opts;
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) == 0) {
      if (a == "--with-bundles") {
        opts[a] = "1";
      } else {
        if (i + 1 >= args.size()) throw Failure("option " + a + " needs a value");
        opts[a] = args[++i];
      }
    } else if (positional) {
      positional->push_back(a);
    } else {
      throw Failure("unexpected argument " + a);
    }
  }
  return opts;
}

int Guard(const char* cmd, const std::function<void()>& body) {
  try {
    body();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hostwerk-pack %s: %s\n", cmd, e.what());
    return 1;
  }
}

bool ParseInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end || errno || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int RunData(const std::vector<std::string>& args) {
  return Guard("data", [&] {
    if (args.size() != 2) throw Failure("usage: hostwerk-pack data CONTENT OUT");
    auto [packed, marker] = BuildPacked(args[0]);
    fs::path out(args[1]);
    WriteFileAtomic(out / "data.zembrio", packed);
    WriteFileAtomic(out / "fileInfoMD5.zembrioinfo", marker);
    std::printf("wrote %s (%zu bytes) and %s\n", (out / "data.zembrio").c_str(), packed.size(),
                (out / "fileInfoMD5.zembrioinfo").c_str());
  });
}

int RunFiles(const std::vector<std::string>& args) {
  return Guard("files", [&] {
    std::vector<std::string> pos;
    auto opts = Options(args, 0, &pos);
    if (pos.size() != 1) throw Failure("usage: hostwerk-pack files DIR [--sign KEYFILE]");
    for (auto& [k, v] : opts)
      if (k != "--sign") throw Failure("unknown option " + k);
    fs::path dir(pos[0]);
    std::string list;
    auto files = ListFiles(dir);
    size_t n = 0;
    for (auto& rel : files) {
      ++n;
      if (rel == "files.txt" || rel == "files.txt.sig" || rel.find('|') != std::string::npos ||
          rel.find('\n') != std::string::npos) {
        if (rel != "files.txt" && rel != "files.txt.sig") throw Failure("file name cannot be listed: " + rel);
        continue;
      }
      list += rel + "|" + engine::Md5::OfFile(dir / rel) + "\n";
      Progress("digesting", n, files.size());
    }
    WriteFileAtomic(dir / "files.txt", list);
    std::printf("wrote %s\n", (dir / "files.txt").c_str());
    if (opts.count("--sign")) {
      std::string key = ReadFile(opts["--sign"]);
      auto sig = engine::Ed25519::Sign(key, list);
      WriteFileAtomic(dir / "files.txt.sig", std::string(sig.begin(), sig.end()));
      std::printf("wrote %s\n", (dir / "files.txt.sig").c_str());
    }
  });
}

int RunApp(const std::vector<std::string>& args) {
  return Guard("app", [&] {
    auto opts = Options(args, 0);
    for (const char* need : {"--content", "--base-id", "--patch-id", "--out"})
      if (!opts.count(need))
        throw Failure("usage: hostwerk-pack app --content DIR --base-id B --patch-id P --out PACKAGE [--with-bundles]");
    for (auto& [k, v] : opts)
      if (k != "--content" && k != "--base-id" && k != "--patch-id" && k != "--out" && k != "--with-bundles")
        throw Failure("unknown option " + k);
    int bid = 0, pid = 0;
    if (!ParseInt(opts["--base-id"], bid)) throw Failure("--base-id must be a whole number");
    if (!ParseInt(opts["--patch-id"], pid)) throw Failure("--patch-id must be a whole number");
    fs::path content(opts["--content"]);
    auto [packed, marker] = BuildPacked(content);
    std::string patchInfo = "{\"B_ID\":" + std::to_string(bid) + ",\"P_ID\":" + std::to_string(pid) + "}\n";
    std::vector<std::pair<std::string, std::string>> entries{
        {"data.zembrio", packed}, {"fileInfoMD5.zembrioinfo", marker}, {"patch_info.json", patchInfo}};
    if (opts.count("--with-bundles"))
      for (auto& rel : ListFiles(content)) entries.emplace_back(rel, ReadFile(content / rel));

    fs::path out(opts["--out"]);
    if (out.extension() == ".apk") {
      // A zip laid out like an Android package: the content folder is "assets/". The archive
      // replaces the file there only once written whole.
      if (out.has_parent_path()) fs::create_directories(out.parent_path());
      auto zip = engine::ZipArchive::Open(out, engine::ZipArchive::Mode::Create);
      zip.SetCompressionLevel(6);
      for (auto& [name, bytes] : entries) {
        auto idx = zip.AddFile("assets/" + name, std::string_view(bytes));
        zip.SetModificationTime(idx, 315532800);  // fixed stamp: same input, same bytes
      }
      zip.Commit();
    } else {
      // A folder package: the content folder is "StreamingAssets/".
      for (auto& [name, bytes] : entries) WriteFileAtomic(out / "StreamingAssets" / name, bytes);
    }
    std::printf("wrote package %s (%zu entries, base %d, patch %d)\n", out.c_str(), entries.size(), bid, pid);
  });
}

int RunKeygen(const std::vector<std::string>& args) {
  return Guard("keygen", [&] {
    if (args.size() != 2) throw Failure("usage: hostwerk-pack keygen PRIVATE.pem PUBLIC.pem");
    auto [priv, pub] = engine::Ed25519::GenerateKeyPair();
    WriteFileAtomic(args[0], priv);
    fs::permissions(args[0], fs::perms::owner_read | fs::perms::owner_write);
    WriteFileAtomic(args[1], pub);
    std::printf("wrote %s and %s\n", args[0].c_str(), args[1].c_str());
  });
}

}  // namespace pack
