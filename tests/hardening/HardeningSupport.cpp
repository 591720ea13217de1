/*
 * Reads QV_HARDENING_LARGE: any non-empty value other than "0" selects the large run, with 3000
 * broken-library files instead of 300.
 */
#include "tests/hardening/HardeningSupport.h"

#include <cstdlib>
#include <cstring>

bool largeHardeningRun() {
  const char* value = std::getenv("QV_HARDENING_LARGE");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

size_t brokenLibraryFileCount() { return largeHardeningRun() ? 3000 : 300; }
