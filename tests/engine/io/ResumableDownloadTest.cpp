/*
 * Checks that a download broken off midway goes on from the bytes it has, and starts over when
 * those cannot be trusted. Between attempts a partial file and a validator file lie beside the
 * target; Interrupt creates both by cancelling a slow transfer. The next Run asks for the rest,
 * checks the digest and moves the result to the target. The tests compare the file, the leftovers
 * and the statuses in the server's log, so a wrong path to the right file is noticed too.
 */
#include "engine/io/ResumableDownload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>
#include <string>
#include <thread>

#include "engine/crypto/Md5.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"
#include "support/WebServer.h"

using engine::ResumableDownload;
namespace fs = std::filesystem;

namespace {

std::string Pattern(size_t size, int salt = 0) {
  std::string s(size, '\0');
  // The salt shifts every byte, so two salts give different content at each position.
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251 + salt) & 0xff);
  return s;
}

class ResumableDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("www/file.bin", file_);
    fs::create_directories(dir_ / "out");
    server_ = std::make_unique<NginxServer>(dir_ / "www");
  }

  ResumableDownload::Request To(const std::string& path) {
    ResumableDownload::Request r;
    r.url = server_->url(path);
    r.target = target_;
    // The digest is taken from file_ at the time of the call, so a test that changes file_ must
    // call To afterwards.
    r.md5 = engine::Md5::OfText(file_);
    r.connectTimeoutSeconds = 5;
    r.stallTimeoutSeconds = 5;
    return r;
  }

  // A transfer from the slow path, cancelled once `bytes` have arrived: the partial file and
  // its validator stay.
  void Interrupt(uint64_t bytes) {
    // Lives on this stack frame, which is enough because Run returns only when the transfer has
    // ended.
    std::atomic<bool> cancel{false};
    auto request = To("/slow/file.bin");
    request.cancel = &cancel;
    request.progress = [&](uint64_t received, uint64_t) {
      if (received >= bytes) cancel = true;
    };
    // Counted before the transfer, so the wait below can tell when its own line has been added.
    const size_t logged = server_->Requests().size();
    const auto r = ResumableDownload::Run(request);
    ASSERT_FALSE(r.ok());
    ASSERT_GE(fs::file_size(ResumableDownload::PartialPath(target_)), bytes);
    ASSERT_TRUE(fs::exists(ResumableDownload::ValidatorPath(target_)));
    // The server logs the cut transfer once it notices the closed connection, which may be
    // after the client has given up: wait for that line so later counts start after it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server_->Requests().size() == logged && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop above also ends at its deadline, so this tells a logged transfer from an expired
    // wait.
    ASSERT_GT(server_->Requests().size(), logged) << "the cut transfer was never logged";
  }

  std::vector<int> Statuses() {
    std::vector<int> out;
    for (auto& r : server_->Requests()) out.push_back(r.status);
    return out;
  }
  bool Clean() {
    // After a success or a final refusal neither helper file may remain.
    return !fs::exists(ResumableDownload::PartialPath(target_)) && !fs::exists(ResumableDownload::ValidatorPath(target_));
  }

  TempDir dir_;
  // Eight seconds' worth at the slow rate, so the cancellation comes long before the end.
  std::string file_ = Pattern(NginxServer::kSlowBytesPerSecond * 8);
  // Built from dir_, which therefore has to be declared before it.
  fs::path target_ = dir_ / "out/file.bin";
  std::unique_ptr<NginxServer> server_;
};

}  // namespace

TEST_F(ResumableDownloadTest, AnInterruptedTransferAsksOnlyForTheRest) {
  // About half a second of data out of eight.
  Interrupt(NginxServer::kSlowBytesPerSecond / 2);
  // Read from the disk, since more than the requested amount may have arrived before the
  // cancellation took effect.
  const uint64_t kept = fs::file_size(ResumableDownload::PartialPath(target_));
  uint64_t lastReported = 0;
  auto request = To("/file.bin");
  request.progress = [&](uint64_t received, uint64_t total) {
    lastReported = received;
    // The total is 0 as long as it is not known, so only other values are compared.
    if (total != 0) {
      EXPECT_EQ(total, file_.size()) << "progress counts the kept bytes";
    }
  };
  const auto r = ResumableDownload::Run(request);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.httpStatus, 206);
  EXPECT_EQ(r.resumedFrom, kept);
  // Counts only what this run transferred. With the kept bytes it adds up to the whole file.
  EXPECT_EQ(r.bytes, file_.size() - kept);
  EXPECT_EQ(lastReported, file_.size());
  EXPECT_EQ(ReadFileBytes(target_), file_);
  EXPECT_TRUE(Clean());
  EXPECT_EQ(Statuses().back(), 206);
}

