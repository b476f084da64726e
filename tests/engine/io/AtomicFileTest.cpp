/*
 * Checks that a file is replaced either whole or not at all. AtomicFile collects the bytes in a
 * temporary beside the target, and Commit puts that in the target's place; dropping the object
 * without Commit removes it. The tests look at the folder after success, failure and concurrent
 * writes, expecting the target's content to be complete and no temporary to remain. The last one
 * plants leftovers of an ended process and expects the next write into that folder to clear them.
 */
#include "engine/io/AtomicFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::AtomicFile;

// Sorted, because a directory iterator gives no fixed order. Comparing the full list is how the
// tests notice a temporary left behind.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(AtomicFile, TheTargetChangesOnlyAtCommitAndOnlyWhole) {
  TempDir dir;
  const fs::path target = dir.Write("save.txt", "old");
  {
    AtomicFile out(target);
    out.Write("new ");
    EXPECT_EQ(dir.Read("save.txt"), "old") << "nothing reaches the target before Commit()";
    EXPECT_EQ(out.temporary().parent_path(), target.parent_path()) << "written beside the target";
    EXPECT_TRUE(AtomicFile::IsTemporaryName(out.temporary().filename().string()));
    out.Write("content");
    out.Commit();
  }
  EXPECT_EQ(dir.Read("save.txt"), "new content");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"save.txt"});

  {
    AtomicFile abandoned(target);
    abandoned.Write("half");
  }  // dropped without Commit()
  EXPECT_EQ(dir.Read("save.txt"), "new content");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"save.txt"}) << "the temporary is removed";

  AtomicFile::Write(target, "whole buffer", true);
  EXPECT_EQ(dir.Read("save.txt"), "whole buffer");
}

// A name as long as the file system allows is written too: its temporary's name is cut to fit.
TEST(AtomicFile, TheLongestNamesCanBeWritten) {
  TempDir dir;
  // The longest name common file systems take, 255 bytes. Any suffix added to it would exceed the
  // limit, so the temporary has to shorten the name while keeping its recognisable ending.
  const std::string name(255, 'n');
  {
    AtomicFile out(dir / name);
    EXPECT_LE(out.temporary().filename().string().size(), 255u);
    EXPECT_TRUE(AtomicFile::IsTemporaryName(out.temporary().filename().string()));
    out.Write("long");
    out.Commit();
  }
  EXPECT_EQ(dir.Read(name), "long");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{name});
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const fs::path target = dir.Write("big.bin", "the old file");
  try {
    AtomicFile::Write(dir / "no/such/folder.txt", "x", false);
    ADD_FAILURE() << "a missing folder is an error";
  } catch (const std::system_error& e) {
    // The message names the target the caller asked for, not the temporary.
    EXPECT_NE(std::string(e.what()).find("cannot write " + (dir / "no/such/folder.txt").string()), std::string::npos)
        << e.what();
  }

  // The file system refuses files above 4 KiB.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. Ignored, the write fails with EFBIG instead, whose text
  // is "File too large".
  auto previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  try {
    AtomicFile::Write(target, std::string(10000, 'x'), false);
  } catch (const std::system_error& e) {
    error = e.what();
  }
  // Restored before the checks, so the limit does not touch anything written later. If nothing was
  // thrown, error is still empty and the next check fails.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_NE(error.find("cannot write " + target.string() + ": File too large"), std::string::npos) << error;
  EXPECT_EQ(dir.Read("big.bin"), "the old file");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"big.bin"});
}

TEST(AtomicFile, WritersInManyThreadsNeverShareATemporary) {
  TempDir dir;
  const fs::path target = dir / "shared.txt";
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // Length and letter both come from t: thread 2 writes 1002 times 'c'. A mix of two writers
      // would show as a second letter or as a length that does not fit the letter.
      const std::string content(1000 + t, static_cast<char>('a' + t));
      for (int i = 0; i < 20; ++i) AtomicFile::Write(target, content, false);
    });
  for (auto& th : threads) th.join();
  const std::string last = dir.Read("shared.txt");
  // Fatal, as the lines below read the first character.
  ASSERT_GE(last.size(), 1000u);
  EXPECT_EQ(last, std::string(last.size(), last[0])) << "one writer's content, whole";
  EXPECT_EQ(last.size(), 1000u + static_cast<size_t>(last[0] - 'a'));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"shared.txt"});
}

TEST(AtomicFile, TemporariesOfProcessesThatDiedAreRemovedWhereTheNextRunWrites) {
  // A pid that surely ran and ended: a child that exited.
  const pid_t dead = fork();
  // _exit skips the exit handlers and the flushing of buffers copied from the parent, so the child
  // prints none of the test output twice.
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  // Reaps the child. Until then it remains as a zombie and its pid still counts as existing.
  waitpid(dead, nullptr, 0);
  const std::string self = std::to_string(getpid()), gone = std::to_string(dead);

  struct Case {
    std::string name;
    bool temporary;
    bool removed;
  };
  // A temporary is named after its target, then ".~", the writer's pid, a number and ".tmp". A
  // name lacking one of these parts is an ordinary file and must survive, even with the dead pid
  // in it.
  const Case cases[] = {
      {"a.bin.~" + gone + ".0.tmp", true, true},
      {"a.b.c.~" + gone + ".17.tmp", true, true},
      {"a.bin.~" + self + ".999.tmp", true, false},  // this process: may be in use
      {"a.bin.~1.0.tmp", true, false},                // pid 1 runs
      {"a.bin.tmp", false, false},
      {"a.bin.~x.0.tmp", false, false},
      {".~" + gone + ".0.tmp", false, false},  // no target name
      {"a.bin.~" + gone + ".0", false, false},
      {"a.bin.~" + gone + ".tmp", false, false},
  };
  TempDir dir;
  for (auto& c : cases) {
    EXPECT_EQ(AtomicFile::IsTemporaryName(c.name), c.temporary) << c.name;
    dir.Write(c.name, "left over");
  }
  // A single write to another name in the folder sets off the removal.
  AtomicFile::Write(dir / "new.txt", "x", false);
  for (auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
}

}  // namespace
