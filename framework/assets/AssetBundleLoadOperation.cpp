#include "framework/assets/AssetBundleLoadOperation.h"

void AssetBundleLoadOperation::Poll() {
  if (!isCompleted() && IsDone()) Complete();
}
