// NSAutoreleasePool: the scope of `@autoreleasepool { ... }`.
//
// Objects here are released by their owners (shared handles and RAII), so
// nothing waits for a pool to drain: the scope marks where the phone drains
// one and does nothing else. Use it as a local variable.
#pragma once

class NSAutoreleasePool {
 public:
  NSAutoreleasePool() {}
  ~NSAutoreleasePool() {}
  NSAutoreleasePool(const NSAutoreleasePool&) = delete;
  NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;
};
