# The test build instruments our own code, so that a report anywhere in it fails
# the run (JUCE's module sources opt out in BrindlemoorJuce.cmake; the process still
# runs under the sanitizers' allocator and leak check). The vptr check is left out: hosted
# third-party plug-ins carry their own type information, and every call across
# the VST3 interfaces would be reported as a dynamic type mismatch.
#
# BRINDLEMOOR_SANITIZE=thread builds with ThreadSanitizer instead (scripts/tsan):
# it cannot share a process with AddressSanitizer.
if(BRINDLEMOOR_SANITIZE STREQUAL "thread")
    set(BRINDLEMOOR_SANITIZER_FLAGS
        -fsanitize=thread
        -fno-omit-frame-pointer)
    add_compile_options(${BRINDLEMOOR_SANITIZER_FLAGS})
    add_link_options(${BRINDLEMOOR_SANITIZER_FLAGS})
elseif(BRINDLEMOOR_SANITIZE)
    set(BRINDLEMOOR_SANITIZER_FLAGS
        -fsanitize=address,undefined
        -fno-sanitize=vptr
        -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_compile_options(${BRINDLEMOOR_SANITIZER_FLAGS})
    add_link_options(${BRINDLEMOOR_SANITIZER_FLAGS})
endif()

# The fuzz tree: every target is instrumented for coverage as well (fuzzer-no-link); only
# the fuzz executables link libFuzzer's driver (Fuzz/CMakeLists.txt). Any sanitizer report
# aborts, which libFuzzer records as a finding.
if(BRINDLEMOOR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "BRINDLEMOOR_FUZZ needs clang (scripts/fuzz uses clang++-14)")
    endif()
    set(BRINDLEMOOR_FUZZ_FLAGS
        -fsanitize=fuzzer-no-link,address,undefined
        -fno-sanitize=vptr
        -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_compile_options(${BRINDLEMOOR_FUZZ_FLAGS})
    add_link_options(-fsanitize=address,undefined)
endif()
