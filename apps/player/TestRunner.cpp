/*
 * Runs a table of Lua test functions inside the game's own script machine, one test at a time,
 * driven by a call to Frame at the end of each frame. The first Frame after Main.main has returned
 * loads the table and starts the first test; later ones poll the running test and move on when it
 * ends or runs out of frames. The Lua side keeps the routine and its result, while the C++ side
 * counts frames, prints the lines and keeps the totals.
 */
#include "TestRunner.h"

#include <exception>
#include <utility>

#include "framework/provisioning/BootStatus.h"
#include "framework/scripting/LuaManager.h"
#include "script/FunctionRef.h"
#include "script/LuaError.h"
#include "script/TableRef.h"

namespace {

// The runner's side in the game's machine. Each test runs in a routine of its own under
// xpcall, so an error ends that test only and is kept for its line.
constexpr const char kRunner[] = R"LUA(
local R = {}
local tests, names, current
local xpcall, traceback, type, tostring, pairs, sort = xpcall, debug.traceback, type, tostring, pairs, table.sort

-- The number of tests, or nil and why the file is no test file. R.name(i): the i-th in order.
function R.load(source, chunkname)
  local chunk, err = loadstring(source, chunkname)
  if not chunk then return nil, err end
  local ok, t = xpcall(chunk, traceback)
  if not ok then return nil, tostring(t) end
  if type(t) ~= "table" then return nil, "it returns " .. type(t) .. ", not a table of test functions" end
  names = {}
  for k, v in pairs(t) do
    if type(k) ~= "string" or type(v) ~= "function" then
      return nil, "its table holds " .. type(v) .. " under " .. (type(k) == "string" and ("'" .. k .. "'") or tostring(k)) ..
                  ": every entry must be a test function under its name"
    end
    names[#names + 1] = k
  end
  if #names == 0 then return nil, "its table holds no test functions" end
  sort(names)
  tests = t
  return #names
end

function R.name(i) return names[i] end

function R.start(i)
  local state = {}
  current = state
  local fn = tests[names[i]]
  state.co = coroutine.start(function()
    local ok, err = xpcall(fn, traceback)
    state.ok, state.err, state.done = ok, err, true
  end)
end

-- Nil while the test runs; then true, or false and the first line of its error.
function R.poll()
  local s = current
  if not s.done then return nil end
  if s.ok then return true end
  local e = s.err
  if type(e) ~= "string" then e = tostring(e) end
  return false, (e:match("^[^\n]*"))
end

function R.stop()
  if current and not current.done then coroutine.stop(current.co) end
end

return R
)LUA";

}  // namespace

// References to the functions of the Lua runner that are needed while tests run. They point into
// the game's machine, and Close drops them when the run is over.
struct TestRunner::Machine {
  script::FunctionRef start, poll, stop;
};

TestRunner::TestRunner(std::string file, std::string source, int frameLimit, Print print)
    : file_(std::move(file)), source_(std::move(source)), frameLimit_(frameLimit), print_(std::move(print)) {}

TestRunner::~TestRunner() = default;

// One step of the run. A test is polled before its limit is looked at, so with a limit of 600 a
// test that ends in its 600th frame still counts by its own result; one that is still running then
// is stopped and fails with "after 600 frames".
void TestRunner::Frame() {
  if (broken_ || finished_) return;
  if (!loaded_) {
    if (!BootStatus::mainReturned()) return;
    Load();
    if (broken_) return;
    StartNext();
    return;
  }
  if (!running_) return;
  ++frames_;
  try {
    std::vector<script::Value> r = vm_->poll.Call();
    // A nil from poll means that the test is still running, which is different from the false of a
    // failed test.
    if (!r.empty() && !r[0].IsNil()) {
      Report(r[0].AsBool(), r.size() > 1 ? r[1].AsString() : std::string());
    } else if (frames_ >= frameLimit_) {
      vm_->stop.Call();
      Report(false, "after " + std::to_string(frames_) + " frames");
    } else {
      return;
    }
  } catch (const std::exception& e) {
    Report(false, e.what());
  }
  StartNext();
}

