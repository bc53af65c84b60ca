#include "TestSupport.h"
#include "TestXErrors.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>

// One JUCE initialiser for the whole test process: message manager, timers and
// asynchronous updates work on the test thread, which is the message thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Before anything reads the environment: which audio device and JACK server this
    // process's tests (and the programs they start) reach.
    test::setUpTestProcess();
    juce::ScopedJuceInitialiser_GUI juce;
    test::ignoreXErrorsAsTheApplicationDoes();
    const auto result = RUN_ALL_TESTS();

    // ctest runs a whole suite per process and reports it skipped only on this line
    // (a suite with some tests skipped and the rest passed has passed).
    const auto& run = *::testing::UnitTest::GetInstance();
    if (result == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0)
        std::printf ("Every test of this run was skipped\n");
    return result;
}
