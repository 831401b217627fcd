// Whether this test program runs under AddressSanitizer or ThreadSanitizer, which own the
// crash signals and the process's exit: tests of crashes and exit codes skip themselves there.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
