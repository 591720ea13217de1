// RCTMethodInfo: the constant record that a module gives the host for each
// exported method (see RCTBridgeModule.h for how a module declares one).
//
// Fields, in this order:
//  - jsName: the method's script name; empty means "the first keyword of the
//    declaration" (the text before its first colon, blanks trimmed).
//  - objcName: the declaration text, each keyword followed by the argument's
//    declared type in parentheses and the parameter's name, e.g.
//    "count:(NSUInteger)count resolver:(RCTPromiseResolveBlock)resolve
//     rejecter:(RCTPromiseRejectBlock)reject".
//  - isSync: whether the script waits for the result; the host only runs
//    asynchronous methods, so records must say false.
//
// Records live in static storage and never change: any thread may read them.
#pragma once

struct RCTMethodInfo {
  const char* jsName;
  const char* objcName;
  bool isSync;
};
