// RCTModuleData: a bridge's entry for one module class (host-internal).
//
// Made when the bridge starts, on the script thread: it names the module and
// builds its method list from the class's records. The instance and its
// serial queue are made on the first call. Calls are queued by the script
// thread; bodies run on the module's queue, one at a time, in call order.
// Destroying the entry runs the calls already queued, then joins the queue.
//
// Thread safety: made and used on the script thread; debug builds check that
// enqueue runs there. Destroyed after the script thread has stopped.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/host/RCTBridgeModule.h"

class ScriptRunLoop;

struct RCTModuleMethod {
  std::string scriptName;
  RCTMethodDeclaration declaration;
  const RCTExportedMethod* exported;
};

class RCTModuleData {
 public:
  // Ends the process (after logging why) when a record is unreadable or does
  // not match its C++ body: that is a programming error in the module.
  RCTModuleData(RCTModuleClass moduleClass, std::weak_ptr<ScriptRunLoop> loop);
  ~RCTModuleData();

  const std::string& name() const { return name_; }
  const std::vector<RCTModuleMethod>& methods() const { return methods_; }

  // Script thread only. Counts the call as outstanding work until its body
  // has returned.
  void enqueue(size_t methodIndex, std::vector<RCTArgument> arguments);

  // Whether the calling thread is a module's queue, where the bridge must not
  // be waited for or destroyed. Any thread.
  static bool isOnModuleQueue();

 private:
  RCTModuleClass class_;
  std::string name_;
  std::vector<RCTModuleMethod> methods_;
  std::weak_ptr<ScriptRunLoop> loop_;
  std::shared_ptr<RCTBridgeModule> instance_;   // made on the first call
  std::unique_ptr<SerialDispatchQueue> queue_;  // made with the instance
};
