/*
 * Completes itself in the constructor, so there is nothing left to wait for.
 */
#include "framework/assets/AssetBundleLoadAssetOperationSimulation.h"

AssetBundleLoadAssetOperationSimulation::AssetBundleLoadAssetOperationSimulation(engine::Object* simulatedObject)
    : m_SimulatedObject(simulatedObject) {
  Complete();
}
