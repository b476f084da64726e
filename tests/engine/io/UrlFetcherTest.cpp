/*
 * Exercises URL reads from local files, zip entries and HTTP servers, both blocking through
 * ReadAll and polled through Fetch. Local and zip reads are complete when Fetch returns, while an
 * HTTP fetch advances only when polled, so the HTTP tests go through PollUntilDone before they
 * look at a result. Failures share one shape, checked by ExpectFailed: completed, with an error
 * text and no bytes. The HTTP tests run against a local nginx that serves a temporary folder.
 */
#include "engine/io/UrlFetcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/ZipArchive.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

using engine::UrlFetch;
using engine::UrlFetcher;

namespace {

// Drives the fetcher as the frame loop does, until the fetch is done (bounded).
bool PollUntilDone(const std::shared_ptr<UrlFetch>& fetch, bool viaOperation = false) {
  // The steady clock keeps the 20 second limit unaffected by changes to the system time. On a
  // timeout the function returns false, so callers assert on the result before they read the
  // fetch.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fetch->isCompleted() && std::chrono::steady_clock::now() < deadline) {
    // Poll drives just this fetch; PollAll drives every pending one, so waiting for one fetch also
    // advances the others.
    if (viaOperation) fetch->Poll();
    else UrlFetcher::PollAll();
    if (!fetch->isCompleted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return fetch->isCompleted();
}

// An empty needle skips the text check, but the error must still be non-empty.
void ExpectFailed(const std::shared_ptr<UrlFetch>& fetch, std::string_view needle = {}) {
  EXPECT_TRUE(fetch->isCompleted());
  EXPECT_FALSE(fetch->error().empty());
  EXPECT_TRUE(fetch->bytes().empty());
  EXPECT_TRUE(fetch->text().empty());
  if (!needle.empty()) {
    EXPECT_NE(fetch->error().find(needle), std::string::npos) << fetch->error();
  }
}

// Gives the same bytes for the same size, so a test can rebuild the expected content instead of
// keeping it. The i / 7 term stops the pattern from repeating every 256 bytes: byte 0 is 0 but
// byte 256 is 36. A block lost or swapped in transfer therefore shows up in a comparison. Zero
// bytes occur too, so content must be compared by length and not as a C string.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return s;
}

}  // namespace

TEST(UrlFetcher, ReadsLocalFilesWithEitherFileForm) {
  TempDir dir;
  const auto file = dir.Write("data/hello.txt", "hello file");
  // "file://" + "/abs/path" is the usual form; "file:///" + "/abs/path" is what callers build
  // from an absolute data path.
  for (const std::string& url : {"file://" + file.string(), "file:///" + file.string()}) {
    SCOPED_TRACE(url);
    auto fetch = UrlFetcher::Fetch(url);
    ASSERT_TRUE(fetch->isCompleted());  // local reads complete at once
    EXPECT_EQ(fetch->error(), "");
    EXPECT_EQ(fetch->text(), "hello file");
    EXPECT_EQ(fetch->progress(), 1.0f);
    // No HTTP exchange took place, so the status stays 0 even on success.
    EXPECT_EQ(fetch->httpStatus(), 0);
  }
  auto blocking = UrlFetcher::ReadAll("file://" + file.string());
  EXPECT_EQ(blocking->text(), "hello file");
}

