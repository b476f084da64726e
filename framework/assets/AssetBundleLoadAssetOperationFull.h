#pragma once
// Loads one named asset of one type from a bundle, once the bundle (with its dependencies) is
// loaded. A failed bundle ends the operation with the failure logged.
#include <memory>
#include <string>

#include "engine/assets/AssetBundle.h"
#include "framework/assets/AssetBundleLoadAssetOperation.h"

class AssetBundleLoadAssetOperationFull : public AssetBundleLoadAssetOperation {
 public:
  AssetBundleLoadAssetOperationFull(std::string bundleName, std::string assetName, std::string type);

  bool Update() override;
  bool IsDone() override;
  engine::Object* GetAssetObject() override;

  // Ends the operation with this error, logged at once.
  void Fail(std::string error);
  const std::string& downloadingError() const { return m_DownloadingError; }

 protected:
  bool requestDone();

  std::string m_AssetBundleName;
  std::string m_AssetName;
  std::string m_DownloadingError;
  std::string m_Type;
  std::shared_ptr<engine::AssetBundleRequest> m_Request;

 private:
  // Logs the error the first time; true once there is one.
  bool ReportError();
  bool errorLogged_ = false;
};
