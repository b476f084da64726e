#pragma once
// The loading view: shows the loading panel from "LoadingStart" to "LoadingEnd", with the
// status texts of extraction and update in its text and the progress in its slider. It hears
// every provisioning message, because the start-up adds it before any manager.
#include <any>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "framework/facade/NotiConst.h"
#include "framework/facade/View.h"

class AppView : public View {
 public:
  // Leaves the controller before its members go: the download worker may be delivering.
  ~AppView() override;

  // "LoadingStart", "LoadingProgress", "LoadingEnd", "UpdateExtract", "UpdateProgress",
  // "UpdateMessage", "UpdateDownload".
  static std::vector<std::string> MessageList();

  void Awake() override;
  // "UpdateProgress" and "UpdateDownload" come from the download worker's thread; only the
  // first does anything, and it hands its value to the main thread.
  void OnMessage(IMessage& message) override;

  // Shows the panel (once) under the object tagged "Canvas", with its status text and slider
  // bound.
  void LoadingStart(const std::any& data);
  void LoadingProgress(const std::string& msg);
  // A fraction ("0.25") moves the slider; the worker's transfer speed ("12.50 kb/s") is no
  // fraction and is kept as the speed instead.
  void UpdateProgress(const std::string& msg);
  // The worker's report: the slider shows how far the whole update has come.
  void UpdateProgress(const NotiConst::MsgUpdateProgress& msg);
  void LoadingEnd();
  void PassUpdate() {}

  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> text;
  engine::Ref<engine::Slider> progress;

  // The last transfer speed the worker reported, while the panel is shown.
  const std::string& speed() const { return speed_; }
  // The last report over the whole update, while the panel is shown.
  const std::optional<NotiConst::MsgUpdateProgress>& update() const { return update_; }

 private:
  std::string message;
  engine::Ref<AppView> self_;  // copied by other threads to reach this view on the main thread
  std::string speed_;
  std::optional<NotiConst::MsgUpdateProgress> update_;
};
