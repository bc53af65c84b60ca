# Run by ctest (see BrindlemoorTestSuites.cmake): lists the suites of one GoogleTest
# executable and writes one add_test per suite into <tests_file>. A suite named in
# <jack_tests> holds the run's "jack" resource lock (see brindlemoor_jack_tests), and runs
# alone when <jack_alone> is true. A suite named in <one_by_one> gets one add_test per test,
# which share a resource lock of the suite's name so that they run one at a time, as in one
# process.
function(brindlemoor_write_test_suites target executable filter timeout working_dir tests_file jack_tests jack_alone
         one_by_one)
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
    set(tests "")
    # A trailing empty entry closes the last suite.
    foreach(line IN LISTS lines ITEMS "")
        if(line MATCHES "^  ")
            # "  Test" or "  Test/x1  # GetParam() = 1"
            string(REGEX REPLACE "^  ([^ ]+).*$" "\\1" test "${line}")
            list(APPEND tests "${test}")
            continue()
        endif()
        list(LENGTH tests count)
        if(NOT suite STREQUAL "" AND count GREATER 0)
            set(name "${target}.${suite}")
            list(FIND one_by_one "${name}" one_by_one_index)
            if(one_by_one_index EQUAL -1)
                _brindlemoor_add_suite_test("${name}" "${suite}.*${negative}" "")
            else()
                # The suite's count as the cost of each: the suite still starts among the first.
                foreach(test IN LISTS tests)
                    _brindlemoor_add_suite_test("${name}.${test}" "${suite}.${test}" "${name}")
                endforeach()
            endif()
        endif()
        # "Suite." or "Prefix/Suite/0.  # TypeParam = ..."
        string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
        set(tests "")
    endforeach()
    file(WRITE "${tests_file}" "${script}")
endfunction()

# Appends to <script> in the caller the add_test of ctest test <test_name>, running the tests
# of <gtest_filter>, with the properties of the suite <name> (its <count>); <lock> is a
# resource lock the test holds besides, or empty.
macro(_brindlemoor_add_suite_test test_name gtest_filter lock)
    set(locks ${lock})
    # (ctest reads this with the old policies: no IN_LIST)
    list(FIND jack_tests "${name}" jack_index)
    if(NOT jack_index EQUAL -1)
        list(APPEND locks jack)
    endif()
    string(APPEND script
        "add_test([==[${test_name}]==] [==[${executable}]==] [==[--gtest_filter=${gtest_filter}]==])\n"
        # Without timings from an earlier run (a clean clone), ctest starts the
        # suites with the most tests first.
        "set_tests_properties([==[${test_name}]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==]"
        " TIMEOUT ${timeout} COST ${count}"
        " SKIP_REGULAR_EXPRESSION [==[Every test of this run was skipped]==])\n")
    if(locks)
        string(APPEND script "set_tests_properties([==[${test_name}]==] PROPERTIES RESOURCE_LOCK [==[${locks}]==])\n")
    endif()
    if(NOT jack_index EQUAL -1)
        string(APPEND script "set_tests_properties([==[${test_name}]==] PROPERTIES"
            " ENVIRONMENT [==[BRINDLEMOOR_TEST_JACK_LOCK=${name}]==])\n")
        if(jack_alone)
            string(APPEND script "set_tests_properties([==[${test_name}]==] PROPERTIES RUN_SERIAL TRUE)\n")
        endif()
    endif()
    # A suite, or a test of one run test by test (<target>.<suite>.<test>), that GoogleTest
    # would leave out.
    if(suite MATCHES "^DISABLED_" OR "${test_name}" MATCHES "^[^.]+\\.[^.]+\\.DISABLED_")
        string(APPEND script "set_tests_properties([==[${test_name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
endmacro()
