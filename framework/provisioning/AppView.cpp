#include "framework/provisioning/AppView.h"

#include <cctype>
#include <charconv>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "framework/core/IMessage.h"
#include "framework/core/Message.h"
#include "framework/core/NotiConst.h"

HOSTWERK_COMPONENT(AppView, View);

std::vector<std::string> AppView::MessageList() {
  return {NotiConst::LOADING_START,   NotiConst::LOADING_PROGRESS, NotiConst::LOADING_END,
          NotiConst::UPDATE_EXTRACT,  NotiConst::UPDATE_PROGRESS,  NotiConst::UPDATE_MESSAGE,
          NotiConst::UPDATE_DOWNLOAD};
}

void AppView::Awake() {
  self_ = this;
  // Once for each name, however often a view is created.
  RemoveMessage(this, MessageList());
  RegisterMessage(this, MessageList());
}

void AppView::OnMessage(IMessage& message) {
  const std::string& name = message.Name();
  if (name == NotiConst::LOADING_START) {
    LoadingStart(message.Body());
  } else if (name == NotiConst::LOADING_PROGRESS) {
    if (auto* p = std::any_cast<NotiConst::MsgProgress>(&message.Body()))
      LoadingProgress(p->notice);
    else
      LoadingProgress(Message::BodyText(message.Body()));
  } else if (name == NotiConst::UPDATE_MESSAGE) {
    LoadingProgress(Message::BodyText(message.Body()));
  } else if (name == NotiConst::LOADING_END) {
    LoadingEnd();
  } else if (name == NotiConst::UPDATE_PROGRESS) {
    engine::MainThreadQueue::Post([view = self_, text = Message::BodyText(message.Body())] {
      if (AppView* v = view.get()) v->UpdateProgress(text);
    });
  }
}

void AppView::LoadingStart(const std::any& data) {
  if (panel) return;
  if (auto* text = std::any_cast<std::string>(&data)) engine::Log::Info(*text);
  // The panel template's instance goes here; until the template is loaded it is a bare object.
  engine::GameObject* instance = engine::GameObject::Create("PanelLoading");
  if (engine::GameObject* canvas = engine::GameObject::FindWithTag("Canvas"))
    instance->transform()->SetParent(canvas->transform(), false);
  instance->set_name("PanelLoading");
  panel = instance;
}

void AppView::LoadingProgress(const std::string& msg) {
  status_ = msg;
  engine::Log::Info(msg);
}

void AppView::UpdateProgress(const std::string& msg) {
  // The worker sends a speed ("12.50 kb/s"): its leading number is the value.
  size_t start = 0;
  while (start < msg.size() && std::isspace(static_cast<unsigned char>(msg[start]))) ++start;
  float value = 0;
  auto [end, ec] = std::from_chars(msg.data() + start, msg.data() + msg.size(), value);
  if (ec == std::errc() && end != msg.data() + start) progressValue_ = value;
}

void AppView::LoadingEnd() {
  if (engine::GameObject* p = panel.get()) engine::Destroy(p);
  panel.reset();
  status_.clear();
  progressValue_.reset();
}
