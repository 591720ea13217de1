// Dispatch queues: where the platform and the system hand work to run.
//
// - SerialDispatchQueue runs its tasks one at a time, in the order given, on a
//   thread of its own (the host's module queues are these).
// - ConcurrentDispatchQueue runs tasks in parallel on a fixed pool of threads.
// - dispatch_get_global_queue() is the process-wide concurrent queue, the one
//   place where the system's own code hands parallel work; it never makes
//   threads itself.
// - A queue's width is how many of its tasks may run at once: 1 for a serial
//   or manual queue, the thread count for a concurrent one. Work split across
//   a queue sizes itself by it.
// - dispatch_apply runs body(0..n-1) on a queue and returns when all are done,
//   handing the queue at most its width of helper tasks; the calling thread
//   takes part, so it cannot starve even when the queue is busy or the caller
//   is one of the queue's own threads. OrderedParallelLoop (its own header)
//   is the ordered, cancellable kind.
// - ManualDispatchQueue runs nothing until a test drains it by hand, in the
//   order it wants and on the thread it wants.
//
// All queues are thread-safe: async may be called from any thread. A queue's
// destructor runs the tasks already queued, then joins its threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DispatchQueue {
 public:
  using Task = std::function<void()>;
  virtual ~DispatchQueue() = default;
  virtual void async(Task task) = 0;
  // How many of this queue's tasks may run at the same time (at least 1).
  virtual size_t width() const { return 1; }
};

// The tasks of a queue and the threads that take them, first in, first out.
// With one thread it runs tasks one at a time in order; with several, in
// parallel. Stopping lets the threads finish what is queued, then joins them.
class TaskThreads {
 public:
  explicit TaskThreads(size_t threadCount);
  ~TaskThreads();
  void post(DispatchQueue::Task task);
  bool runsOnCurrentThread() const;
  size_t threadCount() const { return threads_.size(); }

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<DispatchQueue::Task> tasks_;  // guarded by mutex_
  bool stopping_ = false;                  // guarded by mutex_
  std::vector<std::thread> threads_;
};

class SerialDispatchQueue final : public DispatchQueue {
 public:
  explicit SerialDispatchQueue(std::string label) : label_(std::move(label)), threads_(1) {}
  void async(Task task) override { threads_.post(std::move(task)); }
  const std::string& label() const { return label_; }
  // True when called from a task of this queue.
  bool isCurrent() const { return threads_.runsOnCurrentThread(); }

 private:
  const std::string label_;
  TaskThreads threads_;
};

class ConcurrentDispatchQueue final : public DispatchQueue {
 public:
  explicit ConcurrentDispatchQueue(size_t threadCount) : threads_(threadCount) {}
  void async(Task task) override { threads_.post(std::move(task)); }
  size_t width() const override { return threads_.threadCount(); }
  size_t threadCount() const { return threads_.threadCount(); }

 private:
  TaskThreads threads_;
};

class ManualDispatchQueue final : public DispatchQueue {
 public:
  void async(Task task) override;
  // Runs queued tasks, including ones they queue, until none is left.
  // Returns how many ran.
  size_t runUntilIdle();
  // Runs the oldest queued task, if any. Returns whether one ran.
  bool runOne();
  // Removes the queued task at `index` (0 = the oldest still queued) and
  // returns it unrun. Throws std::out_of_range when there is none.
  Task take(size_t index = 0);
  size_t pendingCount() const;
  // Blocks until at least `count` tasks have been queued since the queue was
  // made, counting those already run or taken.
  void waitUntilQueued(size_t count) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable queued_;
  std::deque<Task> tasks_;  // guarded by mutex_
  size_t queuedCount_ = 0;  // guarded by mutex_
};

DispatchQueue& dispatch_get_global_queue();

void dispatch_apply(size_t iterations, DispatchQueue& queue,
                    const std::function<void(size_t)>& body);