TEST(UrlFetcher, LocalFailuresGiveAnErrorAndNoBytes) {
  TempDir dir;
  const auto notZip = dir.Write("plain.txt", "not an archive");
  const auto pkg = dir / "pkg.apk";
  {
    // The package has to be committed before the cases run, because nothing is on disk at its path
    // until then.
    auto zip = engine::ZipArchive::Open(pkg, engine::ZipArchive::Mode::Create);
    zip.AddFile("assets/present.txt", std::string_view("here"));
    zip.Commit();
  }
  struct Case {
    std::string url;
    const char* needle;
  };
  // Each needle is the part of the error that tells the reader what went wrong, mostly the missing
  // file or entry. The bare "!/" case has an empty needle and asks just for some error.
  const Case cases[] = {
      {"file://" + (dir / "missing.txt").string(), "missing.txt"},
      {"file://" + dir.path().string(), "folder"},
      {"file://", "empty"},
      {"jar:file://" + pkg.string() + "!/assets/absent.txt", "absent.txt"},
      {"jar:file://" + pkg.string() + "!/assets/", "assets/"},
      {"jar:file://" + pkg.string() + "!/", ""},
      {"jar:file://" + (dir / "missing.apk").string() + "!/assets/present.txt", "missing.apk"},
      {"jar:file://" + notZip.string() + "!/x", "plain.txt"},
      {"jar:file://" + pkg.string(), "!/"},
      {"ftp://example.invalid/file", "unsupported"},
      {"", "unsupported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto fetch = UrlFetcher::Fetch(c.url);
    // There is no polling here: these failures must be complete as soon as Fetch returns.
    ExpectFailed(fetch, c.needle);
    ExpectFailed(UrlFetcher::ReadAll(c.url), c.needle);
  }
}

TEST(UrlFetcher, ReadsAnEntryOfAZipPackage) {
  TempDir dir;
  const auto pkg = dir / "game.apk";
  const std::string big = Pattern(300000);
  {
    auto zip = engine::ZipArchive::Open(pkg, engine::ZipArchive::Mode::Create);
    zip.AddFile("assets/patch_info.json", std::string_view("{\"v\":1}"));
    zip.AddFile("assets/data.bin", std::string_view(big));
    zip.Commit();
  }
  const std::string base = "jar:file://" + pkg.string() + "!/assets/";
  auto text = UrlFetcher::Fetch(base + "patch_info.json");
  ASSERT_TRUE(text->isCompleted());
  EXPECT_EQ(text->error(), "");
  EXPECT_EQ(text->text(), "{\"v\":1}");
  auto bytes = UrlFetcher::ReadAll(base + "data.bin");
  EXPECT_EQ(bytes->error(), "");
  EXPECT_EQ(bytes->text(), big);
  // TakeBytes empties the fetch, so the content is compared before this call.
  std::vector<uint8_t> taken = bytes->TakeBytes();
  EXPECT_EQ(taken.size(), big.size());
  EXPECT_TRUE(bytes->bytes().empty());
}

// Serves a fresh www folder from its own nginx for each test. Members are destroyed in reverse
// order, so server_ must stay declared after dir_: the server then goes away before the folder it
// serves.
class UrlFetcherHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("www/hello.txt", "hello over http");
    dir_.Write("www/big.bin", Pattern(2 << 20));
    dir_.Write("www/empty.txt", "");
    server_ = std::make_unique<NginxServer>(dir_ / "www");
  }
  TempDir dir_;
  std::unique_ptr<NginxServer> server_;
};

TEST_F(UrlFetcherHttp, FetchesOverHttpWhenPolled) {
  auto fetch = UrlFetcher::Fetch(server_->url("/hello.txt"));
  EXPECT_FALSE(fetch->isCompleted());  // nothing happens until the frame loop polls
  ASSERT_TRUE(PollUntilDone(fetch));
  EXPECT_EQ(fetch->error(), "");
  EXPECT_EQ(fetch->text(), "hello over http");
  EXPECT_EQ(fetch->httpStatus(), 200);
  EXPECT_EQ(fetch->progress(), 1.0f);
  // A finished fetch must leave the pending list even while the caller still holds it.
  EXPECT_EQ(UrlFetcher::PendingCount(), 0u);
}

TEST_F(UrlFetcherHttp, PollOfTheOperationAloneCompletesIt) {
  auto fetch = UrlFetcher::Fetch(server_->url("/big.bin"));
  int calls = 0;
  // The callback must find the operation already completed, and it must run exactly once.
  fetch->OnCompleted([&](engine::AsyncOperation& op) {
    ++calls;
    EXPECT_TRUE(op.isCompleted());
  });
  ASSERT_TRUE(PollUntilDone(fetch, /*viaOperation=*/true));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fetch->bytes().size(), size_t{2} << 20);
  EXPECT_EQ(fetch->text(), Pattern(2 << 20));
}

