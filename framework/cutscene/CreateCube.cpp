/*
 * Handles a cutscene event by instantiating the prefab and parenting the copy to this object. The
 * message text is ignored, so every event makes another copy; an unset prefab is logged and
 * skipped.
 */
#include "framework/cutscene/CreateCube.h"

#include "engine/assets/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Transform.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(CreateCube, CutsceneEventScript, engine::Field("prefab", &CreateCube::prefab));

HOSTWERK_WRAP(CreateCube, script::TestOnly) { cls.savedFields(); }

void CreateCube::OnEvent(const std::string&) {
  engine::GameObject* original = prefab.get();
  if (!original) {
    engine::Log::Error("CreateCube on '" + gameObject()->name() + "': no prefab to copy");
    return;
  }
  engine::GameObject* copy = engine::Instantiate(original);
  if (!copy) return;
  copy->transform()->SetParent(transform(), true);
  // Set after parenting, because a local position is relative to the parent: zero puts the copy
  // exactly on this object.
  copy->transform()->set_localPosition({});
}
