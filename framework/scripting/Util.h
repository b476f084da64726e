#pragma once
// Small functions for the scripts and the system: conversions, random numbers, digests, paths,
// files, device state, logging, and the one way native code calls a named script function.
//
// Digest texts are 32 lower-case hexadecimal digits (MD5). Conversions raise the usual
// conversion errors (std::invalid_argument for text that is no number, std::out_of_range for a
// value the type cannot hold). The digests and ReadZipBytes may run on any thread; the rest
// belongs to the main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/scripting/UtilScene.h"
#include "script/TableRef.h"
#include "script/Value.h"

class Util {
 public:
  // To a 32-bit (64-bit) integer: a fractional number goes to the nearest integer, a half to
  // the even neighbour; text is parsed as a decimal integer; true is 1, false and nil 0.
  static int32_t Int(const script::Value& o);
  static int64_t Long(const script::Value& o);
  // The same, for a script's argument where it is: a number is read without making a Value.
  static int32_t Int(script::StackArg a);
  static int64_t Long(script::StackArg a);
  static float Float(script::StackArg a);
  // To a 32-bit float, then to the nearest value with 2 decimals (a half to the even
  // neighbour, judged on the float's own value).
  static float Float(const script::Value& o);

  // [min, max) for integers, [min, max] for floats; the engine's generator.
  static int32_t Random(int32_t min, int32_t max);
  static float Random(float min, float max);
  // The part after the last "_"; the whole text when there is none.
  static std::string Uid(const std::string& uid);
  // Milliseconds since 1970-01-01 00:00 UTC.
  static int64_t GetTime();

  static std::string md5(const std::string& source);
  static std::string GetMD5(const std::string& msg);
  // Errors read "md5file() fail, error:" followed by the cause.
  static std::string md5Byte(const std::vector<uint8_t>& byteArray);
  static std::string md5file(const std::string& file);

  // Scene objects by relative path (see UtilScene): below `go`, below its parent; the
  // children of a transform destroyed, last first; a script table attached to an object.
  static engine::GameObject* Child(engine::GameObject* go, std::string_view subnode) { return UtilScene::Child(go, subnode); }
  static engine::GameObject* Child(engine::Transform* go, std::string_view subnode) { return UtilScene::Child(go, subnode); }
  static engine::GameObject* Peer(engine::GameObject* go, std::string_view subnode) { return UtilScene::Peer(go, subnode); }
  static engine::GameObject* Peer(engine::Transform* go, std::string_view subnode) { return UtilScene::Peer(go, subnode); }
  static void ClearChild(engine::Transform* go) { UtilScene::ClearChild(go); }
  static LuaBehaviour* AddLuaScript(engine::GameObject* go, script::TableRef luaTable) {
    return UtilScene::AddLuaScript(go, std::move(luaTable));
  }
  // For native code only.
  template <class T, class Go>
  static T* Add(Go* go) {
    return UtilScene::Add<T>(go);
  }
  template <class T, class Go>
  static T* Get(Go* go, std::string_view subnode) {
    return UtilScene::Get<T>(go, subnode);
  }

  static std::string DataPath();
  // On phones AppConst::AppContentPath(); elsewhere the streaming-assets folder, as a file://
  // URL when `async`, else as a plain path.
  static std::string AppContentPath(bool async);
  static std::string GetRelativePath();
  // Throws std::runtime_error when the file cannot be read.
  static std::string GetFileText(const std::string& path);
  // The whole entry `relativeFileName` of the zip archive at `pathRoot`; none when the archive
  // has no such entry, or when the entry is damaged (logged at error level). An archive that
  // cannot be opened throws engine::ZipError.
  static std::optional<std::vector<uint8_t>> ReadZipBytes(const std::string& pathRoot,
                                                          const std::string& relativeFileName);

  static bool NetAvailable();
  static bool IsWifi();
  // Collects the script machine's garbage (when the script host is there).
  static void ClearMemory();
  static void Log(const std::string& str);
  static void LogWarning(const std::string& str);
  static void LogError(const std::string& str);
  // In the editor: -1 when the published assets or their files.txt are missing, -2 when the
  // binding folder is missing or empty; 0 otherwise and outside the editor.
  static int32_t CheckRuntimeFile();
  // Whether the device can run the game; always true.
  static bool CheckEnvironment();

  // Calls the script function `module`.`func` with `args` and returns its results. Nothing
  // (and nothing called) when no script host is registered or the function does not exist.
  // A script error throws script::LuaError.
  static std::optional<script::Values> CallMethod(const std::string& module, const std::string& func,
                                                  const script::Values& args = {});

  // The folder below AppConst::FrameworkRoot that CheckRuntimeFile expects the script
  // bindings in.
  static constexpr const char* kBindingFolder = "/ScriptBindings";
};