TEST_F(UrlFetcherHttp, ManyFetchesAtOnceAndFollowUpsFromCallbacks) {
  std::vector<std::shared_ptr<UrlFetch>> fetches;
  // Even indices ask for the 2 MiB file and odd ones for the short text, so transfers of very
  // different length overlap.
  for (int i = 0; i < 8; ++i) fetches.push_back(UrlFetcher::Fetch(server_->url(i % 2 ? "/hello.txt" : "/big.bin")));
  std::shared_ptr<UrlFetch> followUp;
  // This callback runs inside a PollAll, so the new fetch joins the pending ones while they are
  // being worked through.
  fetches[0]->OnCompleted([&](engine::AsyncOperation&) { followUp = UrlFetcher::Fetch(server_->url("/hello.txt")); });
  for (auto& f : fetches) ASSERT_TRUE(PollUntilDone(f));
  ASSERT_TRUE(followUp);
  ASSERT_TRUE(PollUntilDone(followUp));
  for (auto& f : fetches) EXPECT_EQ(f->error(), "");
  EXPECT_EQ(followUp->text(), "hello over http");
}

TEST_F(UrlFetcherHttp, HttpErrorsGiveAnErrorTextAndNoBytes) {
  struct Case {
    const char* path;
    long status;
  };
  const Case cases[] = {{"/missing.txt", 404}, {"/status/403", 403}, {"/status/500", 500}, {"/status/503", 503}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto fetch = UrlFetcher::Fetch(server_->url(c.path));
    ASSERT_TRUE(PollUntilDone(fetch));
    // The status code has to appear in the error text as well as in httpStatus, and the body the
    // server sent with it is dropped.
    ExpectFailed(fetch, std::to_string(c.status));
    EXPECT_EQ(fetch->httpStatus(), c.status);
    auto blocking = UrlFetcher::ReadAll(server_->url(c.path));
    ExpectFailed(blocking, std::to_string(c.status));
    EXPECT_EQ(blocking->httpStatus(), c.status);
  }
}

TEST_F(UrlFetcherHttp, FollowsRedirectsAndReadsEmptyBodies) {
  auto moved = UrlFetcher::Fetch(server_->url("/moved/hello.txt"));
  ASSERT_TRUE(PollUntilDone(moved));
  EXPECT_EQ(moved->error(), "");
  EXPECT_EQ(moved->text(), "hello over http");
  // The status is that of the final response, not of the redirect.
  EXPECT_EQ(moved->httpStatus(), 200);

  // An empty body is a success, so callers must tell failure by error() and not by missing bytes.
  auto empty = UrlFetcher::ReadAll(server_->url("/empty.txt"));
  EXPECT_EQ(empty->error(), "");
  EXPECT_EQ(empty->httpStatus(), 200);
  EXPECT_TRUE(empty->bytes().empty());
}

TEST_F(UrlFetcherHttp, ServerDownIsAnError) {
  // The URL is taken while the server still runs; only the connection attempt comes after the
  // stop.
  const std::string url = server_->url("/hello.txt");
  server_->Stop();
  auto fetch = UrlFetcher::Fetch(url);
  ASSERT_TRUE(PollUntilDone(fetch));
  ExpectFailed(fetch);
  // No response arrived, so there is no status to report.
  EXPECT_EQ(fetch->httpStatus(), 0);
  ExpectFailed(UrlFetcher::ReadAll("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/x"));
}

TEST(UrlFetcherHttps, RefusesACertificateItCannotVerify) {
  TempDir dir;
  dir.Write("www/hello.txt", "secret");
  NginxServer server(dir / "www", NginxServer::Options{.tls = true});
  // The same file is served over plain HTTP, so a failure below is the certificate check.
  EXPECT_EQ(UrlFetcher::ReadAll(server.url("/hello.txt"))->text(), "secret");
  auto fetch = UrlFetcher::Fetch(server.httpsBaseUrl() + "/hello.txt");
  ASSERT_TRUE(PollUntilDone(fetch));
  ExpectFailed(fetch, "certificate");
  ExpectFailed(UrlFetcher::ReadAll(server.httpsBaseUrl() + "/hello.txt"), "certificate");
}
