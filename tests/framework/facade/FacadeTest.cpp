/*
 * Checks how a message sent through the facade reaches a bound command or, failing that, the
 * registered views, and how managers are registered, looked up and removed. The fixture resets
 * process state before and after each of its tests, so no test depends on bindings left by
 * another. The test commands and views report to one shared journal that outlives a test, so a
 * test that reads it clears it first. Message text is checked apart from this, as a plain table
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/World.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/Controller.h"
#include "framework/facade/ControllerCommand.h"
#include "framework/facade/Manager.h"
#include "framework/facade/Message.h"
#include "framework/facade/NotiConst.h"
#include "framework/facade/View.h"
#include "framework/net/ByteBuffer.h"

namespace {

void ResetAll() {
  engine::ProcessState::ResetAll();
}

class FacadeTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  // Fetched on each call and not stored in the fixture, so nothing obtained before a reset is
  // carried past it.
  AppFacade& facade() { return *AppFacade::Instance(); }
  Controller& controller() { return *Controller::Instance(); }
};

// Everything the test commands and views saw, in order.
std::vector<std::string>& Journal() {
  // Built on first use and kept until the process ends; callers append to and clear the same
  // vector through the reference.
  static std::vector<std::string> j;
  return j;
}

struct CountingCommand : ControllerCommand {
  // Counts constructions, not runs, and is shared by all instances, so a test sets it to 0 before
  // it relies on it.
  static inline int made = 0;
  CountingCommand() { ++made; }
  void Execute(IMessage& m) override { Journal().push_back("command:" + m.Name() + ":" + Message::BodyText(m.Body())); }
};

struct ThrowingCommand : ControllerCommand {
  void Execute(IMessage&) override { throw std::runtime_error("command failed"); }
};

struct RecordingView : IView {
  explicit RecordingView(std::string n) : name(std::move(n)) {}
  void OnMessage(IMessage& m) override { Journal().push_back(name + ":" + m.Name()); }
  std::string name;
};

struct ThrowingView : IView {
  void OnMessage(IMessage&) override { throw std::runtime_error("view failed"); }
};

// ManagerA and ManagerB share only the Manager base: either converts to Manager, but neither to
// the other. The wrong-class checks depend on that.
class ManagerA : public Manager {
 public:
};
class ManagerB : public Manager {
 public:
};

// A scene view that records what it hears, and may destroy another view when it hears "X".
class SceneView : public View {
 public:
  void OnMessage(IMessage& m) override {
    Journal().push_back(name() + ":" + m.Name());
    // Destroys at once, not at the end of the frame, so the victim is already gone while the
    // delivery that called this view is still under way.
    if (victim) engine::DestroyImmediate(victim.get());
  }
  engine::Ref<engine::GameObject> victim;
};

TEST(MessageText, ToStringShowsNameBodyAndTypeWithNullForMissingParts) {
  auto buffer = std::make_shared<ByteBuffer>();
  struct Case {
    Message message;
    const char* expected;
  };
  // A missing part prints as null, while an empty string prints as nothing, so the two stay
  // distinct: std::any{} gives "Body:null" and std::string("") gives "Body:".
  Case cases[] = {
      {Message("N"), "Notification Name: N\nBody:null\nType:null"},
      {Message("LoadingStart", std::string("正在准备游戏")), "Notification Name: LoadingStart\nBody:正在准备游戏\nType:null"},
      {Message("A", std::string("b"), std::string("t")), "Notification Name: A\nBody:b\nType:t"},
      {Message("A", std::any{}, std::string("t")), "Notification Name: A\nBody:null\nType:t"},
      {Message("A", std::string(""), std::string("")), "Notification Name: A\nBody:\nType:"},
      {Message("A", int32_t{42}), "Notification Name: A\nBody:42\nType:null"},
      {Message("P", NotiConst::MsgProgress{"half", 0.5f}), "Notification Name: P\nBody:MsgProgress(half, 0.5)\nType:null"},
      // Scripts and logs see the worker's report as the speed text it carries.
      {Message("U", NotiConst::MsgUpdateProgress{"12.50 kb/s", 1, 2, 0, 0.5f}), "Notification Name: U\nBody:12.50 kb/s\nType:null"},
      {Message("D", std::pair<int32_t, std::shared_ptr<ByteBuffer>>{7, buffer}),
       "Notification Name: D\nBody:[7, ByteBuffer]\nType:null"},
  };
  for (auto& c : cases) EXPECT_EQ(c.message.ToString(), c.expected);
}

// A bound command takes the message alone: the view also registered for X, yet it hears only Y.
// Two X messages construct two commands, so made goes from 0 to 2, and a name without any receiver
// is dropped silently.
TEST_F(FacadeTest, CommandsAreMadeFreshForEachMessageAndHideViewsOfTheSameName) {
  Journal().clear();
  CountingCommand::made = 0;
  RecordingView view("v");
  facade().RegisterCommand<CountingCommand>("X");
  controller().RegisterViewCommand(&view, {"X", "Y"});

  facade().SendMessageCommand("X", std::string("one"));
  facade().SendMessageCommand("X", std::string("two"));
  facade().SendMessageCommand("Y");
  facade().SendMessageCommand("nobody listens");

  EXPECT_EQ(CountingCommand::made, 2);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"command:X:one", "command:X:two", "v:Y"}));
}

TEST_F(FacadeTest, CommandBindingsReplaceAndRemove) {
  Journal().clear();
  facade().RegisterCommand<ThrowingCommand>("X");
  facade().RegisterCommand<CountingCommand>("X");  // replaces
  EXPECT_TRUE(facade().HasCommand("X"));
  // This would throw if the first binding were still in force, alone or beside the second.
  facade().SendMessageCommand("X");
  facade().RemoveCommand("X");
  facade().RemoveCommand("X");  // not bound any more: nothing
  EXPECT_FALSE(facade().HasCommand("X"));
  facade().SendMessageCommand("X");
  // One entry for two sends of X: the second came after the removal and found neither command nor
  // view.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"command:X:null"}));

  facade().RegisterMultiCommand(CommandType::Of<CountingCommand>(), {"A", "B"});
  EXPECT_TRUE(facade().HasCommand("A"));
  EXPECT_TRUE(facade().HasCommand("B"));
  facade().RemoveMultiCommand({"A", "B"});
  EXPECT_FALSE(facade().HasCommand("A"));
  EXPECT_FALSE(facade().HasCommand("B"));
}

// Order follows a view's first registration under any name, not its registration for the name
// sent. The entries stand as second, first, third, so first hears M before third although third
// asked for M earlier.
TEST_F(FacadeTest, ViewsHearTheirNamesInRegistrationOrder) {
  Journal().clear();
  RecordingView first("first"), second("second"), third("third");
  controller().RegisterViewCommand(&second, {"M"});
  controller().RegisterViewCommand(&first, {"N"});
  controller().RegisterViewCommand(&third, {"M", "N"});
  controller().RegisterViewCommand(&first, {"M"});  // joins its existing entry: keeps its place
  controller().RegisterViewCommand(nullptr, {"M"});  // ignored
  facade().SendMessageCommand("M");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"second:M", "first:M", "third:M"}));
}

TEST_F(FacadeTest, RepeatedAndRemovedViewRegistrations) {
  Journal().clear();
  RecordingView v("v");
  controller().RegisterViewCommand(&v, {"A", "A"});
  EXPECT_EQ(controller().ViewCommands(&v), (std::vector<std::string>{"A", "A"}));
  // The view already has an entry, so only names missing from it are added: A is skipped and B
  // appended. The repeated A above was kept because the first call stored its list as given.
  controller().RegisterViewCommand(&v, {"A", "B"});
  EXPECT_EQ(controller().ViewCommands(&v), (std::vector<std::string>{"A", "A", "B"}));

  // Removal takes out one occurrence for each name listed, so A, A, B becomes A, B.
  controller().RemoveViewCommand(&v, {"A"});
  EXPECT_EQ(controller().ViewCommands(&v), (std::vector<std::string>{"A", "B"}));
  facade().SendMessageCommand("A");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"v:A"})) << "one A entry left: still called once";

  // C is not in the list and is passed over; the other two names still go.
  controller().RemoveViewCommand(&v, {"A", "B", "C"});
  EXPECT_TRUE(controller().HasView(&v)) << "the view keeps its empty entry";
  EXPECT_TRUE(controller().ViewCommands(&v).empty());
  facade().SendMessageCommand("A");
  // Still the entry from the earlier send, as the journal was not cleared in between.
  EXPECT_EQ(Journal().size(), 1u);

  RecordingView never("never");
  controller().RemoveViewCommand(&never, {"A"});  // no entry: nothing
  EXPECT_FALSE(controller().HasView(&never));
}

TEST_F(FacadeTest, FailuresReachTheSenderAndStopLaterViews) {
  Journal().clear();
  ThrowingView bad;
  RecordingView after("after");
  // The throwing view has to register first. The other way round, the recording view would write
  // to the journal before the exception and the check for an empty journal would fail.
  controller().RegisterViewCommand(&bad, {"V"});
  controller().RegisterViewCommand(&after, {"V"});
  EXPECT_THROW(facade().SendMessageCommand("V"), std::runtime_error);
  EXPECT_TRUE(Journal().empty());

  facade().RegisterCommand<ThrowingCommand>("C");
  EXPECT_THROW(facade().SendMessageCommand("C"), std::runtime_error);
}

TEST_F(FacadeTest, DestroyedViewsAreNeverCalled) {
  Journal().clear();
  auto* go = engine::GameObject::Create("holder");
  auto* a = go->AddComponent<SceneView>();
  a->set_name("a");
  auto* victimObject = engine::GameObject::Create("victim");
  auto* b = victimObject->AddComponent<SceneView>();
  b->set_name("b");
  // Registered before b, so a is called first and can destroy b before its turn comes.
  a->RegisterMessage(a, {"X"});
  b->RegisterMessage(b, {"X"});

  a->victim = victimObject;  // a destroys b while the message is being delivered
  facade().SendMessageCommand("X");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a:X"}));
  EXPECT_FALSE(controller().HasView(b));  // never dereferenced: the pointer is stale

  // Destroying the holder takes its component a along, and a leaves the controller without a
  // RemoveMessage call.
  engine::DestroyImmediate(go);
  Journal().clear();
  facade().SendMessageCommand("X");
  EXPECT_TRUE(Journal().empty());
}

TEST_F(FacadeTest, BaseRegistersOnlyNonEmptyLists) {
  auto* view = engine::GameObject::Create("v")->AddComponent<SceneView>();
  // An empty list creates no entry at all, unlike a view whose names were removed one by one,
  // which keeps an empty entry.
  view->RegisterMessage(view, {});
  EXPECT_FALSE(controller().HasView(view));
  // A null view is ignored even with names given; the list checked below comes from the next call
  // alone.
  view->RegisterMessage(nullptr, {"X"});
  view->RegisterMessage(view, {"X", "Y"});
  view->RemoveMessage(view, {});
  EXPECT_EQ(controller().ViewCommands(view), (std::vector<std::string>{"X", "Y"}));
  view->RemoveMessage(view, {"X"});
  EXPECT_EQ(controller().ViewCommands(view), (std::vector<std::string>{"Y"}));
}

TEST_F(FacadeTest, TheStartUpMessageRunsItsCommandAtMostOnce) {
  Journal().clear();
  CountingCommand::made = 0;
  EXPECT_TRUE(facade().HasCommand(NotiConst::START_UP)) << "the facade binds StartUp when it is made";
  facade().RegisterCommand<CountingCommand>(NotiConst::START_UP);  // stands in for the start-up
  facade().StartUp();
  EXPECT_FALSE(facade().HasCommand(NotiConst::START_UP));
  // The first StartUp removed the binding after its command ran, so neither this call nor the
  // direct send below finds a command, and made stays at 1.
  facade().StartUp();
  facade().SendMessageCommand(NotiConst::START_UP);
  EXPECT_EQ(CountingCommand::made, 1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"command:StartUp:null"}));
}

// The binding goes only once the command has returned. An exception leaves StartUp before that
// point, so the start-up message can be sent again.
TEST_F(FacadeTest, AStartUpThatFailsKeepsItsBinding) {
  facade().RegisterCommand<ThrowingCommand>(NotiConst::START_UP);
  EXPECT_THROW(facade().StartUp(), std::runtime_error);
  EXPECT_TRUE(facade().HasCommand(NotiConst::START_UP));
}

TEST_F(FacadeTest, ManagerRegistrationRules) {
  // AddManager<T> puts the component on the object of this name, so it has to exist before the
  // first add.
  auto* boot = engine::GameObject::Create("GameManager");

  // Null here does not mean failure: the manager was created and registered, and a caller that
  // needs the pointer has to look it up afterwards.
  EXPECT_EQ(facade().AddManager<ManagerA>("X"), nullptr) << "the first add returns nothing";
  auto* a = boot->GetComponent<ManagerA>();
  ASSERT_NE(a, nullptr) << "the manager is a component of the boot object";
  EXPECT_EQ(facade().AddManager<ManagerA>("X"), a) << "the second add returns the registered one";
  EXPECT_EQ(boot->GetComponents<ManagerA>().size(), 1u);

  auto* other = engine::GameObject::Create("other")->AddComponent<ManagerA>();
  // The name is taken, so the call changes nothing in the registry, and the manager on the other
  // object stays unregistered.
  facade().AddManager("X", other);
  EXPECT_EQ(facade().GetManager<ManagerA>("X"), a) << "the first registration stays";
  EXPECT_EQ(facade().GetManager<ManagerA>("unregistered"), nullptr);
  EXPECT_EQ(facade().GetManager<Manager>("X"), a) << "a base class of the manager is fine";

  try {
    facade().GetManager<ManagerB>("X");
    FAIL() << "a manager of another class must not convert";
  } catch (const std::logic_error& e) {
    // The message has to give the quoted name, the class that is registered and the class that was
    // asked for.
    std::string what = e.what();
    EXPECT_NE(what.find("\"X\""), std::string::npos) << what;
    EXPECT_NE(what.find("ManagerA"), std::string::npos) << what;
    EXPECT_NE(what.find("ManagerB"), std::string::npos) << what;
  }
  // A taken name makes the add return the registered manager as the requested type, so a wrong
  // class fails here just as in GetManager.
  EXPECT_THROW(facade().AddManager<ManagerB>("X"), std::logic_error);

  // The name is free at once, but the component lives on until the frame ends, which is why a step
  // is needed before the boot object is checked.
  facade().RemoveManager("X");
  EXPECT_EQ(facade().GetManager<ManagerA>("X"), nullptr);
  engine::Player::Step(1.0f / 30);  // the component goes at the end of the frame
  EXPECT_EQ(boot->GetComponent<ManagerA>(), nullptr);
  facade().RemoveManager("X");  // not registered: nothing
}

TEST_F(FacadeTest, ADestroyedManagerReadsAsEmptyAndItsNameStaysTaken) {
  auto* boot = engine::GameObject::Create("GameManager");
  facade().AddManager<ManagerA>("X");
  // Destroyed behind the facade's back, so the registry keeps the name with nothing alive under
  // it. Only RemoveManager frees a name for a new manager.
  engine::DestroyImmediate(boot->GetComponent<ManagerA>());
  EXPECT_EQ(facade().GetManager<ManagerA>("X"), nullptr);
  EXPECT_EQ(facade().GetManager<ManagerB>("X"), nullptr) << "nothing left to be of the wrong class";
  // The same null as a successful first add, though nothing was created; the component check below
  // tells the two apart.
  EXPECT_EQ(facade().AddManager<ManagerA>("X"), nullptr);
  EXPECT_EQ(boot->GetComponent<ManagerA>(), nullptr) << "no second manager under a taken name";
}

TEST_F(FacadeTest, AddingAManagerWithoutTheBootObjectFailsClearly) {
  engine::GameObject::Create("SomethingElse");
  try {
    facade().AddManager<ManagerA>("X");
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("GameManager"), std::string::npos) << e.what();
  }
  // The failed add leaves no half-made registration behind.
  EXPECT_EQ(facade().GetManager<ManagerA>("X"), nullptr);
}

TEST_F(FacadeTest, TheBootObjectIsCachedAndFoundAgainOnceDestroyed) {
  // Finding nothing is not remembered: the object created next is found by the following call.
  EXPECT_EQ(Facade::AppGameManager(), nullptr);
  auto* first = engine::GameObject::Create("GameManager");
  EXPECT_EQ(Facade::AppGameManager(), first);
  // A lookup by name would now find nothing, so getting the same object back proves that the cache
  // answered.
  first->set_name("renamed");
  EXPECT_EQ(Facade::AppGameManager(), first) << "cached, not looked up again";
  engine::DestroyImmediate(first);
  auto* second = engine::GameObject::Create("GameManager");
  EXPECT_EQ(Facade::AppGameManager(), second);
}

TEST_F(FacadeTest, BaseLooksManagersUpAgainWhenTheCachedOneIsGone) {
  auto* boot = engine::GameObject::Create("GameManager");
  auto* user = engine::GameObject::Create("user")->AddComponent<SceneView>();
  // The empty result is not kept either, since the same user finds the manager once it is
  // registered under "ResourceManager".
  EXPECT_EQ(user->ResManager<ManagerA>(), nullptr);
  EXPECT_EQ(user->SoundManager(), nullptr) << "nothing registers a sound manager";
  EXPECT_EQ(user->TimerManager(), nullptr) << "nothing registers a timer manager";

  facade().AddManager<ManagerA>("ResourceManager");
  auto* first = boot->GetComponent<ManagerA>();
  EXPECT_EQ(user->ResManager<ManagerA>(), first);

  facade().RemoveManager("ResourceManager");
  // Lets the removed component go before its successor is added; otherwise the boot object could
  // still hold both and GetComponent might give the old one.
  engine::Player::Step(1.0f / 30);
  facade().AddManager<ManagerA>("ResourceManager");
  auto* second = boot->GetComponent<ManagerA>();
  ASSERT_NE(second, nullptr);
  // Compared with second only. Checking that it differs from first would prove nothing, as a new
  // object may be given the address of a destroyed one.
  EXPECT_EQ(user->ResManager<ManagerA>(), second);
  EXPECT_EQ(user->facade(), AppFacade::Instance());
}

}  // namespace
