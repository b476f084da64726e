#include "apps/pack/PackageCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "apps/pack/Subcommands.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/crypto/Ed25519.h"
#include "engine/crypto/Md5.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/DeltaPatch.h"
#include "engine/io/ZipArchive.h"
#include "script/ApiReference.h"

namespace fs = std::filesystem;

namespace pack {
namespace {

constexpr const char* kManifestBundle = "PublishAssets";
// The packed file's data in a package starts on a page boundary.
constexpr size_t kAlignment = 4096;
constexpr uint16_t kAlignmentField = 0x4877;  // a private extra field: padding only

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw PackError("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file written beside its target (engine::AtomicFile), to be renamed over it once everything
// that goes with it is written too: a failed run never leaves half a file, nor a new file
// beside an old partner.
class StagedFile {
 public:
  StagedFile(const fs::path& target, std::string_view bytes, mode_t mode = 0644) {
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    try {
      file_.emplace(target, engine::AtomicFile::Sync::Data);
      // Before a byte is written: a private key is never readable by others, not even staged.
      if (::fchmod(file_->fd(), mode) != 0) throw PackError("cannot write " + target.string() + ": " + std::strerror(errno));
      file_->Write(bytes);
    } catch (const std::system_error& e) {
      throw PackError(e.what());
    }
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  void Commit() {
    try {
      file_->Commit();
    } catch (const std::system_error& e) {
      throw PackError(e.what());
    }
  }

 private:
  std::optional<engine::AtomicFile> file_;
};

void WriteFileAtomic(const fs::path& p, std::string_view bytes) { StagedFile(p, bytes).Commit(); }

// Every regular file below `root`, as sorted relative paths with "/".
std::vector<std::string> ListFiles(const fs::path& root) {
  if (!fs::is_directory(root)) throw PackError(root.string() + " is not a folder");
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

// Content files: relative path -> bytes, read from the folder (plus what the tool adds).
using Content = std::map<std::string, std::string>;

Content ReadContent(const fs::path& folder) {
  Content content;
  for (const std::string& rel : ListFiles(folder)) content[rel] = ReadFile(folder / rel);
  return content;
}

// The packed resource file of the content, and its marker text.
std::pair<std::string, std::string> BuildPacked(const Content& files) {
  if (files.size() > 0x7fffffff) throw PackError("too many files");
  std::string packed;
  PutLE(packed, files.size(), 4);
  size_t n = 0;
  for (auto& [rel, data] : files) {
    if (rel.size() > 0xffff) throw PackError("path too long to pack: " + Printable(rel));
    if (data.size() > 0x7fffffff) throw PackError("file too large to pack: " + Printable(rel));
    PutLE(packed, rel.size(), 2);
    packed += rel;
    PutLE(packed, data.size(), 4);
    packed += data;
    Progress("packing", ++n, files.size());
  }
  return {packed, engine::Md5::OfText(packed)};
}

// A whole number of 0 or more for an option; UsageError naming it otherwise.
int ParseId(const std::string& option, const std::string& s) {
  char* end = nullptr;
  errno = 0;
  const long v = s.empty() ? -1 : std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || errno || v < 0 || v > INT32_MAX)
    throw UsageError(option + " needs a whole number of 0 or more, not \"" + Printable(s) + "\"");
  return static_cast<int>(v);
}

// The bytes of the manifest bundle of a game without bundles: it lists none.
std::string EmptyManifestBundle(const fs::path& beside) {
  fs::path file = beside;
  file += ".manifest.tmp";
  const std::string manifest = "{}";
  engine::AssetBundleWriter::Write(file, kManifestBundle,
                                   {{"AssetBundleManifest", engine::AssetKind::AssetBundleManifest,
                                     std::vector<uint8_t>(manifest.begin(), manifest.end())}});
  std::string bytes = ReadFile(file);
  fs::remove(file);
  return bytes;
}

// The folder a new file goes into must be there: the tool creates no folders outside its output.
void RequireFolderOf(const fs::path& out) {
  const fs::path parent = fs::absolute(out).parent_path();
  if (!fs::is_directory(parent)) throw PackError("the folder " + parent.string() + " of " + out.string() + " does not exist");
}

}  // namespace

int RunData(const std::vector<std::string>& args) {
  const CommandArgs a = CommandArgs::Read(args, {"CONTENT", "OUT"});
  auto [packed, marker] = BuildPacked(ReadContent(a.positional[0]));
  fs::path out(a.positional[1]);
  WriteFileAtomic(out / "data.zembrio", packed);
  WriteFileAtomic(out / "fileInfoMD5.zembrioinfo", marker);
  std::printf("wrote %s (%zu bytes) and %s\n", (out / "data.zembrio").c_str(), packed.size(),
              (out / "fileInfoMD5.zembrioinfo").c_str());
  return 0;
}

// Patches live in DIR/files.delta/, which is not listed itself.
constexpr std::string_view kDeltaFolder = "files.delta/";

// A patch from OLD_DIR's file of the same path when there is one, it differs and the patch is
// at least five times smaller than the file: the line's third field and the patch's size, or
// nothing.
std::string DeltaField(const fs::path& dir, const fs::path& oldDir, const std::string& rel, const std::string& md5,
                       uint64_t* saved) {
  const fs::path oldFile = oldDir / rel;
  std::error_code ec;
  if (!fs::is_regular_file(oldFile, ec) || rel.find(':') != std::string::npos) return {};
  const std::string old = ReadFile(oldFile);
  const std::string oldMd5 = engine::Md5::OfText(old);
  if (oldMd5 == md5) return {};
  const std::string updated = ReadFile(dir / rel);
  const std::string patch = engine::DeltaPatch::Make(old, updated);
  if (patch.size() * 5 > updated.size()) return {};
  const std::string patchName = std::string(kDeltaFolder) + rel + "." + oldMd5 + ".zst";
  WriteFileAtomic(dir / patchName, patch);
  *saved += updated.size() - patch.size();
  return "|delta:" + oldMd5 + ":" + patchName + ":" + engine::Md5::OfText(patch) +
         "|patch-size:" + std::to_string(patch.size());
}

int RunFiles(const std::vector<std::string>& args) {
  const CommandArgs a = CommandArgs::Read(args, {"DIR"}, {"--sign", "--delta-from"});
  const fs::path dir(a.positional[0]);
  std::optional<fs::path> oldDir;
  if (a.has("--delta-from")) {
    oldDir = a.values.at("--delta-from");
    if (!fs::is_directory(*oldDir)) throw PackError(oldDir->string() + " is not a folder");
  }
  std::string list;
  auto files = ListFiles(dir);
  size_t n = 0, patches = 0;
  uint64_t saved = 0;
  for (auto& rel : files) {
    ++n;
    if (rel == "files.txt" || rel == "files.txt.sig" || rel.rfind(kDeltaFolder, 0) == 0) continue;
    if (rel.find('|') != std::string::npos || rel.find('\n') != std::string::npos || rel.find('\r') != std::string::npos)
      throw PackError("file name cannot be listed: " + Printable(rel));
    const std::string md5 = engine::Md5::OfFile(dir / rel);
    list += rel + "|" + md5;
    if (oldDir) {
      const std::string field = DeltaField(dir, *oldDir, rel, md5, &saved);
      if (!field.empty()) ++patches;
      list += field;
    }
    // Clients that know the sizes show the whole update's progress; others ignore the field.
    list += "|size:" + std::to_string(fs::file_size(dir / rel));
    list += "\n";
    Progress("digesting", n, files.size());
  }
  if (oldDir)
    std::printf("wrote %zu patches to %s (%llu bytes smaller than the files)\n", patches,
                (dir / std::string(kDeltaFolder)).c_str(), static_cast<unsigned long long>(saved));
  const fs::path listFile = dir / "files.txt", sigFile = dir / "files.txt.sig";
  if (a.has("--sign")) {
    // Signed before anything is written: a bad key leaves the old list and signature as they were.
    const std::vector<uint8_t> sig = engine::Ed25519::Sign(ReadFile(a.values.at("--sign")), list);
    StagedFile newSig(sigFile, std::string_view(reinterpret_cast<const char*>(sig.data()), sig.size()));
    StagedFile newList(listFile, list);
    newSig.Commit();
    newList.Commit();
    std::printf("wrote %s and %s\n", listFile.c_str(), sigFile.c_str());
  } else {
    StagedFile newList(listFile, list);
    // An old signature would not match the new list: it goes with it.
    std::error_code ec;
    const bool stale = fs::remove(sigFile, ec);
    newList.Commit();
    std::printf("wrote %s%s\n", listFile.c_str(), stale ? (", and removed the old " + sigFile.string()).c_str() : "");
  }
  return 0;
}

int RunApp(const std::vector<std::string>& args) {
  const CommandArgs a =
      CommandArgs::Read(args, {}, {"--content", "--base-id", "--patch-id", "--out"}, {"--with-bundles", "--no-manifest"});
  const fs::path content(a.required("--content"));
  const int bid = ParseId("--base-id", a.required("--base-id"));
  const int pid = ParseId("--patch-id", a.required("--patch-id"));
  const fs::path out(a.required("--out"));
  RequireFolderOf(out);
  Content files = ReadContent(content);
  if (files.empty()) throw PackError("the content folder " + content.string() + " has no files: there is nothing to boot");
  if (!files.count(kManifestBundle) && !a.flag("--no-manifest")) {
    files[kManifestBundle] = EmptyManifestBundle(out);
    std::printf("added an empty manifest bundle %s: the content has none\n", kManifestBundle);
  }
  auto [packed, marker] = BuildPacked(files);
  std::string patchInfo = "{\"B_ID\":" + std::to_string(bid) + ",\"P_ID\":" + std::to_string(pid) + "}\n";
  std::vector<std::pair<std::string, std::string>> entries{
      {"data.zembrio", packed}, {"fileInfoMD5.zembrioinfo", marker}, {"patch_info.json", patchInfo}};
  if (a.flag("--with-bundles"))
    for (auto& [rel, bytes] : files) entries.emplace_back(rel, bytes);

  if (out.extension() == ".apk") {
    // A zip laid out like an Android package: the content folder is "assets/". The archive
    // replaces the file there only once written whole. The packed file comes first, stored and
    // page-aligned, so that the player reads it in place; the other entries are deflated.
    auto zip = engine::ZipArchive::Open(out, engine::ZipArchive::Mode::Create);
    for (auto& [name, bytes] : entries) {
      const std::string stored = "assets/" + name;
      const bool packedFile = name == "data.zembrio";
      zip.SetCompressionLevel(packedFile ? 0 : 6);
      auto idx = zip.AddFile(stored, std::string_view(bytes));
      zip.SetModificationTime(idx, 315532800);  // fixed stamp: same input, same bytes
      if (packedFile) {
        // Its local header starts the archive: 30 bytes, the name, then this padding field.
        const size_t header = 30 + stored.size() + 4;
        zip.SetLocalExtraField(idx, kAlignmentField, std::vector<uint8_t>((kAlignment - header % kAlignment) % kAlignment));
      }
    }
    zip.Commit();
  } else {
    // A folder package: the content folder is "StreamingAssets/".
    for (auto& [name, bytes] : entries) WriteFileAtomic(out / "StreamingAssets" / name, bytes);
  }
  std::printf("wrote package %s (%zu entries, base %d, patch %d)\n", out.c_str(), entries.size(), bid, pid);
  return 0;
}

int RunApi(const std::vector<std::string>& args) {
  const CommandArgs a = CommandArgs::Read(args, {"OUT"});
  const fs::path out(a.positional[0]);
  RequireFolderOf(out);
  const std::vector<script::ApiClass> classes = script::ApiReference::Collect();
  StagedFile markdown(out / "api.md", script::ApiReference::Markdown(classes));
  StagedFile annotations(out / "api.lua", script::ApiReference::LuaAnnotations(classes));
  markdown.Commit();
  annotations.Commit();
  std::printf("wrote %s and %s (%zu classes)\n", (out / "api.md").c_str(), (out / "api.lua").c_str(), classes.size());
  return 0;
}

int RunKeygen(const std::vector<std::string>& args) {
  const CommandArgs a = CommandArgs::Read(args, {"PRIVATE.pem", "PUBLIC.pem"}, {}, {"--force"});
  const fs::path privateFile(a.positional[0]), publicFile(a.positional[1]);
  std::error_code ec;
  if (fs::weakly_canonical(privateFile, ec) == fs::weakly_canonical(publicFile, ec))
    throw UsageError("PRIVATE.pem and PUBLIC.pem name the same file: the public key would replace the private one");
  for (const fs::path& p : {privateFile, publicFile}) {
    if (fs::exists(fs::symlink_status(p, ec)) && !a.flag("--force"))
      throw PackError(p.string() + " exists; --force replaces it (a replaced private key cannot sign for the old public one)");
    RequireFolderOf(p);
  }
  auto [priv, pub] = engine::Ed25519::GenerateKeyPair();
  StagedFile newPrivate(privateFile, priv, 0600);  // never readable by others, not even while staged
  StagedFile newPublic(publicFile, pub);
  newPrivate.Commit();
  newPublic.Commit();
  std::printf("wrote %s and %s\n", privateFile.c_str(), publicFile.c_str());
  return 0;
}

}  // namespace pack
