// ImageToBase64: the script module "ImageToBase64" (one photo as base64 JPEG
// text). Stateless: every call stands alone.
//
// Registered with the host before main; its exported methods are declared as
// described in platform/host/RCTBridgeModule.h.
#pragma once

#include <string>

#include "platform/host/RCTBridgeModule.h"

class ImageToBase64 final : public RCTBridgeModule {
 public:
  static std::string moduleName();  // empty: the script name is the class name
  static void load();
};
