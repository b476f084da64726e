/*
 * Checks how relative names are cleaned and placed below a root folder. A refused name must fail
 * in both SafeJoin and NormaliseRelativeName, and an accepted one comes out with forward slashes
 * and no dot segments. The path is judged as a whole, so a parent step is fine as long as it stays
 * below the root and a name is left at the end.
 */
#include "engine/io/SafePath.h"

#include <gtest/gtest.h>

#include <string>

using engine::NormaliseRelativeName;
using engine::SafeJoin;

TEST(SafePath, RefusesHostileNames) {
  // The two strings built with an explicit length keep their NUL bytes; a plain literal would end
  // at the first one.
  const std::string hostile[] = {
      "",
      ".",
      "./",
      "/",
      "//",
      "/etc/passwd",
      "\\etc\\passwd",
      "\\\\server\\share\\x",
      "//server/share/x",
      "C:",
      "C:/Windows/x",
      "c:\\windows\\x",
      "C:relative.txt",
      "..",
      "../",
      "../x",
      "..\\x",
      "a/../../x",
      "a\\..\\..\\x",
      "./../x",
      "a/./../../x",
      "a/b/../../../x",
      "a/..",
      std::string("a\0/../../x", 10),
      std::string("ok.txt\0", 7),
      std::string(300, 'n'),
      "a/" + std::string(256, 'n') + "/b",
      std::string(5000, 'a'),
  };
  for (const std::string& name : hostile) {
    SCOPED_TRACE("name: " + name.substr(0, 40));
    EXPECT_FALSE(SafeJoin("/tmp/root", name));
    auto safe = NormaliseRelativeName(name);
    EXPECT_FALSE(safe.ok());
    EXPECT_TRUE(safe.name.empty());
  }
}

TEST(SafePath, JoinsOrdinaryNamesBelowRoot) {
  struct Case {
    const char* name;
    const char* joined;
  };
  // A parent step cancels the segment before it: a/b/../../c loses b, then a, and leaves c. Dots
  // that are part of a longer segment, as in ..a, are ordinary characters.
  const Case cases[] = {
      {"a.txt", "/tmp/root/a.txt"},
      {"dir/b.txt", "/tmp/root/dir/b.txt"},
      {"dir\\b.txt", "/tmp/root/dir/b.txt"},
      {"dir/", "/tmp/root/dir"},
      {"./a.txt", "/tmp/root/a.txt"},
      {"a//b", "/tmp/root/a/b"},
      {"a/../b", "/tmp/root/b"},
      {"a/b/../../c", "/tmp/root/c"},
      {"..a/b..", "/tmp/root/..a/b.."},
      {"...", "/tmp/root/..."},
      {"ab:c", "/tmp/root/ab:c"},
      {"lua/logic_battle.lua.bytes", "/tmp/root/lua/logic_battle.lua.bytes"},
      {"\xe6\x96\x87\xe4\xbb\xb6.txt", "/tmp/root/\xe6\x96\x87\xe4\xbb\xb6.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto joined = SafeJoin("/tmp/root", c.name);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->string(), c.joined);
  }
  EXPECT_EQ(NormaliseRelativeName("x\\y/./z/").name, "x/y/z");
  // 255 bytes in one segment is still accepted, while the list of refused names has a segment of
  // 256.
  EXPECT_EQ(SafeJoin("/tmp/root", std::string(255, 'n'))->filename().string().size(), 255u);
}

TEST(SafePath, TellsTheFolderItselfFromOtherNames) {
  for (const char* name : {".", "./", ".\\", "./.", "././", ".//"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(engine::NamesTheFolderItself(name));
    EXPECT_FALSE(NormaliseRelativeName(name).ok()) << "still no name to join";
  }
  // a/.. resolves to the folder as well, yet it does not count as naming it.
  for (const char* name : {"", "/", "/.", "/./", "..", "../", "./..", "a/..", "..a", ".a", "a/.", "./a"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(engine::NamesTheFolderItself(name));
  }
}
