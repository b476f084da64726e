// The components that fit the UI to the screen: the UI camera's zoom and the canvas scalers'
// match on very wide or tall screens.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasScaler.h"
#include "framework/ui/UICanvasScale.h"
#include "framework/ui/ZBUICamera.h"

using engine::Camera;
using engine::GameObject;
using engine::Screen;

namespace {

class ScreenFitTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ProcessState::ResetAll(); }
  void TearDown() override { engine::ProcessState::ResetAll(); }

  // The authored value goes into the orthographic size or the field of view, whichever the
  // projection uses; Value reads the same one back.
  static Camera* MakeCamera(bool orthographic, float authored) {
    auto* cam = GameObject::Create("UICamera")->AddComponent<Camera>();
    cam->set_orthographic(orthographic);
    if (orthographic)
      cam->set_orthographicSize(authored);
    else
      cam->set_fieldOfView(authored);
    return cam;
  }
  static float Value(const Camera* cam) { return cam->orthographic() ? cam->orthographicSize() : cam->fieldOfView(); }
};

TEST_F(ScreenFitTest, TheUICameraScalesItsAuthoredValueByTheScreensRatioOnceAndDisablesItself) {
  struct Case {
    const char* what;
    int w, h;
    bool orthographic;
    // The fitted value is the authored one times width / height over DESIGN_RATE. For 2048 x 1536
    // that is 5 x 1.3333 / 1.7778 = 3.75, for 2160 x 1080 it is 60 x 2 / 1.7778 = 67.5. A zero
    // height gives no usable ratio, so the camera keeps its value.
    float authored, fitted;
  } cases[] = {
      {"4:3 narrows an orthographic view", 2048, 1536, true, 5, 3.75f},
      {"the design ratio keeps it", 1920, 1080, true, 5, 5},
      {"the design resolution keeps a field of view", 1024, 576, false, 60, 60},
      {"2:1 widens a field of view", 2160, 1080, false, 60, 67.5f},
      {"portrait", 1080, 1920, true, 5, 5 * (1080.0f / 1920) / ZBUICamera::DESIGN_RATE},
      {"a screen without area changes nothing", 0, 0, true, 5, 5},
      {"nor does one without height", 1280, 0, false, 60, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::ProcessState::ResetAll();
    Screen::SetResolution(c.w, c.h);
    Camera* cam = MakeCamera(c.orthographic, c.authored);
    // On an active object adding the component enables it at once, so the fitting happens in this
    // call; screen size and camera must be set before.
    auto* fit = cam->gameObject()->AddComponent<ZBUICamera>();
    EXPECT_NEAR(Value(cam), c.fitted, 1e-5f);
    EXPECT_FALSE(fit->enabled());
    EXPECT_EQ(fit->authoredValue(), c.authored);
    engine::Player::Step(0.1f);
    EXPECT_NEAR(Value(cam), c.fitted, 1e-5f) << "nothing more after the enabling";
  }
  EXPECT_FLOAT_EQ(ZBUICamera::DESIGN_RATE, 1.7777778f);
}

TEST_F(ScreenFitTest, EnablingAgainStartsFromTheAuthoredValue) {
  Screen::SetResolution(2048, 1536);
  Camera* cam = MakeCamera(true, 5);
  // While the object is inactive, adding the component does not enable it; the -1 below means that
  // no value was captured. Activating the object then does the fitting.
  cam->gameObject()->SetActive(false);
  auto* fit = cam->gameObject()->AddComponent<ZBUICamera>();
  EXPECT_EQ(fit->authoredValue(), -1) << "nothing captured on an inactive object";
  cam->gameObject()->SetActive(true);
  EXPECT_FLOAT_EQ(cam->orthographicSize(), 3.75f);

  Screen::SetResolution(2160, 1080);
  // The component switched itself off, so setting it on is a real change and fits again. Scaling
  // the fitted 3.75 by the new ratio would give 4.21875 instead of 5.625.
  fit->set_enabled(true);
  EXPECT_FLOAT_EQ(cam->orthographicSize(), 5.625f) << "5 x 2 / 1.7777778, not 3.75 x ...";
  fit->set_enabled(true);
  EXPECT_FLOAT_EQ(cam->orthographicSize(), 5.625f) << "no compounding";
  EXPECT_FALSE(fit->enabled());

  // init captures whatever the camera holds now, for the next enabling.
  cam->set_orthographicSize(2);
  fit->init(cam);
  // A null camera is accepted and leaves the captured 2 alone, which then fits to 2 x 0.75 = 1.5.
  fit->init(nullptr);
  Screen::SetResolution(2048, 1536);
  fit->set_enabled(true);
  EXPECT_FLOAT_EQ(cam->orthographicSize(), 1.5f);
}

TEST_F(ScreenFitTest, WithoutACameraTheUICameraOnlyDisablesItself) {
  Screen::SetResolution(2048, 1536);
  auto* fit = GameObject::Create("NoCamera")->AddComponent<ZBUICamera>();
  EXPECT_FALSE(fit->enabled());
  EXPECT_EQ(fit->authoredValue(), -1);
}

TEST_F(ScreenFitTest, VeryWideOrTallScreensMakeTheScalersBelowMatchHeight) {
  struct Case {
    // A ratio of 1.8 or more matches height, and so does one of 0.5, while 1.3333334 does not.
    // Zero by zero gives nan, which is neither above nor below a limit; 1280 by zero gives inf,
    // which is above 1.8 yet must change nothing.
    int w, h;
    const char* scale;  // as logged
    bool matchHeight;
  } cases[] = {
      {2160, 1080, "2", true},
      {1080, 2160, "0.5", true},
      {1920, 1080, "1.7777778", false},
      {1800, 1000, "1.8", true},  // the limit counts
      {1799, 1000, "1.799", false},
      {1024, 768, "1.3333334", false},
      {0, 0, "nan", false},
      {1280, 0, "inf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    engine::ProcessState::ResetAll();
    Screen::SetResolution(c.w, c.h);
    // Above > Root (UICanvasScale, scaler) > Child (scaler), Root > Hidden (inactive, scaler)
    auto scaler = [](GameObject* go) {
      auto* s = go->AddComponent<engine::CanvasScaler>();
      // 0.25 is neither full width (0) nor full height (1), so an untouched scaler can be told
      // from a changed one; being exact as a float, it can be compared with EXPECT_EQ.
      s->set_matchWidthOrHeight(0.25f);
      return s;
    };
    GameObject* above = GameObject::Create("Above");
    GameObject* root = GameObject::Create("Root");
    GameObject* child = GameObject::Create("Child");
    GameObject* hidden = GameObject::Create("Hidden");
    root->transform()->SetParent(above->transform(), false);
    child->transform()->SetParent(root->transform(), false);
    hidden->transform()->SetParent(root->transform(), false);
    hidden->SetActive(false);
    engine::CanvasScaler* scalers[] = {scaler(above), scaler(root), scaler(child), scaler(hidden)};
    root->AddComponent<UICanvasScale>();

    engine::LogCapture log;
    // The first frame does the work, so the log capture has to exist before it.
    engine::Player::Step(0.1f);
    EXPECT_EQ(log.Texts(engine::LogLevel::Info),
              (std::vector<std::string>{":::::::::::::::::::::Screen Size :::::::::::::::::::",
                                        "width : " + std::to_string(c.w) + " height : " + std::to_string(c.h),
                                        std::string("scale : ") + c.scale}));
    const float m = c.matchHeight ? 1 : 0.25f;
    EXPECT_EQ(scalers[0]->matchWidthOrHeight(), 0.25f) << "above the component";
    EXPECT_EQ(scalers[1]->matchWidthOrHeight(), m) << "on its object";
    EXPECT_EQ(scalers[2]->matchWidthOrHeight(), m) << "below it";
    EXPECT_EQ(scalers[3]->matchWidthOrHeight(), 0.25f) << "on an inactive object";

    // Only the first frame: a later scaler is left alone.
    engine::CanvasScaler* later = scaler(GameObject::Create("Later"));
    // Joins the tree after that frame; in the very wide and tall cases a second pass would raise
    // it to 1.
    later->transform()->SetParent(root->transform(), false);
    engine::Player::Step(0.1f);
    EXPECT_EQ(later->matchWidthOrHeight(), 0.25f);
  }
}

// 1920 / 1080 needs eight digits to read back as the same float, while 0.1 needs one and not
// 0.100000001. The negative nan checks that the sign is dropped.
TEST(UICanvasScaleText, TheShortestTextThatReadsBackAsTheSameFloat) {
  for (auto [v, text] : std::vector<std::pair<float, const char*>>{
           {2.0f, "2"}, {1920.0f / 1080, "1.7777778"}, {0.1f, "0.1"}, {1e-7f, "1e-07"}, {-3.5f, "-3.5"}, {-std::numeric_limits<float>::quiet_NaN(), "nan"}})
    EXPECT_EQ(UICanvasScale::FloatText(v), text);
}

}  // namespace
