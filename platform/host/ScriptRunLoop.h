// ScriptRunLoop: the script thread and its run loop (host-internal).
//
// One thread runs, one at a time, the tasks posted to it and the timers set
// on it. It also keeps the count of outstanding work that runs elsewhere
// (native calls in flight, completions not yet settled or dropped), so that it
// can tell when the script has nothing left to do: no task queued or running,
// no timer, no outstanding work.
//
// Thread safety: post, beginWork, endWork and isIdle may be called from any
// thread; waitUntilIdle and stop from any thread but the script thread;
// addTimer and removeTimer only from the script thread. Debug builds check
// the last two rules. After stop, posted tasks are dropped without running.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

class ScriptRunLoop {
 public:
  using Task = std::function<void()>;
  using Clock = std::chrono::steady_clock;
  enum class Repeat { No, Yes };

  // `onExit` runs on the script thread when it stops, after the pending tasks
  // and timers have been dropped (the host releases the script engine there).
  explicit ScriptRunLoop(Task onExit);
  ~ScriptRunLoop();
  ScriptRunLoop(const ScriptRunLoop&) = delete;
  ScriptRunLoop& operator=(const ScriptRunLoop&) = delete;

  void post(Task task);
  uint64_t addTimer(Clock::duration delay, Repeat repeat, Task fire);
  void removeTimer(uint64_t id);

  void beginWork();
  void endWork();

  // Blocks until the script is idle (or the loop has stopped).
  void waitUntilIdle();
  bool isIdle() const;

  // Stops the thread and joins it; idempotent. Not from the script thread.
  void stop();
  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  struct Timer {
    Clock::time_point due;
    Clock::duration interval;
    Repeat repeat;
    std::shared_ptr<Task> fire;
  };

  void run();
  bool isIdleLocked() const;

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the script thread waits here
  std::condition_variable changed_;  // idle waiters wait here
  std::deque<Task> tasks_;                                // guarded by mutex_
  std::map<uint64_t, Timer> timers_;                      // guarded by mutex_
  std::set<std::pair<Clock::time_point, uint64_t>> due_;  // guarded by mutex_
  uint64_t nextTimerId_ = 1;                              // guarded by mutex_
  size_t outstandingWork_ = 0;                            // guarded by mutex_
  bool running_ = false;                                  // guarded by mutex_
  bool stopping_ = false;                                 // guarded by mutex_
  bool stopped_ = false;                                  // guarded by mutex_
  Task onExit_;
  std::thread thread_;
};
