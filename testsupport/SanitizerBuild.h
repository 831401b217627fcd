// Whether this test program runs under AddressSanitizer or ThreadSanitizer, which own the
// crash signals and the process's exit: tests of crashes and exit codes skip themselves there.
// ThreadSanitizer also holds a signal's handler back until the thread passes a call it
// intercepts, which a wait in sem_clockwait is not: tests that end such a wait from a handler
// skip themselves under it.
#pragma once

// g++ announces the sanitizers with predefined macros, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__)
#define ORVEX_THREAD_SANITIZER 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define ORVEX_THREAD_SANITIZER 1
#endif
#endif

#if defined(ORVEX_ADDRESS_SANITIZER) || defined(ORVEX_THREAD_SANITIZER)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif

#if defined(ORVEX_THREAD_SANITIZER)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
