#include "tests/hardening/HardeningSupport.h"

#include <stdlib.h>

#include <cstring>
#include <stdexcept>
#include <string>

bool largeHardeningRun() {
  const char* value = std::getenv("QV_HARDENING_LARGE");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

size_t brokenLibraryFileCount() { return largeHardeningRun() ? 3000 : 300; }

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qv-hardening-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
