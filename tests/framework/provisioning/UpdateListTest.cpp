/*
 * Feeds update list texts to UpdateList::Parse and checks the entries or the refusal that comes
 * back. A line holds a name, an md5 and optional further fields, separated by bars. Unknown fields
 * are skipped, but a malformed delta or size field refuses the whole list with the entry's name
 * and line number.
 */
#include "framework/provisioning/UpdateList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

const std::string kMd5A(32, 'a');
const std::string kMd5B(32, 'b');
const std::string kMd5C(32, 'c');
const std::string kRoot = "/data/1/";

// The delta form is old md5, patch name and patch md5, separated by colons. It counts only
// directly after the file's md5, so b.bin's later "delta:not read" is ignored rather than refused.
TEST(UpdateListTest, ADeltaFieldOffersAPatchAndOtherFieldsAreIgnored) {
  const std::string list = "a.bin|" + kMd5A + "|delta:" + kMd5B + ":files.delta/a.bin.zst:" + kMd5C + "\r\n" +
                           "b.bin|" + kMd5A + "|some later field|delta:not read\n" + "c.bin|" + kMd5A + "\n";
  const auto entries = UpdateList::Parse(list, kRoot);
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_TRUE(entries[0].delta);
  EXPECT_EQ(entries[0].md5, kMd5A);
  EXPECT_EQ(entries[0].delta->oldMd5, kMd5B);
  EXPECT_EQ(entries[0].delta->patchName, "files.delta/a.bin.zst");
  EXPECT_EQ(entries[0].delta->patchMd5, kMd5C);
  EXPECT_FALSE(entries[1].delta);
  EXPECT_FALSE(entries[2].delta);
}

// The digests must be 32 lowercase characters, and the patch name must be non-empty and stay below
// the root, even when ".." comes after a folder.
TEST(UpdateListTest, ADeltaFieldOfTheWrongFormRefusesTheListWithItsLine) {
  const std::string cases[] = {
      "delta:",
      "delta:" + kMd5B + ":p.zst",
      "delta:" + kMd5B + ":p.zst:" + kMd5C + ":extra",
      "delta:" + kMd5B.substr(1) + ":p.zst:" + kMd5C,
      "delta:" + std::string(32, 'B') + ":p.zst:" + kMd5C,
      "delta:" + kMd5B + "::" + kMd5C,
      "delta:" + kMd5B + ":../outside.zst:" + kMd5C,
      "delta:" + kMd5B + ":/tmp/outside.zst:" + kMd5C,
      "delta:" + kMd5B + ":files.delta/../../x.zst:" + kMd5C,
  };
  for (const std::string& field : cases) {
    SCOPED_TRACE(field);
    const std::string list = "good.bin|" + kMd5A + "\n\nbad.bin|" + kMd5A + "|" + field + "\n";
    try {
      UpdateList::Parse(list, kRoot);
      ADD_FAILURE() << "accepted";
    } catch (const UpdateList::Refused& e) {
      EXPECT_EQ(e.name, "bad.bin");
      // rfind with position 0 can match only at the start, so this checks the message's prefix.
      EXPECT_EQ(std::string(e.what()).rfind("line 3: ", 0), 0u) << e.what();
    }
  }
}

}  // namespace

namespace {

// Unlike delta, sizes may stand in any later field, and blanks around the number are dropped. A
// size of 0 differs from no size, and a valid patch-size without a delta is ignored.
TEST(UpdateListTest, SizeFieldsAreReadFromAnyFurtherField) {
  struct Case {
    std::string fields;  // after "a.bin|<md5>"
    std::optional<uint64_t> size;
    bool delta;
    std::optional<uint64_t> patchSize;
  };
  const std::string delta = "delta:" + kMd5B + ":files.delta/a.bin.zst:" + kMd5C;
  const Case cases[] = {
      {"", std::nullopt, false, std::nullopt},
      {"|size:0", 0, false, std::nullopt},
      {"|size:18446744073709551615", UINT64_MAX, false, std::nullopt},
      {"|" + delta + "|patch-size:120|size:4096", 4096, true, 120},
      {"|" + delta + "|size:4096", 4096, true, std::nullopt},
      {"|later field|size: 77 \r", 77, false, std::nullopt},
      {"|patch-size:5", std::nullopt, false, std::nullopt},  // no patch to size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const auto entries = UpdateList::Parse("a.bin|" + kMd5A + c.fields + "\n", kRoot);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].md5, kMd5A);
    EXPECT_EQ(entries[0].size, c.size);
    // Must be fatal, since the delta is dereferenced next.
    ASSERT_EQ(entries[0].delta.has_value(), c.delta);
    if (c.delta) {
      EXPECT_EQ(entries[0].delta->patchSize, c.patchSize);
    }
  }
}

// Only plain decimal digits that fit 64 bits pass: 18446744073709551615 is accepted above, one
// more is refused here. A malformed patch-size refuses the list even without a delta.
TEST(UpdateListTest, ASizeFieldOfTheWrongFormRefusesTheListWithItsLine) {
  for (const std::string field : {"size:", "size:-1", "size:+1", "size:12x", "size:1 2", "size:0x10",
                                  "size:18446744073709551616", "patch-size:many"}) {
    SCOPED_TRACE(field);
    try {
      UpdateList::Parse("good.bin|" + kMd5A + "|size:3\nbad.bin|" + kMd5A + "|" + field + "\n", kRoot);
      ADD_FAILURE() << "accepted";
    } catch (const UpdateList::Refused& e) {
      EXPECT_EQ(e.name, "bad.bin");
      EXPECT_EQ(std::string(e.what()).rfind("line 2: ", 0), 0u) << e.what();
    }
  }
}

}  // namespace
