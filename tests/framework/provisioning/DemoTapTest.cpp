// The demo game's package, built with the real tools, booted in this process: a finger's tap
// on its login panel's Ok button goes through the event system to the button.
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "tests/framework/provisioning/BootFixture.h"

namespace boot {
namespace {

std::map<std::string, std::string> DemoContent() {
  TempDir out;
  const std::string demo = HOSTWERK_SOURCE_DIR "/examples/demo";
  PackRun lua = RunPack({"lua", demo + "/lua", out.path().string()});
  EXPECT_EQ(lua.status, 0) << lua.output;
  PackRun bundles = RunPack({"bundles", demo + "/bundles", out.path().string()});
  EXPECT_EQ(bundles.status, 0) << bundles.output;
  PackRun proto = RunPack({"proto", demo + "/proto", (out.path() / "proto" / "demo.pb").string()});
  EXPECT_EQ(proto.status, 0) << proto.output;
  std::map<std::string, std::string> files;
  for (const fs::path& root : {out.path(), fs::path(demo + "/data")})
    for (auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = ReadFileBytes(e.path());
  return files;
}

class DemoTapTest : public BootTest {};

TEST_F(DemoTapTest, ATapOnOkClicksItThroughTheEventSystem) {
  const fs::path apk = BuildPackage(dir.path(), DemoContent(), 1, 1, "demo.apk");
  Boot(apk);
  ASSERT_TRUE(RunUntil([&] { return bootLog->Contains(engine::LogLevel::Info, "demo: panel Start"); }));
  engine::GameObject* ok = engine::GameObject::Find("PanelLogin/Ok");
  ASSERT_NE(ok, nullptr);
  auto* rect = dynamic_cast<engine::RectTransform*>(ok->transform());
  ASSERT_NE(rect, nullptr) << "the panel stands on rectangles";
  ASSERT_NE(engine::EventSystem::current(), nullptr);
  // The panel's canvas covers the screen in pixels: its world corners are screen points.
  const auto corners = rect->GetWorldCorners();
  const engine::Vector2 nearCorner{corners[0].x + 3, corners[0].y + 3};
  engine::EventSystem::current()->InjectTap(0, nearCorner);
  engine::Player::Step(kFrame);
  EXPECT_TRUE(bootLog->Contains(engine::LogLevel::Info, "demo: clicked Ok"));
  RunUntil([&] { return bootLog->Contains(engine::LogLevel::Info, "demo: asking for a reboot"); }, 60);
  EXPECT_FALSE(bootLog->Contains(engine::LogLevel::Info, "demo: tapping Ok")) << "the finger's tap did it";
  EXPECT_TRUE(bootLog->Texts(engine::LogLevel::Error).empty());
}

}  // namespace
}  // namespace boot
