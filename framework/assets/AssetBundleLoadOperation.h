#pragma once
// One piece of pending bundle work that the bundle manager advances every frame. A routine
// waits on it with `co_await op`: the wait ends once IsDone() answers true.
#include <memory>

#include "engine/core/AsyncOperation.h"

class AssetBundleLoadOperation : public engine::AsyncOperation {
 public:
  // True while the manager must keep advancing the operation.
  virtual bool Update() = 0;
  virtual bool IsDone() = 0;

  // As a sequence: no current element; moving on answers whether it is still running.
  std::nullptr_t Current() const { return nullptr; }
  bool MoveNext() { return !IsDone(); }
  void Reset() {}

  // Completes the awaitable side once IsDone() is true.
  void Poll() override;
};

using AssetBundleLoadOperationPtr = std::shared_ptr<AssetBundleLoadOperation>;
