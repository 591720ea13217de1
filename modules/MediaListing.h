// The listing family's shared steps: turning a fetch result into entries and
// the entries into the text that a listing resolves.
//
// Entries: one dictionary per asset, in the fetch result's order, with
// "path" (the localIdentifier), and by request "date" (the creation date as
// local wall-clock text, "yyyy-MM-dd HH:mm:ss") and "fileSize" (the first
// resource's size in bytes). A value that is absent leaves its key out.
//
// Serialisation writes the entries as pretty-printed JSON and logs, as the
// listings always have, either the two success lines ("Successfully
// serialized the dictionary into data = ..." and "JSON String = ..."), or
// "No data was returned after serialization.", or "An error happened = ...";
// the answer is the JSON text, or the empty text on either failure.
//
// Stateless and thread-safe; nothing throws apart from std::bad_alloc.
#pragma once

#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/Value.h"
#include "platform/photos/PHFetchResult.h"

enum class ListingDates { Omit, Include };
enum class ListingSizes { Omit, Include };

Value mediaListingEntries(const PHFetchResult& assets, ListingDates dates, ListingSizes sizes);

std::string serializeMediaListing(const Value& entries);

// The log form of a block of bytes: "{length = N, bytes = 0x...}", the bytes
// in groups of four, long blocks shortened to their first and last bytes.
std::string dataDescription(const NSData& data);
