/*
 * Carries out the file, package, Base64, clock and renderer work that scripts reach through the
 * binding at the end. Whole-file reads from disk go through ReadWhole and writes through
 * ReplaceFile, while both listing forms end in CollectFiles, so a change in one of these helpers
 * reaches several public methods. Package lookups try a loose file first and then the zip entry.
 * No state is kept here between calls. File errors mostly leave as filesystem_error; CopyDirectory
 * and ReadContentFileText catch and log instead, so their callers get no exception to react to.
 */
#include "framework/files/Tools.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/Transform.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/UrlFetcher.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/files/ZIP2.h"
#include "framework/scripting/Util.h"
#include "script/ClassBuilder.h"

namespace fs = std::filesystem;

namespace {

// The caller picks the error code; errno is not consulted. Since this never returns, the checks
// that use it need no else branch.
[[noreturn]] void FileError(const std::string& what, const std::string& path, std::errc code) {
  throw fs::filesystem_error(what, fs::path(path), std::make_error_code(code));
}

// Binary mode keeps line ends and zero bytes as they are. An empty file gives an empty vector,
// while one that cannot be opened throws, so callers that accept a missing file must test for it
// first.
std::vector<uint8_t> ReadWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) FileError("cannot open the file", file, std::errc::no_such_file_or_directory);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) FileError("cannot read the file", file, std::errc::io_error);
  return bytes;
}

// Writes beside the target, flushes and renames over it (the folder flushed too), so that the
// old file stays whole until the new one is on the disk.
void ReplaceFile(const std::string& file, const char* data, size_t size) {
  try {
    engine::AtomicFile::Write(file, std::string_view(data, size), true);
  } catch (const std::system_error& e) {
    // Rethrown with the same code but as filesystem_error with the target path, so a failed write
    // reaches callers as the same type as a failed read.
    throw fs::filesystem_error(e.what(), fs::path(file), e.code());
  }
}

// Bytes as UTF-8 text: every ill-formed sequence becomes U+FFFD, as text decoders do.
std::string ValidUtf8(const std::string& in) {
  std::string out;
  // Enough for well-formed input. Ill-formed input can outgrow it, since one bad byte turns into
  // the three bytes of U+FFFD.
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // Lead bytes C0, C1 and F5 to FF, and continuation bytes 80 to BF with no lead before them,
    // match no branch; len stays 0 and each is replaced on its own.
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
      // The narrowed second byte shuts out code points that UTF-8 forbids: after E0 and F0 the
      // overlong forms, after ED the surrogates D800 to DFFF, after F4 anything above 10FFFF.
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    size_t good = len ? 1 : 0;  // bytes of the longest well-formed start
    while (good > 0 && good < len && i + good < n) {
      const unsigned char b = s[i + good];
      // Only the second byte has the special range; later ones take the plain 80 to BF. The loop
      // also stops at the end of the input, so a cut-off sequence leaves good below len.
      if (good == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
      ++good;
    }
    if (len && good == len) {
      out.append(in, i, len);
      i += len;
    } else {
      // One replacement covers the whole well-formed start, and the byte that broke it is looked
      // at again. E2 82 41 has good = 2, so it gives one U+FFFD and then "A"; ED A0 80 fails at
      // its second byte and gives three. Advancing by at least 1 keeps the loop moving when good
      // is 0.
      out += "\xEF\xBF\xBD";
      i += std::max<size_t>(good, 1);
    }
  }
  return out;
}

// Gives the local calendar time and, on request, the UTC tick count of the same clock reading.
// Taking both from one reading keeps the offset in tm_gmtoff matched to the ticks; two readings
// could fall on either side of a clock change.
std::tm LocalNow(int64_t* ticksSinceEpoch = nullptr) {
  const auto now = engine::Clock::Now();
  // Rounds down, also for times before 1970, where a plain cast would round towards zero. The
  // ticks are taken from the unrounded reading and keep their fraction of a second.
  const auto secs = std::chrono::floor<std::chrono::seconds>(now);
  const std::time_t t = std::chrono::system_clock::to_time_t(secs);
  std::tm local{};
  localtime_r(&t, &local);
  if (ticksSinceEpoch)
    *ticksSinceEpoch = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(now.time_since_epoch()).count();
  return local;
}

