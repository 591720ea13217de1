// The running system's version and the platform's availability test.
//
// The version is a platform setting (PlatformSettings::systemVersion, which
// UIApplicationMain sets from its --system-version option, so that the app can
// run as an older system); until set it is kDefaultSystemVersion.
// Thread-safe.
#pragma once

#include "platform/foundation/OperatingSystemVersion.h"

class UIDevice {
 public:
  static OperatingSystemVersion systemVersion();
};

// The availability test: true when the running system is `version` or later.
bool isSystemVersionAvailable(OperatingSystemVersion version);
