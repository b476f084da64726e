#pragma once
// The game manager: when it is created it selects the patch folder, unpacks the packaged
// resources into it, brings them up to date from the update server, loads the bundle manifest
// and starts the scripts; on "RebootGame" it reselects the patch folder, reloads the manifest
// and restarts the script host. It lives on the boot object and keeps that object across
// scene loads.
//
// Each step is a routine that starts the next one; a step that fails logs its error (and, in
// the update, shows "更新失败!>") and stops the chain, so the scripts never start on resources
// that are half unpacked or half updated.
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "framework/facade/IView.h"
#include "framework/facade/Manager.h"
#include "framework/facade/NotiData.h"

class GameManager : public Manager, public IView {
 public:
  GameManager();
  ~GameManager() override;

  void Awake() override;
  void OnDestroy() override;
  // "RebootGame" reboots the scripts; other names are ignored.
  void OnMessage(IMessage& message) override;

  // Selects the patch folder from the packaged patch description and the device's patch
  // record, deleting a folder that is older than the package. Throws on a malformed
  // description or record, or a folder that cannot be deleted.
  void CheckPatchFile();
  // The ids of a patch description ("B_ID", "P_ID") or of the patch record ("bid", "pid"):
  // each value's text form read as a decimal 32-bit integer. Throws std::runtime_error naming
  // `what` when the text is not a JSON object holding both as whole numbers.
  struct PatchIds {
    int32_t base = 0;
    int32_t patch = 0;
  };
  static PatchIds ReadPatchIds(const std::string& text, const char* baseKey, const char* patchKey, const std::string& what);
  // Shows the loading panel and runs the whole chain: extraction, update, start of scripts.
  void CheckExtractResource();

  engine::Routine OnExtractResource();
  engine::Routine OnUpdateResource();
  engine::Routine OnResourceInited();
  void OnInitialize();
  engine::Routine OnResourceReload();

  // Queues a download with the download worker; with a digest, only a file of that digest
  // replaces the old one.
  void BeginDownload(const std::string& url, const std::string& file);
  void BeginDownload(const std::string& url, const std::string& file, const std::string& md5);
  // With a patch: the worker tries it first and falls back to the whole file. The sizes (0:
  // not known) are the file's and the patch's, for the update's progress.
  void BeginDownload(const std::string& url, const std::string& file, const std::string& md5,
                     const std::string& patchUrl, const std::string& patchMd5, uint64_t fileBytes = 0,
                     uint64_t patchBytes = 0);
  // The worker's completion callback (any thread).
  void OnThreadCompleted(const NotiData& data);
  bool IsDownOK(const std::string& file);
  void OnUpdateFailed(const std::string& file);

  // The cache-busting stamp of an update run: year, minute, day, hour (12-hour clock), minute,
  // second, as 14 digits.
  static std::string UpdateStamp(const std::tm& localTime);

  // Seconds the update list (and its signature) may take to arrive before the update fails.
  static void SetListTimeout(double seconds) { listTimeoutSeconds_ = seconds; }

  // Local paths of finished downloads (written by the worker's thread under the download lock).
  std::vector<std::string> downloadFiles;

 private:
  // Shared with the worker's callback, which may outlive this component.
  struct Downloads {
    std::mutex mutex;
    GameManager* owner = nullptr;
    std::set<std::string> pending;
    std::set<std::string> failed;
  };
  static void Record(Downloads& downloads, const NotiData& data);
  bool IsDownPending(const std::string& file);
  bool IsDownFailed(const std::string& file);
  void SendMessage(const std::string& name, const std::string& body);
  void StartScripts(bool restart);

  std::shared_ptr<Downloads> downloads_;
  static inline double listTimeoutSeconds_ = 30.0;
};