// Appends to the list without clearing it, which lets the recursion and the public overload share
// one vector.
void CollectFiles(std::vector<std::string>& list, const std::string& path, const Tools::Includer& includer, bool deep) {
  std::error_code ec;
  // A missing path, or one that is not a folder, adds nothing and raises no error. The iterators
  // below take no error code, so a folder that exists but cannot be listed throws.
  if (!fs::is_directory(path, ec)) return;
  // The folder is walked twice so that all files of the subfolders come before its own. With a/x
  // and a/sub/y, a deep search of a lists a/sub/y first.
  if (deep) {
    for (const auto& entry : fs::directory_iterator(path))
      if (entry.is_directory()) CollectFiles(list, entry.path().string(), includer, true);
  }
  for (const auto& entry : fs::directory_iterator(path)) {
    if (entry.is_directory()) continue;
    std::string file = entry.path().string();
    // The filter gets the path as the file system spells it, before separators are changed, and is
    // never asked about folders.
    if (includer && !includer(file)) continue;
    std::replace(file.begin(), file.end(), '\\', '/');
    list.push_back(std::move(file));
  }
}

// Sets the object itself first, then goes down through its children, one call level per level of
// the hierarchy.
void SetLayer(engine::Transform* t, int layer) {
  t->gameObject()->set_layer(layer);
  for (engine::Transform* child : t->children()) SetLayer(child, layer);
}

}  // namespace

std::vector<std::string> Tools::FindAllFile(const std::string& path, const Includer& includer, bool deep) {
  std::vector<std::string> list;
  FindAllFile(list, path, includer, deep);
  return list;
}

void Tools::FindAllFile(std::vector<std::string>& list, const std::string& path, const Includer& includer, bool deep) {
  CollectFiles(list, path, includer, deep);
}

// True for anything that exists and is not a folder, not just for regular files. A failed status
// query counts as absent instead of throwing.
bool Tools::ExistsFile(const std::string& file) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

void Tools::DeleteFile(const std::string& file) {
  std::error_code ec;
  // Status follows symbolic links: a link whose target is gone counts as missing and is left
  // alone, and a link to a folder is refused like a folder. For a link to a file, remove takes the
  // link and not its target.
  const fs::file_status st = fs::status(file, ec);
  if (!fs::exists(st)) return;
  if (fs::is_directory(st)) FileError("cannot delete a folder as a file", file, std::errc::is_a_directory);
  fs::remove(file);
}

void Tools::CopyFile(const std::string& resFile, const std::string& destFile, bool overwrite) {
  if (fs::is_directory(destFile)) FileError("cannot copy onto a folder", destFile, std::errc::is_a_directory);
  // Without overwrite an existing destination makes copy_file throw; it is not skipped silently.
  fs::copy_file(resFile, destFile, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none);
}

// Only "/" separates here, so a path written with backslashes comes back whole. A path ending in
// "/" gives an empty name.
std::string Tools::GetFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Tools::GetDirectoryName(const std::string& file) {
  size_t end = file.rfind('/');
  // A bare file name has no folder part, so "a.txt" gives an empty string.
  if (end == std::string::npos) return {};
  // Separators before the last component go too, except the one of the root.
  while (end > 0 && file[end - 1] == '/') --end;
  // Only leading separators stood before the last component. "/a" gives "/", while "/" alone has
  // no component to remove and gives an empty string.
  if (end == 0) return file.size() > 1 && file.find_first_not_of('/') != std::string::npos ? "/" : "";
  std::string dir;
  // Runs of separators inside the path shrink to one: "a//b/c.txt" has end = 4 and gives "a/b".
  for (size_t i = 0; i < end; ++i)
    if (!(file[i] == '/' && !dir.empty() && dir.back() == '/')) dir += file[i];
  return dir;
}

bool Tools::ExistsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

