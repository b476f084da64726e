/*
 * Gives scripts the asset operation, with GetAsset bound to the untyped GetAssetObject.
 */
#include "framework/assets/AssetBundleLoadAssetOperation.h"
#include "script/ClassBuilder.h"

HOSTWERK_BIND(AssetBundleLoadAssetOperation) {
  cls.base<AssetBundleLoadOperation>().method("GetAsset", &AssetBundleLoadAssetOperation::GetAssetObject);
}
