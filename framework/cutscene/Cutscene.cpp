#include "framework/cutscene/Cutscene.h"

#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedRecords.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "framework/scripting/LuaManager.h"
#include "framework/scripting/Util.h"
#include "script/ClassBuilder.h"
#include "script/LuaError.h"

HOSTWERK_COMPONENT(Cutscene, engine::Behaviour, engine::Field("totalTime", &Cutscene::totalTime),
                   engine::Field("playOnStart", &Cutscene::playOnStart),
                   engine::Field("playEndDestroy", &Cutscene::playEndDestroy),
                   engine::Field("sendMsg", &Cutscene::sendMsg), engine::Field("colliderTag", &Cutscene::colliderTag),
                   engine::Field("scriptName", &Cutscene::scriptName), engine::Field("actions", &Cutscene::actions),
                   engine::Field("events", &Cutscene::events));

HOSTWERK_WRAP(Cutscene) {
  // The arrays are sequences of the cutscene's own records, shared with the scripts.
  cls.savedFieldsExcept({"actions", "events"})
      .field("actions", &Cutscene::actions)
      .field("events", &Cutscene::events)
      .method("Play", &Cutscene::Play)
      .method("Stop", &Cutscene::Stop);
}

void Cutscene::Notify(const script::Values& args) {
  LuaManager* mgr = LuaManager::Registered();
  if (!mgr || !mgr->lua || mgr->lua->closed() || !mgr->lua->started()) return;
  try {
    Util::CallMethod("_G", "sendMsg", args);
  } catch (const script::LuaError& e) {
    engine::Log::Error(std::string("Cutscene sendMsg(") + (args.empty() ? "" : args.front().AsString()) +
                       "): " + e.what());
  }
}

void Cutscene::Start() {
  // A script may have started the timeline before this first frame: that start stands.
  if (!isPlay_) playing_ = false;
  if (playOnStart) Play();
  if (auto* box = gameObject()->GetComponent<engine::BoxCollider>()) box->set_isTrigger(true);
}

void Cutscene::Play() {
  if (isPlay_) return;
  isPlay_ = true;
  playing_ = true;
  curTime_ = 0;
  SetHooks(kUpdate);
  if (sendMsg) Notify({script::Value("CUTSCENE_START"), script::Value(scriptName)});
}

void Cutscene::Stop() {
  playing_ = false;
  SetHooks(0);
  engine::Ref<Cutscene> self(this);
  if (sendMsg) Notify({script::Value("CUTSCENE_END")});
  if (self && playEndDestroy) engine::Destroy(gameObject());
}

void Cutscene::Update() {
  if (!playing_) return;
  if (curTime_ >= totalTime) {
    Stop();
    return;
  }
  curTime_ += engine::Time::deltaTime();
  UpdateCutscene(curTime_);
}

void Cutscene::UpdateCutscene(float time) {
  // The pass works on the arrays as they were when it began (a handler may replace them); the
  // copies reuse their storage from frame to frame.
  passActions_.assign(actions.begin(), actions.end());
  passEvents_.assign(events.begin(), events.end());
  engine::Ref<Cutscene> self(this);
  RunPass(time, self);
  if (self) {
    passActions_.clear();
    passEvents_.clear();
  }
}

void Cutscene::RunPass(float time, const engine::Ref<Cutscene>& self) {
  // A handler that stops or destroys the cutscene ends the pass.
  auto going = [&] { return self && playing_; };
  for (size_t i = 0; i < passActions_.size(); ++i) {
    CutsceneAction* a = passActions_[i].get();
    if (!a) continue;
    if (a->playing)
      a->UpdateAction(time);
    else if (time >= a->startTime)
      a->Play();
    if (!going()) return;
  }
  for (size_t i = 0; i < passEvents_.size(); ++i) {
    CutsceneEvent* e = passEvents_[i].get();
    if (!e || e->playing || time < e->startTime) continue;
    e->Fire(this);
    if (!going()) return;
  }
}
