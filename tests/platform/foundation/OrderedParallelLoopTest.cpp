/*
 * Checks queue widths and OrderedParallelLoop. A queue's width tells how many of its tasks run at
 * once, and dispatch_apply posts no more helper tasks than that width while the caller works too.
 * run executes the body for each index in [begin, end), possibly on helpers and out of order, and
 * calls the commit for each index in order on the calling thread. A commit returning Stop ends the
 * loop, cancels the work ahead and returns that index; a body's exception is rethrown where its
 * commit would be. An optional third callback decides whether helpers may start work ahead.
 */
#include "platform/foundation/OrderedParallelLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A concurrent queue that claims a width of its choosing and counts the
// tasks it is given, to see how far work sizes itself by the width.
class NarrowQueue final : public DispatchQueue {
 public:
  // Tasks go to a pool that may be wider than the width reported, so any bound on overlap comes
  // from callers honouring width(), not from the threads.
  NarrowQueue(size_t threads, size_t width) : threads_(threads), width_(width) {}
  void async(Task task) override {
    // posted counts the tasks handed over, which is the number of helpers started.
    ++posted;
    threads_.async(std::move(task));
  }
  size_t width() const override { return width_; }
  std::atomic<size_t> posted{0};

 private:
  ConcurrentDispatchQueue threads_;
  const size_t width_;
};

// Counts how many bodies run at once.
class Overlap {
 public:
  // Raises most_ to the new running count with a compare-exchange loop, because another thread may
  // raise it at the same time; on failure compare_exchange_weak reloads seen, and the loop ends
  // once seen is at least now.
  void enter() {
    const size_t now = ++running_;
    size_t seen = most_.load();
    while (now > seen && !most_.compare_exchange_weak(seen, now)) {
    }
  }
  void leave() { --running_; }
  size_t most() const { return most_; }

 private:
  std::atomic<size_t> running_{0};
  std::atomic<size_t> most_{0};
};

// A short pause that lets bodies on different threads overlap and finish out of order.
void briefly() { std::this_thread::sleep_for(std::chrono::microseconds(200)); }

}  // namespace

TEST(DispatchQueueWidthTest, EachQueueTellsHowManyTasksRunAtOnce) {
  SerialDispatchQueue serial("test");
  ManualDispatchQueue manual;
  ConcurrentDispatchQueue concurrent(3);
  EXPECT_EQ(serial.width(), 1u);
  EXPECT_EQ(manual.width(), 1u);
  EXPECT_EQ(concurrent.width(), 3u);
  EXPECT_GE(dispatch_get_global_queue().width(), 2u);
}

TEST(DispatchQueueWidthTest, DispatchApplyHandsTheQueueNoMoreHelpersThanItsWidth) {
  NarrowQueue queue(8, 2);
  Overlap overlap;
  std::vector<std::atomic<int>> hits(200);
  dispatch_apply(hits.size(), queue, [&](size_t i) {
    overlap.enter();
    briefly();
    ++hits[i];
    overlap.leave();
  });
  for (const auto& hit : hits) EXPECT_EQ(hit.load(), 1);
  // Only two helpers are posted for width 2, although there are 200 iterations and 8 threads.
  EXPECT_EQ(queue.posted.load(), 2u);
  EXPECT_LE(overlap.most(), 3u) << "two helpers and the caller";
}

TEST(OrderedParallelLoopTest, CommitsEveryIterationInOrderOnTheCallingThread) {
  ConcurrentDispatchQueue concurrent(4);
  SerialDispatchQueue serial("test");
  ManualDispatchQueue never;  // never drained: the caller must do everything
  struct Case {
    const char* name;
    DispatchQueue* helpers;
  } cases[] = {{"no helpers", nullptr}, {"concurrent", &concurrent}, {"serial", &serial}, {"never runs", &never}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr size_t kBegin = 3, kEnd = 120;
    // Bodies write results on any thread and commits read them, so the check in the commit shows
    // each body finished before its commit.
    std::vector<int> results(kEnd, -1);
    std::vector<std::atomic<int>> runs(kEnd);
    std::vector<size_t> committed;
    const auto caller = std::this_thread::get_id();
    bool committedElsewhere = false;
    const OrderedParallelLoop loop(
        [&](size_t i, const std::atomic<bool>&) {
          ++runs[i];
          // Every seventh index pauses, so later indices finish first while commits must still
          // come in index order.
          if (i % 7 == 0) briefly();  // finish out of order
          results[i] = static_cast<int>(i * i);
        },
        [&](size_t i) {
          if (std::this_thread::get_id() != caller) committedElsewhere = true;
          EXPECT_EQ(results[i], static_cast<int>(i * i)) << i;
          committed.push_back(i);
          return LoopStep::Continue;
        });
    // nullopt means the loop reached the end with no Stop.
    EXPECT_EQ(loop.run(kBegin, kEnd, c.helpers), std::nullopt);
    ASSERT_EQ(committed.size(), kEnd - kBegin);
    for (size_t i = kBegin; i < kEnd; ++i) {
      EXPECT_EQ(committed[i - kBegin], i);
      // Each body ran exactly once, however the work was split between the caller and the helpers.
      EXPECT_EQ(runs[i].load(), 1) << i;
    }
    EXPECT_FALSE(committedElsewhere);
  }
  // The empty range [5, 5) must return nullopt without running any body; FAIL would mark the test
  // failed if one ran.
  EXPECT_EQ(OrderedParallelLoop([](size_t, const std::atomic<bool>&) { FAIL(); },
                                [](size_t) { return LoopStep::Continue; })
                .run(5, 5, &concurrent),
            std::nullopt);
  // These helpers run only after every loop above has returned and been destroyed, so whatever
  // they touch must still be valid then.
  never.runUntilIdle();  // late helpers find the loops over and do nothing
}

