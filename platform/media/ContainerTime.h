// The creation time that a movie's container records: the "mvhd" box inside
// "moov" of an ISO media / QuickTime file, found by walking the file's boxes.
//
// Reads the open file `fd` with pread only (its offset is left alone), so
// several threads may read the same file at once. Never throws. A damaged or
// absent box, or an unset time (0), gives none; the walk looks at a bounded
// number of boxes, so a crafted file cannot keep it busy.
#pragma once

#include <optional>

#include "platform/foundation/NSDate.h"

std::optional<NSDate> readContainerCreationDate(int fd);
