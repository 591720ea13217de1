#include "platform/uikit/UIScreen.h"

const UIScreen& UIScreen::mainScreen() {
  // The size of a current mid-range phone, in points.
  static const UIScreen screen(CGRectMake(0, 0, 390, 844));
  return screen;
}
