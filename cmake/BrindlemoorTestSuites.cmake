# brindlemoor_add_test_suites(<target> <filter> <timeout> <jack_tests> <jack_alone>): one
# ctest test per GoogleTest suite of <target>, named <target>.<suite>, each running the whole
# suite in one process. A sanitizer process costs more to start than most tests take to run,
# so one process per test would spend most of the run starting processes. <filter> is "*" or
# a negative GoogleTest filter ("-Suite.*:Other.Test") for what is registered apart. The
# suites are listed when ctest starts (as gtest_discover_tests' PRE_TEST mode does), so a
# test added to an executable needs no reconfigure. A failing test is named in the suite's
# output (ctest --output-on-failure); <timeout> is per suite, in seconds. The suites whose
# ctest names are in the list <jack_tests> share the run's JACK server
# (brindlemoor_jack_tests in Tests/CMakeLists.txt); when <jack_alone> is true, they also run
# beside no other test (RUN_SERIAL). The suites whose ctest names are in <one_by_one> run one
# ctest test per GoogleTest test instead, named <target>.<suite>.<test>, still one at a time:
# each has the whole <timeout> to itself.
set(BRINDLEMOOR_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/BrindlemoorTestSuitesAdd.cmake")

function(brindlemoor_add_test_suites target filter timeout jack_tests jack_alone one_by_one)
    if(NOT filter STREQUAL "*" AND NOT filter MATCHES "^-")
        message(FATAL_ERROR "brindlemoor_add_test_suites: the filter of ${target} must be \"*\" or negative")
    endif()
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
    file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(executable [==[$<TARGET_FILE:${target}>]==])
if(EXISTS \"\${executable}\")
  if(NOT EXISTS [==[${base}_tests.cmake]==] OR
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN \"\${executable}\" OR
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${BRINDLEMOOR_TEST_SUITES_SCRIPT}]==])
    include([==[${BRINDLEMOOR_TEST_SUITES_SCRIPT}]==])
    brindlemoor_write_test_suites([==[${target}]==] \"\${executable}\" [==[${filter}]==] ${timeout}
      [==[${CMAKE_CURRENT_BINARY_DIR}]==] [==[${base}_tests.cmake]==] [==[${jack_tests}]==] ${jack_alone} [==[${one_by_one}]==])
  endif()
  include([==[${base}_tests.cmake]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
