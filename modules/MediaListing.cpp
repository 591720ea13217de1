/*
 * Builds the listing entries from a fetch result and writes them as pretty-printed JSON text,
 * logging each outcome. mediaListingEntries reads each asset in order and adds the date and size
 * only when asked. serializeMediaListing then turns those entries into text, and dataDescription
 * shortens the logged bytes to their two ends.
 */
#include "modules/MediaListing.h"

#include <optional>

#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "platform/photos/PHAssetResource.h"

namespace {

// Listings can run to megabytes; the log shows only the ends of the data.
constexpr size_t kShownLeadingBytes = 12;
constexpr size_t kShownTrailingBytes = 8;

// Writes bytes from..to−1 as lowercase hex with a space after every four bytes, counted from
// `from`. For example, six bytes give "00010203 0405".
void appendHex(std::string& text, const NSData& data, size_t from, size_t to) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (size_t i = from; i < to; ++i) {
    if (i > from && (i - from) % 4 == 0) text += ' ';
    // The high nibble comes first, so byte 0xa5 prints "a5".
    text += kDigits[data.bytes()[i] >> 4];
    text += kDigits[data.bytes()[i] & 0x0f];
  }
}

}  // namespace

Value mediaListingEntries(const PHFetchResult& assets, ListingDates dates, ListingSizes sizes) {
  // One formatter per listing: made in the zone in force at the call.
  std::optional<NSDateFormatter> formatter;
  if (dates == ListingDates::Include) {
    // The formatter exists only when dates are wanted, so a listing without dates pays nothing for
    // it.
    formatter.emplace();
    formatter->setDateFormat("yyyy-MM-dd HH:mm:ss");
  }

  Value entries = Value::array();
  for (const PHAssetPtr& asset : assets) {
    Value entry = Value::object();
    entry["path"] = asset->localIdentifier();
    if (formatter) setValueForKey(entry, "date", formatter->stringFromDate(asset->creationDate()));
    if (sizes == ListingSizes::Include) {
      auto resources = PHAssetResource::assetResourcesForAsset(asset);
      // Only the first resource's size is reported, even when an asset has several resources.
      if (!resources.empty()) setValueForKey(entry, "fileSize", resources.front()->valueForKey("fileSize"));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string serializeMediaListing(const Value& entries) {
  std::optional<NSError> error;
  NSDataPtr data = NSJSONSerialization::dataWithJSONObject(entries, NSJSONWritingPrettyPrinted, &error);
  // The error is checked before the data, so a reported error wins even if some data came back.
  if (error) {
    NSLog("An error happened = " + error->description());
    return "";
  }
  if (!data || data->length() == 0) {
    NSLog("No data was returned after serialization.");
    return "";
  }
  NSLog("Successfully serialized the dictionary into data = " + dataDescription(*data));
  // The writer only writes well-formed UTF-8, so the text is always there.
  std::string text = NSString::initWithData(data, NSUTF8StringEncoding).value_or("");
  NSLog("JSON String = " + text);
  return text;
}

std::string dataDescription(const NSData& data) {
  std::string text = "{length = " + std::to_string(data.length()) + ", bytes = 0x";
  // Up to 20 bytes print whole. For 30 bytes, bytes 0..11 print, then " ... ", then bytes 22..29.
  if (data.length() <= kShownLeadingBytes + kShownTrailingBytes) {
    appendHex(text, data, 0, data.length());
  } else {
    appendHex(text, data, 0, kShownLeadingBytes);
    text += " ... ";
    appendHex(text, data, data.length() - kShownTrailingBytes, data.length());
  }
  return text + "}";
}
