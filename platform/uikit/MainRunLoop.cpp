#include "platform/uikit/MainRunLoop.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "platform/host/RCTBridge.h"

namespace {

constexpr std::array kStopSignals = {SIGINT, SIGTERM};
constexpr unsigned char kIdleEvent = 0;  // signals are written as their numbers

// The self-pipe through which the signal handler and the idle waiter wake the
// main thread. Made once and never closed: a waiter left behind after a
// signal may still write to it while the process ends.
struct WakePipe {
  int readEnd = -1;
  int writeEnd = -1;
};

const WakePipe& wakePipe() {
  static const WakePipe pipe = [] {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
    return WakePipe{ends[0], ends[1]};
  }();
  return pipe;
}

int g_wakeWriteEnd = -1;  // set before any handler is installed

void writeEvent(int fd, unsigned char event) {
  while (::write(fd, &event, 1) < 0 && errno == EINTR) {
  }
}

extern "C" void onStopSignal(int signal) {
  const int savedErrno = errno;
  writeEvent(g_wakeWriteEnd, static_cast<unsigned char>(signal));
  errno = savedErrno;
}

struct sigaction g_previousActions[kStopSignals.size()];

}  // namespace

MainRunLoop::MainRunLoop() {
  g_wakeWriteEnd = wakePipe().writeEnd;
  struct sigaction action = {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &action, &g_previousActions[i]);
}

MainRunLoop::~MainRunLoop() {
  for (size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &g_previousActions[i], nullptr);
}

MainRunLoop::Stop MainRunLoop::run(const std::shared_ptr<RCTBridge>& bridge) {
  // The bridge only offers a blocking idle wait, so a helper thread waits and
  // wakes the main thread through the same pipe as the signals.
  std::thread idleWaiter;
  if (bridge) {
    idleWaiter = std::thread([bridge, fd = wakePipe().writeEnd] {
      bridge->waitUntilIdle();
      writeEvent(fd, kIdleEvent);
    });
  } else {
    writeEvent(wakePipe().writeEnd, kIdleEvent);
  }

  for (;;) {
    unsigned char event = 0;
    const ssize_t got = ::read(wakePipe().readEnd, &event, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) std::abort();  // the pipe is never closed
    if (event == kIdleEvent) {
      if (idleWaiter.joinable()) idleWaiter.join();
      return Stop{Stop::Reason::ScriptIdle, 0};
    }
    // The waiter holds the bridge and may never return; the process ends next.
    if (idleWaiter.joinable()) idleWaiter.detach();
    return Stop{Stop::Reason::Signal, event};
  }
}
