/*
 * Holds the outcome a test script reports through finish(), in process-wide atomics that the
 * runner reads once the bridge has gone idle.
 */
#include "tests/platform/host/runner/ScriptTestHarness.h"

std::atomic<bool> RCTScriptTestHarness::finished{false};
std::atomic<unsigned long> RCTScriptTestHarness::total{0};
std::atomic<unsigned long> RCTScriptTestHarness::failed{0};

RCT_EXPORT_MODULE(RCTScriptTestHarness, "")

RCT_EXPORT_METHOD(RCTScriptTestHarness, finish, "",
                  "finish:(NSUInteger)total failed:(NSUInteger)failed")
void RCTScriptTestHarness::finish(NSUInteger totalCount, NSUInteger failedCount) {
  // The counts are stored before finished, and all three are sequentially consistent atomics, so a
  // reader that sees finished true also sees these counts.
  total = totalCount;
  failed = failedCount;
  finished = true;
}
