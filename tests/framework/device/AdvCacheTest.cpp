// The advert image cache, used by a script the way a game uses it, against the real nginx.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/crypto/Md5.h"
#include "engine/core/World.h"
#include "engine/render/Texture2D.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"
#include "tests/framework/device/DeviceFixture.h"
#include "tests/framework/device/Images.h"

namespace fs = std::filesystem;
using engine::LogLevel;

namespace {

// Shows an advert: from the cache when it holds the image, else downloaded and saved.
constexpr const char* kAdScript = R"LUA(
Ads = {}
function Ads.Show(url)
  Ads.result = nil
  coroutine.start(function()
    local tex = NativeAdvHelper.GetTextureFromLocal(url)
    if tex then Ads.result = { from = "cache", tex = tex } return end
    local fetch = UrlFetcher.Fetch(url)
    coroutine.www(fetch)
    tex = fetch.texture
    if tex then NativeAdvHelper.SaveTextureToLocal(url, tex) end
    Ads.result = { from = tex and "net" or "none", tex = tex }
  end)
end
)LUA";

class AdvCacheTest : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    www.Write("ads/banner.jpg", devicetest::Jpeg(16, 8));
    www.Write("ads/logo.png", devicetest::Png(devicetest::Pattern(5, 3)));
    server = std::make_unique<NginxServer>(www.path());
    Eval(kAdScript);
  }

  fs::path cacheDir() const { return device / "AdvTemp"; }
  fs::path CacheFile(const std::string& url, const std::string& ext) const {
    return cacheDir() / (engine::Md5::OfText(url) + ext);
  }
  std::vector<fs::path> CacheFiles() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(cacheDir(), ec)) out.push_back(e.path());
    return out;
  }
  // Runs Ads.Show(url) to its end; "net", "cache" or "none".
  std::string Show(const std::string& url) {
    vm().GetFunction("Ads.Show").Invoke(url);
    EXPECT_TRUE(StepUntil([&] { return EvalBool("return Ads.result ~= nil"); })) << url;
    return EvalString("return Ads.result.from");
  }
  size_t Requests(const std::string& path) const {
    const std::string logText = server->AccessLog();
    size_t n = 0;
    for (size_t at = logText.find(path); at != std::string::npos; at = logText.find(path, at + 1)) ++n;
    return n;
  }

  TempDir www;
  std::unique_ptr<NginxServer> server;
};

TEST_F(AdvCacheTest, FirstRunDownloadsLaterRunsReadTheCache) {
  const std::string url = server->url("/ads/banner.jpg");
  EXPECT_TRUE(EvalBool("return NativeAdvHelper.New() ~= nil"));
  EXPECT_EQ(Show(url), "net");
  // PNG bytes in a file named .jpg, with the pixels the JPEG decodes to.
  const fs::path file = CacheFile(url, ".jpg");
  ASSERT_TRUE(fs::exists(file));
  const std::string stored = ReadFileBytes(file);
  EXPECT_EQ(stored.substr(0, 8), "\x89PNG\r\n\x1a\n");
  engine::Texture2D fromNet(0, 0), fromCache(0, 0);
  const std::string jpeg = www.Read("ads/banner.jpg");
  ASSERT_TRUE(fromNet.LoadImage({reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()}));
  ASSERT_TRUE(fromCache.LoadImage({reinterpret_cast<const uint8_t*>(stored.data()), stored.size()}));
  EXPECT_EQ(fromCache.GetPixels32(), fromNet.GetPixels32());
  EXPECT_EQ(CacheFiles().size(), 1u);  // no temporary file left beside it

  // A later run: a fresh machine, the same address, served from the cache without a request.
  mgr->Restart();
  Eval(kAdScript);
  EXPECT_EQ(Show(url), "cache");
  EXPECT_EQ(EvalNumber("return Ads.result.tex.width"), 16);
  EXPECT_EQ(EvalNumber("return Ads.result.tex.height"), 8);
  EXPECT_EQ(Requests("/ads/banner.jpg"), 1u);
  // The texture is the script's until it destroys it.
  const size_t kept = engine::World::Instance().looseObjectCount();
  Eval("Object.Destroy(Ads.result.tex)");
  Frame();
  EXPECT_EQ(engine::World::Instance().looseObjectCount(), kept - 1);
  EXPECT_NE(ScriptError("return Ads.result.tex.width"), "<no error>");

  // The same address with another query is another image.
  EXPECT_EQ(Show(url + "?v=2"), "net");
  EXPECT_TRUE(fs::exists(CacheFile(url + "?v=2", ".jpg?v=2")));
  EXPECT_EQ(Requests("/ads/banner.jpg"), 2u);
}

TEST_F(AdvCacheTest, SavingAgainReplacesTheImage) {
  const std::string url = server->url("/ads/logo.png");
  EXPECT_EQ(Show(url), "net");
  Eval("local t = Texture2D.New(2, 2) t:SetPixel(1, 1, Color.New(1, 0, 0, 1)) NativeAdvHelper.SaveTextureToLocal('" + url + "', t)");
  engine::Texture2D back(0, 0);
  const std::string stored = ReadFileBytes(CacheFile(url, ".png"));
  ASSERT_TRUE(back.LoadImage({reinterpret_cast<const uint8_t*>(stored.data()), stored.size()}));
  EXPECT_EQ(back.width(), 2);
  EXPECT_EQ(back.GetPixel32(1, 1), (engine::Color32{255, 0, 0, 255}));
  EXPECT_EQ(CacheFiles().size(), 1u);
}

