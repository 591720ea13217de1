// MainRunLoop: the main thread's run loop of an application with no display.
//
// It waits for one of the two ends of a run: the process is asked to stop
// (SIGINT or SIGTERM), or the script host has nothing left to do (the
// bridge's idle test: no script task, timer, native call or completion
// outstanding). A process has no other events, so nothing else runs here.
//
// Making a loop installs handlers for SIGINT and SIGTERM, for every thread of
// the process; destroying it puts the previous handlers back. A signal that
// arrives while no loop exists keeps its previous meaning.
//
// Main thread only; one loop at a time.
#pragma once

#include <memory>

class RCTBridge;

class MainRunLoop {
 public:
  struct Stop {
    enum class Reason { ScriptIdle, Signal };
    Reason reason = Reason::ScriptIdle;
    int signal = 0;  // for Reason::Signal
  };

  MainRunLoop();
  ~MainRunLoop();
  MainRunLoop(const MainRunLoop&) = delete;
  MainRunLoop& operator=(const MainRunLoop&) = delete;

  // Blocks until a signal arrives or `bridge` is idle; a null bridge has
  // nothing to do. After a signal the script may still be running: the
  // caller ends the process.
  Stop run(const std::shared_ptr<RCTBridge>& bridge);
};
