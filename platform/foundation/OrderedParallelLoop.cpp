#include "platform/foundation/OrderedParallelLoop.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Shared by the calling thread and the helper tasks of one run; helpers hold
// it, so a task that the queue runs after the loop is over still finds it.
struct LoopState {
  LoopState(const OrderedParallelLoop::Body& body, const OrderedParallelLoop::StartAhead& startAhead,
            size_t begin, size_t end)
      : body(body), startAhead(startAhead), begin(begin), end(end), nextUnclaimed(begin),
        nextToCommit(begin), finished(end - begin), failures(end - begin) {}

  // Copies: a late helper may outlive the loop object.
  const OrderedParallelLoop::Body body;
  const OrderedParallelLoop::StartAhead startAhead;
  const size_t begin;
  const size_t end;
  std::atomic<bool> cancelled{false};  // set under mutex, read anywhere

  std::mutex mutex;
  std::condition_variable changed;
  size_t nextUnclaimed;                        // guarded by mutex
  size_t nextToCommit;                         // guarded by mutex
  std::vector<char> finished;                  // by index - begin; guarded by mutex
  std::vector<std::exception_ptr> failures;    // by index - begin; guarded by mutex
  size_t runningBodies = 0;                    // guarded by mutex
  size_t activeHelpers = 0;                    // posted and not yet done; guarded by mutex

  // Whether the next unclaimed iteration may be claimed now; with `lock` held.
  bool mayClaimNext() const {
    if (cancelled || nextUnclaimed >= end) return false;
    return nextUnclaimed == nextToCommit || !startAhead || startAhead(nextUnclaimed);
  }

  // Claims and runs the next unclaimed iteration; `lock` is held on entry and
  // on return, and released while the body runs.
  void runNext(std::unique_lock<std::mutex>& lock) {
    const size_t index = nextUnclaimed++;
    ++runningBodies;
    lock.unlock();
    std::exception_ptr failure;
    try {
      body(index, cancelled);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    failures[index - begin] = failure;
    finished[index - begin] = 1;
    --runningBodies;
    changed.notify_all();
  }

  void helperLoop() {
    std::unique_lock lock(mutex);
    while (mayClaimNext()) runNext(lock);
    --activeHelpers;
  }
};

void topUpHelpers(const std::shared_ptr<LoopState>& state, DispatchQueue& queue) {
  size_t toPost = 0;
  {
    std::lock_guard lock(state->mutex);
    if (state->cancelled) return;
    const size_t unclaimed = state->end - state->nextUnclaimed;
    const size_t width = queue.width();
    if (state->activeHelpers < width) toPost = std::min(width - state->activeHelpers, unclaimed);
    state->activeHelpers += toPost;
  }
  for (size_t k = 0; k < toPost; ++k) queue.async([state] { state->helperLoop(); });
}

}  // namespace

std::optional<size_t> OrderedParallelLoop::run(size_t begin, size_t end, DispatchQueue* helpers) const {
  if (begin >= end) return std::nullopt;
  auto state = std::make_shared<LoopState>(body_, startAhead_, begin, end);

  // However run() ends, no body may outlive it: bodies use the caller's data.
  struct CancelAndWait {
    LoopState& state;
    ~CancelAndWait() {
      std::unique_lock lock(state.mutex);
      state.cancelled = true;
      state.changed.wait(lock, [&] { return state.runningBodies == 0; });
    }
  } cancelAndWait{*state};

  for (size_t index = begin; index < end; ++index) {
    if (helpers) topUpHelpers(state, *helpers);
    {
      std::unique_lock lock(state->mutex);
      while (!state->finished[index - begin]) {
        if (state->nextUnclaimed == index) {
          state->runNext(lock);
        } else {
          state->changed.wait(lock);
        }
      }
      if (state->failures[index - begin]) std::rethrow_exception(state->failures[index - begin]);
    }
    const LoopStep step = commit_(index);
    {
      std::lock_guard lock(state->mutex);
      state->nextToCommit = index + 1;
    }
    if (step == LoopStep::Stop) return index;
  }
  return std::nullopt;
}
