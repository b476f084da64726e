/*
 * Boots the app against web servers on the loopback address and checks which files an update
 * fetches, what ends up on the device, which messages are sent and whether the scripts start. The
 * fixture puts the same version 1 files into a package and into a server directory; a test then
 * changes the server side, writes files.txt and boots with that server's address. The list holds
 * digests, so it has to be written after the files it describes. A boot is then stepped until the
 * main script has run or a failure message appears, and the checks read the message log, the data
 * folder, the captured log and the server's request log.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <ctime>
#include <iostream>
#include <regex>
#include <sstream>

#include "tests/framework/provisioning/BootFixture.h"

#include "engine/core/Log.h"
#include "engine/crypto/Md5.h"
#include "engine/io/HttpDownload.h"
#include "engine/io/ResumableDownload.h"
#include "support/NginxServer.h"
#include "support/WebServer.h"

namespace boot {
namespace {

using engine::LogLevel;

// A failure message is this text followed by the name of what failed, or by nothing when the list
// could not be fetched, so tests match it as a prefix or compare it with the expected name
// appended.
constexpr const char* kFailed = "更新失败!>";
constexpr const char* kDone = "更新完成!!";

// A server that answers HTTP/1.0 without a Content-Length: the body ends when it closes.
class UnannouncedLengthServer {
 public:
  explicit UnannouncedLengthServer(std::map<std::string, std::string> files) : files_(std::move(files)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves the port at 0, which asks the system for a free one. The
    // getsockname call below reads the chosen port back into the same struct.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("UnannouncedLengthServer: cannot listen");
    port_ = ntohs(a.sin_port);
    // Started last, so that the thread finds a listening socket in fd_.
    thread_ = std::thread([this] { Serve(); });
  }
  // Serve blocks in accept, so the flag alone would not end it. Shutting down the listening socket
  // makes accept return an error, and the join has to finish before the members the thread uses
  // are destroyed.
  ~UnannouncedLengthServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  // Handles one connection after another on a single thread; a second client waits in the listen
  // backlog until the first has been answered and closed.
  void Serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buf[1024];
      // A request may arrive in several pieces, so reading goes on until the blank line that ends
      // the header.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      // Skips the four characters of "GET " and takes everything up to the next space, which
      // leaves the path with its query.
      std::string path = request.substr(4, request.find(' ', 4) - 4);
      // Drops the leading slash and the query: in "/data/a.txt?v=1" the question mark is at index
      // 11, so ten characters from index 1 give "data/a.txt". Without a query the count is huge
      // and substr takes the rest.
      path = path.substr(1, path.find('?') - 1);
      auto it = files_.find(path);
      // Neither reply carries a length, so the close after the send is what tells the client that
      // the body is complete. MSG_NOSIGNAL keeps a client that has already hung up from ending the
      // test process with SIGPIPE.
      std::string reply = it == files_.end() ? "HTTP/1.0 404 Not Found\r\n\r\n"
                                             : "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + it->second;
      ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }
  std::map<std::string, std::string> files_;
  int fd_ = -1;
  uint16_t port_ = 0;
  // Written by the destructor and read by the serving thread, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class UpdateTest : public BootTest {
 protected:
  void SetUp() override {
    BootTest::SetUp();
    // Low limits make the stalled and unreachable cases fail well within the ten seconds that the
    // tests allow them.
    ThreadManager::SetStallTimeout(2);
    ThreadManager::SetConnectTimeout(2);
    GameManager::SetListTimeout(2);
    content = GameContent();
    content["data/a.txt"] = "a version 1";
    content["data/b.txt"] = "b version 1";
    apk = BuildPackage(dir.path(), content, 1, 1);
    srv = dir.path() / "srv";
    // The server starts with exactly the bytes in the package, so whatever a test changes under
    // srv is the only difference an update can find.
    for (auto& [rel, text] : content) WriteFileBytes(srv / rel, text);
  }
  // These settings are static and outlast the test, so they are put back for whichever test runs
  // next. The parallel count is among them because one test raises it to 4.
  void TearDown() override {
    BootTest::TearDown();
    ThreadManager::SetStallTimeout(ThreadManager::kDefaultStallTimeout);
    ThreadManager::SetSpeedFloor(ThreadManager::kDefaultSpeedFloor);
    ThreadManager::SetConnectTimeout(10);
    ThreadManager::SetParallel(1);
  }
  fs::path local(const std::string& rel) const { return dataFolder() / "1" / rel; }
  // The server's update list, as the tool writes it.
  void ListServerFiles(const std::vector<std::string>& extra = {}) {
    // extra is either empty or an option with its value: the first two entries are read without a
    // check, and further ones are ignored.
    PackRun run = RunPack(extra.empty() ? std::vector<std::string>{"files", srv.string()}
                                        : std::vector<std::string>{"files", srv.string(), extra[0], extra[1]});
    // A fatal assertion leaves only this helper. The calling test carries on after it, with
    // whatever list is on the server.
    ASSERT_EQ(run.status, 0) << run.output;
  }
  // Tests compare the complete list of messages after this call, which relies on the message log
  // covering this boot alone.
  void BootUpdating(const std::string& webUrl) {
    Restart(apk, BootOptions{true, webUrl});
    ASSERT_NE(AppFacade::Instance()->GetManager<ThreadManager>("ThreadManager"), nullptr);
  }
  // Serves as the second exit of the waits: a failed update ends the wait at once, and the checks
  // that follow report it, instead of the time limit running out.
  bool Stopped() {
    for (auto& b : messages.Bodies(NotiConst::UPDATE_MESSAGE))
      if (b.rfind(kFailed, 0) == 0) return true;
    return false;
  }
  std::vector<std::string> Downloading() {
    std::vector<std::string> out;
    for (auto& b : messages.Bodies(NotiConst::UPDATE_MESSAGE))
      if (b.rfind("downloading>>", 0) == 0) out.push_back(b.substr(13, b.find('?') - 13));
    return out;
  }
  std::vector<fs::path> Leftovers() {
    std::vector<fs::path> out;
    // The iterator throws when the data folder does not exist, so this is called only after a boot
    // has created it.
    for (auto& e : fs::recursive_directory_iterator(dataFolder())) {
      const std::string n = e.path().string();
      if (n.ends_with(".download") || n.ends_with(".tmp")) out.push_back(e.path());
    }
    return out;
  }
  // Partial downloads, kept for the next attempt until an update completes.
  std::vector<fs::path> Partials() {
    std::vector<fs::path> out;
    for (auto& e : fs::recursive_directory_iterator(dataFolder()))
      if (engine::ResumableDownload::IsPartialName(e.path().filename().string())) out.push_back(e.path());
    return out;
  }

  // Version 1 of the resources, keyed by relative path. The package is built from it in SetUp, so
  // a test that adds entries has to build apk again before it boots.
  std::map<std::string, std::string> content;
  fs::path apk;
  // Root directory of the web servers, with files.txt beside the resources it lists.
  fs::path srv;
};

TEST_F(UpdateTest, NothingToDownload) {
  ListServerFiles();
  NginxServer server(srv);
  engine::LogCapture log;
  BootUpdating(server.baseUrl() + "/");
  // Success and failure both end the wait, so the count check on the next line can tell them
  // apart.
  ASSERT_TRUE(RunUntilReal([&] { return MainCalls() == 1 || Stopped(); }, 20));
  EXPECT_EQ(MainCalls(), 1u);
  EXPECT_TRUE(Downloading().empty());
  EXPECT_EQ(messages.Bodies(NotiConst::UPDATE_MESSAGE), std::vector<std::string>{kDone});
  EXPECT_EQ(ReadText(local("files.txt")), ReadText(srv / "files.txt")) << "the list is kept on the device";
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "LoadUpdate---->>>" + server.baseUrl() + "/files.txt?v="));
  // No public key is set in this test, so the list is accepted without a signature and the warning
  // appears once.
  EXPECT_EQ(log.Count(LogLevel::Warning, "the update list is not signed"), 1u);
}

TEST_F(UpdateTest, ChangedAndNewFilesAreDownloadedVerifiedAndUsed) {
  // The new build adds a bundle: its manifest changes too.
  TempDir build;
  fs::copy(HOSTWERK_SOURCE_DIR "/tests/framework/provisioning/fixtures/game/bundles", build / "bundles", fs::copy_options::recursive);
  // UI/Extra reuses the source text of UI/Hello, so ui/hello keeps its bytes while ui/extra and
  // the manifest are new. The expected downloads below therefore leave ui/hello out.
  WriteFileBytes(build / "bundles/bundles.json", R"({"UI/Hello": ["ui/hello.txt"], "UI/Extra": ["ui/hello.txt"]})");
  PackRun bundles = RunPack({"bundles", (build / "bundles").string(), srv.string()});
  ASSERT_EQ(bundles.status, 0) << bundles.output;
  // And new scripts.
  fs::copy(HOSTWERK_SOURCE_DIR "/tests/framework/provisioning/fixtures/game/lua", build / "lua", fs::copy_options::recursive);
  WriteFileBytes(build / "lua/Version.lua", "Version = { text = \"scripts version 2\" }\nreturn Version\n");
  PackRun lua = RunPack({"lua", (build / "lua").string(), srv.string()});
  ASSERT_EQ(lua.status, 0) << lua.output;
  WriteFileBytes(srv / "data/a.txt", "a version 2");
  WriteFileBytes(srv / "data/c/new.txt", "new in version 2");
  // Comes after all the edits above, since the digests in the list are taken from the files as
  // they are now.
  ListServerFiles();

  NginxServer server(srv);
  engine::LogCapture log;
  BootUpdating(server.baseUrl() + "/");
  ASSERT_TRUE(RunUntilReal([&] { return MainCalls() == 1 || Stopped(); }, 20));
  ASSERT_EQ(MainCalls(), 1u) << log.Texts(LogLevel::Error).size();

  // Downloads follow the order of the list, where the uppercase name sorts before the lowercase
  // ones. The unchanged data/b.txt and ui/hello are absent because their digests already match.
  EXPECT_EQ(Downloading(), (std::vector<std::string>{server.baseUrl() + "/PublishAssets", server.baseUrl() + "/data/a.txt",
                                                     server.baseUrl() + "/data/c/new.txt", server.baseUrl() + "/lua.orbis3d",
                                                     server.baseUrl() + "/ui/extra"}));
  auto updates = messages.Bodies(NotiConst::UPDATE_MESSAGE);
  EXPECT_EQ(updates.back(), kDone);
  // data/b.txt was not fetched, but it is compared as well: the copy from the package has to be
  // left intact and equal to the server's.
  for (const char* rel : {"PublishAssets", "data/a.txt", "data/c/new.txt", "lua.orbis3d", "ui/extra", "data/b.txt"})
    EXPECT_EQ(ReadText(local(rel)), ReadText(srv / rel)) << rel;
  EXPECT_TRUE(Leftovers().empty());
  auto* gm = AppFacade::Instance()->GetManager<GameManager>("GameManager");
  ASSERT_NE(gm, nullptr);
  EXPECT_TRUE(gm->IsDownOK(local("data/a.txt").string()));
  EXPECT_EQ(gm->downloadFiles.size(), 5u);
  EXPECT_EQ(messages.Bodies(NotiConst::UPDATE_DOWNLOAD).size(), 5u);
  EXPECT_FALSE(messages.Bodies(NotiConst::UPDATE_PROGRESS).empty());
  EXPECT_NE(messages.Bodies(NotiConst::UPDATE_PROGRESS).front().find(" kb/s"), std::string::npos);

  // The scripts start on the updated resources: the new scripts run, the new manifest knows
  // the new bundle.
  EXPECT_EQ(MainLines(), std::vector<std::string>{
                             "Main.main ran: boot 1 of this machine, behaviours live true, scripts version 2"});
  ASSERT_NE(AssetBundleManager::manifest(), nullptr);
  EXPECT_EQ(AssetBundleManager::manifest()->GetAllAssetBundles(), (std::vector<std::string>{"ui/extra", "ui/hello"}));

  // The next start finds everything current.
  Restart(apk, BootOptions{true, server.baseUrl() + "/"});
  ASSERT_TRUE(RunUntilReal([&] { return MainCalls() == 1 || Stopped(); }, 20));
  EXPECT_TRUE(Downloading().empty());
  EXPECT_EQ(ReadText(local("data/a.txt")), "a version 2");
}

TEST_F(UpdateTest, AFailedDownloadReportsStopsAndKeepsTheOldFiles) {
  const std::string v2 = "b version 2";
  WriteFileBytes(srv / "data/b.txt", v2);
  WriteFileBytes(srv / "stall/data.txt", "never sent");
  struct Case {
    const char* name;
    std::string line;  // the line that fails; the list also holds a good line before and after it
    std::string failedFile;
  };
  // Digest of what the server really holds as data/b.txt, so the last line of each list is one
  // that could succeed.
  const std::string md5v2 = engine::Md5::OfText(v2);
  // The mismatch case is the one where a file arrives whole and only its digest is wrong. In the
  // others the transfer itself fails, so the digest on the line plays no part.
  const Case cases[] = {
      {"missing on the server (404)", "data/gone.txt|" + md5v2, "data/gone.txt"},
      {"digest mismatch", "data/b.txt|" + engine::Md5::OfText("something else"), "data/b.txt"},
      {"server error", "status/500|" + md5v2, "status/500"},
      {"stalled transfer", "stall/data.txt|" + md5v2, "stall/data.txt"},
  };
  NginxServer server(srv);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes each case a first start: the package's version 1 files are put in place again, and
    // nothing is left from the previous case.
    fs::remove_all(dataFolder());
    // The first line matches the device and needs no download, the second fails, and the third
    // would bring the new data/b.txt. An update that went on after the failure would thus show up
    // as a second download and as a changed data/b.txt.
    WriteFileBytes(srv / "files.txt", "data/a.txt|" + engine::Md5::OfText("a version 1") + "\n" + c.line + "\n" +
                                          "data/b.txt|" + md5v2 + "\n");
    BootUpdating(server.baseUrl() + "/");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunUntilReal([&] { return MainCalls() > 0 || Stopped(); }, 20)) << "never hangs";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(messages.Bodies(NotiConst::UPDATE_MESSAGE).back(), kFailed + local(c.failedFile).string());
    // The wait ended at the failure message, so some more frames are run to give a chain that
    // wrongly continued the time to start the scripts.
    engine::Player::StepFrames(10, kFrame);
    EXPECT_EQ(MainCalls(), 0u) << "the chain stopped: the scripts do not start";
    EXPECT_FALSE(messages.Has(NotiConst::UPDATE_MESSAGE, kDone));
    EXPECT_EQ(ReadText(local("data/b.txt")), "b version 1") << "the old copy stays";
    EXPECT_EQ(Downloading().size(), 1u) << "nothing after the failure";
    EXPECT_TRUE(Leftovers().empty());
  }
}

TEST_F(UpdateTest, AnUnreachableOrStalledListStopsTheStart) {
  struct Case {
    const char* name;
    std::string url;
  };
  NginxServer server(srv, NginxServer::Options{true});
  // Four ways of getting no list at all: a refused connection, a missing file, a transfer that
  // stalls and a failed certificate check. All have to look the same to the user.
  const Case cases[] = {
      {"server down", "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/"},
      {"list missing", server.baseUrl() + "/nothing-here/"},
      {"list stalls", server.baseUrl() + "/stall/"},
      {"certificate nobody trusts", server.httpsBaseUrl() + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dataFolder());
    engine::LogCapture log;
    BootUpdating(c.url);
    ASSERT_TRUE(RunUntilReal([&] { return MainCalls() > 0 || Stopped(); }, 20)) << "never hangs";
    // Nothing follows the prefix, because no single resource is at fault; the name files.txt
    // appears in the error log instead.
    EXPECT_EQ(messages.Bodies(NotiConst::UPDATE_MESSAGE), std::vector<std::string>{kFailed});
    EXPECT_TRUE(log.Contains(LogLevel::Error, "files.txt"));
    engine::Player::StepFrames(10, kFrame);
    EXPECT_EQ(MainCalls(), 0u);
    // The package's own files are already on the device at this point, so a failed list leaves a
    // complete version 1 behind.
    EXPECT_EQ(ReadText(local("data/a.txt")), "a version 1");
    EXPECT_FALSE(fs::exists(local("files.txt")));
  }
}

TEST_F(UpdateTest, AListThatNamesAPathOutsideIsRefusedWhole) {
  WriteFileBytes(srv / "data/a.txt", "a version 2");
  // Valid and different from the device, and placed ahead of the bad line. If lines were acted on
  // as they were read, this file would already be downloaded when the bad one was reached.
  const std::string good = "data/a.txt|" + engine::Md5::OfText("a version 2") + "\n";
  // Covers parent steps, an absolute path, a drive letter, parent steps behind a harmless first
  // folder, and backslashes. "data/../../outside.txt" goes down one level and up two, so it ends
  // one level above the resource folder.
  const std::string escapes[] = {"../outside.txt", "../../../outside.txt", "/tmp/hostwerk-update-outside.txt",
                                 "C:/outside.txt", "data/../../outside.txt", "..\\outside.txt"};
  NginxServer server(srv);
  for (const std::string& bad : escapes) {
    SCOPED_TRACE(bad);
    fs::remove_all(dataFolder());
    WriteFileBytes(srv / "files.txt", good + bad + "|" + engine::Md5::OfText("x") + "\n");
    engine::LogCapture log;
    BootUpdating(server.baseUrl() + "/");
    ASSERT_TRUE(RunUntilReal([&] { return MainCalls() > 0 || Stopped(); }, 20));
    // The message names the path as the list wrote it. A failed download, by contrast, is named by
    // its full path on the device.
    EXPECT_EQ(messages.Bodies(NotiConst::UPDATE_MESSAGE), std::vector<std::string>{kFailed + bad});
    EXPECT_TRUE(log.Contains(LogLevel::Error, "update refused: refused resource path"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "(line 2 of files.txt)")) << "the bad line is named";
    EXPECT_TRUE(Downloading().empty()) << "not even the good line";
    EXPECT_EQ(ReadText(local("data/a.txt")), "a version 1");
    EXPECT_FALSE(fs::exists(local("files.txt"))) << "a refused list is not kept";
    // Resources live in the subfolder "1" of the data folder, so "../outside.txt" would land here.
    // The next two checks cover places further out.
    EXPECT_FALSE(fs::exists(dataFolder() / "outside.txt"));
    EXPECT_FALSE(fs::exists(device() / "outside.txt"));
    EXPECT_FALSE(fs::exists("/tmp/hostwerk-update-outside.txt"));
    EXPECT_EQ(MainCalls(), 0u);
  }
}

TEST_F(UpdateTest, LineEndingsAndBlankLinesOfTheList) {
  // The list opens with a blank line, and each entry ends in a carriage return and line feed
  // followed by an empty line.
  std::string list = "\r\n";
  // The digests are those of unchanged files, so any download means that a carriage return stayed
  // attached to a digest and spoiled the comparison.
  for (auto& [rel, text] : content) list += rel + "|" + engine::Md5::OfFile(srv / rel) + "\r\n\n";
  WriteFileBytes(srv / "files.txt", list);
  NginxServer server(srv);
  BootUpdating(server.baseUrl() + "/");
  ASSERT_TRUE(RunUntilReal([&] { return MainCalls() == 1 || Stopped(); }, 20));
  EXPECT_EQ(MainCalls(), 1u);
  EXPECT_TRUE(Downloading().empty()) << "a digest ending in a carriage return still compares equal";
  EXPECT_TRUE(fs::exists(local("data/a.txt")));
}

TEST_F(UpdateTest, ATransferWithoutAnnouncedLengthCompletesWhenItEnds) {
  const std::string v2 = "a version 2, sent without a length";
  // The list is served without a length as well, so both the list and the file have to be taken as
  // complete when the connection closes.
  UnannouncedLengthServer server({{"files.txt", "data/a.txt|" + engine::Md5::OfText(v2) + "\n"}, {"data/a.txt", v2}});
  BootUpdating(server.url());
  ASSERT_TRUE(RunUntilReal([&] { return MainCalls() == 1 || Stopped(); }, 20));
  EXPECT_EQ(MainCalls(), 1u);
  EXPECT_EQ(ReadText(local("data/a.txt")), v2);
}

TEST_F(UpdateTest, ASignedListRunsAndAnyOtherIsRefusedWhenAKeyIsSet) {
  // Two valid key pairs: the device is given the publisher's public key, while the other pair
  // makes a well-formed signature by the wrong signer.
  PackRun keys = RunPack({"keygen", (dir / "publisher.pem").string(), (dir / "publisher.pub").string()});
  ASSERT_EQ(keys.status, 0) << keys.output;
  PackRun other = RunPack({"keygen", (dir / "other.pem").string(), (dir / "other.pub").string()});
  ASSERT_EQ(other.status, 0) << other.output;
  WriteFileBytes(srv / "data/a.txt", "a version 2");
  NginxServer server(srv);

  struct Case {
    const char* name;
    // Run just before its own case, because all the cases share one server directory and each
    // rewrites the list in it.
    std::function<void()> prepare;
    bool accepted;
    std::string failure;
  };
  const Case cases[] = {
      {"signed by the publisher", [&] { ListServerFiles({"--sign", (dir / "publisher.pem").string()}); }, true, ""},
      {"list changed after signing",
       [&] {
         ListServerFiles({"--sign", (dir / "publisher.pem").string()});
         // Adds a line after signing, so the signature beside the list still belongs to the
         // shorter text.
         WriteFileBytes(srv / "files.txt", ReadText(srv / "files.txt") + "data/evil.lua|" + engine::Md5::OfText("x") + "\n");
       },
       false, "files.txt"},
      {"signed by someone else", [&] { ListServerFiles({"--sign", (dir / "other.pem").string()}); }, false, "files.txt"},
      {"no signature",
       [&] {
         ListServerFiles();
         // Earlier cases may have left a signature here. Removing it makes sure that the server
         // has none to offer; a file that is already gone is not an error for fs::remove.
         fs::remove(srv / "files.txt.sig");
       },
       false, "files.txt.sig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dataFolder());
    c.prepare();
    engine::LogCapture log;
    // Uses Restart directly because the key has to be set between the restart and the wait that
    // lets the update run.
    Restart(apk, BootOptions{true, server.baseUrl() + "/"});
    UpdateSecurity::SetPublicKeyFile((dir / "publisher.pub").string());
    ASSERT_TRUE(RunUntilReal([&] { return MainCalls() > 0 || Stopped(); }, 20));
    if (c.accepted) {
      EXPECT_EQ(MainCalls(), 1u);
      EXPECT_EQ(ReadText(local("data/a.txt")), "a version 2");
      EXPECT_FALSE(log.Contains(LogLevel::Warning, "not signed"));
    } else {
      // A changed list and a foreign signature are blamed on files.txt, a missing signature on
      // files.txt.sig.
      EXPECT_EQ(messages.Bodies(NotiConst::UPDATE_MESSAGE), std::vector<std::string>{kFailed + c.failure});
      EXPECT_TRUE(log.Contains(LogLevel::Error, "update refused"));
      EXPECT_TRUE(Downloading().empty()) << "nothing is downloaded";
      EXPECT_EQ(ReadText(local("data/a.txt")), "a version 1");
      EXPECT_FALSE(fs::exists(local("files.txt")));
      // The added line names a file that does not exist on the server either, so the empty
      // download list above is the stronger check that the line was not acted on.
      EXPECT_FALSE(fs::exists(local("data/evil.lua")));
      EXPECT_EQ(MainCalls(), 0u);
    }
  }
  EXPECT_THROW(UpdateSecurity::SetPublicKeyFile((dir / "publisher.pem").string()), std::invalid_argument)
      << "a private key is no public key";
  EXPECT_THROW(UpdateSecurity::SetPublicKey("not a key"), std::invalid_argument);
}

// Update servers as they are found in the field. Each case starts from the same device (the
// package's files, and the list of an earlier update stored) and a server that holds a new
// a.txt; it ends either with the new a.txt verified on disk and the scripts started, or with
// "更新失败!>" naming what failed, the old files and the old list as they were, and no
// temporary file.
TEST_F(UpdateTest, WhatRealServersSend) {
  // Large enough that a trickle of 2.5 bytes a second would take over ten minutes.
  const std::string v2 = "a version 2\n" + std::string(2000, 'x');
  WriteFileBytes(srv / "data/a.txt", v2);
  ListServerFiles();
  // Without the tool's size fields, as an older tool or a hand writes it: each line ends in
  // its digest, so that a list cut short ends in a damaged one.
  const std::string list = std::regex_replace(ReadText(srv / "files.txt"), std::regex("\\|size:[0-9]+"), "");
  WriteFileBytes(srv / "files.txt", list);
  // The number of lines is also the number of the last line, which the case with the shortened
  // list is expected to name.
  size_t lines = 0;
  for (char c : list) lines += c == '\n';
  // Differs from the server's list, so the file on the device shows afterwards which of the two
  // was kept.
  const std::string storedList = "data/a.txt|" + engine::Md5::OfText("a version 1") + "\n";

  NginxServer nginx(srv);
  WebServer odd(WebServer::Kind::Odd, srv);
  WebServer python(WebServer::Kind::PythonHttpServer, srv);
  WebServer busybox(WebServer::Kind::BusyboxHttpd, srv);
  struct Case {
    const char* name;
    std::string url;
    bool updated;
    std::string failed;  // what "更新失败!>" names
    bool listStored;     // the server's list replaced the stored one
  };
  // Ten bytes less take away the final newline and nine of the last digest's 32 digits. The
  // remaining 23 do not make a digest, so the last line is reported.
  const std::string cut = "files.txt:" + std::to_string(lines);
  const Case cases[] = {
      {"nginx", nginx.baseUrl() + "/", true, "", true},
      {"nginx, redirected", nginx.baseUrl() + "/moved/", true, "", true},
      {"python http.server", python.baseUrl() + "/", true, "", true},
      {"busybox httpd", busybox.baseUrl() + "/", true, "", true},
      {"redirected", odd.baseUrl() + "/redirect/", true, "", true},
      {"chunked", odd.baseUrl() + "/chunked/", true, "", true},
      {"gzip always", odd.baseUrl() + "/gzip/", true, "", true},
      {"deflate always", odd.baseUrl() + "/deflate/", true, "", true},
      {"HTML for every path", odd.baseUrl() + "/html/", false, "files.txt:1", false},
      {"HTML of one line without spaces", odd.baseUrl() + "/htmlflat/", false, "files.txt:1", false},
      {"a length 10 bytes short cuts the list", odd.baseUrl() + "/cut/", false, cut, false},
      {"a length longer than the list (no list fetched)", odd.baseUrl() + "/long/", false, "", false},
      {"a trickle under the speed floor", odd.baseUrl() + "/trickle/", false, local("data/a.txt").string(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dataFolder());
    engine::LogCapture log;
    Restart(apk, BootOptions{true, c.url});
    // An earlier update's list, kept on the device.
    WriteFileBytes(local("files.txt"), storedList);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunUntilReal([&] { return MainCalls() > 0 || Stopped(); }, 30)) << "never hangs";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.0);
    const std::vector<std::string> updates = messages.Bodies(NotiConst::UPDATE_MESSAGE);
    ASSERT_FALSE(updates.empty());
    if (c.updated) {
      EXPECT_EQ(updates.back(), kDone);
      EXPECT_EQ(MainCalls(), 1u);
      // Comparing digests keeps the output short when this fails, as the file is over 2000
      // characters long.
      EXPECT_EQ(engine::Md5::OfFile(local("data/a.txt")), engine::Md5::OfText(v2));
    } else {
      EXPECT_EQ(updates.back(), kFailed + c.failed);
      EXPECT_FALSE(messages.Has(NotiConst::UPDATE_MESSAGE, kDone));
      engine::Player::StepFrames(10, kFrame);
      EXPECT_EQ(MainCalls(), 0u) << "the scripts do not start without their update";
      EXPECT_EQ(engine::Md5::OfFile(local("data/a.txt")), engine::Md5::OfText("a version 1"));
    }
    EXPECT_EQ(ReadText(local("files.txt")), c.listStored ? list : storedList);
    EXPECT_FALSE(fs::exists(local("<!DOCTYPE html>"))) << "no page line became a file";
    // Comparing with an empty list, rather than asking whether it is empty, prints the names of
    // the files that were left behind.
    EXPECT_EQ(Leftovers(), std::vector<fs::path>{});
    std::cout << "[ server  ] " << c.name << ": " << (c.updated ? "updated" : "refused") << " in " << seconds << " s\n";
  }
}

// Most transfers running at once, from the server's log.
size_t MostAtOnce(const std::vector<NginxServer::Request>& requests) {
  size_t most = 0;
  // The number of overlapping transfers can only rise when one starts, so it is enough to count at
  // each start and keep the largest count.
  for (const auto& r : requests) {
    size_t n = 0;
    // The margins absorb the coarseness of logged times. With r starting at 2.000, a transfer that
    // ended at 2.001 is not counted, so handing a slot from one transfer to the next does not look
    // like an overlap. A transfer longer than 2 ms counts itself.
    for (const auto& o : requests) n += o.start <= r.start + 1e-4 && o.end > r.start + 0.002;
    most = std::max(most, n);
  }
  return most;
}

TEST_F(UpdateTest, ParallelTransfersStayWithinTheirNumberAndFailTogether) {
  // Set before the boot that uses it; TearDown returns it to 1.
  ThreadManager::SetParallel(4);
  std::map<std::string, std::string> files;
  for (int i = 0; i < 40; ++i) {
    char name[32];
    // Two digits make the names sort in numeric order, so 07 comes before 23 in the list. The
    // check for the first failed file depends on that.
    std::snprintf(name, sizeof name, "data/p/%02d.bin", i);
    files[name] = name;
  }
  // Each file's version 1 text is its own name, so a file stored under the wrong path would be
  // noticed. The package has to be rebuilt to contain them.
  content.insert(files.begin(), files.end());
  apk = BuildPackage(dir.path(), content, 1, 1);
  // Version 2 is large, so that each transfer through the rate-limited path takes a while.
  const std::string padding(NginxServer::kRateBytesPerSecond / 8, 'x');
  for (auto& [rel, text] : files) WriteFileBytes(srv / rel, text + " version 2" + padding);
  ListServerFiles();
  NginxServer server(srv);

  BootUpdating(server.baseUrl() + "/rate/");
  ASSERT_TRUE(RunUntilReal([&] { return MainCalls() == 1 || Stopped(); }, 40));
  ASSERT_EQ(MainCalls(), 1u);
  for (auto& [rel, text] : files) EXPECT_EQ(ReadText(local(rel)), text + " version 2" + padding) << rel;
  EXPECT_EQ(messages.Bodies(NotiConst::UPDATE_DOWNLOAD).size(), 40u) << "one completion per file";
  EXPECT_EQ(Downloading().size(), 40u);
  std::vector<NginxServer::Request> transfers;
  // The list is fetched below /rate/ too, so only requests for the forty data files are kept.
  for (auto& r : server.Requests())
    if (r.uri.rfind("/rate/data/p/", 0) == 0) transfers.push_back(r);
  ASSERT_EQ(transfers.size(), 40u);
  const size_t most = MostAtOnce(transfers);
  // The upper bound is the configured number exactly, while the lower one is one less, since
  // timing decides whether all four slots are ever seen busy together.
  EXPECT_LE(most, 4u);
  EXPECT_GE(most, 3u) << "they ran side by side";
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_TRUE(Partials().empty());

  // One file of them missing on the server: the update fails naming it, once all have ended,
  // and every file is its old or its checked new version.
  fs::remove_all(dataFolder());
  // Without the padding and the limited path, this second part runs at full speed.
  for (auto& [rel, text] : files) WriteFileBytes(srv / rel, text + " version 3");
  // The list has to be written before the two files are removed, otherwise it would not mention
  // them and nothing would fail.
  ListServerFiles();
  fs::remove(srv / "data/p/07.bin");
  fs::remove(srv / "data/p/23.bin");
  BootUpdating(server.baseUrl() + "/");
  ASSERT_TRUE(RunUntilReal([&] { return MainCalls() > 0 || Stopped(); }, 40));
  engine::Player::StepFrames(5, kFrame);
  EXPECT_EQ(MainCalls(), 0u);
  const auto updates = messages.Bodies(NotiConst::UPDATE_MESSAGE);
  // Transfers running side by side can end in any order, yet the one reported is the earlier in
  // the list: 07, not 23.
  EXPECT_EQ(updates.back(), kFailed + local("data/p/07.bin").string()) << "the first failed file of the list";
  // Two files failed, but the user gets a single failure message.
  EXPECT_EQ(std::count_if(updates.begin(), updates.end(), [](auto& b) { return b.rfind(kFailed, 0) == 0; }), 1);
  EXPECT_EQ(ThreadManager::PendingJobs(), 0u);
  for (auto& [rel, text] : files) {
    const std::string have = ReadText(local(rel));
    EXPECT_TRUE(have == text || have == text + " version 3") << rel << ": " << have;
  }
  // The server had no copy of this one to give, so it must still be version 1, which is its name
  // as text.
  EXPECT_EQ(ReadText(local("data/p/07.bin")), files["data/p/07.bin"]);
}

TEST_F(UpdateTest, ASmallEditArrivesAsAPatchAndABadPatchFallsBackToTheWholeFile) {
  std::string bundle(400 << 10, '\0');
  // A linear congruential generator with a fixed seed, wrapping at 32 bits, gives the same bytes
  // on every run. Such noise hardly compresses, so a small patch has to come from reusing the old
  // file and not from compression.
  uint32_t x = 12345;
  for (char& c : bundle) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  content["data/bundle.bin"] = bundle;
  apk = BuildPackage(dir.path(), content, 1, 1);
  TempDir old;
  for (auto& [rel, text] : content) WriteFileBytes(old / rel, text);
  std::string edited = bundle;
  // Eleven bytes replace eleven, so the size stays at 409600 and only the content differs.
  edited.replace(1000, 11, "a new value");
  WriteFileBytes(srv / "data/bundle.bin", edited);
  NginxServer server(srv);
  auto list = [&](const fs::path& from) {
    PackRun run = RunPack({"files", srv.string(), "--delta-from", from.string()});
    ASSERT_EQ(run.status, 0) << run.output;
  };
  // Adds up the bytes of successful responses below a prefix since the server started. The cases
  // share one server, so they work with differences.
  auto served = [&](const std::string& prefix) {
    uint64_t bytes = 0;
    for (auto& r : server.Requests())
      if (r.uri.rfind(prefix, 0) == 0 && r.status == 200) bytes += r.bytes;
    return bytes;
  };
  // A patch is named after the file it produces and the digest of the version it starts from. The
  // leading slash suits request matching; substr(1) turns it into a path below srv.
  const std::string patchUri = "/files.delta/data/bundle.bin." + engine::Md5::OfText(bundle) + ".zst";

  struct Case {
    const char* name;
    std::function<void()> prepare;
    bool patched;
  };
  const Case cases[] = {
      {"a patch from the device's version", [&] { list(old.path()); }, true},
      {"a damaged patch",
       [&] {
         list(old.path());
         std::string p = ReadText(srv / patchUri.substr(1));
         // Flips one bit in the middle while the list still holds the digest of the intact patch.
         p[p.size() / 2] ^= 1;
         WriteFileBytes(srv / patchUri.substr(1), p);
       },
       false},
      {"a damaged patch whose digest the list vouches for",
       [&] {
         // Takes the damaged patch left by the case before, so these two have to stay in this
         // order.
         const std::string p = ReadText(srv / patchUri.substr(1));
         std::string text = ReadText(srv / "files.txt");
         // The search text is the path without its slash plus a colon, exactly as long as
         // patchUri, so the sum points at the first digit of the patch's digest.
         const size_t at = text.find(patchUri.substr(1) + ":") + patchUri.size();
         // Replaces the 32 digits with the digest of the damaged patch. The patch then passes its
         // own check, and the damage has to be found when it is applied or in the file it makes.
         text.replace(at, 32, engine::Md5::OfText(p));
         WriteFileBytes(srv / "files.txt", text);
       },
       false},
      {"a patch that makes another size than the list gives",
       [&] {
         list(old.path());
         const std::string size = "|size:" + std::to_string(edited.size());
         std::string text = ReadText(srv / "files.txt");
         // The list now says 409599 where the patch makes 409600 bytes. The file's digest is left
         // correct, so the whole file can still be accepted.
         text.replace(text.find(size), size.size(), "|size:" + std::to_string(edited.size() - 1));
         WriteFileBytes(srv / "files.txt", text);
       },
       false},
      {"a patch from another base",
       [&] {
         TempDir other;
         for (auto& [rel, text] : content) WriteFileBytes(other / rel, text);
         std::string base = bundle;
         // One flipped bit gives this base another digest than the device's file, so the patch on
         // offer does not fit and need not be fetched at all.
         base[5] ^= 1;
         WriteFileBytes(other / "data/bundle.bin", base);
         list(other.path());
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dataFolder());
    c.prepare();
    const uint64_t patchBefore = served("/files.delta/"), wholeBefore = served("/data/bundle.bin");
    engine::LogCapture log;
    BootUpdating(server.baseUrl() + "/");
    ASSERT_TRUE(RunUntilReal([&] { return MainCalls() == 1 || Stopped(); }, 20));
    ASSERT_EQ(MainCalls(), 1u);
    EXPECT_EQ(ReadText(local("data/bundle.bin")), edited);
    const uint64_t patchBytes = served("/files.delta/") - patchBefore, wholeBytes = served("/data/bundle.bin") - wholeBefore;
    if (c.patched) {
      EXPECT_GT(patchBytes, 0u);
      // The patch may be at most a fifth of the file, which is 81920 bytes here.
      EXPECT_LE(patchBytes * 5, edited.size());
      EXPECT_EQ(wholeBytes, 0u);
      EXPECT_TRUE(log.Contains(LogLevel::Info, ", " + std::to_string(edited.size() - patchBytes) + " bytes saved by patches"));
      // Planned by the patch's size from the list, not the file's.
      for (const auto& p : messages.Records<NotiConst::MsgUpdateProgress>()) EXPECT_EQ(p.total, patchBytes);
    } else {
      EXPECT_EQ(wholeBytes, edited.size());
    }
    // Falling back is worth one warning when a patch was fetched and then rejected. With no
    // matching patch nothing was tried, so no warning is due.
    EXPECT_EQ(log.Count(LogLevel::Warning, "fetching the whole file"), c.patched ? 0u : (patchBytes > 0 ? 1u : 0u));
    EXPECT_FALSE(fs::exists(local("files.delta"))) << "patches are not stored";
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(Partials().empty());
  }
}

// Progress over the whole update, one file after another: every report of the k-th of n
// files lies between k/n and (k+1)/n, with the list's sizes (bytes) and without them (files).
TEST_F(UpdateTest, ProgressRunsOverTheWholeUpdate) {
  const size_t kFiles = 4, kBytes = 256 << 10;
  std::map<std::string, std::string> files;
  uint32_t x = 7;
  for (size_t i = 0; i < kFiles; ++i) {
    // The generator's state carries over from file to file, so the four bodies differ from each
    // other.
    std::string body(kBytes, '\0');
    for (char& c : body) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    files["data/w/" + std::to_string(i) + ".bin"] = body;
  }
  // None of these files is in the package, so all four have to be downloaded in both cases.
  for (auto& [rel, body] : files) WriteFileBytes(srv / rel, body);
  ListServerFiles();
  const std::string sized = ReadText(srv / "files.txt");
  // Without this check, a list lacking sizes would make the two cases below the same.
  ASSERT_NE(sized.find("|size:" + std::to_string(kBytes) + "\n"), std::string::npos) << sized;
  const size_t lines = static_cast<size_t>(std::count(sized.begin(), sized.end(), '\n'));
  NginxServer server(srv);

  struct Case {
    const char* name;
    std::string list;
    bool totalKnown;
  };
  const Case cases[] = {
      {"a list with sizes", sized, true},
      {"a list without sizes", std::regex_replace(sized, std::regex("\\|size:[0-9]+"), ""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dataFolder());
    WriteFileBytes(srv / "files.txt", c.list);
    engine::LogCapture log;
    BootUpdating(server.baseUrl() + "/rate/");
    ASSERT_TRUE(RunUntilReal([&] { return MainCalls() == 1 || Stopped(); }, 30));
    ASSERT_EQ(MainCalls(), 1u);
    for (auto& [rel, body] : files) EXPECT_EQ(ReadText(local(rel)), body) << rel;

    // The messages the user sees per file stay as they are.
    const auto updates = messages.Bodies(NotiConst::UPDATE_MESSAGE);
    ASSERT_EQ(updates.size(), kFiles + 1);
    EXPECT_EQ(updates.back(), kDone);
    size_t k = 0, reports = 0;
    // Index of the file announced last, or -1 before the first announcement.
    int current = -1;
    float last = 0;
    // Announcements and progress reports stand in one log in the order they were sent, so a report
    // belongs to the file announced most recently before it.
    for (const MessageLog::Entry& e : messages.Entries()) {
      if (e.name == NotiConst::UPDATE_MESSAGE && e.body.rfind("downloading>>", 0) == 0) {
        // The stamp after "?v=" depends on the time of the boot, so it is copied from the message
        // itself and only the part before it is really compared.
        EXPECT_EQ(e.body, "downloading>>" + server.baseUrl() + "/rate/data/w/" + std::to_string(k) + ".bin" +
                              e.body.substr(e.body.find("?v=")));
        current = static_cast<int>(k++);
      }
      // The pointer form of any_cast gives null for an entry of another type instead of throwing,
      // which filters out everything but progress reports.
      auto* p = std::any_cast<NotiConst::MsgUpdateProgress>(&e.raw);
      if (!p) continue;
      ++reports;
      SCOPED_TRACE("report during file " + std::to_string(current) + ": " + std::to_string(p->done) + " of " +
                   std::to_string(p->total));
      EXPECT_TRUE(std::regex_match(e.body, std::regex("[0-9]+\\.[0-9]{2} kb/s"))) << e.body;
      EXPECT_GE(p->progress, last - 1e-6f);
      // For the second of four files the bounds are 0.25 and 0.5. The cast has to come before the
      // division: dividing the int by kFiles directly would truncate and would turn -1 into a huge
      // unsigned number.
      EXPECT_GE(p->progress, static_cast<float>(current) / kFiles - 1e-6f);
      EXPECT_LE(p->progress, static_cast<float>(current + 1) / kFiles + 1e-6f);
      if (c.totalKnown) {
        EXPECT_EQ(p->total, kFiles * kBytes) << "known before the first byte";
      }
      EXPECT_LE(p->done, p->total);
      last = p->progress;
    }
    EXPECT_GE(reports, kFiles);
    EXPECT_FLOAT_EQ(last, 1.0f);
    // Four files of 262144 bytes make 1048576. The summary gives this total even when the list has
    // no sizes, and it counts the files fetched against all lines of the list.
    const std::string bytes = std::to_string(kFiles * kBytes);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "update: " + std::to_string(kFiles) + " of " + std::to_string(lines) +
                                                 " files fetched, " + bytes + " of " + bytes + " bytes in "))
        << testing::PrintToString(log.Texts(LogLevel::Info));
  }
}

// What a client that knows only the first two fields of a line makes of a list with patches
// and sizes: every line still names a file the server has and the digest of its bytes, and
// no line names a patch (which such a client would store as a resource).
TEST_F(UpdateTest, AClientThatReadsOnlyTwoFieldsUpdatesFromAListWithPatches) {
  TempDir old;
  for (auto& [rel, text] : content) WriteFileBytes(old / rel, text);
  std::string bundle(64 << 10, 'b');
  // Only the old version's folder gets this base. It is not in the package, so the device has
  // nothing that the patch could be applied to.
  WriteFileBytes(old / "data/bundle.bin", bundle);
  bundle.replace(100, 4, "edit");
  WriteFileBytes(srv / "data/bundle.bin", bundle);
  PackRun run = RunPack({"files", srv.string(), "--delta-from", old.path().string()});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string list = ReadText(srv / "files.txt");
  // Makes sure that the list really offers a patch; without one the rest of the test would prove
  // nothing.
  ASSERT_NE(list.find("data/bundle.bin|" + engine::Md5::OfText(bundle) + "|delta:"), std::string::npos) << list;
  NginxServer server(srv);

  size_t lines = 0;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    ++lines;
    const size_t bar = line.find('|');
    const std::string path = line.substr(0, bar);
    // Takes what lies between the first and second bar. On a line with only two fields the second
    // search finds nothing, the count becomes huge and substr stops at the end of the line.
    const std::string md5 = line.substr(bar + 1, line.find('|', bar + 1) - bar - 1);
    SCOPED_TRACE(path);
    EXPECT_NE(path.rfind("files.delta/", 0), 0u) << "a patch listed as a resource";
    engine::HttpDownload::Request req;
    req.url = server.baseUrl() + "/" + path + "?v=1";
    req.path = dir / "fetched";
    ASSERT_TRUE(engine::HttpDownload::Run(req).ok());
    EXPECT_EQ(engine::Md5::OfFile(dir / "fetched"), md5) << "the second field is the file's digest, alone";
  }
  // The bundle was added on the server but not to content, hence the one extra line. A patch
  // listed as a line of its own would raise the count.
  EXPECT_EQ(lines, content.size() + 1);

  // The same list through this client on a device without the patch's base: it goes by the
  // first two fields alone, as such a client does, and gets the right files.
  BootUpdating(server.baseUrl() + "/");
  ASSERT_TRUE(RunUntilReal([&] { return MainCalls() == 1 || Stopped(); }, 20));
  ASSERT_EQ(MainCalls(), 1u);
  EXPECT_EQ(ReadText(local("data/bundle.bin")), bundle);
  for (auto& r : server.Requests()) EXPECT_EQ(r.uri.find("/files.delta/"), std::string::npos) << r.uri;
}

TEST(UpdateStampTest, YearMinuteDayHourMinuteSecond) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;  // March
  t.tm_mday = 2;
  t.tm_hour = 15;
  t.tm_min = 7;
  t.tm_sec = 9;
  // The pieces are 2024, minute 07, day 02, hour 03, minute 07 and second 09. The minute appears
  // twice, the month not at all, and 15 o'clock becomes 03 on a 12-hour clock.
  EXPECT_EQ(GameManager::UpdateStamp(t), "20240702030709");
  t.tm_hour = 0;
  EXPECT_EQ(GameManager::UpdateStamp(t), "20240702120709") << "midnight is 12 on the 12-hour clock";
}

}  // namespace
}  // namespace boot
