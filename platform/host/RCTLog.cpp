/*
 * Writes one info line through NSLog, starting with kRCTLogInfoPrefix.
 */
#include "platform/host/RCTLog.h"

#include <string>

#include "platform/foundation/NSLog.h"

void RCTLogInfo(std::string_view message) {
  std::string line(kRCTLogInfoPrefix);
  line += message;
  NSLog(line);
}
