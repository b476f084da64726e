#pragma once
// An asset operation that is done from the start and holds an object given to it.
#include "engine/core/Object.h"
#include "framework/assets/AssetBundleLoadAssetOperation.h"

class AssetBundleLoadAssetOperationSimulation : public AssetBundleLoadAssetOperation {
 public:
  explicit AssetBundleLoadAssetOperationSimulation(engine::Object* simulatedObject);

  bool Update() override { return false; }
  bool IsDone() override { return true; }
  engine::Object* GetAssetObject() override { return m_SimulatedObject.get(); }

 private:
  engine::Ref<engine::Object> m_SimulatedObject;
};
