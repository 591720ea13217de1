/*
 * Runs the work of every queue kind: TaskThreads is one deque of tasks under one mutex, pulled by
 * a fixed set of threads, and both serial and concurrent queues post into it. ManualDispatchQueue
 * keeps tasks until a test runs or takes them, and counts every task ever queued for
 * waitUntilQueued. dispatch_apply shares one ApplyState between the caller and its helper tasks,
 * each claiming indices from an atomic counter until all are done.
 */
#include "platform/foundation/DispatchQueue.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>

TaskThreads::TaskThreads(size_t threadCount) {
  // A count of zero becomes one, so posted tasks always have a thread to run them.
  threadCount = std::max<size_t>(threadCount, 1);
  threads_.reserve(threadCount);
  for (size_t i = 0; i < threadCount; ++i) threads_.emplace_back([this] { run(); });
}

TaskThreads::~TaskThreads() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void TaskThreads::post(DispatchQueue::Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

bool TaskThreads::runsOnCurrentThread() const {
  const auto current = std::this_thread::get_id();
  return std::any_of(threads_.begin(), threads_.end(),
                     [current](const std::thread& thread) { return thread.get_id() == current; });
}

void TaskThreads::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    // Stopping alone does not end a thread while tasks remain, so the destructor's join waits
    // until every task queued before it has run.
    if (tasks_.empty()) return;  // stopping and drained
    DispatchQueue::Task task = std::move(tasks_.front());
    tasks_.pop_front();
    // The task runs unlocked, so other threads keep taking tasks and the task itself may post
    // more.
    lock.unlock();
    task();
    task = nullptr;  // release what the task holds before taking the lock
    lock.lock();
  }
}

void ManualDispatchQueue::async(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // queuedCount_ only grows, unlike tasks_.size(), so waitUntilQueued also counts tasks already
    // run or taken.
    ++queuedCount_;
  }
  queued_.notify_all();
}

bool ManualDispatchQueue::runOne() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  // Run outside the lock so the task can async onto this same queue without deadlocking.
  task();
  return true;
}

size_t ManualDispatchQueue::runUntilIdle() {
  size_t ran = 0;
  while (runOne()) ++ran;
  return ran;
}

size_t ManualDispatchQueue::pendingCount() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

DispatchQueue::Task ManualDispatchQueue::take(size_t index) {
  std::lock_guard lock(mutex_);
  if (index >= tasks_.size()) throw std::out_of_range("no queued task at that index");
  Task task = std::move(tasks_[index]);
  tasks_.erase(tasks_.begin() + static_cast<std::ptrdiff_t>(index));
  return task;
}

void ManualDispatchQueue::waitUntilQueued(size_t count) const {
  std::unique_lock lock(mutex_);
  queued_.wait(lock, [&] { return queuedCount_ >= count; });
}

DispatchQueue& dispatch_get_global_queue() {
  // At least two threads even when hardware_concurrency reports 0 or 1; the static is built once,
  // on first call.
  static ConcurrentDispatchQueue queue(std::max(2u, std::thread::hardware_concurrency()));
  return queue;
}

namespace {

// Shared by the caller and the helper tasks of one dispatch_apply; helpers
// that start after all iterations are claimed find nothing left to do.
struct ApplyState {
  explicit ApplyState(size_t n, const std::function<void(size_t)>& b) : iterations(n), body(b) {}
  const size_t iterations;
  const std::function<void(size_t)> body;
  std::atomic<size_t> nextIndex{0};
  std::mutex mutex;
  std::condition_variable done;
  size_t finished = 0;  // guarded by mutex

  void work() {
    size_t ranHere = 0;
    // fetch_add gives each index to exactly one worker; late workers push the counter past
    // iterations, which only ends their loop.
    for (size_t i; (i = nextIndex.fetch_add(1)) < iterations; ++ranHere) body(i);
    // A worker that ran nothing never touches finished, so a helper that starts after all indices
    // are claimed leaves at once.
    if (ranHere == 0) return;
    std::lock_guard lock(mutex);
    finished += ranHere;
    if (finished == iterations) done.notify_all();
  }
};

}  // namespace

void dispatch_apply(size_t iterations, DispatchQueue& queue,
                    const std::function<void(size_t)>& body) {
  if (iterations == 0) return;
  // Shared ownership, because a helper task may start only after dispatch_apply has returned.
  auto state = std::make_shared<ApplyState>(iterations, body);
  // The caller does one share itself: 1 iteration posts no helpers, 10 iterations on a queue of
  // width 4 post 4.
  const size_t helpers = std::min(iterations - 1, queue.width());
  for (size_t i = 0; i < helpers; ++i) queue.async([state] { state->work(); });
  state->work();
  std::unique_lock lock(state->mutex);
  // finished counts bodies run, not workers, so this returns once all bodies ran even if queued
  // helpers never started.
  state->done.wait(lock, [&] { return state->finished == iterations; });
}
