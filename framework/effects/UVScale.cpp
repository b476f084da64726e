/*
 * Compares the object's local z scale with the last one seen and rewrites the tilings when it
 * differs. Start records the first value, so the tilings stay as they were set up until the scale
 * first changes.
 */
#include "framework/effects/UVScale.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(UVScale, engine::Behaviour, engine::Field("renderers", &UVScale::renderers),
                   engine::Field("scales", &UVScale::scales));

void UVScale::Start() { beforeScale = transform()->localScale().z; }

void UVScale::Update() {
  const float z = transform()->localScale().z;
  if (z == beforeScale) return;
  beforeScale = z;
  for (size_t i = 0; i < renderers.size(); ++i) {
    engine::Renderer* r = renderers[i].get();
    if (!r) continue;
    // Renderers and factors are paired by index, so once one index lacks a factor all later ones
    // do too, and the loop can end.
    if (i >= scales.size()) {
      if (!warnedScales_)
        engine::Log::Warning("UVScale on '" + gameObject()->name() + "': " + std::to_string(renderers.size()) +
                             " renderers but " + std::to_string(scales.size()) + " scales; the renderers without one are left alone");
      warnedScales_ = true;
      break;
    }
    engine::Material* m = r->material();
    if (!m) continue;
    // With a new z scale of 3 and a factor of 0.5 the u tiling becomes 1.5, whatever it was
    // before.
    m->set_mainTextureScale({beforeScale * scales[i], m->mainTextureScale().y});
  }
}

// Kept from the game's scripts; tests reach it through the test kit.
HOSTWERK_WRAP(UVScale, script::TestOnly) { cls.savedFields(); }
