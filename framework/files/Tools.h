#pragma once
// File, folder, package, zip, Base64, time and renderer utilities for the scripts and the
// system. Every member is static; errors of the file system or of decoding are thrown to the
// caller unless a member says otherwise.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Material;
class Shader;
class Transform;
}  // namespace engine

class Tools {
 public:
  using Includer = std::function<bool(const std::string&)>;

  // Files below `path` (those of subfolders first when `deep`), in the order the file system
  // lists them, with "/" separators; `includer` (if set) sees each path before that change.
  static std::vector<std::string> FindAllFile(const std::string& path, const Includer& includer, bool deep);
  static void FindAllFile(std::vector<std::string>& list, const std::string& path, const Includer& includer, bool deep);

  static bool ExistsFile(const std::string& file);
  // Nothing when no file is there.
  static void DeleteFile(const std::string& file);
  static void CopyFile(const std::string& resFile, const std::string& destFile, bool overwrite);
  static std::string GetFileName(const std::string& path);
  // The path without its last component; "" when it has none.
  static std::string GetDirectoryName(const std::string& file);
  static bool ExistsDirectory(const std::string& path);
  static void DeleteDirectory(const std::string& path);
  static void CreateDirectory(const std::string& path);
  // Copies a folder tree into `destPath`, moving the files when `clearOld`. Errors are logged,
  // not thrown: each stops the folder level it happened in.
  static void CopyDirectory(const std::string& srcPath, const std::string& destPath, bool clearOld);

  // "" when there is no such file.
  static std::string ReadAllText(const std::string& fileName);
  // UTF-8 without a byte-order mark; the file is replaced whole (a failed write leaves the old one).
  static void WriteAllText(const std::string& file, const std::string& text);
  // Creates the parent folder when missing.
  static void WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes);

  // A text file of the installed package's content folder; "" when it is missing or empty.
  // Blocks until the read is done. Errors are logged, not thrown.
  static std::string ReadContentFileText(const std::string& fileName);
  // The file at `releaseFileName` if there is one, else the entry `relativeFileName` of the
  // installed package file; none when neither has it. `publishFileName` is not used.
  static std::optional<std::vector<uint8_t>> ReadByteFromFileImm(const std::string& releaseFileName,
                                                                 const std::string& publishFileName,
                                                                 const std::string& relativeFileName);
  static std::string ReadAllTextBySearch(const std::string& releaseFileName, const std::string& publishFileName,
                                         const std::string& relativeFileName);

  static void Compress(const std::string& scrPath, const std::string& destZipFile);
  static bool Decompress(const std::string& zipFile, const std::string& pathRoot);

  static bool isApplePlatform();
  static bool isAndroidPlatform();
  static bool isEditorPlatform();

  static void SendMessageCommand(const std::string& cmd, const std::string& msg);

  // Local date and time in 100-nanosecond steps since 0001-01-01 00:00.
  static int64_t getNowTicks();
  // Base64 (standard alphabet, padded) of the text's bytes, and back; Decode throws
  // std::invalid_argument on text that is not Base64.
  static std::string Encode(const std::string& message);
  static std::string Decode(const std::string& message);

  static void setShaderInChildren(engine::Transform* tr, engine::Shader* defaultShader);
  static void resetMat(engine::Material* mat, engine::Shader* defaultShader);
  static void setSkinnedMeshRendererMatieralInChildren(engine::GameObject* obj, engine::Material* mat);
  static void setLayerInChildren(engine::Transform* transform, int layer);

  static std::string getUID();
  // Local date and time as YYMMDD_hhmm.
  static std::string GetDataString();
};
