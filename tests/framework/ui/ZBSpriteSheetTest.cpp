// Sprite sheets on UI images, in stepped frames of 0.05 s of scene time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "framework/ui/ZBSpriteSheet.h"

using engine::GameObject;
using engine::Sprite;

namespace {

// Checks which sprite a ZBSpriteSheet puts on the Image beside it after a given number of fixed
// steps. The fixture builds a canvas, a texture and a sprite named "authored"; MakeSheet hangs an
// image and a sheet under that canvas, Frames advances the player, and Shown reads back the
// sprite's name. Because the image starts on "authored", seeing that name afterwards means the
// sheet never touched it. The expected index is the whole ticks of scene time times FPS, plus the
// start frame, modulo the sprite count.
constexpr float kFrame = 0.05f;

class ZBSpriteSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto& w = engine::World::Instance();
    // The world takes ownership and the fixture keeps a raw pointer. This has to come before
    // MakeSprite, which reads texture.
    texture = w.Keep(std::make_unique<engine::Texture2D>(4, 4));
    authored = MakeSprite("authored");
  }
  void TearDown() override { engine::ProcessState::ResetAll(); }

  Sprite* MakeSprite(const std::string& name) {
    return engine::World::Instance().Keep(std::make_unique<Sprite>(name, texture, engine::Rect(0, 0, 4, 4)));
  }
  // A sheet of `count` frames named f0, f1, ... on an image that shows "authored".
  ZBSpriteSheet* MakeSheet(const std::string& name, int count, float fps, int startFrame) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(canvas->transform(), false);
    go->AddComponent<engine::Image>()->set_sprite(authored);
    auto* sheet = go->AddComponent<ZBSpriteSheet>();
    // A count of 0 leaves the list empty, which is how the configuration error case is set up.
    for (int i = 0; i < count; ++i) sheet->sprites.emplace_back(MakeSprite("f" + std::to_string(i)));
    sheet->FPS = fps;
    sheet->startFrame = startFrame;
    return sheet;
  }
  // The sheet's object must have an Image, since the lookup is dereferenced unchecked; an image
  // without a sprite reads as "none".
  static std::string Shown(const ZBSpriteSheet* sheet) {
    const Sprite* s = sheet->gameObject()->GetComponent<engine::Image>()->sprite();
    return s ? s->name() : "none";
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Player::Step(kFrame);
  }

  GameObject* canvas = nullptr;
  engine::Texture2D* texture = nullptr;
  Sprite* authored = nullptr;
};

// For example, 7 frames are 0.35 s, or 3 whole ticks at 10 FPS: start frame 1 gives 4 mod 4 = 0,
// and start frame 6 gives 9 mod 4 = 1.
TEST_F(ZBSpriteSheetTest, TheFrameFollowsSceneTimeAndTheStartFrame) {
  struct Case {
    const char* what;
    int sprites;
    float fps;
    int startFrame;
    int frames;  // of 0.05 s
    const char* shown;
    bool error;
  } cases[] = {
      {"3.5 ticks, shifted by one, wraps to the first", 4, 10, 1, 7, "f0", false},
      {"no shift", 4, 10, 0, 7, "f3", false},
      {"the first frame of the scene", 4, 10, 0, 1, "f0", false},
      {"a start frame beyond the list wraps", 4, 10, 6, 7, "f1", false},
      {"many turns", 3, 20, 0, 100, "f1", false},  // 5 s: 100 ticks, 100 mod 3
      {"FPS 0 leaves the image alone", 4, 0, 1, 7, "authored", false},
      {"negative FPS leaves the image alone", 4, -10, 1, 7, "authored", false},
      {"no sprites: a configuration error, the image kept", 0, 10, 0, 7, "authored", true},
      {"a negative index: a configuration error, the image kept", 4, 10, -6, 7, "authored", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh scene whose clock starts at zero, so the fixture is rebuilt here on
    // top of the run gtest already made.
    SetUp();
    engine::LogCapture log;
    ZBSpriteSheet* sheet = MakeSheet("Sheet", c.sprites, c.fps, c.startFrame);
    Frames(c.frames);
    EXPECT_EQ(Shown(sheet), c.shown);
    // Seven frames run, yet one error is expected, so a lasting fault must not be logged per
    // frame.
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "ZBSpriteSheet Sheet"), c.error ? 1u : 0u);
  }
}

TEST_F(ZBSpriteSheetTest, ANegativeIndexIsReportedOnceAndTheSheetPlaysOnceItIsValid) {
  engine::LogCapture log;
  ZBSpriteSheet* sheet = MakeSheet("Sheet", 4, 10, -3);
  Frames(5);  // 0.25 s: 2 - 3 < 0
  EXPECT_EQ(Shown(sheet), "authored");
  Frames(3);  // 0.4 s: 4 - 3 = 1
  EXPECT_EQ(Shown(sheet), "f1");
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "ZBSpriteSheet Sheet: no frame to show (4 sprites, startFrame -3)"), 1u);
}

TEST_F(ZBSpriteSheetTest, SheetsShareTheSceneClockAndFollowTheTimeScale) {
  ZBSpriteSheet* early = MakeSheet("Early", 8, 10, 0);
  Frames(5);
  ZBSpriteSheet* late = MakeSheet("Late", 8, 10, 2);  // joins at 0.25 s
  Frames(2);                                           // 0.35 s
  EXPECT_EQ(Shown(early), "f3");
  // 3 ticks + 2 = 5; counting from its own start, 0.1 s, would give 1 + 2 = 3.
  EXPECT_EQ(Shown(late), "f5") << "shifted only by its start frame, not by when it started";

  engine::Time::set_timeScale(0.5f);
  Frames(4);  // 0.35 + 4 x 0.025 = 0.45 s
  // Unscaled time would have reached 0.55 s and shown f5.
  EXPECT_EQ(Shown(early), "f4");
  engine::Time::set_timeScale(0);
  Frames(10);
  EXPECT_EQ(Shown(early), "f4");
}

TEST_F(ZBSpriteSheetTest, WithoutAnImageNothingHappens) {
  engine::LogCapture log;
  GameObject* go = GameObject::Create("Bare");
  auto* sheet = go->AddComponent<ZBSpriteSheet>();
  // With a sprite in the list, the missing image is what keeps the sheet idle, not an empty list.
  sheet->sprites.emplace_back(MakeSprite("f0"));
  Frames(3);
  // An image added later is not picked up: the sheet looks for it on its first frame.
  go->AddComponent<engine::Image>()->set_sprite(authored);
  Frames(3);
  EXPECT_EQ(go->GetComponent<engine::Image>()->sprite(), authored);
  EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());
}

}  // namespace
