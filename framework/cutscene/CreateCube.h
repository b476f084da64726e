#pragma once
// Makes a copy of its template under its object, at the object's position, on every event.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "framework/cutscene/CutsceneEventScript.h"

class CreateCube : public CutsceneEventScript {
 public:
  engine::Ref<engine::GameObject> prefab;
  void OnEvent(const std::string& messageID) override;
};
