// OrderedParallelLoop: runs the iterations of a loop in parallel on a
// dispatch queue and commits them one by one, in index order, on the calling
// thread; a commit may stop the loop, which then cancels the iterations
// still running past it and drops their work.
//
// Claims: iterations are claimed lowest index first. The calling thread takes
// part: whenever the next iteration to commit is still unclaimed, it runs
// that iteration itself, so the loop moves on however busy the helpers'
// queue is (one that never runs its tasks, or a caller that is one of the
// queue's own threads). Besides the caller, at most `helpers->width()` tasks
// of the queue run iterations ahead of the commits. An iteration the commits
// need next is always started; one further ahead only when `startAhead` (if
// given) agrees, so a caller that knows more about the work (how long an
// iteration takes, how soon it will stop) can keep the work it would throw
// away small. With no helper queue, the caller runs every iteration in turn.
//
// The three steps:
// - body(index, cancelled) does an iteration's work and leaves its result
//   where commit(index) finds it (a slot per index, say). It is called on any
//   thread, for several indexes at once, exactly once per claimed index.
//   `cancelled` is set once the loop has stopped; a body that sees it may
//   return early, and what it leaves is never committed.
// - commit(index) is called on the calling thread for begin, begin + 1, ...
//   in order, each after its body has returned (the loop's lock orders the
//   body's writes before the commit's reads). LoopStep::Stop ends the loop.
// - startAhead(index) answers whether a helper may start `index` now, ahead
//   of the commits. It is called under the loop's lock, one call at a time,
//   and only while the loop runs: it must be quick, must not throw and must
//   not call back into the loop.
//
// run() returns the index whose commit stopped the loop, or nullopt when
// every iteration was committed. It returns (or throws) only after every body
// it started has returned, so bodies may use the caller's data; helper tasks
// that the queue runs later find the loop over and do nothing.
//
// Errors: an exception thrown by a body is rethrown by run() where that
// iteration would have been committed (after the earlier ones were); an
// exception thrown by commit propagates. Either way the bodies in flight are
// cancelled and waited for first.
//
// Thread safety: a loop object is immutable; run() may be called from any
// thread, for any number of loops at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>

#include "platform/foundation/DispatchQueue.h"

enum class LoopStep { Continue, Stop };

class OrderedParallelLoop {
 public:
  using Body = std::function<void(size_t index, const std::atomic<bool>& cancelled)>;
  using Commit = std::function<LoopStep(size_t index)>;
  using StartAhead = std::function<bool(size_t index)>;

  OrderedParallelLoop(Body body, Commit commit, StartAhead startAhead = {})
      : body_(std::move(body)), commit_(std::move(commit)), startAhead_(std::move(startAhead)) {}

  // Runs iterations [begin, end); `helpers` null: on the calling thread alone.
  std::optional<size_t> run(size_t begin, size_t end, DispatchQueue* helpers) const;

 private:
  Body body_;
  Commit commit_;
  StartAhead startAhead_;
};
