/*
 * Runs queued jobs on one or more worker threads. AddEvent appends to the queue, Loop takes the
 * front job and picks its handler by Key, and the handler reports through OnSyncEvent, which calls
 * the callback slot and then the facade. Queue and mutex are static, shared by every ThreadManager
 * object, while the callback slot, meter and stop flag belong to one object. Each queued download
 * opens a TransferActivity that is closed once, after its job ran or when StopThread drops it.
 */
#include "framework/provisioning/ThreadManager.h"

#include <any>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/TypeRegistry.h"
#include "engine/crypto/Md5.h"
#include "engine/io/ConnectionShare.h"
#include "engine/io/PatchDownload.h"
#include "engine/io/ResumableDownload.h"
#include "engine/io/TransferActivity.h"
#include "engine/io/TransferSettings.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/NotiConst.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(ThreadManager, Manager);

namespace fs = std::filesystem;

namespace {
// The pointer form of any_cast gives null on a type mismatch instead of throwing, so a parameter
// of another type reads as empty text.
std::string AnyText(const std::any& a) {
  if (auto* s = std::any_cast<std::string>(&a)) return *s;
  if (auto* c = std::any_cast<const char*>(&a)) return *c ? *c : "";
  return {};
}

// A size parameter: a whole number of bytes (scripts pass doubles); 0 when it is none.
uint64_t AnyBytes(const std::any& a) {
  if (auto* v = std::any_cast<uint64_t>(&a)) return *v;
  // The upper bound stays just below 2^64 (about 1.845e19), since converting a double out of range
  // is undefined. NaN fails the first comparison and gives 0; 1536.7 gives 1536.
  if (auto* v = std::any_cast<double>(&a)) return *v > 0 && *v < 1.8e19 ? static_cast<uint64_t>(*v) : 0;
  return 0;
}

// Ends a transfer on the meter on every way out of a job (again is harmless).
struct MeterEnd {
  UpdateMeter& meter;
  int id;
  // After an explicit End the id is gone from the meter, so this call returns early and the saved
  // bytes reported there stay counted.
  ~MeterEnd() { meter.End(id, 0); }
};
}  // namespace

ThreadManager::ThreadManager() : share_(std::make_unique<engine::ConnectionShare>()) {}

ThreadManager::~ThreadManager() { StopThread(); }

void ThreadManager::Start() {
  if (thread.joinable()) return;
  thread = std::thread([this] { Loop(); });
  for (int i = 1; i < parallel_; ++i) helpers_.emplace_back([this] { Loop(); });
}

void ThreadManager::OnDestroy() { StopThread(); }

void ThreadManager::StopThread() {
  // Set before the joins: it ends Loop and is also the cancel flag of a running transfer, which a
  // join would otherwise wait out.
  stopping_ = true;
  if (thread.joinable()) thread.join();
  for (std::thread& t : helpers_) t.join();
  helpers_.clear();
  // Jobs still queued belong to this worker's callback: a later worker must not run them.
  std::lock_guard lock(m_lockObject);
  for (const ThreadEvent& ev : events)
    if (ev.Key == NotiConst::UPDATE_DOWNLOAD) engine::TransferActivity::End();
  events.clear();
}

size_t ThreadManager::PendingJobs() {
  std::lock_guard lock(m_lockObject);
  return events.size();
}

void ThreadManager::AddEvent(ThreadEvent ev, Callback f) {
  std::lock_guard lock(m_lockObject);
  // One slot serves all jobs of this object: jobs queued earlier report to the newest callback
  // too, and an empty one clears the slot.
  func = std::move(f);
  // A queued download is a transfer already: a host waiting on the network waits for it.
  if (ev.Key == NotiConst::UPDATE_DOWNLOAD) engine::TransferActivity::Begin();
  // Pushed under the same lock as the Begin above, so no worker can finish the job and call End
  // first.
  events.push_back(std::move(ev));
}

