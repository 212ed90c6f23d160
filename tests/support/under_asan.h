// QB_TEST_UNDER_ASAN: defined when the test is built with AddressSanitizer (GCC's and clang's ways of
// saying so).
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QB_TEST_UNDER_ASAN)
#define QB_TEST_UNDER_ASAN 1
#endif
