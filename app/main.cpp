// The process entry: hands the process to the platform's application loop
// with AppDelegate as the application's delegate.
#include "app/AppDelegate.h"
#include "platform/uikit/NSAutoreleasePool.h"
#include "platform/uikit/UIApplicationDelegateRegistry.h"
#include "platform/uikit/UIApplicationMain.h"

int main(int argc, char* argv[]) {
  int result = 0;
  {
    NSAutoreleasePool pool;
    result = UIApplicationMain(argc, argv, std::nullopt, NSStringFromClass<AppDelegate>());
  }
  return result;
}
