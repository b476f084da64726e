#pragma once
// The loading view: shows the loading panel from "LoadingStart" to "LoadingEnd" and the status
// texts of extraction and update in between. It hears every provisioning message, because the
// start-up adds it before any manager.
#include <any>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "framework/core/View.h"

class AppView : public View {
 public:
  const char* TypeName() const override { return "AppView"; }

  // "LoadingStart", "LoadingProgress", "LoadingEnd", "UpdateExtract", "UpdateProgress",
  // "UpdateMessage", "UpdateDownload".
  static std::vector<std::string> MessageList();

  void Awake() override;
  // "UpdateProgress" and "UpdateDownload" come from the download worker's thread; only the
  // first does anything, and it hands its value to the main thread.
  void OnMessage(IMessage& message) override;

  void LoadingStart(const std::any& data);
  void LoadingProgress(const std::string& msg);
  void UpdateProgress(const std::string& msg);
  void LoadingEnd();
  void PassUpdate() {}

  // The panel instance while it is shown.
  engine::Ref<engine::GameObject> panel;

  // The last status text and progress value, as the panel shows them.
  const std::string& status() const { return status_; }
  std::optional<float> progressValue() const { return progressValue_; }

 private:
  engine::Ref<AppView> self_;  // copied by other threads to reach this view on the main thread
  std::string status_;
  std::optional<float> progressValue_;
};
