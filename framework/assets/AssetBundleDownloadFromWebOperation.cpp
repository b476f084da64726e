/*
 * Polls a fetch until it completes, then turns its bytes into a loaded bundle or an error text. A
 * null fetch counts as finished, so that FinishDownload gets to report it.
 */
#include "framework/assets/AssetBundleDownloadFromWebOperation.h"

#include "engine/assets/AssetBundle.h"

AssetBundleDownloadFromWebOperation::AssetBundleDownloadFromWebOperation(std::string name,
                                                                         std::shared_ptr<engine::UrlFetch> www)
    : AssetBundleDownloadOperation(std::move(name)), m_WWW(std::move(www)) {
  // Copied because FinishDownload can let go of the fetch, while GetSourceURL is still asked
  // afterwards.
  if (m_WWW) m_Url = m_WWW->url();
}

bool AssetBundleDownloadFromWebOperation::downloadIsDone() {
  if (!m_WWW) return true;
  // HTTP transfers advance only when polled.
  if (!m_WWW->isCompleted()) m_WWW->Poll();
  return m_WWW->isCompleted();
}

void AssetBundleDownloadFromWebOperation::FinishDownload() {
  if (!m_WWW) {
    error = assetBundleName + " is not a valid asset bundle.";
    return;
  }
  error = m_WWW->error();
  if (!error.empty()) return;
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(m_WWW->TakeBytes());
  if (!bundle)
    error = assetBundleName + " is not a valid asset bundle.";
  else
    assetBundle = std::make_shared<LoadedAssetBundle>(bundle);
  m_WWW.reset();
}
