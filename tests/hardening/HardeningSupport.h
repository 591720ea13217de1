// Helpers shared by the hardening tests: how large a run is, and a scratch
// folder that is removed at the end even when it holds unreadable files.
#pragma once

#include <cstddef>
#include <filesystem>

// Whether QV_HARDENING_LARGE asks for the large run.
bool largeHardeningRun();
// Files of the damaged library: a few hundred by default, thousands in the
// large run.
size_t brokenLibraryFileCount();

// A fresh folder under the temporary directory, removed with everything in
// it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
