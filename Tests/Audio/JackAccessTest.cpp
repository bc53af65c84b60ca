#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputEngine.h"
#include "JackTestSupport.h"
#include "Model/Edit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

// The test run's JACK server is reached only by the tests that listen to it, one at a time,
// each under a watchdog. Every other test process (this suite's) opens no device when it
// makes an engine, as a main component does, and cannot reach the server even through
// JUCE's scan of the JACK device type; the support that opens a JACK client refuses there,
// naming the test and where it belongs.

TEST (JackAccess, WithoutTheRunsJackLockNothingReachesTheServer)
{
    if (! test::jackServerAvailable())
        GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";
    ASSERT_EQ (std::getenv ("BRINDLEMOOR_TEST_JACK_LOCK"), nullptr) << "this suite must not hold the run's JACK lock";

    {
        AudioEngine engine (std::make_shared<Edit>());
        auto& devices = engine.getOutputEngine()->getDeviceManager();
        EXPECT_EQ (devices.getCurrentAudioDevice(), nullptr)
            << "an engine made with no device chosen opened " << devices.getCurrentAudioDeviceType();
        for (auto* type : devices.getAvailableDeviceTypes())
            if (type->getTypeName() == "JACK")
                EXPECT_EQ (type->getDeviceNames (false).joinIntoString (", "), "") << "JUCE's scan reached a server";
    }

    const auto refusal = test::useJackServer();
    EXPECT_TRUE (refusal.startsWith ("JackAccess.WithoutTheRunsJackLockNothingReachesTheServer opens a client"))
        << refusal;
    EXPECT_TRUE (refusal.contains ("brindlemoor_jack_tests in Tests/CMakeLists.txt")) << refusal;

    const test::JackCaptureClient capture (2, 512);
    EXPECT_EQ (capture.getError(), refusal);
    const test::JackPeriodClient period ([] (int) {});
    EXPECT_EQ (period.getError(), refusal);
    juce::AudioDeviceManager manager;
    EXPECT_EQ (test::openJackOutputDevice (manager, 2), refusal);
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
}

// What guards a test that works with the device: the rest of the test, up to its fixture's
// destructor, where a stuck device close (jack_client_close) would hang.
TEST (JackAccess, AStuckTestEndsWithEveryThreadsStackOnceItsGuardHasRunOut)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (
        {
            test::guardRestOfTest (1s, "a device close");
            std::this_thread::sleep_for (300s);
        },
        "JackAccess.AStuckTestEndsWithEveryThreadsStackOnceItsGuardHasRunOut: a device close has not finished "
        "within 1 s.*Thread [0-9]+.*sleep");
}
