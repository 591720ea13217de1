/*
 * Applies Exiv2's process-wide settings exactly once, whichever thread calls first.
 */
#include "platform/media/Exiv2Setup.h"

#include <exiv2/exiv2.hpp>
#include <mutex>

void prepareExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
    Exiv2::enableBMFF(true);
  });
}
