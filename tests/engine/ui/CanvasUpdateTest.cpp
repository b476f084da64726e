// The canvas update: the stages in order, destroyed elements skipped, marks made during it.
#include "engine/core/Time.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/Image.h"
#include "tests/engine/ui/UiFixture.h"

namespace uitest {
namespace {

// Writes each call it gets to the shared events() log, so a test can compare the whole order of an
// update as a list of strings. Tests build it as a local and register its address, so it has to
// outlive the Player::Step calls that use it.
class Element : public ICanvasElement {
 public:
  Element(std::string name, Transform* where) : name_(std::move(name)), where_(where) {}
  void Rebuild(CanvasUpdate stage) override {
    // The stage number comes first, then L or G for the phase the registry reports while the call
    // runs: "A:0L" is A at stage 0 during layout, "C:3G" is C at stage 3 during graphics. A
    // missing letter would show that the flag was not set in time.
    events().push_back(name_ + ":" + std::to_string(static_cast<int>(stage)) +
                       (CanvasUpdateRegistry::IsRebuildingLayout() ? "L" : "") +
                       (CanvasUpdateRegistry::IsRebuildingGraphics() ? "G" : ""));
    // Runs after the entry is written, so whatever the hook marks or destroys comes later in the
    // log than the call that caused it.
    if (onRebuild) onRebuild(stage);
  }
  void LayoutComplete() override { events().push_back(name_ + ":layoutComplete"); }
  void GraphicUpdateComplete() override { events().push_back(name_ + ":graphicComplete"); }
  Transform* elementTransform() const override { return where_; }
  bool IsElementDestroyed() const override { return gone; }

  std::function<void(CanvasUpdate)> onRebuild;
  // Stands in for destruction: the element itself stays alive and only its answer to
  // IsElementDestroyed changes.
  bool gone = false;

 private:
  std::string name_;
  Transform* where_;
};

// An image that notes its mesh rebuilds.
class NotedImage : public Image {
 public:
  void Rebuild(CanvasUpdate stage) override {
    Note(this, ("rebuild" + std::to_string(static_cast<int>(stage))).c_str());
    // The override replaces Image's own rebuild, so it has to pass the call on.
    Image::Rebuild(stage);
  }
};

class CanvasUpdates : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Root, Mid and Deep form a chain, which puts deep two levels below root and gives the depth
    // ordering something to sort.
    root = GameObject::Create("Root")->transform();
    Transform* mid = GameObject::Create("Mid")->transform();
    mid->SetParent(root, false);
    deep = GameObject::Create("Deep")->transform();
    deep->SetParent(mid, false);
    Player::Step(1.0f / 30);
  }
  Transform* root = nullptr;
  Transform* deep = nullptr;
};

TEST_F(CanvasUpdates, LayoutShallowestFirstThenGraphicsEachWithItsCompleteCall) {
  // A is registered before B but sits deeper, so B coming first in the log can only be due to
  // depth, not to the order of registration.
  Element a("A", deep), b("B", root), c("C", root);
  EXPECT_TRUE(CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(&a));
  EXPECT_TRUE(CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(&b));
  // A second mark returns false and adds nothing: A still runs once per stage below.
  EXPECT_FALSE(CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(&a)) << "already marked";
  EXPECT_TRUE(CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(&c));
  Player::Step(1.0f / 30);
  // A stage is finished for both layout elements before the next one starts, and the
  // layoutComplete calls wait until stage 2 is done. Graphics stages 3 and 4 follow, and C, marked
  // for graphics only, has no layout entries.
  EXPECT_EQ(events(), (std::vector<std::string>{"B:0L", "A:0L", "B:1L", "A:1L", "B:2L", "A:2L", "B:layoutComplete",
                                                "A:layoutComplete", "C:3G", "C:4G", "C:graphicComplete"}));
  events().clear();
  Player::Step(1.0f / 30);
  EXPECT_TRUE(events().empty()) << "the lists are cleared";
  EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());
}

TEST_F(CanvasUpdates, DestroyedElementsAreSkipped) {
  Element a("A", root), gone("Gone", root);
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(&a);
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(&gone);
  // Set after registration, so the element is already on the list and has to be skipped when the
  // update runs.
  gone.gone = true;
  Canvas* canvas = MakeCanvas("Canvas");
  Image* kept = MakeImage(canvas, "Kept", {0, 0}, {10, 10});
  auto* doomed = GameObject::Create("Doomed");
  doomed->transform()->SetParent(canvas->transform(), false);
  doomed->AddComponent<NotedImage>();  // marked dirty when enabled
  // Destroyed by an element that runs before it in the same update.
  Element killer("Killer", root);
  // PostLayout is still in the layout phase, so Doomed goes while its graphic rebuild is pending.
  // DestroyImmediate matters here, as the object must be gone before the graphics stages of the
  // same update.
  killer.onRebuild = [&](CanvasUpdate s) {
    if (s == CanvasUpdate::PostLayout) DestroyImmediate(doomed);
  };
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(&killer);
  // Read before the frame, so the +1 below counts just the rebuild made in that frame.
  const int builds = kept->meshBuilds();
  Player::Step(1.0f / 30);
  EXPECT_EQ(std::count(events().begin(), events().end(), "A:1L"), 1);
  // Searching for the bare name catches an entry from whatever stage or completion call.
  for (auto& e : events()) {
    EXPECT_EQ(e.find("Gone"), std::string::npos) << e;
    EXPECT_EQ(e.find("Doomed"), std::string::npos) << e;
  }
  // The image beside the destroyed one is still built, once, as a quad of four vertices.
  EXPECT_EQ(kept->meshBuilds(), builds + 1);
  EXPECT_EQ(kept->mesh().currentVertCount(), 4);
}

