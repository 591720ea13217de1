/*
 * Checks the dispatch queues. A serial queue runs posted tasks one at a time in posting order and
 * has run them all by the time its scope ends. dispatch_apply runs each index exactly once and
 * returns only when all have run, even when it is called from a task on a one-thread queue. A
 * manual queue runs nothing until the test drains it or takes single tasks from it.
 */
#include "platform/foundation/DispatchQueue.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(SerialDispatchQueueTest, RunsTasksOneAtATimeInOrder) {
  std::vector<int> order;
  std::atomic<int> running{0};
  // The vector and the bool are plain and are touched only inside tasks, so reading them after the
  // scope is sound only because every task has already run.
  bool overlapped = false;
  {
    SerialDispatchQueue queue("test");
    for (int i = 0; i < 100; ++i) {
      queue.async([&, i] {
        // fetch_add returns the count before the increment, so any nonzero value means another
        // task was still between its increment and its decrement.
        if (running.fetch_add(1) != 0) overlapped = true;
        order.push_back(i);
        running.fetch_sub(1);
      });
    }
  }  // the destructor drains
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(overlapped);
}

TEST(SerialDispatchQueueTest, KnowsWhenItIsCurrent) {
  SerialDispatchQueue queue("test");
  std::promise<bool> inside;
  queue.async([&] { inside.set_value(queue.isCurrent()); });
  EXPECT_TRUE(inside.get_future().get());
  EXPECT_FALSE(queue.isCurrent());
}

TEST(DispatchApplyTest, RunsEveryIterationOnceAndWaits) {
  // n = 0 checks that an empty range returns at once, and n = 1000 spreads many iterations over
  // the global queue's workers.
  for (size_t n : {0u, 1u, 7u, 1000u}) {
    std::vector<std::atomic<int>> hits(n);
    dispatch_apply(n, dispatch_get_global_queue(), [&](size_t i) { hits[i]++; });
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(hits[i].load(), 1) << "n=" << n << " i=" << i;
  }
}

TEST(DispatchApplyTest, NestedInsideTheGlobalQueueDoesNotDeadlock) {
  // With one worker, the outer task holds the only thread, so the test can finish only if
  // iterations also run on the calling thread; the expected sum is 0 + 1 + ... + 49 = 1225.
  ConcurrentDispatchQueue queue(1);
  std::promise<int> result;
  queue.async([&] {
    std::atomic<int> sum{0};
    dispatch_apply(50, queue, [&](size_t i) { sum += static_cast<int>(i); });
    result.set_value(sum);
  });
  EXPECT_EQ(result.get_future().get(), 49 * 50 / 2);
}

TEST(ManualDispatchQueueTest, RunsNothingUntilDrained) {
  ManualDispatchQueue queue;
  int ran = 0;
  queue.async([&] {
    ++ran;
    queue.async([&] { ++ran; });
  });
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(queue.pendingCount(), 1u);
  // While draining, runUntilIdle also runs the task that the first task queued, so it reports 2
  // although only 1 was pending.
  EXPECT_EQ(queue.runUntilIdle(), 2u);
  EXPECT_EQ(ran, 2);
}

TEST(ManualDispatchQueueTest, TasksAreWaitedForAndTakenInAnyOrder) {
  ManualDispatchQueue queue;
  std::vector<int> ran;
  std::thread producer([&] {
    for (int i = 0; i < 3; ++i) queue.async([&ran, i] { ran.push_back(i); });
  });
  // take(i) removes the task at index i among those still pending, so after take(2) and take(0)
  // only task 1 is left, now at index 0, and take(1) is out of range.
  queue.waitUntilQueued(3);
  producer.join();
  queue.take(2)();
  queue.take(0)();
  EXPECT_EQ(queue.pendingCount(), 1u);
  EXPECT_THROW(queue.take(1), std::out_of_range);
  EXPECT_EQ(queue.runUntilIdle(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{2, 0, 1}));
  queue.waitUntilQueued(3);  // counts tasks already taken and run
}
