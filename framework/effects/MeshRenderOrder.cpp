/*
 * Hands the saved `order` to the object's mesh renderer from OnEnable, the one place where it is
 * applied.
 */
#include "framework/effects/MeshRenderOrder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "engine/render/MeshRenderer.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(MeshRenderOrder, engine::Behaviour, engine::Field("order", &MeshRenderOrder::order));

void MeshRenderOrder::OnEnable() {
  engine::MeshRenderer* r = gameObject()->GetComponent<engine::MeshRenderer>();
  if (!r) {
    engine::Log::Warning("MeshRenderOrder on '" + gameObject()->name() + "': no MeshRenderer to order");
    return;
  }
  // Nothing runs per frame, so a later change to `order` takes effect only when the component is
  // enabled again.
  r->set_sortingOrder(order);
}

// Kept from the game's scripts; tests reach it through the test kit.
HOSTWERK_WRAP(MeshRenderOrder, script::TestOnly) { cls.savedFields(); }
