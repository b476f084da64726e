// Messages sent from several threads while views register and change their names; run under
// ThreadSanitizer too; and views destroyed while another thread delivers to them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/ProcessState.h"
#include "engine/core/World.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/Controller.h"
#include "framework/facade/ControllerCommand.h"
#include "framework/facade/IMessage.h"
#include "framework/facade/IView.h"

namespace {

struct CountingView : IView {
  void OnMessage(IMessage& m) override {
    if (m.Name() == "Tick") ++ticks;
    if (m.Name() == "Other") ++others;
  }
  std::atomic<int> ticks{0};
  std::atomic<int> others{0};
};

std::atomic<int> commandRuns{0};
struct TickCommand : ControllerCommand {
  void Execute(IMessage&) override { ++commandRuns; }
};

TEST(ControllerThreads, MessagesFromSeveralThreadsWhileViewsRegister) {
  engine::ProcessState::ResetAll();
  AppFacade* facade = AppFacade::Instance();  // first use on this (the main) thread
  Controller* controller = Controller::Instance();

  constexpr int kSenders = 4;
  constexpr int kMessages = 2000;
  constexpr int kLateViews = 200;

  CountingView steady;
  controller->RegisterViewCommand(&steady, {"Tick"});
  commandRuns = 0;

  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kSenders; ++t)
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kMessages; ++i) {
        facade->SendMessageCommand("Tick");
        facade->SendMessageCommand("Bound");
        (void)controller->HasCommand("Bound");
      }
    });

  // Meanwhile: views join and leave, names are added and removed, a binding comes and goes.
  std::vector<std::unique_ptr<CountingView>> late;
  threads.emplace_back([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kLateViews; ++i) {
      auto v = std::make_unique<CountingView>();
      controller->RegisterViewCommand(v.get(), {"Tick", "Other"});
      controller->RemoveViewCommand(v.get(), {"Other"});
      late.push_back(std::move(v));
      controller->RegisterCommand("Bound", CommandType::Of<TickCommand>());
      controller->RemoveCommand("Bound");
    }
  });
  go = true;
  for (auto& t : threads) t.join();

  EXPECT_EQ(steady.ticks, kSenders * kMessages) << "a view registered throughout hears every message";
  for (auto& v : late) {
    EXPECT_LE(v->ticks, kSenders * kMessages);
    EXPECT_EQ(v->others, 0);
    EXPECT_EQ(controller->ViewCommands(v.get()), (std::vector<std::string>{"Tick"}));
  }
  EXPECT_LE(commandRuns, kSenders * kMessages);
  EXPECT_FALSE(controller->HasCommand("Bound"));

  // Everything sent after the threads end reaches every view still registered.
  facade->SendMessageCommand("Tick");
  EXPECT_EQ(steady.ticks, kSenders * kMessages + 1);
  std::vector<IView*> gone;
  for (auto& v : late) gone.push_back(v.get());
  late.clear();
  for (IView* v : gone) EXPECT_FALSE(controller->HasView(v)) << "a destroyed view leaves the controller";
  engine::ProcessState::ResetAll();
}

// A view that is inside a delivery from a worker when the main thread destroys it: the
// destruction waits for the delivery to end, and no delivery starts after it.
struct SlowView : IView {
  ~SlowView() override {
    destroying = true;
    Controller::ForgetView(this);
    destroyedAfterDelivery = delivered.load();
  }
  void OnMessage(IMessage&) override {
    entered = true;
    // Still busy well after the destruction began.
    while (!destroying) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    delivered = true;
  }
  std::atomic<bool> entered{false}, destroying{false}, delivered{false};
  static inline bool destroyedAfterDelivery = false;
};

TEST(ControllerThreads, AViewDestroyedDuringAWorkersDeliveryWaitsForIt) {
  engine::ProcessState::ResetAll();
  AppFacade* facade = AppFacade::Instance();
  for (int round = 0; round < 5; ++round) {
    auto* view = new SlowView;
    Controller::Instance()->RegisterViewCommand(view, {"Slow"});
    std::thread worker([&] { facade->SendMessageCommand("Slow"); });
    while (!view->entered) std::this_thread::yield();
    SlowView::destroyedAfterDelivery = false;
    delete view;  // while the worker is still inside OnMessage
    EXPECT_TRUE(SlowView::destroyedAfterDelivery) << "round " << round;
    worker.join();
    EXPECT_FALSE(Controller::Instance()->HasView(view));
  }
  // A view destroyed from inside its own delivery, on the same thread, does not wait for itself.
  struct SelfDestroying : IView {
    void OnMessage(IMessage&) override { delete this; }
  };
  auto* self = new SelfDestroying;
  Controller::Instance()->RegisterViewCommand(self, {"Once"});
  facade->SendMessageCommand("Once");
  EXPECT_FALSE(Controller::Instance()->HasView(self));
}

}  // namespace