TEST_F(ResumableDownloadTest, WhatCannotBeResumedIsFetchedWhole) {
  struct Case {
    const char* name;
    std::function<void()> between;  // after the interruption
    std::string path;
    std::vector<int> statuses;  // of the requests after the interruption
  };
  // The statuses show how each case recovers. With a changed file or an ignored range the first
  // answer is already the whole file, 200. With 416 the range starts past the end, so a second
  // request follows. Where the validator matches but the kept bytes are wrong, the rest arrives as
  // 206, the digest fails, and the file is fetched again with 200.
  const Case cases[] = {
      {"the file changed on the server",
       [&] {
         file_ = Pattern(file_.size() + 100, 1);
         WriteFileBytes(dir_ / "www/file.bin", file_);
         // Moves the modification time as well, which might otherwise be the same if both versions
         // were written within one second.
         fs::last_write_time(dir_ / "www/file.bin", fs::file_time_type::clock::now() + std::chrono::hours(1));
       },
       "/file.bin", {200}},
      {"a server that ignores ranges", [] {}, "/norange/file.bin", {200}},
      {"a partial file longer than the file (416)",
       [&] {
         WriteFileBytes(ResumableDownload::PartialPath(target_), file_ + "trailing bytes");
       },
       "/file.bin", {416, 200}},
      {"the same validator but other bytes",
       [&] {
         const auto part = ResumableDownload::PartialPath(target_);
         // Keeps the length of the partial file, so the range asked for is still valid and only
         // the digest can reveal the wrong bytes.
         WriteFileBytes(part, std::string(fs::file_size(part), 'x'));
       },
       "/file.bin", {206, 200}},
      {"a partial file without its validator",
       [&] { fs::remove(ResumableDownload::ValidatorPath(target_)); }, "/file.bin", {200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the starting state, as the first case changes file_ and the served copy, and each
    // case ends with a finished target.
    fs::remove(target_);
    file_ = Pattern(NginxServer::kSlowBytesPerSecond * 8);
    WriteFileBytes(dir_ / "www/file.bin", file_);
    Interrupt(NginxServer::kSlowBytesPerSecond / 4);
    c.between();
    // Taken after the interruption, so that its own request is left out of the statuses compared
    // below.
    const size_t before = server_->Requests().size();
    const auto r = ResumableDownload::Run(To(c.path));
    ASSERT_TRUE(r.ok()) << r.error;
    // Nothing kept was used in the end, even where the first request asked for a range.
    EXPECT_EQ(r.resumedFrom, 0u);
    EXPECT_EQ(ReadFileBytes(target_), file_);
    EXPECT_TRUE(Clean());
    std::vector<int> after = Statuses();
    // Drops the log entries from before this run.
    after.erase(after.begin(), after.begin() + static_cast<long>(before));
    EXPECT_EQ(after, c.statuses);
  }
}

TEST_F(ResumableDownloadTest, ARangeOtherThanTheOneAskedIsNeverAppended) {
  WebServer odd(WebServer::Kind::Odd, dir_ / "www");
  // A partial file of the server's validator: the server answers its Range from byte 0.
  WriteFileBytes(ResumableDownload::PartialPath(target_), file_.substr(0, 1000));
  // The quotes belong to the value, as in an ETag header.
  WriteFileBytes(ResumableDownload::ValidatorPath(target_), "\"fixed\"");
  auto request = To("/file.bin");
  request.url = odd.baseUrl() + "/badrange/file.bin";
  request.md5.clear();  // no digest to catch a wrong append: only the range check can
  const auto r = ResumableDownload::Run(request);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.httpStatus, 200) << "fetched whole once more";
  EXPECT_EQ(r.resumedFrom, 0u);
  // Appending the wrong range would give the first 1000 bytes followed by the file from its start,
  // and would fail here.
  EXPECT_EQ(ReadFileBytes(target_), file_);
  EXPECT_TRUE(Clean());
}

TEST_F(ResumableDownloadTest, FailuresKeepTheTargetAndOnlyWhatCanBeResumed) {
  WriteFileBytes(target_, "the old file");
  // A digest that nothing matches: the whole file is fetched and refused.
  auto wrong = To("/file.bin");
  wrong.md5 = engine::Md5::OfText("something else");
  auto r = ResumableDownload::Run(wrong);
  // The body arrived completely, but it is checked before it replaces the target, so the old file
  // survives.
  EXPECT_NE(r.error.find("digest mismatch"), std::string::npos) << r.error;
  EXPECT_EQ(ReadFileBytes(target_), "the old file");
  EXPECT_TRUE(Clean());

  // Missing on the server: nothing kept.
  r = ResumableDownload::Run(To("/missing.bin"));
  EXPECT_EQ(r.httpStatus, 404);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(ReadFileBytes(target_), "the old file");
  // Here nothing is worth resuming, unlike after the interruption below.
  EXPECT_TRUE(Clean());

  // Interrupted: the partial file stays for the next attempt, the old file too.
  Interrupt(1000);
  // Interrupt has already checked that the partial file and its validator exist.
  EXPECT_EQ(ReadFileBytes(target_), "the old file");
}
