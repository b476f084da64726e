#pragma once
// A bundle file fetched through the engine's URL fetcher and opened from the fetched bytes.
#include <memory>
#include <string>

#include "engine/io/UrlFetch.h"
#include "framework/assets/AssetBundleDownloadOperation.h"

class AssetBundleDownloadFromWebOperation : public AssetBundleDownloadOperation {
 public:
  AssetBundleDownloadFromWebOperation(std::string assetBundleName, std::shared_ptr<engine::UrlFetch> www);

  bool downloadIsDone() override;
  void FinishDownload() override;
  std::string GetSourceURL() const override { return m_Url; }

 private:
  std::shared_ptr<engine::UrlFetch> m_WWW;
  std::string m_Url;
};