// Whatever comes back, a bad image is neither kept nor handed to the script.
TEST_F(AdvCacheTest, BadDownloadsSaveNothing) {
  const std::string png = devicetest::Png(devicetest::Pattern(5, 3));
  www.Write("ads/notes.png", "these are words, not pixels");
  www.Write("ads/cut.png", png.substr(0, png.size() / 2));
  www.Write("ads/huge.png", devicetest::PngHeaderOnly(20000, 20000));
  const std::string dead = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/ads/logo.png";
  for (const std::string& url : {server->url("/ads/notes.png"), server->url("/ads/cut.png"), server->url("/ads/huge.png"),
                                 server->url("/ads/missing.png"), server->url("/status/500"), dead}) {
    EXPECT_EQ(Show(url), "none") << url;
    EXPECT_TRUE(CacheFiles().empty()) << url;
  }
}

// A file in the cache that is no image we take: nothing returned, and a huge one is refused
// from its header.
TEST_F(AdvCacheTest, BadCacheFilesGiveNothing) {
  const std::string png = devicetest::Png(devicetest::Pattern(5, 3));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"/ads/words.png", "not an image"},
      {"/ads/cut.png", png.substr(0, png.size() - 20)},
      {"/ads/empty.png", ""},
      {"/ads/wide.png", devicetest::PngHeaderOnly(4097, 16)},
      {"/ads/tall.png", devicetest::PngHeaderOnly(16, 4097)},
  };
  fs::create_directories(cacheDir());
  for (const Case& c : cases) {
    const std::string url = "http://ads.example" + std::string(c.name);
    WriteFileBytes(CacheFile(url, ".png"), c.bytes);
    EXPECT_TRUE(EvalBool("return NativeAdvHelper.GetTextureFromLocal('" + url + "') == nil")) << c.name;
  }
  EXPECT_EQ(log.Count(LogLevel::Warning, "larger than 4096 x 4096"), 2u);
  // A folder where the file would be is no cached image either.
  fs::create_directories(CacheFile("http://ads.example/dir.png", ".png"));
  EXPECT_TRUE(EvalBool("return NativeAdvHelper.GetTextureFromLocal('http://ads.example/dir.png') == nil"));
  // Nothing there at all.
  EXPECT_TRUE(EvalBool("return NativeAdvHelper.GetTextureFromLocal('http://ads.example/none.png') == nil"));
}

// Addresses are outside input: the cache name is the digest plus the extension as written,
// directly in AdvTemp, or refused with nothing written.
TEST_F(AdvCacheTest, HostileAddressesStayInTheCacheFolder) {
  struct Case {
    std::string url;
    const char* ext;  // null: refused
  } cases[] = {
      {"http://x/../../etc/passwd", ""},
      {"http://x/a.png/..", "."},
      {"http://x/..", "."},
      {".jpg", ".jpg"},  // a name that starts with its dot still has that extension
      {"", ""},
      {"http://x/a.jpg/", ""},
      {"http://x/a.jpg?v=2", ".jpg?v=2"},
      {"http://x/a.jpg?next=..%2F..%2Fx", ".%2Fx"},  // from the last dot, wherever it is
      {"http://x/a.png%00", ".png%00"},
      {"http://x/a.png\\..\\..\\evil", nullptr},
      {std::string("http://x/a.p\0ng", 15), nullptr},
      {"http://x/a.png\n", nullptr},
      {"http://x/a.png\x7f", nullptr},
      {"http://x/a." + std::string(222, 'e'), ".eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"
                                              "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"
                                              "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},  // 255 bytes in all
      {"http://x/a." + std::string(223, 'e'), nullptr},
  };
  std::set<fs::path> before;
  for (auto& e : fs::recursive_directory_iterator(device.path())) before.insert(e.path());
  Eval("tex = Texture2D.New(2, 2)");
  for (const Case& c : cases) {
    vm().SetGlobal("url", c.url);
    const std::string saved = ScriptError("NativeAdvHelper.SaveTextureToLocal(url, tex)");
    const bool loaded = EvalBool("return NativeAdvHelper.GetTextureFromLocal(url) ~= nil");
    if (c.ext) {
      EXPECT_EQ(saved, "<no error>") << c.url;
      EXPECT_TRUE(loaded) << c.url;
      EXPECT_TRUE(fs::is_regular_file(CacheFile(c.url, c.ext))) << c.url;
    } else {
      EXPECT_NE(saved.find("refused the cache name"), std::string::npos) << c.url << ": " << saved;
      EXPECT_FALSE(loaded) << c.url;
    }
  }
  EXPECT_EQ(log.Count(LogLevel::Warning, "refused the cache name"), 5u);
  for (auto& e : fs::recursive_directory_iterator(device.path())) {
    if (before.count(e.path()) || e.path() == cacheDir()) continue;
    EXPECT_EQ(e.path().parent_path(), cacheDir()) << e.path();
  }
  size_t expected = 0;
  for (const Case& c : cases) expected += c.ext != nullptr;
  EXPECT_EQ(CacheFiles().size(), expected);
}

}  // namespace
