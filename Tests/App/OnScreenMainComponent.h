#pragma once

#include "App/MainComponent.h"
#include "App/ModalPanelsManager.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Components/Track/TrackHeader/TrackHeader.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"
#include "Gui/GuiTestSupport.h"
#include "Model/Track.h"
#include "Platform/Windows/WindowEventQueueDrain.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace apptest
{
/** A press and release in the middle of the track's header, as a plain click makes them: it
    selects the track. Waits (20 s at most) for the header to exist. Test thread. */
inline void clickTrackHeader (MainComponent& main, const std::shared_ptr<Track>& track)
{
    auto* headers = guitest::firstChildOfType<TrackHeaderPanel> (main);
    ASSERT_NE (headers, nullptr);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return headers->getHeaderBoundsByTrackId (track->getId()).has_value(); },
                                          std::chrono::seconds (20)))
        << "no header for " << track->getName();
    auto header = headers->getOrCreateTrackHeader (track);
    ASSERT_NE (header, nullptr);
    // Right of the icon and name, left of the toggles.
    const juce::Point<float> at {(float) header->getWidth() * 0.5f, (float) header->getHeight() * 0.5f};
    header->mouseDown (guitest::mouseEvent (*header, at, guitest::left));
    header->mouseUp (guitest::mouseEvent (*header, at, guitest::left));
}

/** The content of the showing tool window of that title, once it shows (20 s at most);
    null when it never did. Test thread. */
template <typename Content>
Content* waitForToolWindow (const juce::String& title)
{
    Content* content = nullptr;
    test::pumpMessagesUntil (
        [&]
        {
            for (auto* window : guitest::desktopComponents())
                if (auto* document = dynamic_cast<juce::DocumentWindow*> (window);
                    document != nullptr && document->isShowing() && document->getName() == title)
                    content = dynamic_cast<Content*> (document->getContentComponent());
            return content != nullptr;
        },
        std::chrono::seconds (20));
    return content;
}

/** The main window's content on a new project in a temporary folder, on screen at
    1440 x 900 under the test display, with no audio device: the alerts posted at start (about
    the device) are dismissed. For tests that drive it with the real pointer and keys
    (xdotool). Test thread. */
struct OnScreenMainComponentTest : ::testing::Test
{
    void SetUp() override
    {
        using namespace std::chrono_literals;
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE (juce::File ("/usr/bin/xdotool").existsAsFile()) << "scripts/setup installs xdotool";
        ProjectSettingsDto dto;
        dto.projectName = "Main";
        dto.projectDirectory = folder.getChildFile ("Main");
        main = std::make_unique<MainComponent> (preferences, deviceSettings, dto, std::nullopt, nullptr);
        main->setVisible (true);
        main->addToDesktop (0);
        main->setBounds (0, 0, 1440, 900);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return main->isShowing(); }, 20s)) << "never on screen";
        test::runPostedMessages();
        while (auto* alert = activeAlert())
        {
            alert->triggerPrimaryAction();
            test::runPostedMessages();
        }
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        main.reset();
    }

    ModalPanelsManager& host() const { return *guitest::firstChildOfType<ModalPanelsManager> (*main); }

    MessageCallOut* activeAlert() const { return dynamic_cast<MessageCallOut*> (host().getActiveCallOut()); }

    static void clickWithPointer (juce::Point<int> p, int button = 1)
    {
        test::runXdotool ({"mousemove", "--sync", juce::String (p.x), juce::String (p.y)});
        test::runXdotool ({"click", juce::String (button)});
    }

    test::TemporaryFolder folder;
    UserPreferences preferences;
    DeviceSettings deviceSettings;
    platform::WindowEventQueueDrain windowEvents;
    std::unique_ptr<MainComponent> main;
};
} // namespace apptest
