#include "OnScreenMainComponent.h"

#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Components/Track/TrackHeader/TrackHeader.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"
#include "Gui/GuiTestSupport.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The main window's content on a real project in a temporary folder, on screen under the
// test display, driven with the real pointer through the X server: the track header's
// context menu runs the main component's delete command, confirmation included.

namespace
{
using namespace std::chrono_literals;

using guitest::firstChildOfType;
using MainComponentHeaderMenuWindow = apptest::OnScreenMainComponentTest;

TEST_F (MainComponentHeaderMenuWindow, RightClickDeleteAsksForConfirmationThenDeletesTheTrack)
{
    auto& edit = main->getEdit();
    const auto file = folder.getChildFile ("tone.wav");
    ASSERT_TRUE (test::writeWavFile (file, 2, 48000, 48000.0, [] (int, juce::int64) { return 0.25f; }));
    const auto dir = edittest::groupFolder (edit);
    std::vector<std::shared_ptr<AudioTrack>> tracks;
    for (const auto* name : {"Dialogue 1", "Dialogue 2"})
    {
        tracks.push_back (std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, name, dir)));
        ASSERT_NE (tracks.back(), nullptr);
        tracks.back()->replaceClips ({AudioClip::create (AudioFile::get (file), 0, 0, 48000)});
    }
    auto* headers = firstChildOfType<TrackHeaderPanel> (*main);
    ASSERT_NE (headers, nullptr);
    const auto victim = tracks[1]->getId();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return headers->getHeaders().count (victim) == 1; }, 20s));
    test::runPostedMessages(); // the layout that places the new headers

    // The framework closes a menu once no window of this process has the keyboard focus,
    // which a display without a window manager gives to nobody on its own.
    main->grabKeyboardFocus();
    ASSERT_TRUE (test::pumpMessagesUntil (
        [this] { return main->getPeer() != nullptr && main->getPeer()->isFocused(); }, 20s))
        << "the window never took the keyboard focus";

    // A right-click on "Dialogue 2" selects it and opens its menu; the second item is "Delete".
    const auto before = guitest::desktopComponents();
    // On the name, which leaves its clicks to the header.
    auto& header = *headers->getHeaders().at (victim);
    clickWithPointer (header.getNameLabel().getScreenBounds().getCentre(), 3);
    std::vector<juce::Point<int>> items;
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return (items = guitest::openedMenuItemCentres (before)).size() >= 2; },
                                          20s))
        << "the menu never appeared";
    guitest::chooseMenuItemWithPointer (items[1]);

    // The track holds a clip: the command asks first, and nothing is deleted yet.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return activeAlert() != nullptr; }, 20s)) << "no confirmation";
    auto* confirmation = activeAlert();
    EXPECT_EQ (confirmation->getTitle(), "Delete tracks");
    EXPECT_EQ (edittest::trackNames (edit).size(), 3u) << "nothing goes before the confirmation";
    EXPECT_EQ (confirmation->getPrimaryButton().getLabel(), "Delete");

    clickWithPointer (confirmation->getPrimaryButton().getScreenBounds().getCentre(), 1);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return edit.getTrackMap().count (victim) == 0; }, 20s))
        << "the track was not deleted";
    EXPECT_EQ (edittest::trackNames (edit), (std::vector<juce::String> {"Dialogue 1", "DIR"}));
    EXPECT_EQ (activeAlert(), nullptr);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return headers->getHeaders().count (victim) == 0; }, 20s))
        << "its header stays";
}
} // namespace
