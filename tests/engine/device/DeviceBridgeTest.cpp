// The device bridge stand-in and the delivery of messages to objects by name.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectMessage.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/device/DeviceBridge.h"

using engine::DeviceBridge;
using engine::DeviceBridgeError;
using engine::LogLevel;

namespace {

// Offers the three outcomes a delivery can have: the method throws, is not recognised (false), or
// is handled and its argument kept.
class Listener : public engine::Behaviour {
 public:
  bool ReceiveMessage(std::string_view method, std::string_view argument) override {
    if (method == "Throw") throw std::runtime_error("listener broke");
    if (method != "Hear") return false;
    heard.emplace_back(argument);
    return true;
  }
  std::vector<std::string> heard;
};

class DeviceBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
    // Provided after the reset, so the reset cannot drop it. The last entry names the method whose
    // two arguments set the receiving object and its method.
    DeviceBridge::Provide({"com.example.Device", {"setReceiver", "send"}, "setReceiver"});
  }
  void TearDown() override { engine::ProcessState::ResetAll(); }
  engine::LogCapture log;
};

TEST_F(DeviceBridgeTest, KnowsOnlyWhatItIsGiven) {
  EXPECT_THROW(DeviceBridge::Open("com.example.Other"), DeviceBridgeError);
  const auto h = DeviceBridge::Open("com.example.Device");
  EXPECT_THROW(DeviceBridge::CallStatic(h, "unknown", {}), DeviceBridgeError);
  EXPECT_THROW(DeviceBridge::CallStatic(h, "setReceiver", {"only one"}), DeviceBridgeError);
  // "token=s3cr3t" has 12 characters and the second text none, which gives the lengths in the log
  // line; the texts themselves must stay out of it.
  DeviceBridge::CallStatic(h, "send", {"token=s3cr3t", ""});
  EXPECT_TRUE(log.Contains(LogLevel::Info, "com.example.Device.send (text lengths: 12, 0)"));
  EXPECT_FALSE(log.Contains("s3cr3t"));
  DeviceBridge::Release(h);
  EXPECT_THROW(DeviceBridge::CallStatic(h, "send", {"late"}), DeviceBridgeError);
  DeviceBridge::Release(h);  // twice: nothing
  EXPECT_EQ(DeviceBridge::OpenHandles(), 0u);
  // Of the four calls attempted, only the first "send" counts: the unknown method, the wrong
  // argument count and the released handle were refused.
  ASSERT_EQ(DeviceBridge::Calls().size(), 1u);  // refused calls are not made
}

TEST_F(DeviceBridgeTest, AnswersGoToTheNamedReceiverAtTheNextFrame) {
  auto* a = engine::GameObject::Create("Receiver")->AddComponent<Listener>();
  // Until setReceiver has been called there is nowhere to deliver to, so Answer returns false.
  EXPECT_FALSE(DeviceBridge::Answer("com.example.Device", "nobody named"));
  const auto h = DeviceBridge::Open("com.example.Device");
  DeviceBridge::CallStatic(h, "setReceiver", {"Receiver", "Hear"});
  // Four threads send 50 answers each, 200 in total, to show that none is lost when they arrive at
  // the same time.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) DeviceBridge::Answer("com.example.Device", std::to_string(t * 100 + i));
    });
  // All threads must have finished before the step, or late answers would miss the frame and the
  // count would fall short.
  for (auto& t : threads) t.join();
  // Answers are only queued by the calling threads; the listener hears them when the main thread
  // steps the player.
  EXPECT_TRUE(a->heard.empty());
  engine::Player::Step(1.0f / 30);
  EXPECT_EQ(a->heard.size(), 200u);
}

TEST_F(DeviceBridgeTest, UndeliverableMessagesAreLogged) {
  auto* go = engine::GameObject::Create("Receiver");
  go->AddComponent<Listener>();
  // The three texts share the prefix "text-", so one search over the log shows that no message
  // text was written to it.
  engine::ObjectMessage::Send("Nowhere", "Hear", "text-one");
  engine::ObjectMessage::Send("Receiver", "Unknown", "text-two");
  engine::ObjectMessage::Send("Receiver", "Throw", "text-three");
  // Sending logs no failure to the caller; the outcomes appear once the frame delivers the
  // messages. The listener's exception is caught there and logged with its reason.
  engine::Player::Step(1.0f / 30);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Message Hear to Nowhere has no receiver"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Message Unknown to Receiver has no receiver"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Message Throw to Receiver failed: listener broke"));
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("text-"), std::string::npos) << line.text;
  // Inactive objects are not found.
  go->SetActive(false);
  engine::ObjectMessage::Send("Receiver", "Hear", "x");
  engine::Player::Step(1.0f / 30);
  // The earlier warnings name another object or another method, so exactly one line matches.
  EXPECT_EQ(log.Count(LogLevel::Warning, "Message Hear to Receiver has no receiver"), 1u);
}

}  // namespace