void Tools::DeleteDirectory(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  // Unlike DeleteFile, a missing target is an error here, so callers that do not know whether the
  // folder exists should ask ExistsDirectory first.
  if (!fs::exists(st)) FileError("no such folder", path, std::errc::no_such_file_or_directory);
  if (!fs::is_directory(st)) FileError("not a folder", path, std::errc::not_a_directory);
  fs::remove_all(path);
}

void Tools::CreateDirectory(const std::string& path) {
  if (path.empty()) throw std::invalid_argument("CreateDirectory: the path is empty");
  // Creates missing parents as well, and a folder that already exists is not an error. Only the
  // empty path is turned away beforehand.
  fs::create_directories(path);
}

void Tools::CopyDirectory(const std::string& srcPath, const std::string& destPath, bool clearOld) {
  try {
    std::string dest = destPath;
    if (dest.empty() || dest.back() != '/') dest += '/';
    // The entries as they are now: folders made by this copy are not copied again.
    std::vector<fs::directory_entry> entries;
    // Taken in full before the first copy, which matters when the destination lies inside the
    // source.
    for (const auto& e : fs::directory_iterator(srcPath)) entries.push_back(e);
    for (const auto& entry : entries) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory()) {
        // The nested call catches its own errors, so a failure in a subfolder does not stop the
        // remaining entries of this level.
        CopyDirectory(entry.path().string(), dest + name, clearOld);
        continue;
      }
      // The destination is made only once there is a file to put in it, so empty source folders
      // have no counterpart in the copy.
      if (!fs::exists(dest)) fs::create_directories(dest);
      std::string target = dest + name;
      std::replace(target.begin(), target.end(), '\\', '/');
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
      // Reached only when the copy did not throw, so a source file is not removed before its copy
      // exists. Source folders stay behind, emptied of their files.
      if (clearOld) fs::remove(entry.path());
    }
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

