/*
 * Runs the game's start-up on a simulated device and checks its order and its results. A boot
 * object carrying Main is created, one frame lets Main start the facade, and the managers are then
 * found on the object named GameManager. A witness registered before that frame records the state
 * at the moment loading is announced. Further tests cover a repeated start-up, one that fails, and
 * the way a socket message travels from the facade's command to the script call. Process-wide
 * state is reset before and after each test, since the facade and the controller are singletons.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/Controller.h"
#include "framework/facade/IMessage.h"
#include "framework/facade/Manager.h"
#include "framework/facade/NotiConst.h"
#include "framework/net/ByteBuffer.h"
#include "framework/net/SocketCommand.h"
#include "framework/provisioning/AppView.h"
#include "framework/provisioning/GameManager.h"
#include "framework/scripting/Util.h"
#include "framework/startup/Main.h"
#include "support/TempDir.h"

namespace {

constexpr float kFrame = 1.0f / 30;

// Used both before and after each test, so it must leave the same state whatever the test has
// done.
void ResetAll() {
  engine::ProcessState::ResetAll();
  // A phone with no package: the game manager's paths stay inside a folder of this test.
  static TempDir device;
  engine::Application::set_platform(engine::RuntimePlatform::Android);
  engine::Application::set_persistentDataPath(device.path().string());
  engine::Application::set_dataPath((device / "no-package.apk").string());
  // Resets once more with the platform and paths in place, so that nothing set up before them is
  // carried into the test.
  engine::ProcessState::ResetAll();
  // These start values let the test of the game manager's creation tell a setting made by the
  // start-up from one that was there already: SystemSetting, for example, has to turn into
  // NeverSleep.
  engine::Application::set_targetFrameRate(-1);
  engine::Screen::set_sleepTimeout(engine::SleepTimeout::SystemSetting);
}

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  Controller& controller() { return *Controller::Instance(); }
  // The first scene: the boot object carrying Main.
  engine::GameObject* BootScene() {
    // The name matters: the start-up looks up the object for its managers by it and fails when
    // there is none.
    auto* boot = engine::GameObject::Create("GameManager");
    boot->AddComponent<Main>();
    return boot;
  }
};

// What the start-up looked like when the game manager announced the loading panel.
struct LoadingStartWitness : IView {
  // Takes its readings while the message is being delivered. After the frame everything exists,
  // and the order could no longer be told.
  void OnMessage(IMessage& m) override {
    if (m.Name() != NotiConst::LOADING_START) return;
    ++heard;
    auto* boot = engine::GameObject::Find("GameManager");
    appViewPresent = boot && boot->GetComponent<AppView>();
    dispatchBound = AppFacade::Instance()->HasCommand(NotiConst::DISPATCH_MESSAGE);
    // The cast throws if the body is anything other than a std::string, so a changed message type
    // doesn't pass unnoticed.
    body = std::any_cast<std::string>(m.Body());
  }
  int heard = 0;
  bool appViewPresent = false;
  bool dispatchBound = false;
  std::string body;
};

// Gives the type names in the order in which the object holds its components, which the tests read
// as the order of adding.
std::vector<std::string> ComponentNames(engine::GameObject* go) {
  std::vector<std::string> out;
  for (auto& c : go->components()) out.push_back(c->TypeName());
  return out;
}

TEST_F(StartUpTest, TheFirstFrameRunsTheStepsInOrder) {
  auto* boot = BootScene();
  LoadingStartWitness witness;
  // Registered before the frame, because the loading message is sent during it and would otherwise
  // be missed.
  controller().RegisterViewCommand(&witness, {NotiConst::LOADING_START});
  // Checked as a precondition: if the environment is refused, the checks below would say nothing
  // about the order of steps.
  ASSERT_TRUE(Util::CheckEnvironment());

  engine::Player::Step(kFrame);

  // The list has to match exactly, so a manager that is added, dropped or moved in the start-up
  // needs a change here too.
  EXPECT_EQ(ComponentNames(boot), (std::vector<std::string>{"Transform", "Main", "AppView", "LuaManager", "ResourceManager", "AssetBundleManager", "GameManager"}))
      << "the loading view comes before every manager";
  EXPECT_EQ(witness.heard, 1);
  EXPECT_TRUE(witness.appViewPresent) << "the loading view exists when the game manager starts";
  EXPECT_TRUE(witness.dispatchBound) << "DispatchMessage is bound before the managers";
  EXPECT_EQ(witness.body, "正在准备游戏");

  auto* appView = boot->GetComponent<AppView>();
  ASSERT_NE(appView, nullptr);
  // The panel exists only if the loading view was already listening when the message was sent, so
  // this confirms the order from the view's side.
  EXPECT_TRUE(appView->panel) << "the loading view heard LoadingStart";

  AppFacade* facade = AppFacade::Instance();
  // The start-up command is unbound once it has succeeded, while the message command stays for the
  // rest of the run.
  EXPECT_FALSE(facade->HasCommand(NotiConst::START_UP));
  EXPECT_TRUE(facade->HasCommand(NotiConst::DISPATCH_MESSAGE));
  auto* gm = facade->GetManager<GameManager>(ManagerName::Game);
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm, boot->GetComponent<GameManager>());
  EXPECT_TRUE(gm->downloadFiles.empty());
}

TEST_F(StartUpTest, TheGameManagersCreation) {
  auto* boot = BootScene();
  engine::Player::Step(kFrame);
  auto* gm = boot->GetComponent<GameManager>();
  ASSERT_NE(gm, nullptr);

  EXPECT_EQ(boot->scene(), engine::SceneManager::DontDestroyOnLoadScene()) << "the boot object survives scene loads";
  EXPECT_EQ(controller().ViewCommands(gm), (std::vector<std::string>{NotiConst::REBOOT_GAME}));
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
  EXPECT_EQ(engine::Application::targetFrameRate(), AppConst::GameFrameRate);

  // A single-mode load replaces the current scene; the boot object must still be found since it
  // was moved out of it.
  engine::SceneManager::BeginSceneLoad("Next", engine::LoadSceneMode::Single);
  EXPECT_EQ(engine::GameObject::Find("GameManager"), boot);

  engine::LogCapture log;
  // Destroyed at once rather than at the end of the frame, so the log line and the removal from
  // the controller can be checked right here. The pointer gm serves only as a key after this.
  engine::DestroyImmediate(gm);
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "~GameManager was destroyed"), 1u);
  EXPECT_FALSE(controller().HasView(gm));
}

// The first start-up has removed its own command, so a second call finds nothing to run: no
// component is added and loading isn't announced again.
TEST_F(StartUpTest, ASecondStartUpChangesNothing) {
  auto* boot = BootScene();
  engine::Player::Step(kFrame);
  LoadingStartWitness witness;
  // Registered after the first start-up, so the count covers the second one alone and must stay at
  // 0.
  controller().RegisterViewCommand(&witness, {NotiConst::LOADING_START});
  const auto before = ComponentNames(boot);

  AppFacade::Instance()->StartUp();
  // Gives anything that had been wrongly added a frame to start and make itself heard.
  engine::Player::Step(kFrame);

  EXPECT_EQ(ComponentNames(boot), before);
  EXPECT_EQ(witness.heard, 0);
  EXPECT_EQ(AppFacade::Instance()->GetManager<GameManager>(ManagerName::Game), boot->GetComponent<GameManager>());
}

// The only object has another name, so the first manager has nowhere to go and the error must name
// the missing GameManager.
TEST_F(StartUpTest, WithoutTheBootObjectTheStartUpFailsAtTheFirstManager) {
  engine::GameObject::Create("Elsewhere");
  try {
    AppFacade::Instance()->StartUp();
    FAIL() << "expected the start-up to fail";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("GameManager"), std::string::npos) << e.what();
  }
  // In contrast to a successful run, the command is still bound, so the start-up can be tried
  // again. The message command is bound too, since that step comes before the managers.
  EXPECT_TRUE(AppFacade::Instance()->HasCommand(NotiConst::START_UP)) << "a failed start-up keeps its binding";
  EXPECT_TRUE(AppFacade::Instance()->HasCommand(NotiConst::DISPATCH_MESSAGE));
  EXPECT_EQ(AppFacade::Instance()->GetManager<GameManager>(ManagerName::Game), nullptr);
}

// Main's own object plays no part in where the managers go: they are placed on the object named
// GameManager, not on Bootstrap.
TEST_F(StartUpTest, MainMayLiveOnAnotherObjectOfTheFirstScene) {
  auto* boot = engine::GameObject::Create("GameManager");
  engine::GameObject::Create("Bootstrap")->AddComponent<Main>();
  engine::Player::Step(kFrame);
  EXPECT_NE(boot->GetComponent<GameManager>(), nullptr);
}

// Asking for a manager that was never registered gives null, both through a view's accessors and
// through the facade, so callers have to check.
TEST_F(StartUpTest, ManagersNobodyRegistersReadAsEmpty) {
  BootScene();
  engine::Player::Step(kFrame);
  auto* user = engine::GameObject::Create("user")->AddComponent<View>();
  EXPECT_EQ(user->SoundManager(), nullptr);
  EXPECT_EQ(user->TimerManager(), nullptr);
  for (const char* name : {ManagerName::Timer, ManagerName::Sound, ManagerName::Panel, ManagerName::Network})
    EXPECT_EQ(AppFacade::Instance()->GetManager<Manager>(name), nullptr) << name;
  EXPECT_EQ(AppFacade::Instance()->GetManager<Manager>(ManagerName::Thread), nullptr) << "update mode is off";
}

TEST_F(StartUpTest, DispatchMessageReachesTheScriptCall) {
  BootScene();
  engine::Player::Step(kFrame);
  AppFacade* facade = AppFacade::Instance();

  struct Call {
    int32_t id;
    std::shared_ptr<ByteBuffer> buffer;
  };
  std::vector<Call> calls;

  // With no script call set, a message with a body can't be delivered and gives a warning; one
  // without a body is dropped silently before that.
  SocketCommand::SetScriptCall(nullptr);  // as if there were no script host
  engine::LogCapture log;
  facade->SendMessageCommand(NotiConst::DISPATCH_MESSAGE);  // no body: nothing at all
  EXPECT_TRUE(log.Lines().empty());

  auto buffer = std::make_shared<ByteBuffer>(std::vector<uint8_t>{1, 2, 3});
  SocketCommand::Payload payload{104, buffer};
  facade->SendMessageCommand(NotiConst::DISPATCH_MESSAGE, payload);
  // The same message is sent twice on purpose: the single warning counted below shows that repeats
  // are not logged.
  facade->SendMessageCommand(NotiConst::DISPATCH_MESSAGE, payload);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Network.OnSocket"), 1u) << "no script host: warned once";

  // Records every call, so that the tests below can look at exactly what came through.
  SocketCommand::SetScriptCall([&](int32_t id, const std::shared_ptr<ByteBuffer>& b) { calls.push_back({id, b}); });
  facade->SendMessageCommand(NotiConst::DISPATCH_MESSAGE);
  facade->SendMessageCommand(NotiConst::DISPATCH_MESSAGE, payload);
  // An id of -1 and a null buffer are passed on unchanged; only a missing body stops a message.
  facade->SendMessageCommand(NotiConst::DISPATCH_MESSAGE, SocketCommand::Payload{-1, nullptr});
  // Three messages were sent since the call was set, and the one without a body doesn't count. The
  // assert stops the test before the indexing below could run past the end.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].id, 104);
  EXPECT_EQ(calls[0].buffer, buffer) << "the same buffer object, not a copy";
  EXPECT_EQ(calls[1].id, -1);
  EXPECT_EQ(calls[1].buffer, nullptr);

  try {
    // A body of another type is reported to the sender by an exception that names the command, and
    // the script call must not run: the count stays at 2.
    facade->SendMessageCommand(NotiConst::DISPATCH_MESSAGE, std::string("not a pair"));
    FAIL() << "a body of the wrong kind is an error for the sender";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("DispatchMessage"), std::string::npos) << e.what();
  }
  EXPECT_EQ(calls.size(), 2u);
}

// The loading view's own tests are in tests/framework/provisioning/AppViewTest.cpp.

}  // namespace
