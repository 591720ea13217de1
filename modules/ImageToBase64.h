// ImageToBase64: the script module "ImageToBase64" (one photo as base64 JPEG
// text). Stateless: every call stands alone.
//
// Registered with the host before main; its exported methods are declared as
// described in platform/host/RCTBridgeModule.h.
//
// Ownership: the host holds the instance through a shared handle, and each
// pending photo request keeps it alive until its result has been handled;
// convertToBase64 must therefore run on an instance owned by a shared handle.
// Thread safety: no state, so any method may run on any thread at once.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSURLComponents.h"
#include "platform/foundation/Value.h"
#include "platform/host/RCTBridgeModule.h"
#include "platform/uikit/UIImage.h"

class ImageToBase64 final : public RCTBridgeModule, public std::enable_shared_from_this<ImageToBase64> {
 public:
  static std::string moduleName();  // empty: the script name is the class name
  static void load();

  // convertToBase64: resolves {"base64": text} exactly once and never
  // rejects. The photo is named by the first "id" query item of the URL text
  // under options["assetPath"]; its data are requested and the body returns.
  // The text is the decoded photo encoded anew as JPEG at quality 1.0, in
  // base64 lines of 64 characters joined by CR LF. When there is nothing to
  // encode (no identifier, no such asset, no data or data that do not
  // decode, an image that cannot be encoded) the text is empty and a log
  // line says which case it was.
  void convertToBase64(const std::optional<Value>& options, RCTPromiseResolveBlock resolve,
                       RCTPromiseRejectBlock reject);

  // The value of the first item named exactly `key`; absent when there is
  // none, no list, or that first item has no value (as RCTOpenCvModule's).
  std::optional<std::string> valueForKey(const std::string& key,
                                         const std::optional<std::vector<NSURLQueryItem>>& queryItems) const;

  // The base64 text (64-character lines, CR LF between them) of the image's
  // JPEG encoding at quality 1.0; absent without an image or when it cannot
  // be encoded.
  std::optional<std::string> encodeToBase64String(const UIImagePtr& image) const;
};
