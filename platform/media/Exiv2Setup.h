// The one set-up of Exiv2's process-wide state, for the media readers.
//
// Exiv2 keeps state for the whole process: its log level, the XMP toolkit
// that must be initialised before threads read files, and the switch that
// lets it read ISO media files such as HEIF. Every Exiv2 reader of the
// platform calls prepareExiv2() before it opens a file, so the settings are
// the same whichever reader runs first; in particular Exiv2's log stays
// muted, and a damaged file never prints warnings to stderr (damaged
// metadata simply reads as none).
//
// Internal to the media library. Thread-safe: the first call does the work
// once (std::call_once), concurrent first calls wait for it.
#pragma once

void prepareExiv2();
