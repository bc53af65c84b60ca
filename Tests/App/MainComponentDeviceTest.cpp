#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "Audio/EngineTestSupport.h"
#include "Audio/JackTestSupport.h"
#include "Audio/LogCapture.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

// The main window on the real engine, playing through JACK devices that differ from the
// project or match it: what it says on screen and in the log.

namespace
{
using namespace std::chrono_literals;

/** A program found on the PATH, or an empty file. */
juce::File programOnPath (const juce::String& name)
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (const auto file = juce::File (folder).getChildFile (name); folder.isNotEmpty() && file.existsAsFile())
            return file;
    return {};
}

struct MainWindowOnADevice : ::testing::Test
{
    ~MainWindowOnADevice() override { main.reset(); }

    /** A new project at that rate and format, its window content shown; the messages it
        posts after the device started have been handled when this returns. */
    void open (double sampleRate, ChannelsFormat format)
    {
        main.reset();
        ProjectSettingsDto dto;
        dto.projectName = "Reel";
        dto.sessionFormat = format;
        dto.sampleRate = sampleRate;
        dto.projectDirectory = folder.getFolder();
        main = std::make_unique<MainComponent> (preferences, deviceSettings, dto, std::nullopt, nullptr);
        main->setVisible (true);
        main->addToDesktop (0);
        main->setBounds (0, 0, 1440, 900);
        test::runPostedMessages();
    }

    MessageCallOut* activeAlert() const
    {
        auto* host = guitest::firstChildOfType<ModalPanelsManager> (*main);
        return host != nullptr ? dynamic_cast<MessageCallOut*> (host->getActiveCallOut()) : nullptr;
    }

    /** The messages of the alerts shown one after the other, each dismissed. */
    juce::StringArray shownAlerts()
    {
        juce::StringArray messages;
        for (int i = 0; i < 10; ++i)
        {
            auto* alert = activeAlert();
            if (alert == nullptr)
                break;
            messages.add (alert->getTitle() + ": " + alert->getMessage());
            // As the user sees it, at 1x and 2x: "audio-device-rate.png", "audio-device-outputs.png".
            const auto shot = alert->getTitle().toLowerCase().replaceCharacter (' ', '-');
            EXPECT_TRUE (guitest::writeScreenshotsOverBlack (*alert, shot));
            alert->triggerPrimaryAction();
            test::runPostedMessages();
        }
        return messages;
    }

    test::TemporaryFolder folder;
    UserPreferences preferences;
    DeviceSettings deviceSettings;
    std::unique_ptr<MainComponent> main;
};

// The suite of the tests that open JACK clients.
struct MainComponentDeviceJack : MainWindowOnADevice
{
};

TEST_F (MainComponentDeviceJack, AProjectAtAnotherRateThanTheDeviceSaysSoOnceOnScreenAndInTheLog)
{
    if (juce::SystemStats::getEnvironmentVariable ("BRINDLEMOOR_TEST_JACK_SERVER", {}).isEmpty())
        GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";
    const enginetest::ScopedDeviceChoice device ("JACK", "system");

    // The test run's server runs at 48 kHz with eight outputs: a 5.1 project at its rate
    // plays whole, and nothing is said of rates or outputs.
    struct Case
    {
        double projectRate;
        ChannelsFormat format;
        const char* said; ///< UTF-8; empty: nothing
    };
    const Case cases[] {
        {44100.0, ChannelsFormat::Stereo,
         "The audio device runs at 48 kHz and this project at 44.1 kHz, so it plays 8.8"
         "\xc2\xa0% fast and high. Set the device to 44.1 kHz, or make the project at 48 kHz."},
        {48000.0, ChannelsFormat::FiveOne, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.projectRate);
        const auto said = juce::String::fromUTF8 (c.said);
        audiotest::LogCapture log;
        open (c.projectRate, c.format);
        const auto alerts = shownAlerts();
        main.reset();

        if (said.isEmpty())
        {
            EXPECT_EQ (alerts.joinIntoString (" | "), "") << "nothing to say";
            EXPECT_EQ (log.linesContaining ("The audio device").size(), 0);
            continue;
        }
        EXPECT_EQ (alerts.joinIntoString (" | "), "Audio device rate: " + said) << "said once, and only that";
        EXPECT_EQ (log.linesContaining ("The audio device").joinIntoString (" | "), said);
    }
}

TEST_F (MainComponentDeviceJack, AProjectWithMoreChannelsThanTheDeviceHasOutputsSaysSo)
{
    const test::ScopedWatchdog watchdog (2min, "the main window on a two-port JACK server of its own");
    const auto jackd = programOnPath ("jackd");
    const auto jackWait = programOnPath ("jack_wait");
    if (jackd == juce::File() || jackWait == juce::File())
        GTEST_SKIP() << "No jackd to start a two-port server with";

    // A server of this test's own whose dummy device has two playback ports.
    const auto server = "brindlemoor-two-ports-" + juce::String (juce::Random::getSystemRandom().nextInt64());
    test::BoundedChildProcess jackServer (
        {jackd.getFullPathName(), "-n", server, "-r", "-d", "dummy", "-r", "48000", "-p", "512", "-P", "2"});
    ASSERT_TRUE (jackServer.isStarted());
    test::BoundedChildProcess waitForServer ({jackWait.getFullPathName(), "-s", server, "-w", "-t", "30"});
    const auto waited = waitForServer.waitForEnd (40s);
    ASSERT_TRUE (waited.exitedWith (0)) << waited.describe() << "\n" << jackServer.getOutput();

    {
        const enginetest::ScopedEnvironmentVariable serverChoice ("JACK_DEFAULT_SERVER", server);
        const enginetest::ScopedDeviceChoice device ("JACK", "system");
        audiotest::LogCapture log;
        open (48000.0, ChannelsFormat::Quad);
        const auto alerts = shownAlerts();
        main.reset();

        const juce::String said = "The audio device has 2 outputs; this Quad project plays its first 2 channels.";
        EXPECT_EQ (alerts.joinIntoString (" | "), "Audio device outputs: " + said);
        EXPECT_EQ (log.linesContaining ("The audio device").joinIntoString (" | "), said);
    }

    jackServer.terminate();
    const auto ended = jackServer.waitForEnd (20s);
    EXPECT_TRUE (ended.exitedWith (0) || ended.killedBy (SIGTERM)) << ended.describe();
}
} // namespace
