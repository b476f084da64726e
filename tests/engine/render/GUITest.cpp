// Immediate-mode GUI labels as the null renderer keeps them: per frame, in drawing order, with
// their rectangle, size and colour (the style's text colour tinted by the GUI colour).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/GUI.h"
#include "engine/render/NullRenderer.h"

using namespace engine;

namespace {

// Draws a numbered label each OnGUI pass, and a second one every other frame.
class Labeller : public Behaviour {
 public:
  // Counts the OnGUI passes. Its parity decides whether the second label is drawn, and the test
  // reads it to work out the text of the previous frame's label.
  int drawn = 0;
  void OnGUI() override {
    ++drawn;
    // Set again in each pass, because an even pass leaves the GUI colour white.
    GUI::set_color({1, 0.5f, 1, 1});
    GUIStyle style;
    style.fontSize = 20;
    style.normal.textColor = {0.5f, 1, 0, 1};
    GUI::Label(Rect(400, 0, 400, 100), "frame " + std::to_string(drawn), style);
    if (drawn % 2 == 0) {
      // White leaves a text colour unchanged. Without this call the tint set above would carry
      // over to the second label.
      GUI::set_color(Color::white());
      GUI::Label(Rect(0, 10, 50, 20), "even");
    }
  }
};

class GUITest : public ::testing::Test {
 protected:
  void SetUp() override { ProcessState::ResetAll(); }
  void TearDown() override { ProcessState::ResetAll(); }
};

TEST_F(GUITest, EachFrameKeepsTheLabelsDrawnInItsOnGUIPass) {
  Labeller* labeller = GameObject::Create("gui")->AddComponent<Labeller>();
  // The labeller lives through both rounds. Each round steps twice, so it begins on an odd count
  // and ends on an even one: 1 and 2, then 3 and 4.
  for (bool withCamera : {false, true}) {
    if (withCamera) GameObject::Create("cam")->AddComponent<Camera>();
    Player::Step(1.0f / 60);
    const FrameRecord* odd = NullRenderer::Installed()->Frame(0);
    ASSERT_NE(odd, nullptr) << "a frame with labels is kept, camera or not";
    EXPECT_EQ(odd->frame(), Time::frameCount());
    ASSERT_EQ(odd->labels().size(), 1u);
    const LabelRecord& l = odd->labels()[0];
    EXPECT_EQ(l.position, Rect(400, 0, 400, 100));
    EXPECT_EQ(l.fontSize, 20);
    // Multiplied channel by channel: (0.5, 1, 0, 1) times (1, 0.5, 1, 1) gives (0.5, 0.5, 0, 1).
    EXPECT_EQ(l.color, (Color{0.5f, 0.5f, 0, 1})) << "text colour times GUI colour";

    Player::Step(1.0f / 60);
    const FrameRecord* even = NullRenderer::Installed()->Frame(0);
    ASSERT_EQ(even->labels().size(), 2u) << "in drawing order";
    EXPECT_EQ(even->labels()[1].text, "even");
    EXPECT_EQ(even->labels()[1].fontSize, 0) << "the default style";
    EXPECT_EQ(even->labels()[1].color, Color::white());
    // Frame(1) is the step before the newest, so the odd frame's single label must survive the
    // drawing of the even one.
    EXPECT_EQ(NullRenderer::Installed()->Frame(1)->labels().size(), 1u) << "the frame before keeps its own";
    EXPECT_EQ(NullRenderer::Installed()->Frame(1)->labels()[0].text, "frame " + std::to_string(labeller->drawn - 1));
  }
}

TEST_F(GUITest, TheGUIColourStartsWhiteAndComesBackWhiteAfterAReset) {
  EXPECT_EQ(GUI::color(), Color::white());
  // The colour is static state that outlives any object, so only a reset keeps it from reaching
  // the next test.
  GUI::set_color({1, 0, 0, 1});
  ProcessState::ResetAll();
  EXPECT_EQ(GUI::color(), Color::white());
}

}  // namespace
