// OpenCvThreads: keeps OpenCV's pixel work on the thread that asks for it.
//
// Drawing and scoring already run in parallel one level up: the platform's
// concurrent queue runs many drawings at once (the duplicate scan's workers,
// the photo service's handlers). OpenCV would otherwise split each
// warpAffine, resize or colour conversion over a thread pool of its own,
// nested under those workers: two levels of threads competing for the same
// cores, which made the scan slower, not faster. So the graphics layer makes
// OpenCV run serially, once per process, before main (see CGContext.cpp),
// and the queue stays the only level of parallelism.
//
// Thread safety: confineToCallingThreads may be called from any thread, any
// number of times; the setting is made once (std::call_once).
#pragma once

class OpenCvThreads {
 public:
  // Answers true once OpenCV runs its parallel loops serially.
  static bool confineToCallingThreads();
};
