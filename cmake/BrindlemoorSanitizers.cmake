# The test build instruments every target, JUCE included, so that a report
# anywhere in the process fails the run. The vptr check is left out: hosted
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
