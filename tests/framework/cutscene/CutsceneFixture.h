/*
 * Gives each cutscene test a freshly reset process with a running Lua machine and a recorder
 * inside it. The Lua list "notes" is the state shared by both sides: sendMsg and noteText append
 * to it, and TakeNotes empties it, so a test sees what happened since its last take. A test builds
 * objects with the helpers, steps the player itself and then compares the notes. Curves and
 * cutscenes do their first work on a frame, so fields can still be set after a builder returns.
 */
#pragma once
// A started script host whose global sendMsg notes every call as one text ("CUTSCENE_EVENT go"),
// a clean world, and small builders for curves and cutscenes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Vector3.h"
#include "framework/facade/AppFacade.h"
#include "framework/scripting/LuaManager.h"
#include "framework/facade/ManagerName.h"
#include "framework/cutscene/Curve.h"
#include "framework/cutscene/Cutscene.h"
#include "script/Binding.h"
#include "script/LuaState.h"

using Notes = std::vector<std::string>;

// Compares each axis on its own, not the distance. A failure is reported at these lines, so the
// text in what helps to find the caller.
inline void ExpectNear(const engine::Vector3& got, const engine::Vector3& want, float tol = 1e-4f, const char* what = "") {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

class CutsceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
    // The curves and followers are test-only classes: scripts here see them as a test does.
    script::Binding::SetTestKit(true);
    engine::GameObject::Create("GameManager");
    AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);
    host_ = LuaManager::Registered();
    // Stops the set-up here, since the next line reads through the pointer.
    ASSERT_NE(host_, nullptr);
    vm_ = host_->lua.get();
    // Must run for notifications to arrive: a cutscene drops them while the machine is not
    // started.
    vm_->Start();
    // select('#') also counts nil arguments. The note is stored before onMsg runs, so it survives
    // a handler that fails, and notes caused by the handler follow it.
    Run(R"(
      notes = {}
      function sendMsg(...)
        local parts = {}
        for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
        notes[#notes + 1] = table.concat(parts, " ")
        if onMsg then onMsg(...) end
      end
      function noteText(s) notes[#notes + 1] = s end
    )");
  }
  void TearDown() override { engine::ProcessState::ResetAll(); }

  script::Values Run(const std::string& code) { return vm_->DoString(code, "test"); }
  // Swaps in a new list before unpacking the old one; an empty list gives an empty result.
  Notes TakeNotes() {
    Notes out;
    for (const script::Value& v : Run("local l = notes; notes = {}; return unpack(l)")) out.push_back(v.AsString());
    return out;
  }

  // A curve object with markers at the given local positions (none: no children).
  static Curve* MakeCurve(std::initializer_list<engine::Vector3> markers, const std::string& name = "Path") {
    engine::GameObject* go = engine::GameObject::Create(name);
    int i = 0;
    for (const engine::Vector3& p : markers) {
      engine::GameObject* m = engine::GameObject::Create("M" + std::to_string(i++));
      m->transform()->SetParent(go->transform(), false);
      m->transform()->set_localPosition(p);
    }
    // The curve gathers its markers on its first frame, so step the player once before asking for
    // positions.
    return go->AddComponent<Curve>();
  }

  // For a curve action, actionId is the index, from 0, into the follower's curveConfigs.
  static std::shared_ptr<CutsceneAction> Action(float startTime, engine::GameObject* target, CutsceneActionType type,
                                                int actionId = 0) {
    auto a = std::make_shared<CutsceneAction>();
    a->startTime = startTime;
    a->target = target;
    a->actionType = type;
    a->actionId = actionId;
    return a;
  }
  // Without a target the event only notifies the scripts.
  static std::shared_ptr<CutsceneEvent> Event(float startTime, std::string id, engine::GameObject* target = nullptr) {
    auto e = std::make_shared<CutsceneEvent>();
    e->startTime = startTime;
    e->messageID = std::move(id);
    e->target = target;
    return e;
  }

  // Both are set again by each SetUp; the machine belongs to the host, so vm_ is good only as long
  // as host_ is.
  LuaManager* host_ = nullptr;
  script::LuaState* vm_ = nullptr;
};
