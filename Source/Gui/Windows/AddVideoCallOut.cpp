/*
 * Takes a video from the file choice to an add request. A choice is probed and its file, name and
 * frame count are stored together; a failed probe clears all three, so the selection does not mix
 * two files. OK runs commitAddVideo, which checks that selection, turns the edit cursor from
 * samples into a frame number and passes the request to the callback. The message label reports
 * whichever step failed last.
 */
#include "Gui/Windows/AddVideoCallOut.h"

#include "Audio/Transport.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/KeyboardFocusReturn.h"
#include "Gui/Components/Common/ui/PrimaryContainer.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Video/VideoFileMetadataReader.h"
#include "Video/VideoTimecode.h"

#include <cmath>

namespace
{
// Shared by the starting state and a failed probe, so both read the same.
const juce::String noDuration = "Duration: --:--:--:--";

void styleLabel (juce::Label& label, juce::Colour colour, const juce::String& text)
{
    label.setFont (Fonts::p (12.0f, Fonts::regular));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, colour);
    label.setText (text, juce::dontSendNotification);
}
} // namespace

AddVideoCallOut::AddVideoCallOut (Edit& editToUse, OnAdd onAddToUse) : edit (editToUse), onAdd (std::move (onAddToUse))
{
    styleLabel (fileLabel, juce::Colour (0xffe0dde3), "No file selected");
    styleLabel (durationLabel, juce::Colour (0xff8e8694), noDuration);
    styleLabel (messageLabel, juce::Colour (0xffd7a256), {});
    for (auto* child : std::initializer_list<juce::Component*> {&fileLabel, &durationLabel, &messageLabel, &selectButton,
                                                                 &cancelButton, &okButton})
        addAndMakeVisible (child);
    selectButton.onClick = [this] { handleSelectVideoFile(); };
    cancelButton.onClick = [this] { requestClose(); };
    okButton.onClick = [this] { triggerPrimaryAction(); };
    // The select button is the one stop handed to the Tab order.
    focusTraversal.setComponents ({&selectButton});

    chooseFile = [this] (std::function<void (const juce::File&)> done) {
        // Held in a member because the chooser works asynchronously and has to outlive this call.
        fileChooser = std::make_unique<juce::FileChooser> ("Select a video file", juce::File(), juce::String(), true);
        KeyboardFocusReturn::launchChooser (*fileChooser,
                                            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                            std::move (done));
    };
}

AddVideoCallOut::~AddVideoCallOut() = default;

void AddVideoCallOut::handleSelectVideoFile()
{
    // The user may answer after the panel was deleted, hence the weak reference. A cancelled
    // chooser gives an empty file, which leaves the earlier selection as it was.
    juce::WeakReference<AddVideoCallOut> weak (this);
    chooseFile ([weak] (const juce::File& file) {
        if (auto* self = weak.get(); self != nullptr && file != juce::File())
            self->showChosenFile (file);
    });
}

void AddVideoCallOut::showChosenFile (const juce::File& file)
{
    // The same rate goes to the probe and to the timecode, so the frame count is formatted at the
    // rate it was requested for.
    const double fps = edit.getEditState().getFrameRate();
    if (const auto metadata = VideoFileMetadataReader::probe (file, fps))
    {
        selectedFile = file;
        displayName = metadata->name;
        durationFrames = metadata->durationFrames;
        fileLabel.setText (displayName, juce::dontSendNotification);
        durationLabel.setText ("Duration: " + formatFrameTimecode (durationFrames, fps), juce::dontSendNotification);
        messageLabel.setText ({}, juce::dontSendNotification);
        return;
    }
    // An earlier good selection is dropped as well; otherwise OK could add the previous file while
    // the labels report a failure.
    selectedFile = juce::File();
    displayName = {};
    durationFrames = 0;
    fileLabel.setText ("Failed to read video metadata", juce::dontSendNotification);
    durationLabel.setText (noDuration, juce::dontSendNotification);
    messageLabel.setText ("Unable to read video metadata for selected file", juce::dontSendNotification);
}

