#include "framework/assets/AssetBundleLoadOperation.h"

void AssetBundleLoadOperation::Poll() {
  if (!isDone() && IsDone()) Complete();
}
