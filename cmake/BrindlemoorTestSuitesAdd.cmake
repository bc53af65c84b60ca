# Run by ctest (see BrindlemoorTestSuites.cmake): lists the suites of one GoogleTest
# executable and writes one add_test per suite into <tests_file>. A suite named in
# <jack_tests> holds the run's "jack" resource lock (see brindlemoor_jack_tests), and runs
# alone when <jack_alone> is true.
function(brindlemoor_write_test_suites target executable filter timeout working_dir tests_file jack_tests jack_alone)
    execute_process(
        COMMAND "${executable}" --gtest_list_tests "--gtest_filter=${filter}"
        WORKING_DIRECTORY "${working_dir}"
        TIMEOUT 120
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${executable} failed (${result}):\n${output}\n${errors}")
    endif()
    # The part of the filter that leaves tests out applies to every suite.
    set(negative "")
    if(filter MATCHES "^-")
        set(negative "${filter}")
    endif()

    string(REPLACE ";" "\\;" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")
    set(script "")
    set(suite "")
    set(count 0)
    # A trailing empty entry closes the last suite.
    foreach(line IN LISTS lines ITEMS "")
        if(line MATCHES "^  ")
            math(EXPR count "${count} + 1")
            continue()
        endif()
        if(NOT suite STREQUAL "" AND count GREATER 0)
            set(name "${target}.${suite}")
            string(APPEND script
                "add_test([==[${name}]==] [==[${executable}]==] [==[--gtest_filter=${suite}.*${negative}]==])\n"
                # Without timings from an earlier run (a clean clone), ctest starts the
                # suites with the most tests first.
                "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==]"
                " TIMEOUT ${timeout} COST ${count}"
                " SKIP_REGULAR_EXPRESSION [==[Every test of this run was skipped]==])\n")
            # (ctest reads this with the old policies: no IN_LIST)
            list(FIND jack_tests "${name}" jack_index)
            if(NOT jack_index EQUAL -1)
                string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES RESOURCE_LOCK jack"
                    " ENVIRONMENT [==[BRINDLEMOOR_TEST_JACK_LOCK=${name}]==])\n")
                if(jack_alone)
                    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES RUN_SERIAL TRUE)\n")
                endif()
            endif()
            if(suite MATCHES "^DISABLED_")
                string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
            endif()
        endif()
        # "Suite." or "Prefix/Suite/0.  # TypeParam = ..."
        string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
        set(count 0)
    endforeach()
    file(WRITE "${tests_file}" "${script}")
endfunction()
