// Device services against what they are built on, in the same run:
//   answers   10,000 device answers posted from another thread and delivered through the
//             message queue, the bridge object and ZBNativeBridge to the script's function,
//             against a plain loop of 10,000 lua_pcalls of the same function with the same texts
//   cache     NativeAdvHelper.GetTextureFromLocal of a cached 512 x 512 image, against reading
//             the same file and decoding it with the image library directly
// Runs alternate between ours and the limit; the best of kRounds of each is compared. A wrong
// result aborts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <stb_image.h>
#include <unistd.h>

#include "bench/Compare.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/device/DeviceBridge.h"
#include "engine/render/Texture2D.h"
#include "framework/device/NativeAdvHelper.h"
#include "framework/device/ZBNativeBridge.h"
#include "script/LuaState.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAnswers = 10'000;
constexpr int kRounds = 15;
constexpr long kLoads = 20;  // cache loads per round
const std::string kClass = "com.zembrio.common.ZBOrbisBridge";

double Time(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ours and the limit in turn, kRounds times; the best of each. `prepare` runs untimed before ours
// (Compare has no untimed step: the answers are made anew before each round).
std::pair<double, double> Interleaved(const std::function<void()>& ours, const std::function<void()>& limit,
                                      const std::function<void()>& prepare) {
  double bestOurs = 1e300, bestLimit = 1e300;
  for (int r = 0; r < kRounds; ++r) {
    if (prepare) prepare();
    bestOurs = std::min(bestOurs, Time(ours));
    bestLimit = std::min(bestLimit, Time(limit));
  }
  return {bestOurs, bestLimit};
}

void Report(const char* name, double ours, double limit, double target) {
  std::printf("%s: ours %.3f ms, limit %.3f ms, ratio %.3f (target <= %.1f, best of %d runs each)\n", name, ours * 1e3,
              limit * 1e3, ours / limit, target, kRounds);
  std::fflush(stdout);
}

void BenchAnswers() {
  script::LuaState vm;
  vm.DoString("received = 0 function onResult(text) received = received + #text end");
  engine::DeviceBridge::Provide({kClass, {"setReceiver", "receiveFromOrbis"}, "setReceiver"});
  engine::GameObject::Create("Bridge")->AddComponent<ZBNativeBridge>();
  engine::Player::Step(1.0f / 30);
  ZBNativeBridge::Init(vm.GetFunction("onResult"));

  std::vector<std::string> texts;
  size_t total = 0;
  for (int i = 0; i < kAnswers; ++i) {
    texts.push_back("{\"cmd\":\"purchase\",\"order\":" + std::to_string(100000 + i) + ",\"state\":\"ok\"}");
    total += texts.back().size();
  }
  lua_State* L = vm.L();
  auto received = [&] { return static_cast<size_t>(vm.GetGlobal("received").AsNumber()); };

  // The device hands over texts it has made, as a device side makes each answer's text.
  std::vector<std::string> made;
  auto prepare = [&] {
    made = texts;
    vm.DoString("received = 0");
  };
  auto ours = [&] {
    std::thread device([&] {
      for (std::string& t : made) engine::DeviceBridge::Answer(kClass, std::move(t));
    });
    device.join();
    engine::Player::Step(1.0f / 30);
    if (received() != total) std::abort();
  };
  auto limit = [&] {
    vm.DoString("received = 0");
    lua_getglobal(L, "onResult");
    const int fn = lua_gettop(L);
    for (const std::string& t : texts) {
      lua_pushvalue(L, fn);
      lua_pushlstring(L, t.data(), t.size());
      if (lua_pcall(L, 1, 0, 0) != 0) std::abort();
    }
    lua_settop(L, fn - 1);
    if (received() != total) std::abort();
  };
  auto [o, l] = Interleaved(ours, limit, prepare);
  Report("answers posted from a thread and delivered to the script", o, l, 2.0);
  ZBNativeBridge::ResetForTests();
  engine::World::Instance().Reset();
}

void BenchCache(const fs::path& data) {
  engine::Application::set_persistentDataPath(data.string());
  // A photo-like advert: smooth gradients with some grain.
  engine::Texture2D image(512, 512);
  unsigned seed = 7;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int grain = static_cast<int>((seed >> 16) & 15);
      image.SetPixel32(x, y, {static_cast<uint8_t>(x / 2 + grain), static_cast<uint8_t>(y / 2 + grain),
                              static_cast<uint8_t>((x + y) / 4 + grain), 255});
    }
  const std::string url = "https://ads.example/campaign/banner.jpg";
  NativeAdvHelper::SaveTextureToLocal(url, image);
  fs::path file;
  for (auto& e : fs::directory_iterator(data / "AdvTemp")) file = e.path();

  auto ours = [&](long n) {
    for (long i = 0; i < n; ++i) {
      engine::Texture2D* t = NativeAdvHelper::GetTextureFromLocal(url);
      if (!t || t->width() != 512) std::abort();
      engine::DestroyImmediate(t);
    }
  };
  auto limit = [&](long n) {
    for (long i = 0; i < n; ++i) {
      std::ifstream in(file, std::ios::binary | std::ios::ate);
      std::vector<unsigned char> bytes(static_cast<size_t>(in.tellg()));
      in.seekg(0);
      in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      int w = 0, h = 0, comp = 0;
      unsigned char* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp, 4);
      if (!pixels || w != 512) std::abort();
      stbi_image_free(pixels);
    }
  };
  Compare("GetTextureFromLocal of a cached 512 x 512 image vs read and decode", ours, limit, kLoads, 1.1, kRounds);
}

}  // namespace

int main() {
  engine::Log::AddSink([](engine::LogLevel level, std::string_view text) {
    if (level != engine::LogLevel::Info) std::fprintf(stderr, "[%s] %.*s\n", engine::LogLevelName(level), static_cast<int>(text.size()), text.data());
  });
  char pattern[] = "/tmp/hostwerk-bench-device-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  BenchAnswers();
  BenchCache(pattern);
  fs::remove_all(pattern);
  return 0;
}
