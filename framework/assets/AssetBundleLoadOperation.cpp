/*
 * Ties IsDone to the awaitable base and gives scripts the operation as a sequence.
 */
#include "framework/assets/AssetBundleLoadOperation.h"
#include "script/ClassBuilder.h"

void AssetBundleLoadOperation::Poll() {
  // Tested first so that Complete is not called again on a finished operation.
  if (!isCompleted() && IsDone()) Complete();
}

HOSTWERK_BIND(AssetBundleLoadOperation) {
  cls.method("Update", &AssetBundleLoadOperation::Update)
      .method("IsDone", &AssetBundleLoadOperation::IsDone)
      .method("MoveNext", &AssetBundleLoadOperation::MoveNext)
      .method("Reset", &AssetBundleLoadOperation::Reset)
      .property("Current", [](const AssetBundleLoadOperation&) { return static_cast<engine::Object*>(nullptr); });
}
