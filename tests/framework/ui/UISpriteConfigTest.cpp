// The sprite list as scripts use it, through the real script host. Sprites "a", "b", "b"
// (a second one of that name) and "gone" (destroyed once listed) are made natively and handed
// to the machine as globals.
#include <map>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "framework/script/ScriptHostFixture.h"
#include "framework/ui/UISpriteConfig.h"

namespace {

// Runs short scripts against a UISpriteConfig component and compares what they return or the error
// they raise. SetUp makes the sprites and the component anew for each test and leaves them in
// script globals, so within one test a script that adds or replaces entries changes what the later
// ones see. The tests go through lookup by name, entries whose sprite is destroyed, refused values
// and cloning of the owning object.
class UISpriteConfigTest : public hosttest::ScriptHostTest {
 protected:
  void SetUp() override {
    hosttest::ScriptHostTest::SetUp();
    auto& w = engine::World::Instance();
    tex = w.Keep(std::make_unique<engine::Texture2D>(8, 8));
    for (const char* g : {"a", "b", "b2", "gone"}) {
      // The global "b2" gets a sprite whose own name is "b", so a test can tell a match by name
      // from a match by object.
      const std::string name = std::string(g) == "b2" ? "b" : g;
      engine::Sprite* s = w.Keep(std::make_unique<engine::Sprite>(name, tex, engine::Rect(0, 0, 8, 8)));
      vm().SetGlobal(g, s);
      sprites[g] = s;
    }
    Eval(R"(cfg = GameObject.New("Config"):AddComponent("UISpriteConfig"))");
  }
  engine::Texture2D* tex = nullptr;
  std::map<std::string, engine::Sprite*> sprites;
};

TEST_F(UISpriteConfigTest, LookupsByNameAndAListWithoutDuplicates) {
  struct Case {
    const char* what;
    const char* code;  // returns a text
    const char* result;
  } cases[] = {
      {"a new list is empty", "return tostring(cfg:Count())", "0"},
      {"adding twice keeps one", "cfg:AddSprite(a) cfg:AddSprite(b) cfg:AddSprite(a) return tostring(cfg:Count())", "2"},
      {"a sprite of a taken name is another sprite", "cfg:AddSprite(b2) return tostring(cfg:Count())", "3"},
      {"by name", "return tostring(cfg:GetSprite('a') == a) .. tostring(cfg:GetSprite('b') == b)", "truetrue"},
      {"the first of a name", "return tostring(cfg:GetSprite('b') == b2)", "false"},
      {"names are case-sensitive and exact", "return tostring(cfg:GetSprite('A')) .. tostring(cfg:GetSprite('a '))",
       "nilnil"},
      {"an unknown name", "return tostring(cfg:GetSprite('zzz'))", "nil"},
      {"the list reads as a sequence",
       "local l = cfg.m_spriteList local t = {} for i, s in ipairs(l) do t[i] = s.name end return table.concat(t, ',')",
       "a,b,b"},
      {"the list is assigned whole", "cfg.m_spriteList = {b2, a} return tostring(cfg:GetSprite('b') == b2) .. cfg:Count()",
       "true2"},
      {"a sprite's texture", "return cfg:GetSprite('a').texture.width .. 'x' .. a.rect.height", "8x8"},
  };
  // The cases build on each other in table order: the count goes 0, 2, 3, leaving a, b, b2, until
  // the assignment of {b2, a} makes b2 the first "b".
  for (const Case& c : cases) EXPECT_EQ(EvalString(c.code), c.result) << c.what;
}

TEST_F(UISpriteConfigTest, EmptyEntriesArePassedOverAndBadValuesRefused) {
  Eval("cfg:AddSprite(gone) cfg:AddSprite(a)");
  // The sprite has to be listed while it is alive, since AddSprite refuses a destroyed one, as
  // checked below.
  engine::DestroyImmediate(sprites.at("gone"));
  EXPECT_EQ(EvalString("return tostring(cfg:GetSprite('gone'))"), "nil");
  EXPECT_TRUE(EvalBool("return cfg:GetSprite('a') == a"));
  EXPECT_EQ(EvalNumber("return cfg:Count()"), 2) << "the empty entry still counts";
  EXPECT_TRUE(EvalBool("return IsNull(cfg.m_spriteList[1]) and cfg.m_spriteList[2] == a"));

  EXPECT_NE(ScriptError("cfg:AddSprite(nil)").find("to 'UISpriteConfig.AddSprite' (Sprite expected, got nil)"), std::string::npos);
  EXPECT_NE(ScriptError("cfg:AddSprite(gone)").find("destroyed"), std::string::npos);
  EXPECT_NE(ScriptError("cfg:AddSprite(cfg)").find("AddSprite"), std::string::npos);
  EXPECT_NE(ScriptError("cfg.m_spriteList = {a, 'b'}").find("m_spriteList"), std::string::npos);
  // Still 2, so none of the refused calls left a trace, not even the table whose first element was
  // a valid sprite.
  EXPECT_EQ(EvalNumber("return cfg:Count()"), 2);
}

TEST_F(UISpriteConfigTest, TheListIsSavedWithTheObject) {
  Eval("cfg:AddSprite(b) cfg:AddSprite(a) copy = Object.Instantiate(cfg.gameObject):GetComponent('UISpriteConfig')");
  // The copy finds the very same sprite object: cloning duplicates the list, not the sprites in
  // it.
  EXPECT_TRUE(EvalBool("return copy ~= cfg and copy:Count() == 2 and copy:GetSprite('a') == a"));
  Eval("copy:AddSprite(b2)");
  EXPECT_EQ(EvalNumber("return cfg:Count()"), 2) << "the copy has a list of its own";
}

}  // namespace
