#pragma once

/** Whether the code is built with AddressSanitizer or ThreadSanitizer, as 1 or 0: GCC
    says so with __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang only through
    __has_feature.

    Compile-time constants only; nothing to call.
*/
#if defined(__SANITIZE_ADDRESS__)
 #define BRINDLEMOOR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define BRINDLEMOOR_ADDRESS_SANITIZER 1
 #endif
#endif
#ifndef BRINDLEMOOR_ADDRESS_SANITIZER
 #define BRINDLEMOOR_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__)
 #define BRINDLEMOOR_THREAD_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define BRINDLEMOOR_THREAD_SANITIZER 1
 #endif
#endif
#ifndef BRINDLEMOOR_THREAD_SANITIZER
 #define BRINDLEMOOR_THREAD_SANITIZER 0
#endif