bool AddVideoCallOut::commitAddVideo()
{
    // Removes the message of an earlier attempt, so what shows afterwards belongs to this one.
    messageLabel.setText ({}, juce::dontSendNotification);
    // A file whose metadata was read but holds no whole frame is refused like no file at all.
    if (selectedFile == juce::File() || durationFrames < 1)
    {
        messageLabel.setText ("Select a valid video file first", juce::dontSendNotification);
        return false;
    }
    double rate = 0.0;
    if (const auto& transport = edit.getTransport())
        rate = transport->sampleRate.load();
    // Written as a negation so that NaN falls back too, along with zero, negative rates and a
    // missing transport. The rate is the divisor below.
    if (! (rate > 0.0))
        rate = 48000.0;
    const double fps = edit.getEditState().getFrameRate();
    const auto cursor = edit.getEditState().getCursorSample();

    AddVideoToProjectCommand::Request request;
    request.file = selectedFile;
    request.name = displayName;
    request.durationFrames = durationFrames;
    // Samples to frames, rounded to the nearest: cursor 96000 at 48000 Hz and 25 fps gives 25 *
    // 96000 / 48000 = frame 50. Without a positive frame rate the video starts at frame 0.
    request.startFrame = fps > 0.0 ? (int64_t) std::llround (fps * (double) cursor / rate) : 0;

    if (onAdd == nullptr)
        return false;
    // Called through a copy, and this panel checked afterwards: the callback may show another
    // panel in this host, which deletes this one and the callback it holds.
    const juce::Component::SafePointer<ModalPanel> self (this);
    if (const auto add = onAdd; add (request))
        return true;
    if (self != nullptr)
        messageLabel.setText ("Failed to add video (check timeline overlap)", juce::dontSendNotification);
    return false;
}

void AddVideoCallOut::contentPaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    PrimaryContainer::paintContainer (g, area, {});
}

void AddVideoCallOut::contentResize (juce::Rectangle<int> area)
{
    // Each cut is limited to what remains, so a small panel shrinks rows to nothing instead of
    // giving negative sizes. The rows need 24 + 8 + 24 + 8 + 18 = 82 pixels; with 60, the last gap
    // gets 4 and the message 0.
    auto r = PrimaryContainer::getContentBounds (area, false).reduced (8);
    auto row = r.removeFromTop (std::min (r.getHeight(), 24));
    selectButton.setBounds (row.removeFromLeft (std::min (row.getWidth(), 170)));
    row.removeFromLeft (std::min (row.getWidth(), 8));
    fileLabel.setBounds (row);
    r.removeFromTop (std::min (r.getHeight(), 8));
    durationLabel.setBounds (r.removeFromTop (std::min (r.getHeight(), 24)));
    r.removeFromTop (std::min (r.getHeight(), 8));
    messageLabel.setBounds (r.removeFromTop (std::min (r.getHeight(), 18)));
}

void AddVideoCallOut::focusInitialField()
{
    // A panel built before its host shows it has nothing to focus yet.
    if (selectButton.isShowing())
        selectButton.grabKeyboardFocus();
}

void AddVideoCallOut::triggerPrimaryAction()
{
    // A false result keeps the panel open, with the failure text and the selection still there for
    // another try.
    answerThenCloseIf ([this] { return commitAddVideo(); });
}

void AddVideoCallOut::paintFooter (juce::Graphics& g, juce::Rectangle<int> area)
{
    paintStandardFooter (g, area);
}

void AddVideoCallOut::resizeFooter (juce::Rectangle<int> area)
{
    layoutStandardFooterButtons (area, cancelButton, okButton);
}

bool AddVideoCallOut::keyPressed (const juce::KeyPress& key)
{
    // Tab is consumed here even when focus has nowhere else to go; other keys take the base
    // panel's handling.
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        moveFocusForTab (focusTraversal, key.getModifiers().isShiftDown());
        return true;
    }
    return ModalPanel::keyPressed (key);
}
