/*
 * Takes the game from its first frame to running scripts: it picks the patch data folder, unpacks
 * the packed resource file if its marker changed, fetches what the update list asks for, loads the
 * manifest and calls Main.main. Each stage is a coroutine that starts the next when it succeeds,
 * so a failed update never reaches the scripts. Transfers run on a worker; its reports land in a
 * mutex-guarded Downloads record, which the update coroutine polls by local path. A reboot message
 * repeats only the patch choice, the manifest load and the script start.
 */
#include "framework/provisioning/GameManager.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/core/TypeRegistry.h"
#include "engine/crypto/Md5.h"
#include "engine/io/ResumableDownload.h"
#include "engine/io/UrlFetcher.h"
#include "framework/assets/AssetBundleManager.h"
#include "framework/config/AppConst.h"
#include "framework/facade/IMessage.h"
#include "framework/facade/Message.h"
#include "framework/facade/NotiConst.h"
#include "framework/files/Tools.h"
#include "framework/net/ByteBuffer.h"
#include "framework/provisioning/BootStatus.h"
#include "framework/provisioning/PackedSource.h"
#include "framework/provisioning/PatchInfo.h"
#include "framework/provisioning/ResourceUnpacker.h"
#include "framework/provisioning/ResourceWriter.h"
#include "framework/provisioning/ThreadEvent.h"
#include "framework/provisioning/ThreadManager.h"
#include "framework/provisioning/UpdateList.h"
#include "framework/provisioning/UpdateMeter.h"
#include "framework/provisioning/UpdateSecurity.h"
#include "framework/scripting/LuaBehaviour.h"
#include "framework/scripting/LuaManager.h"
#include "framework/scripting/Util.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(GameManager, Manager);

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* kUpdateList = "files.txt";
constexpr const char* kUpdateFailed = "更新失败!>";

