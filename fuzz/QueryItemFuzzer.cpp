// Any text a script passes as a photo's address: parsing it, taking its
// query items apart and looking up the first "id" must never fail.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "modules/QueryItemLookup.h"
#include "platform/foundation/NSURLComponents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto components = NSURLComponents::componentsWithString(text);
  if (!components) return 0;
  auto items = components->queryItems();
  auto id = queryItemValue("id", items);
  // The lookup answers the first item of that name, and only from the list.
  if (id) {
    bool found = false;
    for (const auto& item : *items) {
      if (item.name == "id") {
        found = item.value == id;
        break;
      }
    }
    if (!found) __builtin_trap();
  }
  return 0;
}
