#pragma once
// The fetch of one bundle file. When the fetch has finished, FinishDownload() turns it into a
// loaded bundle or an error, and the operation is done.
#include <string>

#include "framework/assets/AssetBundleLoadOperation.h"
#include "framework/assets/LoadedAssetBundle.h"

class AssetBundleDownloadOperation : public AssetBundleLoadOperation {
 public:
  explicit AssetBundleDownloadOperation(std::string name) : assetBundleName(std::move(name)) {}

  bool Update() override;
  bool IsDone() override { return done; }

  // Whether the fetch has finished (also when there is none).
  virtual bool downloadIsDone() = 0;
  virtual void FinishDownload() = 0;
  virtual std::string GetSourceURL() const = 0;

  bool done = false;
  std::string assetBundleName;
  LoadedAssetBundlePtr assetBundle;  // set when the fetch succeeded
  std::string error;                 // set when it failed
};
