// QV_DCHECK(condition): checks a contract that the code relies on but cannot
// enforce by its types, such as the thread a method must (or must not) run on.
//
// Checks are on in every build type but Release and MinSizeRel: the top-level
// CMakeLists.txt defines QV_DCHECK_IS_ON for the others, so the debug build and
// the sanitizer and fuzz builds (RelWithDebInfo) check, while the shipped
// Release build pays nothing. NDEBUG is no guide: CMake defines it for
// RelWithDebInfo too.
//
// A failed check writes the condition and its place to stderr and aborts, so a
// debugger or a sanitizer shows the stack of the offending call. When checks
// are off, the condition is compiled but never evaluated, so it may be costly
// and must have no side effects.
#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(QV_DCHECK_IS_ON)

[[noreturn]] inline void qvDcheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

#define QV_DCHECK(condition) \
  ((condition) ? static_cast<void>(0) : qvDcheckFailed(#condition, __FILE__, __LINE__))

#else

#define QV_DCHECK(condition) static_cast<void>(sizeof(!(condition)))

#endif
