#pragma once
// Loads a scene out of a bundle once the bundle (with its dependencies) is loaded, added to
// the open scenes or replacing them.
#include <memory>
#include <string>

#include "engine/assets/SceneLoader.h"
#include "framework/assets/AssetBundleLoadOperation.h"

class AssetBundleLoadLevelOperation : public AssetBundleLoadOperation {
 public:
  AssetBundleLoadLevelOperation(std::string assetbundleName, std::string levelName, bool isAdditive);

  bool Update() override;
  bool IsDone() override;

  // Ends the operation with this error, logged at once.
  void Fail(std::string error);
  const std::string& downloadingError() const { return m_DownloadingError; }
  // The scene load, once started.
  const std::shared_ptr<engine::SceneLoadOperation>& request() const { return m_Request; }

 protected:
  std::string m_AssetBundleName;
  std::string m_LevelName;
  bool m_IsAdditive = false;
  std::string m_DownloadingError;
  std::shared_ptr<engine::SceneLoadOperation> m_Request;

 private:
  // Logs the error the first time; true once there is one.
  bool ReportError();
  bool errorLogged_ = false;
};
