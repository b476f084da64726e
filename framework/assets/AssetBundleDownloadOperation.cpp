/*
 * Calls FinishDownload once, on the first update that finds the fetch finished.
 */
#include "framework/assets/AssetBundleDownloadOperation.h"

bool AssetBundleDownloadOperation::Update() {
  if (!done && downloadIsDone()) {
    FinishDownload();
    done = true;
  }
  return !done;
}
