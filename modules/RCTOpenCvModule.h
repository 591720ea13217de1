// RCTOpenCvModule: the script module "OpenCvModule" (photo and video
// listings, the newest photos, the similarity of two photos, and the
// resumable duplicate and similar scan).
//
// Registered with the host before main; the host makes the one instance on
// the first call and runs every exported method's body on this module's own
// serial queue (see platform/host/RCTBridgeModule.h for how methods are
// exported: one record and one body each, in this class's source files).
//
// State: the scan's two lists, which only the scan makes and replaces, and
// which hold no list in a new instance.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host/RCTBridgeModule.h"

class RCTOpenCvModule final : public RCTBridgeModule {
 public:
  // The elements of the scan's lists come with the scan; until then each
  // entry is an opaque value.
  using LoadedImageEntry = Value;
  using PairRecord = Value;

  static std::string moduleName();  // empty: the script name is "OpenCvModule"
  static void load();

  // Exported methods are declared here as their bodies arrive, one section
  // per source file.

  // --- Listings (RCTOpenCvModuleListings.cpp) ---

  // --- Two-photo comparison (RCTOpenCvModuleComparison.cpp) ---

  // --- Duplicate and similar scan (RCTOpenCvModuleScan.cpp) ---


  // Photos loaded by the latest fresh start of the scan; null: no list.
  std::shared_ptr<std::vector<LoadedImageEntry>> uiImageArray;
  // Pair records accumulated since that start; null: no list.
  std::shared_ptr<std::vector<PairRecord>> respArray;
};
