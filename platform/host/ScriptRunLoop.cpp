/*
 * Runs posted tasks and timers one at a time on its own thread. One mutex guards the task queue,
 * the timers, the work counter and the flags. wake_ rouses the loop thread, and changed_ wakes
 * threads waiting for idleness. The loop is idle when nothing runs, no task or timer is pending,
 * and no counted work is outstanding. stop sets stopping_ and joins the thread; the loop then
 * destroys what is left on its own thread, calls onExit_, and sets stopped_, which counts as idle.
 */
#include "platform/host/ScriptRunLoop.h"

#include <utility>

#include "platform/foundation/DebugCheck.h"

ScriptRunLoop::ScriptRunLoop(Task onExit) : onExit_(std::move(onExit)), thread_([this] { run(); }) {}

ScriptRunLoop::~ScriptRunLoop() { stop(); }

void ScriptRunLoop::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    // Tasks posted once stopping has begun are dropped.
    if (stopping_) return;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

uint64_t ScriptRunLoop::addTimer(Clock::duration delay, Repeat repeat, Task fire) {
  QV_DCHECK(isCurrent());
  std::lock_guard lock(mutex_);
  // An interval of zero would spin the loop; a millisecond is the least step.
  Clock::duration interval = std::max<Clock::duration>(delay, std::chrono::milliseconds(1));
  // For a delay of -5 ms the timer is due now and repeats every 1 ms; for 250 ms it is due in 250
  // ms and repeats every 250 ms.
  uint64_t id = nextTimerId_++;
  Timer timer{Clock::now() + std::max<Clock::duration>(delay, Clock::duration::zero()), interval, repeat,
              std::make_shared<Task>(std::move(fire))};
  due_.emplace(timer.due, id);
  timers_.emplace(id, std::move(timer));
  return id;
}

void ScriptRunLoop::removeTimer(uint64_t id) {
  QV_DCHECK(isCurrent());
  std::shared_ptr<Task> released;  // let go outside the lock
  {
    std::lock_guard lock(mutex_);
    auto found = timers_.find(id);
    if (found == timers_.end()) return;
    due_.erase({found->second.due, id});
    released = std::move(found->second.fire);
    timers_.erase(found);
  }
  // Removing the last timer may make the loop idle, so waiters recheck.
  changed_.notify_all();
}

void ScriptRunLoop::beginWork() {
  std::lock_guard lock(mutex_);
  ++outstandingWork_;
}

void ScriptRunLoop::endWork() {
  {
    std::lock_guard lock(mutex_);
    --outstandingWork_;
  }
  changed_.notify_all();
}

bool ScriptRunLoop::isIdleLocked() const {
  return !running_ && tasks_.empty() && timers_.empty() && outstandingWork_ == 0;
}

bool ScriptRunLoop::isIdle() const {
  std::lock_guard lock(mutex_);
  // A stopped loop counts as idle, so waiters never block on a loop that will not run again.
  return stopped_ || isIdleLocked();
}

void ScriptRunLoop::waitUntilIdle() {
  QV_DCHECK(!isCurrent());  // it would wait for itself
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopped_ || isIdleLocked(); });
}

void ScriptRunLoop::stop() {
  QV_DCHECK(!isCurrent());  // it would join itself
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ScriptRunLoop::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    std::shared_ptr<Task> timerTask;
    Task task;
    // A due timer is run before queued tasks.
    if (!due_.empty() && due_.begin()->first <= Clock::now()) {
      uint64_t id = due_.begin()->second;
      due_.erase(due_.begin());
      // Each entry in due_ has a timer in timers_, so at() finds it.
      Timer& timer = timers_.at(id);
      // The task is held through a shared pointer, so removeTimer called from inside the callback
      // cannot destroy the callback while it runs.
      timerTask = timer.fire;
      if (timer.repeat == Repeat::No) {
        timers_.erase(id);
      } else {
        // Re-armed now, so that a clearInterval from the callback removes it.
        timer.due = Clock::now() + timer.interval;
        due_.emplace(timer.due, id);
      }
    } else if (!tasks_.empty()) {
      task = std::move(tasks_.front());
      tasks_.pop_front();
    } else {
      if (due_.empty()) {
        // With no timers, it sleeps until post or stop; with timers, until the earliest is due.
        wake_.wait(lock);
      } else {
        wake_.wait_until(lock, due_.begin()->first);
      }
      continue;
    }
    // Keeps the loop from looking idle while the mutex is released for the task.
    running_ = true;
    lock.unlock();
    if (timerTask) (*timerTask)();
    if (task) task();
    // Destroyed before relocking, because a destructor that calls post, beginWork or endWork would
    // otherwise block on the mutex this thread holds.
    timerTask.reset();
    task = nullptr;
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
  // Drop what is left on this thread, where the script values it holds live.
  std::deque<Task> tasks = std::move(tasks_);
  std::map<uint64_t, Timer> timers = std::move(timers_);
  // Moved-from containers are cleared so their state is known.
  tasks_.clear();
  timers_.clear();
  due_.clear();
  lock.unlock();
  // Destroyed unlocked, for the same reason as the tasks run in the loop.
  tasks.clear();
  timers.clear();
  if (onExit_) onExit_();
  lock.lock();
  stopped_ = true;
  // Releases waitUntilIdle callers, who now see stopped_.
  changed_.notify_all();
}