TEST(OrderedParallelLoopTest, AStopCancelsTheWorkAheadAndWaitsForIt) {
  ConcurrentDispatchQueue queue(4);
  std::atomic<size_t> running{0};
  std::atomic<size_t> sawCancel{0};
  std::atomic<bool> aheadStarted{false};
  std::vector<size_t> committed;
  const OrderedParallelLoop loop(
      [&](size_t i, const std::atomic<bool>& cancelled) {
        ++running;
        // Iteration 5 (the stop) waits until work past it has begun, and that
        // work lasts until it is cancelled (each at most 5 s, to fail rather
        // than hang).
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Marks that an index beyond 5 has started, which releases iteration 5 from its wait.
        if (i > 5) aheadStarted = true;
        while (i == 5 && !aheadStarted && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
        while (i > 5 && !cancelled && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
        // At least one body must see the flag, because the work past 5 spins until it is cancelled
        // or 5 s pass.
        if (cancelled) ++sawCancel;
        --running;
      },
      [&](size_t i) {
        committed.push_back(i);
        return i == 5 ? LoopStep::Stop : LoopStep::Continue;
      });
  // run returns 5, the index whose commit said Stop, and commits end there.
  EXPECT_EQ(loop.run(0, 1000, &queue), 5u);
  EXPECT_EQ(running.load(), 0u) << "no body outlives run()";
  EXPECT_EQ(committed, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_GE(sawCancel.load(), 1u);
}

TEST(OrderedParallelLoopTest, ABodyThatThrowsFailsTheLoopWhereItsCommitWouldBe) {
  ConcurrentDispatchQueue queue(4);
  std::vector<size_t> committed;
  std::atomic<size_t> running{0};
  const OrderedParallelLoop loop(
      [&](size_t i, const std::atomic<bool>&) {
        ++running;
        briefly();
        --running;
        // Index 4 throws after its pause; indices 0 to 3 are committed, then run rethrows instead
        // of committing 4, and running is 0 afterwards because no body is still going.
        if (i == 4) throw std::runtime_error("four");
      },
      [&](size_t i) {
        committed.push_back(i);
        return LoopStep::Continue;
      });
  EXPECT_THROW(loop.run(0, 50, &queue), std::runtime_error);
  EXPECT_EQ(committed, (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(running.load(), 0u);
}

TEST(OrderedParallelLoopTest, HelpersStartWorkAheadOnlyWhenAllowedAndNoWiderThanTheQueue) {
  struct Case {
    const char* name;
    bool allowAhead;
    size_t mostAtOnce;
  } cases[] = {{"allowed", true, 3}, {"refused", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NarrowQueue queue(8, 2);
    Overlap overlap;
    std::mutex askedMutex;
    std::vector<size_t> asked;
    size_t lastCommitted = 0;
    const OrderedParallelLoop loop(
        [&](size_t, const std::atomic<bool>&) {
          overlap.enter();
          briefly();
          overlap.leave();
        },
        [&](size_t i) {
          lastCommitted = i;
          return LoopStep::Continue;
        },
        [&](size_t i) {
          std::lock_guard lock(askedMutex);
          asked.push_back(i);
          return c.allowAhead;
        });
    EXPECT_EQ(loop.run(0, 300, &queue), std::nullopt);
    // The last commit is at 299, the final index, so the run went to the end in order.
    EXPECT_EQ(lastCommitted, 299u);
    EXPECT_LE(overlap.most(), c.mostAtOnce);
    if (!c.allowAhead) {
      EXPECT_FALSE(asked.empty()) << "helpers asked, and were refused";
    }
  }
}
