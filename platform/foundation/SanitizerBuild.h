// Whether this translation unit is built with a sanitizer that watches
// memory (address, thread or memory). Allocators that keep or map memory of
// their own step aside in such builds, so that every buffer stays under the
// sanitizer's eye.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_MEMORY_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QV_MEMORY_SANITIZER_BUILD 1
#endif
#endif

#ifdef QV_MEMORY_SANITIZER_BUILD
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
