/*
 * Checks that a LogCapture records every NSLog line from several threads, 4 × 100 here, and that a
 * line logged after the joins comes last.
 */
#include "platform/foundation/NSLog.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(NSLogTest, CaptureSeesEveryLineFromEveryThread) {
  LogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 100; ++i) NSLog("line");
    });
  }
  for (auto& thread : threads) thread.join();
  NSLog("last");
  EXPECT_EQ(capture.count("line"), 400u);
  EXPECT_EQ(capture.lines().back(), "last");
}
