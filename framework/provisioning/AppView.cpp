/*
 * Shows a loading panel and drives its text and slider from facade messages. OnMessage picks the
 * action by name: the loading messages and UPDATE_MESSAGE act at once on the calling thread, while
 * UPDATE_PROGRESS is queued for the main thread. LoadingStart fills the panel, text and slider
 * handles and LoadingEnd clears them; progress that arrives outside that span changes nothing.
 */
#include "framework/provisioning/AppView.h"

#include <cctype>
#include <charconv>

#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "framework/facade/Controller.h"
#include "framework/facade/IMessage.h"
#include "framework/facade/Message.h"
#include "framework/facade/NotiConst.h"

HOSTWERK_COMPONENT(AppView, View);

std::vector<std::string> AppView::MessageList() {
  return {NotiConst::LOADING_START,  NotiConst::LOADING_PROGRESS, NotiConst::LOADING_END,    NotiConst::UPDATE_EXTRACT,
          NotiConst::UPDATE_PROGRESS, NotiConst::UPDATE_MESSAGE,   NotiConst::UPDATE_DOWNLOAD};
}

AppView::~AppView() { Controller::ForgetView(this); }

void AppView::Awake() {
  // Set before registering, since OnMessage copies it into the work it queues.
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
    if (auto* p = std::any_cast<NotiConst::MsgProgress>(&message.Body())) {
      LoadingProgress(p->notice);
      if (engine::Slider* s = progress.get()) s->set_value(p->progress);
    } else {
      LoadingProgress(Message::BodyText(message.Body()));
    }
  } else if (name == NotiConst::UPDATE_MESSAGE) {
    LoadingProgress(Message::BodyText(message.Body()));
  } else if (name == NotiConst::LOADING_END) {
    LoadingEnd();
  } else if (name == NotiConst::UPDATE_PROGRESS) {
    // Scene objects belong to the main thread.
    if (auto* p = std::any_cast<NotiConst::MsgUpdateProgress>(&message.Body())) {
      // The handle is looked up again when the queued call runs, so a view destroyed in between is
      // skipped. The body is copied because the message may be gone by then.
      engine::MainThreadQueue::Post([view = self_, msg = *p] {
        if (AppView* v = view.get()) v->UpdateProgress(msg);
      });
    } else {
      engine::MainThreadQueue::Post([view = self_, msg = Message::BodyText(message.Body())] {
        if (AppView* v = view.get()) v->UpdateProgress(msg);
      });
    }
  }
}

void AppView::LoadingStart(const std::any&) {
  // A repeated start keeps the panel already shown.
  if (panel) return;
  // A null result from either the load or the cast, so a missing template or one of another type,
  // ends at the error below.
  auto* prefab = dynamic_cast<engine::GameObject*>(engine::Resources::Load("PanelLoading", "GameObject"));
  if (!prefab) {
    engine::Log::Error("AppView: the loading panel template \"PanelLoading\" is missing");
    return;
  }
  engine::GameObject* canvas = engine::GameObject::FindWithTag("Canvas");
  engine::GameObject* instance = engine::Instantiate(prefab, canvas ? canvas->transform() : nullptr);
  instance->set_name("PanelLoading");
  panel = instance;
  text = instance->GetComponentInChildren<engine::Text>(true);
  progress = instance->GetComponentInChildren<engine::Slider>(true);
}

void AppView::LoadingProgress(const std::string& msg) {
  if (engine::Text* t = text.get()) t->set_text(msg);
}

// Tells a bare number from a speed text by what follows the number: "0.5" moves the slider to 0.5,
// while "350 KB/s" leaves "KB/s" over and is kept whole as the speed. Text that does not start
// with a number, or whose number does not fit a float, is ignored.
void AppView::UpdateProgress(const std::string& msg) {
  size_t start = 0;
  while (start < msg.size() && std::isspace(static_cast<unsigned char>(msg[start]))) ++start;
  float value = 0;
  const char* end = msg.data() + msg.size();
  auto [stop, ec] = std::from_chars(msg.data() + start, end, value);
  if (ec != std::errc() || stop == msg.data() + start) return;
  std::string_view rest(stop, static_cast<size_t>(end - stop));
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
  if (rest.empty()) {
    if (engine::Slider* s = progress.get()) s->set_value(value);
  } else if (panel) {
    speed_ = msg;
  }
}

void AppView::UpdateProgress(const NotiConst::MsgUpdateProgress& msg) {
  // A queued update can run after LoadingEnd; without this check it would refill the speed and
  // update just cleared.
  if (!panel) return;
  if (engine::Slider* s = progress.get()) s->set_value(msg.progress);
  speed_ = msg.speed;
  update_ = msg;
}

void AppView::LoadingEnd() {
  if (engine::GameObject* p = panel.get()) engine::Destroy(p);
  // Clearing the handle lets the next LoadingStart pass its check and build a new panel.
  panel.reset();
  text.reset();
  progress.reset();
  speed_.clear();
  update_.reset();
}
