#include "CommandCenterTestSupport.h"
#include "EditingTestSupport.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Persistence/ProjectAudioService.h"
#include "Platform/Windows/WindowEventQueueDrain.h"
#include "TestXErrors.h"

#include <gtest/gtest.h>

// Real key presses on a real window: the X server turns xdotool's keys into the events
// JUCE's X11 layer delivers, and the window hands them to the command center as the main
// component does. Keyboard focus is one per display, so this suite runs alone.

namespace
{
/** The main component's key path: every key press goes to the command center's keys. */
class KeyForwardingContent : public juce::Component
{
public:
    explicit KeyForwardingContent (CommandCenter& c) : center (c)
    {
        setWantsKeyboardFocus (true);
        setSize (300, 200);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        ++keysPressed;
        center.notifyWheelSessionKeyboardEvent();
        return center.getKeyMappings()->keyPressed (key, this);
    }

    int keysPressed = 0;

private:
    CommandCenter& center;
};

class CommandCenterKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File ("/usr/bin/xdotool").existsAsFile()) << "scripts/setup installs xdotool";
        ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
            << "needs an X display (scripts/test starts Xvfb)";

        // JUCE answers a window's first FocusIn from X by focusing the window itself when it
        // wants keyboard focus, taking it from the content, and the keys then stop at the
        // window. A main window leaves the focus to its content.
        window.setWantsKeyboardFocus (false);
        window.setContentNonOwned (&content, true);
        window.setTopLeftPosition (60, 60);
        window.setVisible (true);
        window.toFront (true);
        content.grabKeyboardFocus();
        ASSERT_TRUE (waitFor ([this]
                              {
                                  auto* peer = window.getPeer();
                                  return peer != nullptr && peer->isFocused() && content.hasKeyboardFocus (false);
                              }));
    }

    void TearDown() override { window.clearContentComponent(); }

    /** Sends real key strokes through the X server, e.g. "ctrl+s". */
    void sendKeys (const juce::String& keys)
    {
        // The X server sends the keys to the window that has its input focus.
        ASSERT_TRUE (window.getPeer()->isFocused());
        ASSERT_TRUE (content.hasKeyboardFocus (false));
        test::runXdotool ({"key", "--clearmodifiers", keys});
    }

    bool waitFor (const std::function<bool()>& condition)
    {
        return test::pumpMessagesUntil (condition, std::chrono::seconds (20));
    }

    // JUCE leaves X events that its own calls moved into Xlib's queue there until the
    // connection next becomes readable: the application drains that queue, and so does the
    // test, or a key press waits for the next one.
    platform::WindowEventQueueDrain windowEvents;
    commandcentertest::Shell shell;
    KeyForwardingContent content {*shell.center};
    juce::DocumentWindow window {"Keys", juce::Colours::black, 0};
};

TEST_F (CommandCenterKeyboard, RealKeysReachTheirCommands)
{
    auto& edit = shell.edit();
    auto dir = edittest::groupFolder (edit);
    auto track = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "A", dir));
    ASSERT_NE (track, nullptr);

    test::TemporaryFolder folder;
    const auto project = folder.getChildFile ("Project");
    ASSERT_TRUE (project.createDirectory().wasOk());
    shell.session.setProjectDirectory (project);

    // The clip's source is registered with the project as an import does: a save refuses
    // clips without an audio-file id.
    const auto wav = folder.getChildFile ("source.wav");
    ASSERT_TRUE (test::writeFloatWavFile (wav, 1, 100000, 48000.0, [] (int, juce::int64) { return 0.25f; }));
    const auto fileId = shell.session.getProjectAudioService().promoteForProject (wav, PromoteFailurePolicy::Fail).audioFileId;
    ASSERT_TRUE (fileId.isNotEmpty());
    auto clip = AudioClip::create (AudioFile::get (wav), 0, 2000, 6000);
    ASSERT_TRUE (clip->setAudioFileId (fileId));
    track->replaceClips ({clip});
    shell.selection.setSelection ({track->getId()});
    edit.getEditState().setSelectedClips ({{clip->getId(), track->getId()}});
    shell.selection.collapseSelectionToSample (4000);

    // Ctrl+S saves: the five files of the project.
    sendKeys ("ctrl+s");
    const auto exports = project.getChildFile ("exports");
    EXPECT_TRUE (waitFor ([&] { return exports.getChildFile ("brindlemoor.manifest.json").existsAsFile(); }));
    for (const auto* name : {"session_core.bmjson", "automation.bmjson", "audio.bmjson", "video.bmjson"})
        EXPECT_TRUE (exports.getChildFile (name).existsAsFile()) << name;

    // Keypad + asks for the duration to move the selected clips by.
    sendKeys ("KP_Add");
    EXPECT_TRUE (waitFor ([&] { return shell.record.moveRequests == 1; }));

    // Shift+; toggles mute on the selected track.
    const auto mute = edit.getEditState().getTrackUserMuteState (track->getId());
    sendKeys ("shift+semicolon");
    EXPECT_TRUE (waitFor ([&] { return edit.getEditState().getTrackUserMuteState (track->getId()) != mute; }));

    // Ctrl+Tab goes to the previous cut.
    sendKeys ("ctrl+Tab");
    EXPECT_TRUE (waitFor ([&] { return edit.getEditState().getCursorSample() == 2000; }))
        << edit.getEditState().getCursorSample();
}

TEST_F (CommandCenterKeyboard, AKeyAlreadyReadFromTheConnectionIsStillHandled)
{
    // Once the window has painted, nothing else comes from the X server. The key reaches the
    // connection while the message loop does not run; a round trip (the focus check, as
    // JUCE's own timers make) then reads it into Xlib's queue, after which the connection
    // has nothing more to read.
    // A quiet spell, not a wait for anything: should the machine be too busy for the window
    // to finish in it, the key comes with other events and takes the usual path, which
    // shows less but never fails.
    test::pumpMessagesFor (std::chrono::seconds (1));
    test::BoundedChildProcess xdotool (juce::StringArray {"/usr/bin/xdotool", "key", "--clearmodifiers", "x"});
    const auto outcome = xdotool.waitForEnd (std::chrono::seconds (20));
    ASSERT_TRUE (outcome.exitedWith (0)) << outcome.describe();
    ASSERT_TRUE (test::waitWithoutMessages ([] { return test::displayConnectionHasUnreadInput(); },
                                            std::chrono::seconds (20)))
        << "the key never reached the connection";
    ASSERT_TRUE (window.getPeer()->isFocused());

    EXPECT_TRUE (waitFor ([this] { return content.keysPressed == 1; })) << content.keysPressed;
}

} // namespace
