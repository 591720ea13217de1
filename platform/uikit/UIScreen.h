// UIScreen: the device's screen. The platform is headless: the main screen is
// a fixed phone-sized rectangle in points, with nothing behind it.
//
// Immutable; read from any thread.
#pragma once

#include "platform/graphics/CGGeometry.h"

class UIScreen {
 public:
  static const UIScreen& mainScreen();
  CGRect bounds() const { return bounds_; }

 private:
  explicit UIScreen(CGRect bounds) : bounds_(bounds) {}
  CGRect bounds_;
};