TEST_F(CanvasUpdates, MarksMadeDuringTheUpdate) {
  Element a("A", root), later("Later", root), graphic("Graphic", root);
  int graphicRuns = 0;
  a.onRebuild = [&](CanvasUpdate s) {
    // The hook is called for three layout stages. Without this return, Later would be marked again
    // at the next stage, and a repeated mark returns false, which would fail the expectation.
    if (s != CanvasUpdate::Layout) return;
    EXPECT_TRUE(CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(&later));  // the next update
    EXPECT_TRUE(CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(&graphic));  // this one
  };
  graphic.onRebuild = [&](CanvasUpdate s) {
    // The && keeps the counter from moving at the other graphics stage, so it counts updates. The
    // first one marks the element again and the second does not, which lets the third frame be
    // empty.
    if (s == CanvasUpdate::PreRender && ++graphicRuns == 1) {
      EXPECT_TRUE(CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(&graphic));  // again, next time
    }
  };
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(&a);
  Player::Step(1.0f / 30);
  EXPECT_EQ(events(), (std::vector<std::string>{"A:0L", "A:1L", "A:2L", "A:layoutComplete", "Graphic:3G", "Graphic:4G",
                                                "Graphic:graphicComplete"}));
  // Later and the repeated mark of Graphic are what is left for the next frame.
  EXPECT_EQ(CanvasUpdateRegistry::pendingLayout(), 1u);
  EXPECT_EQ(CanvasUpdateRegistry::pendingGraphics(), 1u);
  events().clear();
  Player::Step(1.0f / 30);
  EXPECT_EQ(events(), (std::vector<std::string>{"Later:0L", "Later:1L", "Later:2L", "Later:layoutComplete", "Graphic:3G",
                                                "Graphic:4G", "Graphic:graphicComplete"}));
  events().clear();
  Player::Step(1.0f / 30);
  EXPECT_TRUE(events().empty());
}

TEST_F(CanvasUpdates, GraphicsRebuildWhenChangedAndCrossFadeOverTime) {
  Canvas* canvas = MakeCanvas("Canvas");
  Image* img = MakeImage(canvas, "Img", {0, 0}, {40, 20});
  // The first frame builds the new image's mesh, so the baseline is taken after it.
  Player::Step(1.0f / 30);
  const int builds = img->meshBuilds();
  Player::Step(1.0f / 30);
  EXPECT_EQ(img->meshBuilds(), builds) << "nothing changed";
  img->set_color({1, 0, 0, 1});
  img->rectTransform()->set_sizeDelta({80, 20});
  Player::Step(1.0f / 30);
  EXPECT_EQ(img->meshBuilds(), builds + 1) << "one rebuild for both changes";
  // Vertex 2 is the upper right corner: a size of 80 x 20 around a centred pivot reaches 40 and
  // 10.
  EXPECT_EQ(img->mesh().vertices()[2].position, Vector3(40, 10, 0));
  EXPECT_EQ(img->mesh().vertices()[0].color, (Color32{255, 0, 0, 255}));

  // Half a second on scaled time; with time stopped only the unscaled fade moves.
  img->CrossFadeAlpha(0, 0.5f, false);
  // 8 frames are 8/30 s of a 0.5 s fade, or 8/15 of the way, leaving an alpha of about 0.467.
  Player::StepFrames(8, 1.0f / 30);
  EXPECT_NEAR(img->GetAlpha(), 1 - 8.0f / 15, 1e-3);
  // 18 frames in all make 0.6 s, past the end, so the alpha must stop at exactly 0.
  Player::StepFrames(10, 1.0f / 30);
  EXPECT_EQ(img->GetAlpha(), 0);
  EXPECT_EQ(img->mesh().vertices()[0].color.a, 0);
  Time::set_timeScale(0);
  // The last argument selects unscaled time. With false and a time scale of 0 the fade makes no
  // progress in 5 frames; with true, 20 frames are 0.67 s and complete it.
  img->CrossFadeAlpha(1, 0.5f, false);
  Player::StepFrames(5, 1.0f / 30);
  EXPECT_EQ(img->GetAlpha(), 0);
  img->CrossFadeAlpha(1, 0.5f, true);
  Player::StepFrames(20, 1.0f / 30);
  EXPECT_EQ(img->GetAlpha(), 1);
  // The time scale is set through a static call and not on an object of this test, so it is put
  // back here.
  Time::set_timeScale(1);
  EXPECT_EQ(img->color(), Color(1, 0, 0, 1)) << "fading leaves the colour";
}

}  // namespace
}  // namespace uitest