std::string Tools::ReadAllText(const std::string& fileName) {
  if (!ExistsFile(fileName)) return {};
  std::vector<uint8_t> bytes = ReadWhole(fileName);
  // Drops the three-byte UTF-8 mark so that it does not end up as the first character of the text.
  // Files shorter than three bytes cannot hold it and are returned as they are.
  size_t skip = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

void Tools::WriteAllText(const std::string& file, const std::string& text) { ReplaceFile(file, text.data(), text.size()); }

void Tools::WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  const fs::path parent = fs::path(path).parent_path();
  // The parent must exist before ReplaceFile runs, because the new content is first written beside
  // the target. A bare file name has an empty parent and needs no folder.
  if (!parent.empty() && !fs::is_directory(parent)) fs::create_directories(parent);
  ReplaceFile(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string Tools::ReadContentFileText(const std::string& fileName) {
  try {
    // The two parts are joined as they stand, with no separator put between them. Unlike
    // ReadAllText, this keeps a byte-order mark in the result.
    auto fetch = engine::UrlFetcher::ReadAll(AppConst::AppContentPath() + fileName);
    const std::vector<uint8_t>& bytes = fetch->bytes();
    return bytes.empty() ? std::string() : std::string(bytes.begin(), bytes.end());
  } catch (const std::exception& e) {
    engine::Log::Info(e.what());
    return {};
  }
}

std::optional<std::vector<uint8_t>> Tools::ReadByteFromFileImm(const std::string& releaseFileName, const std::string&,
                                                               const std::string& relativeFileName) {
  // A loose file wins over the package entry even when it is empty, because the test is for
  // existence and not for content.
  if (ExistsFile(releaseFileName)) return ReadWhole(releaseFileName);
  return Util::ReadZipBytes(engine::Application::dataPath(), relativeFileName);
}

std::string Tools::ReadAllTextBySearch(const std::string& releaseFileName, const std::string& publishFileName,
                                       const std::string& relativeFileName) {
  auto bytes = ReadByteFromFileImm(releaseFileName, publishFileName, relativeFileName);
  // A missing file and an empty one look the same to the caller. Where the difference matters, use
  // ReadByteFromFileImm, which returns no value for the first.
  if (!bytes || bytes->empty()) return {};
  return std::string(bytes->begin(), bytes->end());
}

void Tools::Compress(const std::string& scrPath, const std::string& destZipFile) { ZIP2::compress(scrPath, destZipFile, 6); }

bool Tools::Decompress(const std::string& zipFile, const std::string& pathRoot) { return ZIP2::decompress(zipFile, pathRoot); }

bool Tools::isApplePlatform() { return engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer; }
bool Tools::isAndroidPlatform() { return engine::Application::platform() == engine::RuntimePlatform::Android; }
bool Tools::isEditorPlatform() {
  const auto p = engine::Application::platform();
  return p == engine::RuntimePlatform::WindowsEditor || p == engine::RuntimePlatform::OSXEditor;
}

void Tools::SendMessageCommand(const std::string& cmd, const std::string& msg) {
  // The text travels inside std::any as a std::string, so a receiver has to cast it back to
  // exactly that type.
  AppFacade::Instance()->SendMessageCommand(cmd, std::any(msg));
}

int64_t Tools::getNowTicks() {
  // 0001-01-01 to 1970-01-01 in 100-nanosecond steps.
  constexpr int64_t kEpochTicks = 621355968000000000;
  int64_t sinceEpoch = 0;
  // Fills the ticks and the zone offset from one clock reading.
  const std::tm local = LocalNow(&sinceEpoch);
  // tm_gmtoff is in seconds east of UTC and a second has 10,000,000 ticks: one hour ahead adds
  // 3600 * 10,000,000 = 36,000,000,000.
  return kEpochTicks + sinceEpoch + static_cast<int64_t>(local.tm_gmtoff) * 10000000;
}

std::string Tools::Encode(const std::string& message) {
  // Each started group of three bytes becomes four characters, and EVP_EncodeBlock also writes a
  // closing zero byte, hence the extra 1. Four bytes need 4 * 2 + 1 = 9; the resize below then
  // cuts the text to 8.
  std::string out(4 * ((message.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(message.data()),
                                static_cast<int>(message.size()));
  out.resize(static_cast<size_t>(std::max(n, 0)));
  return out;
}

std::string Tools::Decode(const std::string& message) {
  std::string text;
  text.reserve(message.size());
  // White space is dropped first, so wrapped Base64 is accepted and the length check counts only
  // significant characters.
  for (char c : message)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') text += c;
  auto invalid = [] { return std::invalid_argument("Decode: the text is not valid Base64"); };
  if (text.size() % 4 != 0) throw invalid();
  size_t padding = 0;
  while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  // At most two "=" may appear, and only at the end. "QQ=A" has padding 0 but its first "=" at
  // index 2, below 4, and is refused.
  if (padding > 2 || text.find('=') < text.size() - padding) throw invalid();
  if (text.empty()) return {};
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) < padding) throw invalid();
  // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut here. "QQ==" yields n =
  // 3 with padding 2, leaving the single byte "A". The check above keeps this subtraction from
  // wrapping round.
  out.resize(static_cast<size_t>(n) - padding);
  // Ill-formed UTF-8 is replaced, so Encode followed by Decode returns the same bytes only for
  // well-formed text; binary data does not survive the trip.
  return ValidUtf8(out);
}

void Tools::resetMat(engine::Material* mat, engine::Shader* defaultShader) {
  if (!mat) return;
  if (!defaultShader) {
    engine::Shader* current = mat->shader();
    // With no shader given, the material's current shader is looked up again by name and the
    // result is assigned.
    mat->set_shader(engine::Shader::Find(current ? current->name() : std::string()));
  } else {
    mat->set_shader(defaultShader);
  }
}

void Tools::setShaderInChildren(engine::Transform* tr, engine::Shader* defaultShader) {
  if (!tr) return;
  engine::GameObject* go = tr->gameObject();
  // Skinned renderers have only their material() reset; mesh renderers go through their whole
  // materials() list as well.
  for (auto* smr : go->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) resetMat(smr->material(), defaultShader);
  for (auto* mr : go->GetComponentsInChildren<engine::MeshRenderer>()) {
    resetMat(mr->material(), defaultShader);
    for (engine::Material* m : mr->materials()) resetMat(m, defaultShader);
  }
}

void Tools::setSkinnedMeshRendererMatieralInChildren(engine::GameObject* obj, engine::Material* mat) {
  // Tested before obj, so a null material returns quietly even when obj is null too.
  if (!mat) return;
  if (!obj) throw std::invalid_argument("setSkinnedMeshRendererMatieralInChildren: obj is null");
  for (auto* smr : obj->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) smr->set_material(mat);
}

void Tools::setLayerInChildren(engine::Transform* transform, int layer) {
  if (!transform) throw std::invalid_argument("setLayerInChildren: transform is null");
  SetLayer(transform, layer);
}

std::string Tools::getUID() { return engine::SystemInfo::deviceUniqueIdentifier(); }

std::string Tools::GetDataString() {
  const std::tm t = LocalNow();
  // tm_year counts from 1900 and tm_mon from 0, hence the additions. A tm_year of 131 gives
  // "2031", of which "31" is kept.
  const std::string year = std::to_string(t.tm_year + 1900);
  char rest[64];
  std::snprintf(rest, sizeof rest, "%02d%02d_%02d%02d", t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
  return (year.size() > 2 ? year.substr(2) : std::string()) + rest;
}

HOSTWERK_BIND(Tools) {
  cls.constructor<>()
      .method("FindAllFile",
              script::overloads(
                  [](const std::string& path, const Tools::Includer& includer, bool deep) {
                    return Tools::FindAllFile(path, includer, deep);
                  },
                  // Appends to the script's own list.
                  [](lua_State* L, const script::TableRef& list, const std::string& path, const Tools::Includer& includer,
                     bool deep) {
                    // Collected in C++ first, so if the search throws, neither the script's list
                    // nor the Lua stack has been touched.
                    std::vector<std::string> found;
                    Tools::FindAllFile(found, path, includer, deep);
                    list.Push(L);
                    // New paths go after the present length: a list of 3 gets its first addition
                    // at index 4. Raw sets bypass metamethods, and the pop balances the Push
                    // above.
                    int n = static_cast<int>(lua_objlen(L, -1));
                    for (const std::string& f : found) {
                      lua_pushlstring(L, f.data(), f.size());
                      lua_rawseti(L, -2, ++n);
                    }
                    lua_pop(L, 1);
                  }))
      .method("ExistsFile", &Tools::ExistsFile)
      .method("DeleteFile", &Tools::DeleteFile)
      .method("CopyFile", &Tools::CopyFile)
      .method("GetFileName", &Tools::GetFileName)
      .method("GetDirectoryName", &Tools::GetDirectoryName)
      .method("ExistsDirectory", &Tools::ExistsDirectory)
      .method("DeleteDirectory", &Tools::DeleteDirectory)
      .method("CreateDirectory", &Tools::CreateDirectory)
      .method("CopyDirectory", &Tools::CopyDirectory)
      .method("ReadAllText", &Tools::ReadAllText)
      .method("WriteAllText", &Tools::WriteAllText)
      .method("WriteAllBytes", &Tools::WriteAllBytes)
      .method("ReadContentFileText", &Tools::ReadContentFileText)
      .method("ReadByteFromFileImm", &Tools::ReadByteFromFileImm)
      .method("ReadAllTextBySearch", &Tools::ReadAllTextBySearch)
      .method("Compress", &Tools::Compress)
      .method("Decompress", &Tools::Decompress)
      .property("isApplePlatform", &Tools::isApplePlatform)
      .property("isAndroidPlatform", &Tools::isAndroidPlatform)
      .property("isEditorPlatform", &Tools::isEditorPlatform)
      .method("SendMessageCommand", &Tools::SendMessageCommand)
      .method("getNowTicks", &Tools::getNowTicks)
      .method("Encode", &Tools::Encode)
      .method("Decode", &Tools::Decode)
      .method("setShaderInChildren", &Tools::setShaderInChildren)
      .method("resetMat", &Tools::resetMat)
      .method("setSkinnedMeshRendererMatieralInChildren", &Tools::setSkinnedMeshRendererMatieralInChildren)
      .method("setLayerInChildren", &Tools::setLayerInChildren)
      .method("getUID", &Tools::getUID)
      .method("GetDataString", &Tools::GetDataString);
}
