/*
 * Answers the script call convertToBase64 with one photo as base64 JPEG text. The call reads
 * options["assetPath"] as URL text, takes its "id" query item, fetches that asset and asks the
 * photo service for its data. It then returns at once. The result handler decodes the data,
 * re-encodes it as JPEG and resolves {"base64": text}. Every dead end, before or inside the
 * handler, resolves the empty text through resolveEmpty with a log line, so the promise is never
 * rejected.
 */
#include "modules/ImageToBase64.h"

#include <exception>
#include <utility>

#include "modules/QueryItemLookup.h"
#include "platform/foundation/NSLog.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHImageManager.h"
#include "platform/uikit/UIImageJPEGRepresentation.h"

// The empty name leaves the script name as the class name.
RCT_EXPORT_MODULE(ImageToBase64, "")

namespace {

Value base64Result(std::string text) {
  Value result = Value::object();
  result["base64"] = std::move(text);
  return result;
}

// Answers a call that found nothing to encode: an empty text, and a log line
// saying why, since the script cannot tell the cases apart.
void resolveEmpty(const RCTPromiseResolveBlock& resolve, const std::string& reason) {
  NSLog("convertToBase64: " + reason + "; answering an empty text");
  resolve(base64Result(""));
}

// Absent for no options, options that are not a dictionary, or a missing or non-string entry. For
// example, {"assetPath": 5} gives nothing.
std::optional<std::string> assetPathOf(const std::optional<Value>& options) {
  if (!options || !options->is_object()) return std::nullopt;
  auto entry = options->find("assetPath");
  if (entry == options->end() || !entry->is_string()) return std::nullopt;
  return entry->get<std::string>();
}

// The module handle keeps the instance alive until the handler runs. The identifier is kept only
// for the log lines.
PHImageManager::ResultHandler base64ImageDataHandler(std::shared_ptr<const ImageToBase64> module,
                                                     RCTPromiseResolveBlock resolve, std::string identifier) {
  return [module = std::move(module), resolve = std::move(resolve), identifier = std::move(identifier)](
             NSDataPtr imageData, std::string, int, Value) {
    // Nothing may escape a result handler, and the promise must settle.
    try {
      // Returning the void result of resolveEmpty ends the handler right after it answers.
      if (!imageData) return resolveEmpty(resolve, "no image data for the photo " + identifier);
      UIImagePtr image = UIImage::imageWithData(imageData);
      // Data that decode to an image without a bitmap count as not decoding.
      if (!image || !image->CGImage()) return resolveEmpty(resolve, "the image data of the photo " + identifier + " do not decode");
      std::optional<std::string> text = module->encodeToBase64String(image);
      if (!text) return resolveEmpty(resolve, "the photo " + identifier + " cannot be encoded as JPEG");
      resolve(base64Result(std::move(*text)));
    } catch (const std::exception& error) {
      resolveEmpty(resolve, std::string("An error happened = ") + error.what());
    } catch (...) {
      resolveEmpty(resolve, "An error happened = unknown exception");
    }
  };
}

}  // namespace

RCT_EXPORT_METHOD(ImageToBase64, convertToBase64, "",
                  "convertToBase64:(NSDictionary *)options resolve:(RCTPromiseResolveBlock)resolve "
                  "reject:(RCTPromiseRejectBlock)reject")
void ImageToBase64::convertToBase64(const std::optional<Value>& options, RCTPromiseResolveBlock resolve,
                                    RCTPromiseRejectBlock) {
  std::optional<std::string> identifier;
  if (auto assetPath = assetPathOf(options)) {
    // Text that does not parse as a URL leaves the identifier empty and ends at the check below.
    if (auto components = NSURLComponents::componentsWithString(*assetPath)) {
      identifier = valueForKey("id", components->queryItems());
    }
  }
  if (!identifier) return resolveEmpty(resolve, "no photo identifier in the asset path");

  // An identifier matching no asset leaves the fetch result empty and firstObject null.
  PHAssetPtr asset = PHAsset::fetchAssetsWithLocalIdentifiers({*identifier}).firstObject();
  // The photo service would answer a request for no asset without data;
  // answering here says why.
  if (!asset) return resolveEmpty(resolve, "no photo has the identifier " + *identifier);

  // shared_from_this needs the instance to be owned by a shared handle. resolve is moved into the
  // handler and must not be used here after this line.
  PHImageManager::defaultManager().requestImageDataForAsset(
      asset, nullptr, base64ImageDataHandler(shared_from_this(), std::move(resolve), *identifier));
}

std::optional<std::string> ImageToBase64::valueForKey(
    const std::string& key, const std::optional<std::vector<NSURLQueryItem>>& queryItems) const {
  return queryItemValue(key, queryItems);
}

std::optional<std::string> ImageToBase64::encodeToBase64String(const UIImagePtr& image) const {
  // Quality 1.0 is the highest JPEG quality. A null result means the image could not be encoded.
  NSDataPtr jpeg = UIImageJPEGRepresentation(image, 1.0);
  if (!jpeg) return std::nullopt;
  // The option breaks the text into lines of 64 characters.
  return jpeg->base64EncodedStringWithOptions(NSDataBase64Encoding64CharacterLineLength);
}
