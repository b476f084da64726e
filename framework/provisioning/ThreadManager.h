#pragma once
// The download worker of the update step: a thread that takes jobs from a queue and downloads
// files, reporting progress and completion through the facade from its own thread.
//
// A download goes to a partial file beside its target and resumes from there when a transfer
// breaks off, in this run or the next (ResumableDownload); only a finished transfer whose
// digest matches the one asked for replaces the target, so a failed or stalled download never
// leaves a damaged file where a good one was. A job that names a patch tries it first and
// falls back to the whole file (logged as a warning). Failures are reported as UPDATE_FAILED.
//
// With SetParallel(N) the worker runs N jobs at once on N threads that share their
// connections; with 1 (the default) jobs run one after another.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/facade/Manager.h"
#include "framework/facade/NotiData.h"
#include "framework/provisioning/ThreadEvent.h"
#include "framework/provisioning/UpdateMeter.h"

namespace engine {
class ConnectionShare;
}

class ThreadManager : public Manager {
 public:
  // Completion callback name of a download that failed (the body is the local path).
  static constexpr const char* UPDATE_FAILED = "UpdateFailed";

  using Callback = std::function<void(const NotiData&)>;

  ThreadManager();
  ~ThreadManager() override;

  // Jobs: Key "UpdateDownload" with [url, local path] or [url, local path, md5 digest text],
  // or [url, local path, md5, patch url, patch md5] (an empty patch url: none), optionally
  // followed by the file's and the patch's size in bytes (for the progress; 0: not known);
  // Key "UpdateExtract" with any parameters.
  void AddEvent(ThreadEvent ev, Callback func);

  // Calls the callback slot, then sends the facade message evName with the body evParam.
  void OnSyncEvent(const NotiData& data);

  // A transfer fails when it stays below the speed floor (bytes per second) for the stall
  // timeout (seconds). The defaults, 1 KiB/s for 30 s, pass a phone on a poor mobile link
  // (a few KiB/s) and stop a server that trickles or stalls.
  static constexpr long kDefaultSpeedFloor = 1024;
  static constexpr long kDefaultStallTimeout = 30;
  static void SetSpeedFloor(long bytesPerSecond) { speedFloor_ = bytesPerSecond; }
  static void SetStallTimeout(long seconds) { stallTimeoutSeconds_ = seconds; }
  static void SetConnectTimeout(long seconds) { connectTimeoutSeconds_ = seconds; }
  // Jobs waiting in the queue (tests).
  static size_t PendingJobs();
  // Transfers at once, from the next worker started on (at least 1).
  static void SetParallel(int n) { parallel_ = n < 1 ? 1 : n; }
  static int Parallel() { return parallel_; }

  // Progress over the whole update, reported with every "UpdateProgress" (its body is a
  // NotiConst::MsgUpdateProgress whose text form is the speed: of the one transfer under way,
  // or of the whole update when transfers run side by side).
  UpdateMeter& meter() { return meter_; }

  void Start() override;
  void OnDestroy() override;

 private:
  void Loop();
  void OnDownloadFile(const ThreadEvent& ev);
  void OnExtractFile(const ThreadEvent& ev);
  void StopThread();

  std::thread thread;
  Callback func;
  std::chrono::steady_clock::time_point sw;
  std::string currDownFile;
  static inline std::mutex m_lockObject;
  static inline std::deque<ThreadEvent> events;

  std::vector<std::thread> helpers_;
  std::unique_ptr<engine::ConnectionShare> share_;
  UpdateMeter meter_;
  std::atomic<bool> stopping_{false};
  static inline std::atomic<int> parallel_{1};
  static inline std::atomic<long> stallTimeoutSeconds_{kDefaultStallTimeout};
  static inline std::atomic<long> speedFloor_{kDefaultSpeedFloor};
  static inline std::atomic<long> connectTimeoutSeconds_{10};
};
