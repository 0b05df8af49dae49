// KORVEL_UNDER_ASAN is defined where AddressSanitizer's allocator replaces glibc's (with gcc or
// clang): the heap figures and the heap's tuning there are the sanitizer's business.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEL_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KORVEL_UNDER_ASAN)
#define KORVEL_UNDER_ASAN 1
#endif
