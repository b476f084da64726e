/*
 * Finds, clears and extends scene objects through their transforms. The GameObject lookups hand
 * over to the Transform ones, which turn a null or destroyed start into a null result;
 * AddLuaScript throws instead.
 */
#include "framework/scripting/UtilScene.h"

#include "framework/scripting/LuaBehaviour.h"

engine::GameObject* UtilScene::Child(engine::GameObject* go, std::string_view subnode) {
  return Child(go ? go->transform() : nullptr, subnode);
}

engine::GameObject* UtilScene::Child(engine::Transform* go, std::string_view subnode) {
  if (!go || go->destroyed()) return nullptr;
  engine::Transform* t = go->Find(subnode);
  return t ? t->gameObject() : nullptr;
}

engine::GameObject* UtilScene::Peer(engine::GameObject* go, std::string_view subnode) {
  return Peer(go ? go->transform() : nullptr, subnode);
}

engine::GameObject* UtilScene::Peer(engine::Transform* go, std::string_view subnode) {
  if (!go || go->destroyed()) return nullptr;
  // A root has no parent, so Child receives null and the result is null.
  return Child(go->parent(), subnode);
}

void UtilScene::ClearChild(engine::Transform* go) {
  if (!go || go->destroyed()) return;
  // Counting down keeps the remaining indices valid if a child leaves the list as it is destroyed.
  for (int i = go->childCount() - 1; i >= 0; --i)
    if (engine::Transform* child = go->GetChild(i)) engine::Destroy(child->gameObject());
}

LuaBehaviour* UtilScene::AddLuaScript(engine::GameObject* go, script::TableRef luaTable) {
  // Checked before the component is added, so a rejected call attaches nothing.
  if (!go || go->destroyed()) throw std::invalid_argument("AddLuaScript: the object is empty");
  auto* behaviour = go->AddComponent<LuaBehaviour>();
  behaviour->OnInit(std::move(luaTable), std::string());
  return behaviour;
}
