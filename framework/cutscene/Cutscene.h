#pragma once
// Plays a short fixed timeline once per life of the component: at given times it activates
// objects and starts their motion (actions), and fires named events to the scripts and to the
// event scripts of a target. The scripts hear "CUTSCENE_START" and "CUTSCENE_END" through the
// global function sendMsg.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "framework/cutscene/CutsceneAction.h"
#include "framework/cutscene/CutsceneEvent.h"
#include "script/Value.h"

class Cutscene : public engine::Behaviour {
 public:
  Cutscene() { SetHooks(0); }

  float totalTime = 0;
  bool playOnStart = false;
  bool playEndDestroy = false;
  bool sendMsg = true;
  std::string colliderTag = "Player";
  std::string scriptName;
  // Shared with the scripts: a record a script keeps stays valid when the array is replaced.
  std::vector<std::shared_ptr<CutsceneAction>> actions;
  std::vector<std::shared_ptr<CutsceneEvent>> events;

  // Starts the timeline unless it has been started before.
  void Play();
  // Stops the clock, notifies the scripts, and destroys the object if so configured.
  void Stop();

  bool isPlaying() const { return playing_; }
  bool isPlay() const { return isPlay_; }
  float curTime() const { return curTime_; }

  // Calls the scripts' global sendMsg with `args`. Dropped without a running script host; a
  // script error is logged and goes no further.
  static void Notify(const script::Values& args);

  void Start() override;
  void Update() override;

 private:
  void UpdateCutscene(float time);
  void RunPass(float time, const engine::Ref<Cutscene>& self);

  bool playing_ = false;
  bool isPlay_ = false;
  float curTime_ = 0;
  std::vector<std::shared_ptr<CutsceneAction>> passActions_;
  std::vector<std::shared_ptr<CutsceneEvent>> passEvents_;
};
