// Colour spaces: what the components of a bitmap's pixels mean.
//
// A colour space is immutable and shared through CGColorSpaceRef (a shared
// handle; a null handle is "no colour space"). Handles may be read from any
// thread. Drawing never converts between two RGB spaces: the space tells the
// graphics layer how many components a pixel has and how to reach device gray
// or RGB from them, not how to match colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"

enum CGColorSpaceModel : int32_t {
  kCGColorSpaceModelUnknown = -1,
  kCGColorSpaceModelMonochrome = 0,
  kCGColorSpaceModelRGB = 1,
  kCGColorSpaceModelCMYK = 2,
  kCGColorSpaceModelIndexed = 5,
};

class CGColorSpace;
using CGColorSpaceRef = std::shared_ptr<const CGColorSpace>;

class CGColorSpace {
 public:
  CGColorSpaceModel model() const { return model_; }
  // Colour components of one pixel: 1 gray, 3 RGB, 4 CMYK, 1 index.
  size_t numberOfComponents() const;
  // A short name for logs and tests ("DeviceRGB", "sRGB", "ICC RGB", ...).
  const std::string& name() const { return name_; }
  // The embedded profile this space was made from, or null.
  const NSDataPtr& iccData() const { return iccData_; }
  // Indexed spaces only: the base space and its colour table, one entry of
  // base components per index.
  const CGColorSpaceRef& baseSpace() const { return base_; }
  const std::vector<uint8_t>& colorTable() const { return table_; }

  CGColorSpace(CGColorSpaceModel model, std::string name, NSDataPtr icc = nullptr,
               CGColorSpaceRef base = nullptr, std::vector<uint8_t> table = {});

 private:
  CGColorSpaceModel model_;
  std::string name_;
  NSDataPtr iccData_;
  CGColorSpaceRef base_;
  std::vector<uint8_t> table_;
};

CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceCreateDeviceGray();
CGColorSpaceRef CGColorSpaceCreateDeviceCMYK();
// The standard sRGB space that decoded photos without a profile carry.
CGColorSpaceRef CGColorSpaceCreateSRGB();
// A space described by an ICC profile; its model comes from the profile's
// header. Null when the bytes are not an ICC profile of a gray, RGB or CMYK
// space.
CGColorSpaceRef CGColorSpaceCreateWithICCData(const NSDataPtr& icc);
// An indexed space over `base` (gray or RGB) with `lastIndex + 1` entries in
// `table`. Null when the table is too short or the base is unsuitable.
CGColorSpaceRef CGColorSpaceCreateIndexed(const CGColorSpaceRef& base, size_t lastIndex,
                                          const std::vector<uint8_t>& table);

CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpaceRef& space);
size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space);