// Text of nothing but whitespace comes back empty, which IdOf then refuses as a number.
std::string Trim(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

json ParseJson(const std::string& text, const std::string& what) {
  try {
    return PatchInfo::Decode(text);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(what + " is not valid JSON: " + e.what());
  }
}

// A value's text form parsed as a decimal 32-bit integer: 3, "3" and 3.0 all read as 3.
int32_t IdOf(const json& doc, const char* key, const std::string& what) {
  if (!doc.is_object()) throw std::runtime_error(what + " is not a JSON object");
  auto it = doc.find(key);
  if (it == doc.end()) throw std::runtime_error(what + " has no \"" + key + "\"");
  std::string text;
  if (it->is_string()) {
    text = Trim(it->get<std::string>());
  } else if (it->is_number_integer()) {
    text = it->dump();
  } else if (it->is_number_float()) {
    const double d = it->get<double>();
    char buf[64];
    // Seventeen significant digits print a whole double without a fraction: 3.0 gives "3" and
    // passes, while 3.5 gives "3.5", where the integer parse stops at the point and the value is
    // refused.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    text = buf;
  } else {
    // Other kinds, such as true or null, are dumped as text too, so they fail the parse below and
    // the error shows the value.
    text = it->dump();
  }
  int32_t value = 0;
  const char* first = text.data();
  // from_chars takes a leading minus but no plus, so "+3" has to start at its digit.
  if (!text.empty() && text[0] == '+') ++first;
  auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
  // The parse must use up the whole text: "12a" yields 12 but stops early and is refused. A number
  // beyond 32 bits sets ec instead of wrapping.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw std::runtime_error(what + ": \"" + key + "\" is not a whole number: " + it->dump());
  return value;
}

// The packed file of a zip package ("jar:file://<package>!/<entry>"), in place or inflated as it
// is read; nullopt for other URLs.
std::optional<PackedSource> OpenPackageEntry(const std::string& url) {
  constexpr std::string_view kJar = "jar:file://";
  if (url.compare(0, kJar.size(), kJar) != 0) return std::nullopt;
  const size_t bang = url.find("!/", kJar.size());
  if (bang == std::string::npos) return std::nullopt;
  try {
    return PackedSource::OpenPackageEntry(url.substr(kJar.size(), bang - kJar.size()), url.substr(bang + 2));
  } catch (const std::exception& e) {
    throw std::runtime_error("extraction stopped: cannot fetch " + url + ": " + e.what());
  }
}

// Partial downloads left below the patch data folder (of files no longer listed, or already
// whole): gone once an update has completed.
void RemovePartials(const std::string& dataPath) {
  std::error_code ec;
  // Paths are gathered first and removed after the walk, so the iterator never runs over a
  // directory that is changing under it. An error while walking ends the search early, and what
  // was found by then is still removed.
  std::vector<fs::path> found;
  for (fs::recursive_directory_iterator it(dataPath, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && engine::ResumableDownload::IsPartialName(it->path().filename().string()))
      found.push_back(it->path());
  for (const fs::path& p : found) fs::remove(p, ec);
}

void RemoveFolder(const std::string& folder) {
  std::error_code ec;
  // A folder that is not there counts as deleted. A failed removal throws, which stops the patch
  // selection before it goes on with leftovers of an older patch.
  if (!fs::exists(folder, ec)) return;
  fs::remove_all(folder, ec);
  if (ec) throw std::runtime_error("cannot delete " + folder + ": " + ec.message());
}


}  // namespace

// Serves both id files, whose keys differ: "B_ID" and "P_ID" in the package's description, "bid"
// and "pid" in the device's record. The last argument names the file in error texts.
GameManager::PatchIds GameManager::ReadPatchIds(const std::string& text, const char* baseKey, const char* patchKey,
                                                const std::string& what) {
  const json doc = ParseJson(text, what);
  PatchIds ids;
  ids.base = IdOf(doc, baseKey, what);
  ids.patch = IdOf(doc, patchKey, what);
  return ids;
}

// The record sits behind a shared_ptr so that download callbacks can hold it weakly. Its owner
// pointer leads Record back to downloadFiles, until the destructor clears it.
GameManager::GameManager() : downloads_(std::make_shared<Downloads>()) { downloads_->owner = this; }

GameManager::~GameManager() {
  // The worker may still call back: from now on it finds no owner.
  std::lock_guard lock(downloads_->mutex);
  downloads_->owner = nullptr;
}

void GameManager::Awake() {
  engine::SceneManager::DontDestroyOnLoad(gameObject());
  try {
    // Runs first because extraction and update both work in the folder chosen here. If it throws,
    // the cause is recorded as Package and neither the message registration nor the extraction
    // takes place.
    CheckPatchFile();
  } catch (const std::exception& e) {
    BootStatus::Fail(BootStatus::Failure::Package, e.what());
    throw;
  }
  RegisterMessage(this, {NotiConst::REBOOT_GAME});
  CheckExtractResource();
  engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
  engine::Application::set_targetFrameRate(AppConst::GameFrameRate);
}

void GameManager::OnDestroy() { engine::Log::Info("~GameManager was destroyed"); }

void GameManager::SendMessage(const std::string& name, const std::string& body) {
  facade()->SendMessageCommand(name, body);
}

// --- patch selection ---------------------------------------------------------------------------

void GameManager::CheckPatchFile() {
  // An empty package description skips the comparison: nothing is deleted and the patch root stays
  // as it was.
  const std::string info = Tools::ReadContentFileText(AppConst::PatchFileName());
  const std::string record = Tools::ReadAllText(AppConst::PatchRecordFile());
  if (!info.empty()) {
    const PatchIds description = ReadPatchIds(info, "B_ID", "P_ID", AppConst::PatchFileName());
    const int32_t B = description.base, P = description.patch;
    // Base 7 gives the root "7/", the same form that names an older base's folder in the removal
    // below.
    AppConst::set_patchRoot(std::to_string(B) + "/");
    // Without a device record the ids equal the package's, so neither removal runs. With a package
    // at base 3, patch 5: a device at 2/9 loses the folder "2/", one at 3/4 loses the patch data
    // folder, and those at 3/6 or 4/1 lose nothing.
    int32_t b = B, p = P;
    if (!record.empty()) {
      const PatchIds device = ReadPatchIds(record, "bid", "pid", AppConst::PatchRecordFile());
      b = device.base;
      p = device.patch;
    }
    // Patch levels compare only within one base build: a device on a newer base keeps
    // everything.
    if (b < B)
      RemoveFolder(AppConst::DataPath() + std::to_string(b) + "/");
    else if (b == B && p < P)
      RemoveFolder(AppConst::PatchDataPath());
  }
  AppConst::set_ReleasePathRoot(AppConst::PatchDataPath());
  engine::Log::Info("patchRoot:" + AppConst::PatchDataPath());
}

// --- extraction --------------------------------------------------------------------------------

void GameManager::CheckExtractResource() {
  // Sent ahead of the coroutine, so the loading view has its panel up before the first progress
  // message.
  SendMessage(NotiConst::LOADING_START, "正在准备游戏");
  StartCoroutine(OnExtractResource());
}

engine::Routine GameManager::OnExtractResource() {
 try {
  engine::Log::Info("------> extract start <------");
  const std::string dataPath = AppConst::PatchDataPath();
  const std::string resPath = AppConst::AppContentPath();
  {
    std::error_code ec;
    fs::create_directories(dataPath, ec);
    if (ec) throw std::runtime_error("cannot create the patch data folder " + dataPath + ": " + ec.message());
  }
  co_await engine::NextFrame{};

  const std::string markerName = AppConst::FinalSingleFileInfoMD5;
  const std::string deviceMarkerPath = dataPath + markerName;
  // Kept optional because a missing marker and an empty one differ: a missing one forces the
  // unpacking even when the package's marker reads as empty.
  std::optional<std::string> deviceMarker;
  try {
    std::error_code ec;
    if (fs::exists(deviceMarkerPath, ec)) deviceMarker = Tools::ReadAllText(deviceMarkerPath);
  } catch (const std::exception& e) {
    // An unreadable marker counts as none: everything is unpacked again.
    engine::Log::Warning(std::string("extraction marker unreadable, extracting again: ") + e.what());
  }
  // Stays empty if the fetch fails. A device without a marker then unpacks once and stores an
  // empty marker, which matches at the next start.
  std::string packagedMarker;
  {
    auto fetch = engine::UrlFetcher::Fetch(resPath + markerName);
    co_await fetch;
    if (fetch->error().empty()) packagedMarker = fetch->text();
  }

  if (!deviceMarker || *deviceMarker != packagedMarker) {
    const std::string packedUrl = resPath + AppConst::FinalSingleFile;
    // A zip package's packed file is read straight from the package; anything else is fetched
    // (a local file is mapped) and stays in the fetch until the end.
    std::optional<PackedSource> packed;
    // Gathers the reason from either way of opening the packed file, so both end in the single
    // report below.
    std::string why;
    try {
      packed = OpenPackageEntry(packedUrl);
    } catch (const std::exception& e) {
      why = e.what();
    }
    std::shared_ptr<engine::UrlFetch> fetch;
    if (!packed && why.empty()) {
      fetch = engine::UrlFetcher::Fetch(packedUrl);
      co_await fetch;
      if (!fetch->error().empty()) why = "extraction stopped: cannot fetch " + packedUrl + ": " + fetch->error();
      else packed.emplace(fetch->data());
    }
    if (!why.empty()) {
      // Recorded before the throw because the outer catch reports Extraction, and BootStatus keeps
      // only the first failure.
      BootStatus::Fail(BootStatus::Failure::Package, why);
      throw std::runtime_error(why);
    }
    // hardware_concurrency() may return 0, which the lower bound turns into 1; 2 stays 2, and 16
    // is cut to 4.
    ResourceUnpacker unpacker(std::move(*packed), dataPath, packedUrl,
                              std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    const int32_t count = unpacker.count();
    while (!unpacker.done()) {
      // Asks for just enough files to reach the next multiple of 12: 12 at the start, or 5 if an
      // earlier call stopped at 7. The test below relies on landing on those multiples.
      unpacker.WriteNext(12 - unpacker.written() % 12);
      const int32_t written = unpacker.written();
      // Each full dozen sends a report and gives up the frame, so the panel can redraw. With 25
      // files that happens at 12 and 24; the last file ends the loop without a report.
      if (written % 12 == 0) {
        // In single precision, as the view shows it: 12 of 25 reads 48.
        const float progress = static_cast<float>(written) / static_cast<float>(count);
        const float percent = progress * 100.0f;
        NotiConst::MsgProgress msg{"正在解压:(" + std::to_string(static_cast<int>(percent)) + "%)", progress};
        facade()->SendMessageCommand(NotiConst::LOADING_PROGRESS, msg);
        co_await engine::NextFrame{};
      }
    }
    // Only now, with the entries on the disk: a start that stopped midway (or lost power) finds
    // the old marker (or none) and unpacks again.
    engine::AtomicFile::FlushBatch(dataPath);
    ResourceWriter::WriteWhole(deviceMarkerPath, packagedMarker, engine::AtomicFile::Sync::DataAndFolder);
  }
 } catch (const std::exception& e) {
  BootStatus::Fail(BootStatus::Failure::Extraction, e.what());
  throw;
 }
  // Stands outside the try, so an exception from starting the next stage is not recorded as a
  // failed extraction.
  StartCoroutine(OnUpdateResource());
}

// --- update ------------------------------------------------------------------------------------

std::string GameManager::UpdateStamp(const std::tm& t) {
  int hour12 = t.tm_hour % 12;
  if (hour12 == 0) hour12 = 12;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_min, t.tm_mday, hour12, t.tm_min,
                t.tm_sec);
  return buf;
}

void GameManager::BeginDownload(const std::string& url, const std::string& file) { BeginDownload(url, file, {}); }

void GameManager::BeginDownload(const std::string& url, const std::string& file, const std::string& md5) {
  BeginDownload(url, file, md5, {}, {});
}

void GameManager::BeginDownload(const std::string& url, const std::string& file, const std::string& md5,
                                const std::string& patchUrl, const std::string& patchMd5, uint64_t fileBytes,
                                uint64_t patchBytes) {
  ::ThreadManager* worker = ThreadManager();
  // Checked before the file is marked pending; otherwise a missing worker would leave a mark that
  // no report ever clears.
  if (!worker) throw std::runtime_error("no download worker is registered (\"ThreadManager\")");
  {
    std::lock_guard lock(downloads_->mutex);
    // Marked before the event is queued: a fast worker could otherwise report first, and the late
    // mark would stay forever. Dropping an old failure lets a repeated download be judged by its
    // own result. The lock ends with this block because Record takes the same mutex.
    downloads_->pending.insert(file);
    downloads_->failed.erase(file);
  }
  ThreadEvent ev;
  ev.Key = NotiConst::UPDATE_DOWNLOAD;
  ev.evParams = {url, file};
  if (!md5.empty()) ev.evParams.emplace_back(md5);
  // The event carries two, three or seven parameters. Once any patch or size detail is present all
  // four follow, empty or 0 where unknown, so each keeps its position. Without a digest they are
  // left out altogether.
  if (!md5.empty() && (!patchUrl.empty() || fileBytes > 0 || patchBytes > 0)) {
    ev.evParams.emplace_back(patchUrl);
    ev.evParams.emplace_back(patchMd5);
    ev.evParams.emplace_back(fileBytes);
    ev.evParams.emplace_back(patchBytes);
  }
  // A queued event must not keep the record alive. If the manager is gone, lock() yields null; if
  // it is just being destroyed, Record finds a null owner.
  std::weak_ptr<Downloads> weak = downloads_;
  worker->AddEvent(std::move(ev), [weak](const NotiData& data) {
    if (auto downloads = weak.lock()) Record(*downloads, data);
  });
}

void GameManager::OnThreadCompleted(const NotiData& data) { Record(*downloads_, data); }

void GameManager::Record(Downloads& downloads, const NotiData& data) {
  const bool done = data.evName == NotiConst::UPDATE_DOWNLOAD;
  const bool failed = data.evName == ThreadManager::UPDATE_FAILED;
  // Other worker events, such as progress, leave the record untouched.
  if (!done && !failed) return;
  const std::string file = Message::BodyText(data.evParam);
  // Under the lock the owner cannot go away (its destructor takes the lock too).
  std::lock_guard lock(downloads.mutex);
  if (!downloads.owner) return;
  // The pending mark goes and the outcome comes under one lock, so a poll that finds the file no
  // longer pending can already read how it ended.
  downloads.pending.erase(file);
  if (done)
    downloads.owner->downloadFiles.push_back(file);
  else
    downloads.failed.insert(file);
}

// Successes stay listed: a path fetched twice in one run answers true from the first time on, even
// if the second transfer fails. Ask IsDownPending and IsDownFailed before this.
bool GameManager::IsDownOK(const std::string& file) {
  std::lock_guard lock(downloads_->mutex);
  for (const auto& f : downloadFiles)
    if (f == file) return true;
  return false;
}

bool GameManager::IsDownPending(const std::string& file) {
  std::lock_guard lock(downloads_->mutex);
  return downloads_->pending.count(file) > 0;
}

bool GameManager::IsDownFailed(const std::string& file) {
  std::lock_guard lock(downloads_->mutex);
  return downloads_->failed.count(file) > 0;
}

// Records the failure and tells the loading view, but does not stop the caller. OnUpdateResource
// must return or throw right after, or it would go on to the scripts.
void GameManager::OnUpdateFailed(const std::string& file) {
  BootStatus::Fail(BootStatus::Failure::Update, std::string("the update did not complete: ") + kUpdateFailed + file);
  SendMessage(NotiConst::UPDATE_MESSAGE, kUpdateFailed + file);
}

engine::Routine GameManager::OnUpdateResource() {
 try {
  if (!AppConst::UpdateMode()) {
    StartCoroutine(OnResourceInited());
    co_return;
  }
  const std::string dataPath = AppConst::PatchDataPath();
  const std::string url = AppConst::WebUrl();
  std::tm local{};
  const std::time_t now = std::chrono::system_clock::to_time_t(engine::Clock::Now());
  localtime_r(&now, &local);
  const std::string stamp = UpdateStamp(local);

  // A fetch that ends in time, or null (with the failure logged) when it does not.
  auto fetchInTime = [](const std::string& what, std::shared_ptr<engine::UrlFetch>& fetch) {
    // Measured on the steady clock, so a change of the device's time neither shortens nor
    // stretches the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(listTimeoutSeconds_);
    // The condition outlives this call, so it captures copies, including the shared_ptr.
    // Completion is tested before the deadline, so an answer arriving in the last poll still
    // counts. A timeout also ends the wait with true and leaves the fetch incomplete, which is why
    // callers test isCompleted() before error().
    return engine::WaitUntil{[fetch, deadline, what] {
      if (!fetch->isCompleted()) fetch->Poll();
      if (fetch->isCompleted()) return true;
      if (std::chrono::steady_clock::now() < deadline) return false;
      char limit[32];
      std::snprintf(limit, sizeof limit, "%g s", listTimeoutSeconds_);
      engine::Log::Error(what + ": no answer within " + limit);
      return true;
    }};
  };

  const std::string listUrl = url + kUpdateList + "?v=" + stamp;
  engine::Log::Warning("LoadUpdate---->>>" + listUrl);
  auto listFetch = engine::UrlFetcher::Fetch(listUrl);
  co_await fetchInTime(listUrl, listFetch);
  if (!listFetch->isCompleted() || !listFetch->error().empty()) {
    // A timeout was already logged by the wait, so only a completed fetch with an error is logged
    // here.
    if (listFetch->isCompleted()) engine::Log::Error("update list " + listUrl + ": " + listFetch->error());
    OnUpdateFailed(std::string());
    co_return;
  }
  const std::string list = listFetch->text();

  // Only the publisher's list may run: with a key set, its signature must verify.
  if (UpdateSecurity::IsSet()) {
    const std::string sigUrl = url + UpdateSecurity::SignatureFile + "?v=" + stamp;
    auto sigFetch = engine::UrlFetcher::Fetch(sigUrl);
    co_await fetchInTime(sigUrl, sigFetch);
    if (!sigFetch->isCompleted() || !sigFetch->error().empty()) {
      engine::Log::Error("update refused: no signature for the update list (" + sigUrl +
                         (sigFetch->isCompleted() ? ": " + sigFetch->error() : std::string()) + ")");
      OnUpdateFailed(UpdateSecurity::SignatureFile);
      co_return;
    }
    // Checks the same text that is parsed and stored below, before either happens.
    if (!UpdateSecurity::Verify(list, sigFetch->text())) {
      engine::Log::Error("update refused: the signature of the update list does not verify with the update key");
      OnUpdateFailed(kUpdateList);
      co_return;
    }
  } else {
    engine::Log::Warning("the update list is not signed: no update key is set, so its origin is not checked");
  }

  // The list is checked whole before anything is written: one that names a file outside the
  // patch data folder, or has a line without a digest (an HTML page, a list cut short), is
  // refused, and the stored list and every file stay as they were.
  std::vector<UpdateList::Entry> entries;
  try {
    entries = UpdateList::Parse(list, dataPath);
  } catch (const UpdateList::Refused& err) {
    engine::Log::Error(std::string("update refused: ") + err.what());
    OnUpdateFailed(err.name);
    co_return;
  }

  {
    std::error_code ec;
    fs::create_directories(dataPath, ec);
  }
  // Stored before the files arrive. What to fetch is decided from the digests of the files on the
  // disk, not from this copy, so a run that breaks off later does not make the next one skip
  // anything.
  ResourceWriter::WriteWhole(dataPath + kUpdateList, list, engine::AtomicFile::Sync::DataAndFolder);

  // What the update will fetch, planned before the first transfer so that its progress runs
  // over the whole update: each file whose copy is missing or differs, by its patch when the
  // copy is the patch's base. The digests are kept for the loop below.
  std::vector<std::optional<std::string>> digests(entries.size());
  {
    size_t files = 0;
    uint64_t bytes = 0;
    bool sized = true;
    std::map<std::string, std::string> after;  // local path: the digest an earlier line leaves
    for (size_t index = 0; index < entries.size(); ++index) {
      const UpdateList::Entry& e = entries[index];
      std::optional<std::string> have;
      // If two lines name one path, the second is planned against the digest the first will leave,
      // not against the copy now on the disk.
      if (auto it = after.find(e.local); it != after.end()) {
        have = it->second;
      } else {
        std::error_code ec;
        if (fs::exists(e.local, ec)) {
          try {
            digests[index] = engine::Md5::OfFile(e.local);
          } catch (const std::exception&) {
            continue;  // the loop below reports it, in its turn
          }
          have = digests[index];
        }
      }
      // Entered before the equality test, so an up-to-date file is noted too and a repeated line
      // need not hash it again.
      after[e.local] = e.md5;
      if (have == e.md5) continue;
      ++files;
      // A patch applies only to the exact copy it was made from; any other copy is planned as a
      // whole file.
      const bool byPatch = have && e.delta && e.delta->oldMd5 == *have;
      // One unknown size spoils the byte total: with 100, 50 and an unknown, the meter is told of
      // 3 files and no total rather than 150 bytes.
      const std::optional<uint64_t> size = byPatch ? e.delta->patchSize : e.size;
      if (size)
        bytes += *size;
      else
        sized = false;
    }
    ::ThreadManager* worker = ThreadManager();
    if (worker) worker->meter().Start(files, sized ? std::optional<uint64_t>(bytes) : std::nullopt);
  }

  // Up to `parallel` downloads at once (one: each entry waits for the one before it). The
  // update fails only once every transfer has ended, naming the first failed file of the list.
  const size_t parallel = static_cast<size_t>(ThreadManager::Parallel());
  size_t fetched = 0;
  std::set<std::string> fetchedPaths;
  // Transfers may end out of order, so the list position is kept to tell which failure comes first
  // in the list.
  std::vector<std::pair<size_t, std::string>> inFlight;  // list position, local path
  std::optional<std::pair<size_t, std::string>> firstFailed;
  auto reap = [&] {
    for (auto it = inFlight.begin(); it != inFlight.end();) {
      if (IsDownPending(it->second)) {
        ++it;
        continue;
      }
      // The failure is asked first because a success from an earlier line of the same path is
      // still on record. A file with no outcome at all counts as failed. If entry 4 fails and then
      // entry 2, entry 2 takes its place.
      if ((IsDownFailed(it->second) || !IsDownOK(it->second)) && (!firstFailed || it->first < firstFailed->first))
        firstFailed = *it;
      it = inFlight.erase(it);
    }
  };
  bool workerLost = false;
  // The first failure stops new transfers; those already running are waited for after the loop.
  for (size_t index = 0; index < entries.size() && !firstFailed && !workerLost; ++index) {
    const UpdateList::Entry& e = entries[index];
    std::error_code ec;
    fs::create_directories(fs::path(e.local).parent_path(), ec);
    const std::string fileUrl = url + e.name + "?v=" + stamp;
    std::string patchUrl, patchMd5;
    uint64_t patchBytes = 0;
    // Two lines of one file: the second waits for the first.
    while (IsDownPending(e.local) && ThreadManager()) co_await engine::WaitForEndOfFrame{};
    // Collects an earlier line's result before this entry starts: BeginDownload erases the failed
    // mark of its path, which would hide that failure.
    reap();
    if (firstFailed) break;
    if (fs::exists(e.local, ec)) {
      std::string localMd5;
      try {
        // A file fetched earlier in this run has changed since it was planned.
        localMd5 = digests[index] && !fetchedPaths.count(e.local) ? *digests[index] : engine::Md5::OfFile(e.local);
      } catch (const std::exception& err) {
        // Called before the throw so that the view hears which file it was. The outer catch
        // records the exception as well, but the first failure stands.
        OnUpdateFailed(e.local);
        throw std::runtime_error(std::string("md5file() fail, error:") + err.what());
      }
      if (localMd5 == e.md5) continue;
      // The patch goes along only if the local copy is its base; otherwise the patch fields stay
      // empty and the whole file is asked for.
      if (e.delta && e.delta->oldMd5 == localMd5) {
        patchUrl = url + e.delta->patchName + "?v=" + stamp;
        patchMd5 = e.delta->patchMd5;
        patchBytes = e.delta->patchSize.value_or(0);
      }
      // The old copy stays until a verified new one replaces it.
    }
    engine::Log::Info(fileUrl);
    SendMessage(NotiConst::UPDATE_MESSAGE, "downloading>>" + fileUrl);
    try {
      BeginDownload(fileUrl, e.local, e.md5, patchUrl, patchMd5, e.size.value_or(0), patchBytes);
    } catch (const std::exception& err) {
      engine::Log::Error(std::string("update stopped: ") + err.what());
      OnUpdateFailed(e.local);
      co_return;
    }
    ++fetched;
    fetchedPaths.insert(e.local);
    inFlight.emplace_back(index, e.local);
    for (;;) {
      reap();
      // Goes on as soon as a slot is free. With 3 slots the first two entries pass straight
      // through and the third waits for one to end; with 1 slot every transfer is waited for here.
      if (inFlight.size() < parallel) break;
      if (!ThreadManager()) {
        workerLost = true;
        break;
      }
      co_await engine::WaitForEndOfFrame{};
    }
  }
  // Drains what is still running, after a failure too, so that a failure earlier in the list can
  // still replace the one found first. A vanished worker ends the wait, since its reports would
  // never come.
  for (;;) {
    reap();
    if (inFlight.empty()) break;
    if (!ThreadManager()) {
      workerLost = true;
      break;
    }
    co_await engine::WaitForEndOfFrame{};
  }
  if (workerLost) {
    // Entries are added in list order and erased in place, so the front is the earliest unfinished
    // file.
    const std::string file = inFlight.empty() ? std::string() : inFlight.front().second;
    engine::Log::Error("update stopped: the download worker went away during " + file);
    OnUpdateFailed(file);
    co_return;
  }
  if (firstFailed) {
    OnUpdateFailed(firstFailed->second);
    co_return;
  }
  // Reached only when every transfer succeeded; a failed update has returned above, and its
  // partial files stay on the disk.
  RemovePartials(dataPath);
  if (::ThreadManager* worker = ThreadManager()) {
    const UpdateMeter::Reading r = worker->meter().Read();
    char text[256];
    std::snprintf(text, sizeof text,
                  "update: %zu of %zu files fetched, %llu of %llu bytes in %.2f s (%.2f kb/s), %llu bytes saved by patches",
                  fetched, entries.size(), static_cast<unsigned long long>(r.done),
                  static_cast<unsigned long long>(r.total), r.seconds, r.KbPerSecond(),
                  static_cast<unsigned long long>(r.saved));
    engine::Log::Info(text);
  }

  co_await engine::WaitForEndOfFrame{};
  SendMessage(NotiConst::UPDATE_MESSAGE, "更新完成!!");
 } catch (const std::exception& e) {
  BootStatus::Fail(BootStatus::Failure::Update, e.what());
  throw;
 }
  StartCoroutine(OnResourceInited());
}

// --- start of scripts and reboot ---------------------------------------------------------------

namespace {
// After the manifest load. The scripts start either way (they may load no bundle), but a
// host that checks the boot hears of it.
void CheckManifest() {
  // Records a missing manifest without throwing, so the caller still goes on to StartScripts.
  if (AssetBundleManager::manifest()) return;
  BootStatus::Fail(BootStatus::Failure::Manifest, std::string("the manifest bundle ") + AppConst::PublishAssetDir +
                                                      " did not load from " + AppConst::PatchDataPath() +
                                                      AppConst::PublishAssetDir);
}
}  // namespace

engine::Routine GameManager::OnResourceInited() {
  auto op = AssetBundleManager::Initialize(AppConst::PublishAssetDir);
  // With no operation handed back there is nothing to wait for, and the manifest check follows at
  // once.
  if (op) co_await op;
  CheckManifest();
  OnInitialize();
}

// Shared by the first start and the reboot, which differ only in how the script host is brought
// up. Either way a missing Main or Main.main is recorded as NoMain and thrown.
void GameManager::StartScripts(bool restart) {
  ::LuaManager* lua = LuaManager();
  if (!lua) throw std::runtime_error("cannot start the scripts: no script host (\"LuaManager\") is registered");
  if (restart) {
    LuaBehaviour::initialize = true;
    lua->Restart();
  } else {
    lua->InitStart();
    LuaBehaviour::initialize = true;
  }
  // Read ahead of DoFile so that a missing Main gets its own message, naming where it was looked
  // for.
  if (!lua->loader || !lua->loader->ReadFile("Main")) {
    const std::string why = "no script \"Main\": the scripts have nothing to start (looked for " +
                            (lua->loader ? lua->loader->Where("Main") : std::string("no loader")) + ")";
    BootStatus::Fail(BootStatus::Failure::NoMain, why);
    throw std::runtime_error(why);
  }
  lua->DoFile("Main");
  // A false result is taken to mean that the function does not exist.
  if (!Util::CallMethod("Main", "main", {})) {
    const std::string why = "the script \"Main\" defines no function Main.main";
    BootStatus::Fail(BootStatus::Failure::NoMain, why);
    throw std::runtime_error(why);
  }
  // Comes last, so the flag is set only after Main.main has been called and has returned.
  BootStatus::MainReturned();
}

void GameManager::OnInitialize() { StartScripts(false); }

void GameManager::OnMessage(IMessage& message) {
  if (message.Name() != NotiConst::REBOOT_GAME) return;
  engine::Log::Info("------> OnReboot <------");
  // Unloaded before the patch choice, which may delete the patch data folder or move its root;
  // OnResourceReload then loads the manifest bundle from the folder now chosen.
  AssetBundleManager::Unload(AppConst::PublishAssetDir);
  CheckPatchFile();
  StartCoroutine(OnResourceReload());
}

// Follows the same steps as OnResourceInited but restarts the scripts. A reboot neither unpacks
// nor updates.
engine::Routine GameManager::OnResourceReload() {
  auto op = AssetBundleManager::Initialize(AppConst::PublishAssetDir);
  if (op) co_await op;
  CheckManifest();
  StartScripts(true);
}

// Scripts hand OnMessage a message name and, optionally, a text body.
HOSTWERK_WRAP(GameManager) {
  // A call without a body passes an empty std::any, which is not the same as an empty string.
  cls.instanceMethod("OnMessage",
                      [](GameManager& self, const std::string& name, std::optional<std::string> body) {
                        Message message(name, body ? std::any(*body) : std::any());
                        self.OnMessage(message);
                      })
      .method("CheckExtractResource", &GameManager::CheckExtractResource);
}
