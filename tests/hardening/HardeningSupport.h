// Helpers shared by the hardening tests: how large a run is.
#pragma once

#include <cstddef>

// Whether QV_HARDENING_LARGE asks for the large run.
bool largeHardeningRun();
// Files of the damaged library: a few hundred by default, thousands in the
// large run.
size_t brokenLibraryFileCount();
