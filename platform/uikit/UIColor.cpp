/*
 * Both colours carry opaque white components; only their names differ.
 */
#include "platform/uikit/UIColor.h"

UIColor UIColor::systemBackgroundColor() { return UIColor("systemBackgroundColor", RCTColor{1, 1, 1, 1}); }

UIColor UIColor::whiteColor() { return UIColor("whiteColor", RCTColor{1, 1, 1, 1}); }
