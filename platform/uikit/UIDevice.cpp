/*
 * Reads the system version from the platform settings; the availability test compares against it
 * with >=.
 */
#include "platform/uikit/UIDevice.h"

#include "platform/foundation/PlatformSettings.h"

OperatingSystemVersion UIDevice::systemVersion() { return PlatformSettings::systemVersion(); }

bool isSystemVersionAvailable(OperatingSystemVersion version) { return UIDevice::systemVersion() >= version; }
