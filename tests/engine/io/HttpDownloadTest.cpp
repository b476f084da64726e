/*
 * Runs HttpDownload against a local nginx that serves a temporary folder. Each test builds a
 * request with To, adjusts it and checks the result together with the file on disk. A success
 * leaves the exact body, and a failure reports an error and leaves no new file. Errors, timeouts
 * and cancellation come back in the result and are not thrown.
 */
#include "engine/io/HttpDownload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/NginxServer.h"
#include "support/TempDir.h"

using engine::HttpDownload;

namespace {

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  // The i / 251 term shifts the sequence as it goes. Without it the bytes would repeat every 256,
  // and a block written at the wrong place could go unnoticed.
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return s;
}

class HttpDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("www/big.bin", Pattern(3 << 20));
    dir_.Write("www/small.txt", "small");
    dir_.Write("www/empty.txt", "");
    // Lasts about 20 seconds at the server's slow rate, which leaves ample time to cancel midway.
    dir_.Write("www/slow.bin", Pattern(NginxServer::kSlowBytesPerSecond * 20));
    server_ = std::make_unique<NginxServer>(dir_ / "www");
  }

  HttpDownload::Request To(const std::string& path, const std::string& file) {
    HttpDownload::Request r;
    r.url = server_->url(path);
    r.path = dir_ / file;
    r.connectTimeoutSeconds = 5;
    r.stallTimeoutSeconds = 5;
    return r;
  }

  TempDir dir_;
  // Declared after dir_, so it is destroyed first and the server is gone before its folder is.
  std::unique_ptr<NginxServer> server_;
};

}  // namespace

TEST_F(HttpDownloadTest, WritesTheBodyAndReportsProgress) {
  auto request = To("/big.bin", "out/big.bin.tmp");
  // The download does not create missing folders, as the last test shows.
  std::filesystem::create_directories(dir_ / "out");
  std::vector<std::pair<uint64_t, uint64_t>> seen;
  request.progress = [&](uint64_t received, uint64_t total) { seen.emplace_back(received, total); };
  auto result = HttpDownload::Run(request);
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.httpStatus, 200);
  EXPECT_EQ(result.bytes, uint64_t{3} << 20);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(ReadFileBytes(request.path), Pattern(3 << 20));
  ASSERT_FALSE(seen.empty());
  // The last report must show the full size both as received and as total: 3 << 20 is 3145728
  // bytes.
  EXPECT_EQ(seen.back(), std::make_pair(uint64_t{3} << 20, uint64_t{3} << 20));
  // Starts at 1 to compare each report with the one before; equal counts are allowed.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].first, seen[i].first);
}

TEST_F(HttpDownloadTest, EmptyBodyAndRedirect) {
  auto empty = HttpDownload::Run(To("/empty.txt", "empty.txt"));
  EXPECT_TRUE(empty.ok()) << empty.error;
  ASSERT_TRUE(std::filesystem::exists(dir_ / "empty.txt"));
  EXPECT_EQ(std::filesystem::file_size(dir_ / "empty.txt"), 0u);

  auto moved = HttpDownload::Run(To("/moved/small.txt", "moved.txt"));
  EXPECT_TRUE(moved.ok()) << moved.error;
  // The status is that of the final response, not of the redirect.
  EXPECT_EQ(moved.httpStatus, 200);
  EXPECT_EQ(dir_.Read("moved.txt"), "small");
}

TEST_F(HttpDownloadTest, HttpErrorWritesNothing) {
  const auto keep = dir_.Write("keep.txt", "previous good content");
  for (const char* path : {"/missing.bin", "/status/500"}) {
    SCOPED_TRACE(path);
    // The target already exists here, so an error page must not overwrite it. The second request,
    // to fresh.txt, covers a target that does not exist yet.
    auto request = To(path, "keep.txt");
    auto result = HttpDownload::Run(request);
    EXPECT_FALSE(result.ok());
    // Wrapping one side in std::string compares the text; two char pointers would compare
    // addresses.
    EXPECT_NE(result.error.find(path == std::string("/missing.bin") ? "404" : "500"), std::string::npos) << result.error;
    EXPECT_EQ(dir_.Read("keep.txt"), "previous good content");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "fresh.txt"));
    auto fresh = HttpDownload::Run(To(path, "fresh.txt"));
    EXPECT_FALSE(fresh.ok());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "fresh.txt"));
  }
}

TEST_F(HttpDownloadTest, ServerDownIsAnErrorWithNoStatus) {
  auto request = To("/small.txt", "down.txt");
  // Replaces the server's address with a loopback port nobody listens on, so the connection is
  // refused and no HTTP status exists.
  request.url = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/small.txt";
  auto result = HttpDownload::Run(request);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.httpStatus, 0);
  EXPECT_FALSE(std::filesystem::exists(request.path));
}

TEST_F(HttpDownloadTest, StallTimesOut) {
  auto request = To("/stall/anything", "stalled.bin");
  // Shortened from 5 seconds to keep the test quick.
  request.stallTimeoutSeconds = 1;
  auto result = HttpDownload::Run(request);
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(result.timedOut) << result.error;
  // No response arrived before the timeout, so the status stays 0.
  EXPECT_EQ(result.httpStatus, 0);
  EXPECT_FALSE(std::filesystem::exists(request.path));
}

TEST_F(HttpDownloadTest, CancelMidwayRemovesThePartialFile) {
  auto request = To("/slow/slow.bin", "slow.bin");
  std::atomic<bool> cancel{false};
  request.cancel = &cancel;
  uint64_t last = 0;
  request.progress = [&](uint64_t received, uint64_t) {
    last = received;
    // Set from inside the progress callback as soon as the first bytes arrive, so the transfer is
    // certainly under way when it stops.
    if (received > 0) cancel = true;
  };
  auto result = HttpDownload::Run(request);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("cancel"), std::string::npos) << result.error;
  EXPECT_GT(last, 0u);
  // Less than the whole body, which proves that the download stopped early and did not merely
  // report a cancellation at the end.
  EXPECT_LT(last, uint64_t{NginxServer::kSlowBytesPerSecond} * 20);
  EXPECT_FALSE(std::filesystem::exists(request.path));
}

TEST_F(HttpDownloadTest, UnwritableTargetIsAnError) {
  auto result = HttpDownload::Run(To("/small.txt", "no/such/folder/x.txt"));
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("cannot write"), std::string::npos) << result.error;
}