void TestRunner::Load() {
  // Set before anything can fail, so a broken file is not loaded again at the next frame.
  loaded_ = true;
  LuaManager* mgr = LuaManager::Registered();
  if (!mgr || !mgr->lua || mgr->lua->closed()) {
    broken_ = true;
    why_ = "the game's script machine is gone";
    return;
  }
  try {
    std::vector<script::Value> runner = mgr->lua->DoString(kRunner, "=test runner");
    script::TableRef r = runner.at(0).AsTable();
    // The "@" tells Lua that the chunk name is a file name, so error messages show it as file and
    // line.
    std::vector<script::Value> loaded = r.GetFunction("load").Call({script::Value(source_), script::Value("@" + file_)});
    // The runner's load gives a count on success, or nil and a reason.
    if (loaded.empty() || !loaded[0].IsNumber()) {
      broken_ = true;
      why_ = loaded.size() > 1 ? loaded[1].AsString() : std::string("it returns no table of test functions");
      return;
    }
    script::FunctionRef name = r.GetFunction("name");
    const int count = static_cast<int>(loaded[0].AsNumber());
    // Lua lists count from 1, so the test at index i here becomes names_[i - 1].
    for (int i = 1; i <= count; ++i) names_.push_back(name.Invoke<std::string>(i));
    vm_ = std::make_unique<Machine>(Machine{r.GetFunction("start"), r.GetFunction("poll"), r.GetFunction("stop")});
  } catch (const std::exception& e) {
    broken_ = true;
    why_ = e.what();
  }
}

// Starts tests until one waits for frames (one that ends at once gives its line at once), or
// closes the run when none is left.
void TestRunner::StartNext() {
  // A loop rather than a call from one test to the next: a file of many tests that end at once is
  // worked off in a single frame without deepening the stack.
  while (next_ < names_.size()) {
    frames_ = 0;
    running_ = true;
    try {
      // next_ is raised before the start, so it is the Lua index of the running test even when the
      // start throws. Report relies on this.
      vm_->start.Invoke(static_cast<int>(++next_));
      std::vector<script::Value> r = vm_->poll.Call();
      if (r.empty() || r[0].IsNil()) return;
      Report(r[0].AsBool(), r.size() > 1 ? r[1].AsString() : std::string());
    } catch (const std::exception& e) {
      Report(false, e.what());
    }
  }
  Close();
}

void TestRunner::Report(bool ok, const std::string& message) {
  running_ = false;
  // next_ counts from 1 and names_ from 0: with next_ at 3 the line reads "3" and the name from
  // names_[2].
  const std::string n = std::to_string(next_) + " " + names_[next_ - 1];
  if (ok) {
    ++passed_;
    print_("ok " + n);
  } else {
    ++failed_;
    // One line: a message of several lines (a C++ error with its traceback) gives its first.
    print_("not ok " + n + ": " + message.substr(0, message.find('\n')));
  }
}

// Closes the books on an interrupted run. With five tests and the third running, tests 3, 4 and 5
// each get a "not ok" line and count as failed. Before the file was loaded there are no names to
// report, so nothing is printed.
void TestRunner::Abandon(const std::string& reason) {
  if (broken_ || finished_ || !loaded_) return;
  if (running_) {
    try {
      vm_->stop.Call();
    } catch (const std::exception&) {
      // The machine may be gone already: the routine went with it.
    }
    Report(false, reason);
  }
  while (next_ < names_.size()) {
    ++next_;
    Report(false, reason);
  }
  Close();
}

void TestRunner::Close() {
  finished_ = true;
  // Lets go of the Lua functions while the caller still has the machine, not when the runner
  // itself is destroyed.
  vm_.reset();
  print_(std::to_string(passed_) + " passed, " + std::to_string(failed_) + " failed");
}
