// AssetBundleManifests for scripts: an engine object with a name; members pass them between native calls.
#include "engine/assets/AssetBundleManifest.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::AssetBundleManifest) {}
