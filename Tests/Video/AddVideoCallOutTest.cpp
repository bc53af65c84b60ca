/*
 * Drives the add-video call-out through its own methods and checks its labels, messages, keys and
 * footer. A test picks the file that the fake chooser hands over at once, so choosing a file and
 * reading its metadata run without a dialog. OK then builds a request from the file, the cursor
 * and the frame rate; the fixture records it and answers with a flag for whether the video was
 * taken.
 */
#include "Audio/Transport.h"
#include "Gui/Windows/AddVideoCallOut.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "TestSupport.h"
#include "Video/TestMedia.h"

#include <gtest/gtest.h>

namespace addvideocallouttest
{
/** The call-out on an edit at 25 fps with the cursor at sample 96000 and a 48 kHz
    transport; the file chooser answers with `chosen`, the callback with `accept`. */
class AddVideoCallOutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.getEditState().setFrameRate (25.0f);
        edit.getEditState().setCursorSample (96000);
        // The start frame depends on this rate: 96000 / 48000 is 2 seconds, which is 50 frames at
        // 25 fps.
        edit.getTransport()->sampleRate = 48000;
        callOut.setFileChooser ([this] (std::function<void (const juce::File&)> done) { done (chosen); });
        callOut.setOnCloseRequested ([this] { ++closes; });
    }

    void choose (const juce::File& file)
    {
        chosen = file;
        callOut.handleSelectVideoFile();
    }

    juce::String message() const { return callOut.getMessageLabel().getText(); }

    Edit edit;
    std::vector<AddVideoToProjectCommand::Request> requests;
    bool accept = true;
    juce::File chosen;
    int closes = 0;
    // Stays the last member: its callback uses the members above, which are therefore built before
    // it and destroyed after it.
    AddVideoCallOut callOut {edit, [this] (const AddVideoToProjectCommand::Request& request) {
                                 requests.push_back (request);
                                 return accept;
                             }};
};

TEST_F (AddVideoCallOutTest, AChosenVideoShowsItsNameAndLengthAndOkMountsItAtTheCursor)
{
    EXPECT_EQ (callOut.getFileLabel().getText(), "No file selected");
    EXPECT_EQ (callOut.getDurationLabel().getText(), "Duration: --:--:--:--");
    testmedia::Spec spec;
    spec.frames = 3030;
    spec.width = 16;
    spec.height = 16;
    const auto file = testmedia::cachedVideo ("Long Take.mp4", spec);
    choose (file);
    EXPECT_EQ (callOut.getFileLabel().getText(), "Long Take");
    // 3030 frames at 25 fps are 121 seconds and 5 frames.
    EXPECT_EQ (callOut.getDurationLabel().getText(), "Duration: 00:02:01:05");

    callOut.triggerPrimaryAction();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].file, file);
    EXPECT_EQ (requests[0].name, "Long Take");
    EXPECT_EQ (requests[0].durationFrames, 3030);
    EXPECT_EQ (requests[0].startFrame, 50);
    EXPECT_EQ (closes, 1);

    // 23.976 held as a float: 47.952 frames to the nearest.
    edit.getEditState().setFrameRate (23.976f);
    // commitAddVideo sends a request but does not ask to close; the primary action does that after
    // a success.
    EXPECT_TRUE (callOut.commitAddVideo());
    EXPECT_EQ (requests.back().startFrame, 48);

    // Cancelling the chooser changes nothing.
    choose (juce::File());
    EXPECT_EQ (callOut.getFileLabel().getText(), "Long Take");
}

TEST_F (AddVideoCallOutTest, EveryFailureIsShownAndKeepsThePanelOpen)
{
    callOut.triggerPrimaryAction();
    EXPECT_EQ (message(), "Select a valid video file first");
    EXPECT_TRUE (requests.empty());

    testmedia::Spec spec;
    spec.frames = 25;
    const auto good = testmedia::cachedVideo ("good.mp4", spec);
    choose (good);
    EXPECT_EQ (message(), "");
    // The callback records a refused request too, so the count below is one although nothing was
    // added.
    accept = false;
    callOut.triggerPrimaryAction();
    EXPECT_EQ (message(), "Failed to add video (check timeline overlap)");
    EXPECT_EQ (requests.size(), 1u);

    // OK again clears the message before trying.
    accept = true;
    EXPECT_TRUE (callOut.commitAddVideo());
    EXPECT_EQ (message(), "");

    const auto audio = good.getParentDirectory().getChildFile ("sound.m4a");
    ASSERT_TRUE (testmedia::writeAudioOnly (audio, 1.0));
    choose (audio);
    EXPECT_EQ (callOut.getFileLabel().getText(), "Failed to read video metadata");
    EXPECT_EQ (callOut.getDurationLabel().getText(), "Duration: --:--:--:--");
    EXPECT_EQ (message(), "Unable to read video metadata for selected file");
    callOut.triggerPrimaryAction();
    EXPECT_EQ (message(), "Select a valid video file first") << "a rejected file resets the panel";
    // One refused request and one from commitAddVideo; OK after the rejected file sent none.
    EXPECT_EQ (requests.size(), 2u);
    EXPECT_EQ (closes, 0);
}

TEST_F (AddVideoCallOutTest, ReturnIsOkEscapeIsCancelAndTabStaysOnTheOneEntry)
{
    callOut.setSize (560, 200);
    // Keyboard focus needs a native window, so the panel goes on the desktop for the Tab presses.
    callOut.addToDesktop (0);
    callOut.setVisible (true);
    EXPECT_TRUE (callOut.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (message(), "Select a valid video file first");
    // The second press starts with the focus already on the button and must leave it there.
    for (int press = 0; press < 2; ++press)
    {
        EXPECT_TRUE (callOut.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
        // Focus may arrive with a later window-system message, so the messages run until it does.
        test::pumpMessagesUntil ([&] { return callOut.getSelectButton().hasKeyboardFocus (false); });
        EXPECT_TRUE (callOut.getSelectButton().hasKeyboardFocus (false));
    }
    EXPECT_TRUE (callOut.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);
    callOut.removeFromDesktop();

    // The footer: Cancel then OK, 70 wide, 8 apart, 8 from the right, 3 from top and bottom.
    callOut.resizeFooter ({0, 100, 560, 32});
    // From the right: 560 - 8 - 70 = 482 for OK, then 482 - 8 - 70 = 404 for Cancel; the height is
    // 32 - 3 - 3 = 26.
    EXPECT_EQ (callOut.getOkButton().getBounds(), juce::Rectangle<int> (482, 103, 70, 26));
    EXPECT_EQ (callOut.getCancelButton().getBounds(), juce::Rectangle<int> (404, 103, 70, 26));
}
} // namespace addvideocallouttest
