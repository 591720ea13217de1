/*
 * A function-local static, built on first call, one per process.
 */
#include "platform/uikit/UIApplication.h"

UIApplication& UIApplication::sharedApplication() {
  static UIApplication application;
  return application;
}
