/*
 * Builds immutable colour spaces. The device and sRGB spaces are made once and shared by every
 * caller. ICC spaces take their model from the profile header. Indexed spaces keep a copy of their
 * table trimmed to the entries used. The Get functions answer a null handle with the unknown model
 * and zero components.
 */
#include "platform/graphics/CGColorSpace.h"

#include <cstring>

CGColorSpace::CGColorSpace(CGColorSpaceModel model, std::string name, NSDataPtr icc,
                           CGColorSpaceRef base, std::vector<uint8_t> table)
    : model_(model),
      name_(std::move(name)),
      iccData_(std::move(icc)),
      base_(std::move(base)),
      table_(std::move(table)) {}

size_t CGColorSpace::numberOfComponents() const {
  switch (model_) {
    case kCGColorSpaceModelMonochrome: return 1;
    case kCGColorSpaceModelRGB: return 3;
    case kCGColorSpaceModelCMYK: return 4;
    case kCGColorSpaceModelIndexed: return 1;
    // Unknown and any other model report zero components.
    default: return 0;
  }
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() {
  // A function-local static is initialised only once, even when the first calls come at the same
  // time, so every call returns the same shared handle.
  static const auto space = std::make_shared<const CGColorSpace>(kCGColorSpaceModelRGB, "DeviceRGB");
  return space;
}

CGColorSpaceRef CGColorSpaceCreateDeviceGray() {
  static const auto space =
      std::make_shared<const CGColorSpace>(kCGColorSpaceModelMonochrome, "DeviceGray");
  return space;
}

CGColorSpaceRef CGColorSpaceCreateDeviceCMYK() {
  static const auto space = std::make_shared<const CGColorSpace>(kCGColorSpaceModelCMYK, "DeviceCMYK");
  return space;
}

CGColorSpaceRef CGColorSpaceCreateSRGB() {
  static const auto space = std::make_shared<const CGColorSpace>(kCGColorSpaceModelRGB, "sRGB");
  return space;
}

CGColorSpaceRef CGColorSpaceCreateWithICCData(const NSDataPtr& icc) {
  // An ICC header is 128 bytes; the data colour space signature sits at 16
  // and the file signature "acsp" at 36.
  if (!icc || icc->length() < 128 || std::memcmp(icc->bytes() + 36, "acsp", 4) != 0) {
    return nullptr;
  }
  const char* signature = reinterpret_cast<const char*>(icc->bytes() + 16);
  // Only these three data colour space signatures give a space; any other signature yields null.
  if (std::memcmp(signature, "RGB ", 4) == 0) {
    return std::make_shared<const CGColorSpace>(kCGColorSpaceModelRGB, "ICC RGB", icc);
  }
  if (std::memcmp(signature, "GRAY", 4) == 0) {
    return std::make_shared<const CGColorSpace>(kCGColorSpaceModelMonochrome, "ICC Gray", icc);
  }
  if (std::memcmp(signature, "CMYK", 4) == 0) {
    return std::make_shared<const CGColorSpace>(kCGColorSpaceModelCMYK, "ICC CMYK", icc);
  }
  return nullptr;
}

CGColorSpaceRef CGColorSpaceCreateIndexed(const CGColorSpaceRef& base, size_t lastIndex,
                                          const std::vector<uint8_t>& table) {
  // A palette holds at most 256 entries, so a lastIndex above 255 is refused along with a null
  // base.
  if (!base || lastIndex > 255) return nullptr;
  const CGColorSpaceModel model = base->model();
  if (model != kCGColorSpaceModelRGB && model != kCGColorSpaceModelMonochrome) return nullptr;
  // Example: an RGB base with lastIndex 15 needs 16 * 3 = 48 table bytes. A longer table is
  // trimmed to those 48 bytes and a shorter one is refused.
  const size_t needed = (lastIndex + 1) * base->numberOfComponents();
  if (table.size() < needed) return nullptr;
  return std::make_shared<const CGColorSpace>(
      kCGColorSpaceModelIndexed, "Indexed", nullptr, base,
      std::vector<uint8_t>(table.begin(), table.begin() + static_cast<ptrdiff_t>(needed)));
}

CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpaceRef& space) {
  return space ? space->model() : kCGColorSpaceModelUnknown;
}

size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space) {
  return space ? space->numberOfComponents() : 0;
}
