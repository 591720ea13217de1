// FileBundleDelegate: a bridge delegate whose bundle is a file, for the test
// runners, fixtures, benchmarks and fuzz targets that drive the host without
// the application. It answers only the bundle location; the executor factory
// is the host's own.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/foundation/NSURL.h"
#include "platform/host/RCTBridgeDelegate.h"

class FileBundleDelegate final : public RCTBridgeDelegate {
 public:
  explicit FileBundleDelegate(std::filesystem::path path) : path_(std::move(path)) {}
  std::optional<NSURL> sourceURLForBridge(RCTBridge&) override {
    return NSURL::fileURLWithPath(path_.string());
  }

 private:
  std::filesystem::path path_;
};