void ThreadManager::OnSyncEvent(const NotiData& data) {
  Callback cb;
  {
    std::lock_guard lock(m_lockObject);
    // Copied out so that the call runs without the lock; a callback that queues another job would
    // otherwise deadlock on this mutex.
    cb = func;
  }
  if (cb) cb(data);
  AppFacade::Instance()->SendMessageCommand(data.evName, data.evParam);
}

void ThreadManager::Loop() {
  while (!stopping_) {
    ThreadEvent job;
    bool have = false;
    {
      // Test and removal share one lock, so two workers can't take the same job.
      std::lock_guard lock(m_lockObject);
      if (!events.empty()) {
        job = std::move(events.front());
        events.pop_front();
        have = true;
      }
    }
    // The job runs outside the lock: AddEvent never waits for a transfer.
    if (have) {
      // An exception leaving a thread function would end the process, so it is logged here and the
      // loop goes on.
      try {
        if (job.Key == NotiConst::UPDATE_EXTRACT) {
          OnExtractFile(job);
        } else if (job.Key == NotiConst::UPDATE_DOWNLOAD) {
          OnDownloadFile(job);
        }
      } catch (const std::exception& e) {
        engine::Log::Error(e.what());
      }
      if (job.Key == NotiConst::UPDATE_DOWNLOAD) engine::TransferActivity::End();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ThreadManager::OnExtractFile(const ThreadEvent& ev) {
  engine::Log::Warning("Thread evParams: >>" + std::to_string(ev.evParams.size()));
  OnSyncEvent(NotiData(NotiConst::UPDATE_DOWNLOAD, std::any()));
}

void ThreadManager::OnDownloadFile(const ThreadEvent& ev) {
  if (ev.evParams.size() < 2) throw std::runtime_error("UpdateDownload job needs a URL and a local path");
  const std::string url = AnyText(ev.evParams[0]);
  const std::string path = AnyText(ev.evParams[1]);
  const std::string digest = ev.evParams.size() > 2 ? AnyText(ev.evParams[2]) : std::string();
  // Patch URL and patch digest count only as a pair: with four parameters the URL is dropped and
  // the whole file is fetched.
  const std::string patchUrl = ev.evParams.size() > 4 ? AnyText(ev.evParams[3]) : std::string();
  const std::string patchMd5 = ev.evParams.size() > 4 ? AnyText(ev.evParams[4]) : std::string();
  const uint64_t fileBytes = ev.evParams.size() > 5 ? AnyBytes(ev.evParams[5]) : 0;
  const uint64_t patchBytes = ev.evParams.size() > 6 ? AnyBytes(ev.evParams[6]) : 0;
  const bool patched = !patchUrl.empty() && !digest.empty();
  // One transfer per worker thread: each keeps its own stopwatch.
  const auto started = std::chrono::steady_clock::now();
  // Members that parallel workers would write at the same time are left alone unless jobs run
  // singly.
  if (parallel_ == 1) {
    currDownFile = path;
    sw = started;
  }
  const int id = meter_.Begin(patched ? patchBytes : fileBytes);
  const MeterEnd ended{meter_, id};

  const fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  engine::TransferSettings transfer;
  transfer.connectTimeoutSeconds = connectTimeoutSeconds_;
  transfer.stallTimeoutSeconds = stallTimeoutSeconds_;
  transfer.minBytesPerSecond = speedFloor_;
  transfer.cancel = &stopping_;
  transfer.share = share_->handle();
  transfer.progress = [this, started, id](uint64_t received, uint64_t total) {
    meter_.Progress(id, received, total);
    const UpdateMeter::Reading update = meter_.Read();
    // One transfer at a time: its own speed; side by side: the whole update's.
    double speed = update.KbPerSecond();
    if (parallel_ == 1) {
      const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      // 512000 bytes after 2 seconds read as 250.00 kb/s.
      speed = secs > 0 ? static_cast<double>(received) / 1024.0 / secs : 0.0;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f kb/s", speed);
    NotiConst::MsgUpdateProgress msg{text, update.done, update.total, update.saved, static_cast<float>(update.fraction)};
    OnSyncEvent(NotiData(NotiConst::UPDATE_PROGRESS, std::move(msg)));
  };

  if (patched) {
    engine::PatchDownload::Request preq;
    static_cast<engine::TransferSettings&>(preq) = transfer;
    preq.url = patchUrl;
    preq.patchMd5 = patchMd5;
    preq.target = target;
    preq.md5 = digest;
    preq.fileBytes = fileBytes;
    const engine::PatchDownload::Result p = engine::PatchDownload::Run(preq);
    if (p.ok()) {
      // A 1000000-byte file built from a 40000-byte patch saves 960000; a patch no smaller than
      // the file gives 0, as the unsigned difference would wrap.
      meter_.End(id, p.fileBytes > p.patchBytes ? p.fileBytes - p.patchBytes : 0);
      if (parallel_ == 1) sw = {};
      OnSyncEvent(NotiData(NotiConst::UPDATE_DOWNLOAD, path));
      return;
    }
    engine::Log::Warning("patch " + patchUrl + " not applied, fetching the whole file: " + p.error);
    meter_.Retry(id, fileBytes);
  }

  engine::ResumableDownload::Request req;
  static_cast<engine::TransferSettings&>(req) = transfer;
  req.url = url;
  req.target = target;
  req.md5 = digest;
  const engine::ResumableDownload::Result r = engine::ResumableDownload::Run(req);
  if (r.resumedFrom > 0) engine::Log::Info("resumed " + url + " from byte " + std::to_string(r.resumedFrom));
  if (parallel_ == 1) sw = {};
  // Ended before the outcome is looked at and before the notification, so a failed file also
  // counts as finished and a listener reads the meter with it included.
  meter_.End(id, 0);
  if (!r.ok()) {
    engine::Log::Error("download of " + url + " failed: " + r.error);
    return OnSyncEvent(NotiData(UPDATE_FAILED, path));
  }
  OnSyncEvent(NotiData(NotiConst::UPDATE_DOWNLOAD, path));
}

// Scripts queue a job as a table {Key = "UpdateDownload", evParams = {url, path[, md5]}}. The
// worker calls back on its own threads; a script function is called on the main thread, with
// the notification, and released there.
HOSTWERK_WRAP(ThreadManager) {
  cls.instanceMethod(
      "AddEvent", [](lua_State* L, ThreadManager& self, const script::TableRef& ev, const script::FunctionRef& func) {
        ThreadEvent job;
        const script::Value key = ev.Get("Key");
        if (!key.IsString()) throw std::invalid_argument("ThreadManager.AddEvent: the job has no Key");
        job.Key = key.AsString();
        const script::Value params = ev.Get("evParams");
        if (params.IsTable()) {
          params.Push(L);
          const int n = static_cast<int>(lua_objlen(L, -1));
          for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            // The type is tested first because lua_tostring also accepts numbers; sizes must stay
            // doubles for AnyBytes. Nil and tables add an empty value, which keeps later
            // parameters in position.
            if (lua_type(L, -1) == LUA_TNUMBER)
              job.evParams.emplace_back(lua_tonumber(L, -1));
            else if (lua_type(L, -1) == LUA_TBOOLEAN)
              job.evParams.emplace_back(lua_toboolean(L, -1) != 0);
            else if (const char* s = lua_tostring(L, -1))
              job.evParams.emplace_back(std::string(s, lua_objlen(L, -1)));
            else
              job.evParams.emplace_back();
            lua_pop(L, 1);
          }
          lua_pop(L, 1);
        }
        ThreadManager::Callback callback;
        if (func.valid()) {
          std::shared_ptr<script::FunctionRef> target(new script::FunctionRef(func), [](script::FunctionRef* f) {
            engine::MainThreadQueue::Post([f] { delete f; });
          });
          callback = [target](const NotiData& data) {
            // The posted function may run after `data` is gone, so it gets its own copy.
            auto copy = std::make_shared<NotiData>(data);
            engine::MainThreadQueue::Post([target, copy] {
              if (target->valid()) target->Call({script::Value(copy)});
            });
          };
        }
        self.AddEvent(std::move(job), std::move(callback));
      });
}
