/*
 * Previews one audio file and publishes the part of it to import. A selected file goes to a
 * background preparer; its result comes back through filePrepared, which either shows a clip or
 * refuses the file with a reason. Showing, clearing and boundary changes each publish a fresh
 * draft to the one listener. The clip is shared by the waveform view and the preview player, so it
 * is released in a fixed order. A timer copies the player's position to the selection overlay, and
 * the gain slider and dim toggle together set the preview level.
 */
#include "Gui/Windows/FileManager/ClipExtractorComponent.h"

#include "Debug/DebugTimerBinding.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace extractor
{
    const juce::Colour secondaryText {0xff8e8694};
    const juce::Colour accent {0xffd7a256};
    const juce::Colour waveform {0xff40a02b};

    constexpr int controlBarHeight = 32;
    constexpr int controlHeight = 24;
    constexpr int iconSize = 14;
    constexpr int rulerHeight = 24;
    constexpr double minimumDb = -60.0;
    constexpr double maximumDb = 12.0;
    constexpr double dimDb = -20.0;
    // Lies a hair above the -60 dB minimum, so a slider at its lowest end still counts as silent
    // after rounding errors, while -59.9 dB is shown as a number.
    constexpr double infinityThresholdDb = -59.999999;

    /** The control strip at the right end of the bar, left to right: each slot's width and
        the nominal width of what it holds (0 for a gap). */
    struct Slot
    {
        int width;
        int controlWidth;
    };
    // The controls array in resized is matched to these slots by index, so a slot added or moved
    // here needs the same change there.
    constexpr Slot stripSlots[] = {{100, 100}, {8, 0}, {110, 110}, {8, 0}, {64, 64}, {8, 0},
                                   {14, 14},   {8, 0}, {140, 140}, {8, 0}, {56, 56}};
    // The sum of the slot widths: 100 + 110 + 64 + 14 + 140 + 56 = 484, plus five gaps of 8.
    constexpr int stripWidth = 524;

    juce::String infinityLabel()
    {
        // Code point 0x221e is the infinity sign.
        return juce::String ("-") + juce::String::charToString ((juce::juce_wchar) 0x221e) + " dB";
    }
} // namespace extractor
} // namespace

//==============================================================================
class ClipExtractorComponent::PlayheadPoller : private juce::Timer
{
public:
    // The integer division 1000 / 30 gives 33, a tick about 30 times a second.
    PlayheadPoller (ClipExtractorComponent& owner, EditState& editState) : extractor (owner)
    {
        binding = std::make_unique<DebugTimerBinding> (
            editState, "ClipExtractorPlayheadPoller",
            DebugTimerBinding::switching (*this, 1000 / 30),
            true);
    }

    ~PlayheadPoller() override
    {
        // The binding refers to this timer, so the timer stops and the binding goes while the
        // object is still whole.
        stopTimer();
        binding.reset();
    }

private:
    // The extractor owns this poller and destroys it early in its own destructor, so the reference
    // is valid at every tick.
    void timerCallback() override { extractor.pollPlayhead(); }

    ClipExtractorComponent& extractor;
    std::unique_ptr<DebugTimerBinding> binding;
};

// Draws the gain slider as a plain line with a mark at 0 dB and a round thumb centred on the
// position the slider passes in.
class ClipExtractorComponent::VolumeSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                           juce::Slider::SliderStyle, juce::Slider& slider) override
    {
        const auto c = (float) (y + height / 2);
        g.setColour (extractor::secondaryText);
        g.drawLine ((float) x, c, (float) (x + width), c, 2.0f);

        const auto range = slider.getRange();
        // A range that does not contain 0 dB gets no mark.
        if ((float) range.getStart() <= 0.0f && 0.0f <= (float) range.getEnd())
        {
            // The 0 dB mark, where the law puts it.
            const auto zero = std::floor ((float) x + 0.7f * (float) width) + 0.5f;
            // The 0.7 is dbToSliderPosition (0): 12 * 0.6 / 24 + 0.4. It must follow any change to
            // that law. Rounding down and adding 0.5 sets the 1 px line on a pixel centre: x = 10
            // and width = 128 give 99.5.
            g.setColour (extractor::secondaryText.withAlpha (0.8f));
            g.drawLine (zero, c - 5.0f, zero, c + 5.0f, 1.0f);
        }

        g.setColour (extractor::accent);
        g.fillEllipse (sliderPos - 6.0f, c - 6.0f, 12.0f, 12.0f);
    }
};

//==============================================================================
double ClipExtractorComponent::sliderPositionToDb (double position)
{
    // Three straight segments: 0 to 0.2 covers -60 to -30 dB, 0.2 to 0.4 covers -30 to -12 dB, and
    // the rest covers -12 to +12 dB, giving the upper levels most of the travel. Position 0.3
    // gives 0.1 * 18 / 0.2 - 30 = -21 dB.
    const auto p = std::clamp (position, 0.0, 1.0);
    if (p <= 0.2)
        return p * 30.0 / 0.2 - 60.0;
    if (p <= 0.4)
        return (p - 0.2) * 18.0 / 0.2 - 30.0;
    return (p - 0.4) * 24.0 / 0.6 - 12.0;
}

double ClipExtractorComponent::dbToSliderPosition (double decibels)
{
    // The inverse of sliderPositionToDb, with the same break points: -30 dB gives 0.2 and -12 dB
    // gives 0.4 from either side. Change both functions together, or the thumb will jump away from
    // the value it sets.
    const auto db = std::clamp (decibels, extractor::minimumDb, extractor::maximumDb);
    if (db <= -30.0)
        return (db + 60.0) * 0.2 / 30.0;
    if (db <= -12.0)
        return (db + 30.0) * 0.2 / 18.0 + 0.2;
    return (db + 12.0) * 0.6 / 24.0 + 0.4;
}

ChannelsFormat ClipExtractorComponent::getChannelsFormatFromCount (unsigned int channelCount)
{
    // The cast relies on the enum's order: 2 channels become value 1 and 8 become value 7. Counts
    // of 0, 1 and above 8 fall back to Mono.
    if (channelCount >= 2 && channelCount <= 8)
        return (ChannelsFormat) (channelCount - 1);
    return ChannelsFormat::Mono;
}

//==============================================================================
ClipExtractorComponent::ClipExtractorComponent (Edit& editToUse, juce::AudioDeviceManager* manager)
    : edit (editToUse), deviceManager (manager), selectionOverlay (&editToUse.getEditState(), 48000.0, 0, 0)
{
    addAndMakeVisible (addMarkerButton);
    addAndMakeVisible (deleteMarkerButton);
    addAndMakeVisible (dimToggle);
    addAndMakeVisible (volumeIcon);

    sliderLookAndFeel = std::make_unique<VolumeSliderLookAndFeel>();
    // The lambdas ignore the start and end they are given, since the law has its limits built in.
    // The last one snaps to tenths of a decibel: -3.14 becomes -3.1.
    gainSlider.setNormalisableRange (juce::NormalisableRange<double> (
        extractor::minimumDb, extractor::maximumDb,
        [] (double, double, double position) { return sliderPositionToDb (position); },
        [] (double, double, double decibels) { return dbToSliderPosition (decibels); },
        [] (double, double, double decibels)
        { return std::clamp (std::round (decibels * 10.0) / 10.0, extractor::minimumDb, extractor::maximumDb); }));
    gainSlider.setValue (0.0, juce::sendNotificationAsync);
    gainSlider.onValueChange = [this] { updateEffectivePreviewGain(); };
    // The slider does not own its look and feel; the destructor takes it off again before the
    // object is destroyed.
    gainSlider.setLookAndFeel (sliderLookAndFeel.get());
    gainSlider.setWantsKeyboardFocus (false);
    addAndMakeVisible (gainSlider);

    dimToggle.setWantsKeyboardFocus (false);
    dimToggle.setMouseClickGrabsKeyboardFocus (false);
    dimToggle.onToggle = [this] (bool) { updateEffectivePreviewGain(); };

    addMarkerButton.onClick = [this]
    {
        // The cursor may be unset or negative, and a negative sample cast to uint64_t would become
        // a huge position.
        const auto cursor = selectionOverlay.getCursorSample();
        if (cursor.has_value() && *cursor >= 0 && markerController.addMarkerAtCurrentPosition ((uint64_t) *cursor))
        {
            updateDeleteMarkerButtonState();
            markerOverlay.repaint();
        }
    };
    deleteMarkerButton.onClick = [this]
    {
        if (markerController.deleteSelectedMarkerBySamplePosition())
        {
            updateDeleteMarkerButtonState();
            markerOverlay.repaint();
        }
    };

    addAndMakeVisible (ruler);
    // The drawing layers let the mouse through, leaving it to the interaction layer on top.
    waveformArea.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (waveformArea);
    selectionOverlay.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (selectionOverlay);
    markerOverlay.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (markerOverlay);
    addAndMakeVisible (interactionLayer);

    // Without a device manager the panel still shows files, but the player is not attached to a
    // device.
    if (deviceManager != nullptr)
        previewPlayer.attachToDeviceManager (*deviceManager);

    selectionOverlay.onPlayRequest = [this] { toggleAudition(); };
    selectionOverlay.onChange = [this] { publishImportClipDraft(); };

    // Markers follow the playhead while the preview sounds and the resting cursor otherwise.
    markerOverlay.setCursorSampleProvider (
        [this]() -> std::optional<int64_t>
        {
            if (previewPlayer.isPlaying())
                return previewPlayer.getPlayheadSample();
            return selectionOverlay.getCursorSample();
        });
    // Selecting a marker moves the cursor, so the next audition starts at that marker.
    markerOverlay.onMarkerSelected = [this] (int64_t sample) { selectionOverlay.setCursorSample (sample); };
    markerOverlay.onMarkersChanged = [this] { updateDeleteMarkerButtonState(); };

    preparer = std::make_unique<AudioFilePreparer> (
        [this] (const juce::File& file, AudioFile::Preparation&& preparation)
        { filePrepared (file, std::move (preparation)); });

    playheadPoller = std::make_unique<PlayheadPoller> (*this, edit.getEditState());
    // Sets the player's first gain and the label's first text without waiting for a slider change.
    updateEffectivePreviewGain();
    updateDeleteMarkerButtonState();
}

ClipExtractorComponent::~ClipExtractorComponent()
{
    // The preparer and the poller go first because both call back into this object. The clip is
    // then released while the player and its device are still attached, and the look and feel is
    // taken off before its owner is destroyed.
    preparer.reset();
    playheadPoller.reset();
    releasePreviewClip();
    previewPlayer.detachFromDeviceManager();
    gainSlider.setLookAndFeel (nullptr);
}

//==============================================================================
void ClipExtractorComponent::setSelectedAudioFile (const juce::File& file)
{
    // Choosing the same file again does nothing, even after it was refused; it is not read a
    // second time.
    if (file == selectedFile)
        return;
    selectedFile = file;
    preparer->cancel();

    // An empty file means that nothing is selected: the preview is cleared without a message.
    if (file == juce::File())
    {
        clearPreview();
        return;
    }
    // Tested before existsAsFile, which is also false for a folder and would give the wrong
    // reason.
    if (file.isDirectory())
    {
        refuseSelectedFile ("it is a folder");
        return;
    }
    if (! file.existsAsFile())
    {
        refuseSelectedFile ("the file does not exist");
        return;
    }

    // Empty until the worker has made the file ready: no earlier file goes on sounding, and
    // the draft of the earlier file is withdrawn meanwhile.
    clearPreviewShowing ("Reading " + file.getFileName() + "...");
    preparer->prepare (file);
}

bool ClipExtractorComponent::isPreparingPreview() const
{
    return preparer->isBusy();
}

void ClipExtractorComponent::filePrepared (const juce::File& file, AudioFile::Preparation&& preparation)
{
    // A result for an earlier selection is dropped, so it cannot replace the current file's
    // preview.
    if (file != selectedFile)
        return;
    if (preparation.result.failed())
    {
        refuseSelectedFile (preparation.result.getErrorMessage());
        return;
    }

    // The prepared peaks are still held: the shared file finds them open and only maps itself.
    std::shared_ptr<AudioFile> opened;
    // An exception from opening the file becomes a refusal with its text and does not leave this
    // callback.
    try
    {
        opened = AudioFile::get (file);
    }
    catch (const std::exception& e)
    {
        refuseSelectedFile (e.what());
        return;
    }
    // Covers both a missing object and a file without samples; the file's own reason is used when
    // it has one.
    if (opened == nullptr || opened->getLengthInSamples() <= 0)
    {
        const auto reason = opened != nullptr && opened->getUnreadableReason().isNotEmpty()
                                ? opened->getUnreadableReason()
                                : juce::String ("it holds no samples");
        refuseSelectedFile (reason);
        return;
    }
    showPreview (opened);
}

void ClipExtractorComponent::showPreview (const std::shared_ptr<AudioFile>& file)
{
    // The old clip must be gone from the player and the view before the members are overwritten
    // below.
    releasePreviewClip();
    previewMessage.clear();
    refusal.clear();
    audioFile = file;

    previewClip = AudioClip::create (audioFile, 0, 0, audioFile->getLengthInSamples());
    // The clip runs at the file's own rate, which is also the rate the draft reports.
    previewClip->setSampleRate ((double) audioFile->getFileSampleRate());
    previewClip->setName (selectedFile.getFileName());
    previewClip->setFormat (getChannelsFormatFromCount (audioFile->getChannelCount()));

    waveformView = std::make_unique<AudioClipComponent> (previewClip, extractor::waveform.withAlpha (0.25f));
    waveformView->setSelectionOutlineVisible (false);
    waveformView->setViewRange (0, previewClip->getSessionEndSample());
    waveformView->setInterceptsMouseClicks (false, false);
    // The overlays above repaint often; the waveform below is drawn once per size.
    waveformView->setBufferedToImage (true);
    // The player gets a bare pointer and no ownership; releasePreviewClip takes it back before the
    // clip is let go.
    previewPlayer.setClip (previewClip.get());
    addAndMakeVisible (*waveformView);

    const auto start = previewClip->getSessionStartSample();
    const auto end = previewClip->getSessionEndSample();
    selectionOverlay.setRange (previewClip->getSampleRate(), start, end);
    // Markers belong to the earlier file's samples and do not carry over.
    markerController.clearMarkers();
    updateDeleteMarkerButtonState();
    markerOverlay.setViewRange ((uint64_t) start, (uint64_t) end);
    ruler.setRange (start, end, previewClip->getSampleRate());

    publishImportClipDraft();
    // The new view was added above the overlays; resized gives it its bounds and brings the
    // overlays back to the front.
    resized();
    repaint();
}

void ClipExtractorComponent::releasePreviewClip()
{
    // The player stops and loses its pointer before anything is destroyed; then the view goes,
    // then the clip, then the file. Calling this with nothing loaded does no harm, as each step
    // accepts the empty state.
    previewPlayer.stop();
    previewPlayer.setClip (nullptr);
    if (deviceManager != nullptr)
    {
        // A device callback that began before setClip may still read the old clip; the
        // manager holds this lock around every callback, so once it is ours none is running.
        const juce::ScopedLock waitForCallback (deviceManager->getAudioCallbackLock());
    }
    // Removes the moving cursor at once, without waiting for the next poll.
    selectionOverlay.setPlaybackSample (std::nullopt);

    if (waveformView != nullptr)
        removeChildComponent (waveformView.get());
    waveformView.reset();
    previewClip.reset();
    audioFile.reset();
}

void ClipExtractorComponent::clearPreview()
{
    clearPreviewShowing ({});
}

void ClipExtractorComponent::refuseSelectedFile (const juce::String& reason)
{
    // The full sentence is for the screen; the bare reason is kept in refusal for
    // explainMissingDraft.
    clearPreviewShowing ("Cannot preview " + selectedFile.getFileName() + ": " + reason, reason);
}

void ClipExtractorComponent::clearPreviewShowing (const juce::String& message, const juce::String& reason)
{
    // Releasing comes before publishing, because publishImportClipDraft decides by previewClip:
    // with no clip left, the listener gets a draft without a sample range.
    releasePreviewClip();
    previewMessage = message;
    refusal = reason;

    ruler.setRange (0, 0, 48000.0);
    selectionOverlay.clearSelection();
    markerController.clearMarkers();
    updateDeleteMarkerButtonState();
    markerOverlay.setViewRange (0, 0);

    publishImportClipDraft();
    repaint();
}

//==============================================================================
void ClipExtractorComponent::publishImportClipDraft() const
{
    if (! draftCallback)
        return;

    // The draft takes one of three forms. Without a clip it names only the selected file. With in
    // before out it carries the file, the range and the rate, for example 48000 to 96000. With in
    // at or after out it stays as default-constructed, without even the file.
    ImportClipDraft draft;
    if (previewClip == nullptr)
    {
        draft.sourceFile = selectedFile;
        draftCallback (draft);
        return;
    }

    const auto [in, out] = getBoundaryRange();
    if (in < out)
    {
        draft.sourceFile = selectedFile;
        draft.sampleIn = in;
        draft.sampleOut = out;
        draft.sampleRate = previewClip->getSampleRate();
    }
    draftCallback (draft);
}

std::pair<int64_t, int64_t> ClipExtractorComponent::getBoundaryRange() const
{
    // A boundary that is not set falls back to the clip's edge. The fallback is evaluated even
    // when the boundary is set, so previewClip must not be null here.
    return {selectionOverlay.getInBoundarySample().value_or (previewClip->getSessionStartSample()),
            selectionOverlay.getOutBoundarySample().value_or (previewClip->getSessionEndSample())};
}

// Answers with the first obstacle that applies: no selection, still reading, refused, or an empty
// range. An empty string means there is none to report.
juce::String ClipExtractorComponent::explainMissingDraft() const
{
    const auto name = "\"" + selectedFile.getFileName() + "\"";
    if (selectedFile == juce::File())
        return "No audio file is selected in the File manager. Choose one, then import again.";
    if (isPreparingPreview())
        return name + " is still being read. Import it once its waveform shows in the File manager.";
    if (refusal.isNotEmpty())
        return name + " cannot be imported: " + refusal + ". Choose another file in the File manager.";
    if (previewClip == nullptr)
        return {};
    // The same test as in publishImportClipDraft; the two must agree, or a withheld range would go
    // unexplained.
    if (const auto [in, out] = getBoundaryRange(); ! (in < out))
        return "The in and out boundaries of " + name +
               " leave nothing to import. Clear them, or set the out boundary after the in boundary, then import "
               "again.";
    return {};
}

void ClipExtractorComponent::setOnImportClipDraftChanged (std::function<void (const ImportClipDraft&)> callback)
{
    // The new listener is told the current state at once, without waiting for the next change.
    draftCallback = std::move (callback);
    publishImportClipDraft();
}

bool ClipExtractorComponent::handleWindowShortcut (const juce::KeyPress& key)
{
    const auto alt = juce::ModifierKeys::altModifier;
    // The text character 0 matches any character, so the shortcut holds whatever character Alt
    // makes of the key.
    if (key == juce::KeyPress ('i', alt, 0))
    {
        selectionOverlay.clearInBoundary();
        return true;
    }
    if (key == juce::KeyPress ('o', alt, 0))
    {
        selectionOverlay.clearOutBoundary();
        return true;
    }
    if (key == juce::KeyPress ('x', alt, 0))
    {
        selectionOverlay.clearInOutBoundaries();
        return true;
    }
    // Markers get the key before the selection does; the result tells the caller whether it was
    // used.
    if (markerOverlay.handleKeyPressed (key))
        return true;
    return selectionOverlay.handleKeyPressed (key);
}

// Stops a running preview, or plays from the cursor to the end of the clip; the in and out
// boundaries do not limit it. Without a cursor it starts at 0. With a length of 96000, a cursor at
// 100000 is clamped to 96000 and nothing plays.
void ClipExtractorComponent::toggleAudition()
{
    if (previewClip == nullptr)
        return;
    if (previewPlayer.isPlaying())
    {
        previewPlayer.stop();
        return;
    }
    const auto length = previewClip->getClipLength();
    const auto start = std::clamp<int64_t> (selectionOverlay.getCursorSample().value_or (0), 0, length);
    if (start < length)
        previewPlayer.playRange (start, length);
}

void ClipExtractorComponent::pollPlayhead()
{
    const bool playing = previewClip != nullptr && previewPlayer.isPlaying();
    const auto playhead = playing ? std::optional<int64_t> (previewPlayer.getPlayheadSample()) : std::nullopt;
    // Idle ticks paint nothing: the blink repaints the cursor by itself.
    if (playhead != selectionOverlay.getPlaybackSample())
        selectionOverlay.setPlaybackSample (playhead);
}

//==============================================================================
void ClipExtractorComponent::updateEffectivePreviewGain()
{
    // One value feeds both the player and the label, so they cannot disagree. A slider at -6 dB
    // with dim on gives -26 and the text "-26.0 dB"; 0 shows as "+0.0 dB".
    const auto gain = getEffectivePreviewGainDb();
    previewPlayer.setGainDb ((float) gain);
    gainLabelText = gain <= extractor::infinityThresholdDb ? extractor::infinityLabel()
                                                            : juce::String::formatted ("%+.1f dB", gain);
    repaint (gainLabelBounds);
}

void ClipExtractorComponent::updateDeleteMarkerButtonState()
{
    deleteMarkerButton.setState (markerController.getSelectedMarkerSamplePosition().has_value()
                                     ? RoundedButton::State::normal
                                     : RoundedButton::State::disabled);
}

// Dim is added after the slider's own limit, so the sum can reach -60 - 20 = -80 dB, which the
// label shows as infinity.
double ClipExtractorComponent::getEffectivePreviewGainDb() const
{
    return gainSlider.getValue() + (dimToggle.isToggled() ? extractor::dimDb : 0.0);
}

//==============================================================================
void ClipExtractorComponent::paint (juce::Graphics& g)
{
    g.setColour (extractor::secondaryText);
    g.setFont (Fonts::p (12.0f, Fonts::regular));
    g.drawText (gainLabelText, gainLabelBounds, juce::Justification::centredRight, false);

    // A component paints beneath its children, but the message is set only while no waveform view
    // exists to cover it.
    if (previewMessage.isNotEmpty())
    {
        g.setFont (Fonts::p (14.0f, Fonts::regular));
        g.drawFittedText (previewMessage, waveformArea.getBounds().reduced (12), juce::Justification::centred, 3);
    }
}

void ClipExtractorComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto bar = std::min (height, extractor::controlBarHeight);

    // Slots are cut left to right from the strip as far as it reaches; each control keeps its
    // size, centred on its slot, so a narrow window overlaps them rather than shrinking them.
    const auto strip = std::min (width, extractor::stripWidth);
    // At a width of 800 the strip starts at 276 and the gain text ends at 800. At 300 it starts at
    // 0, the icon's slot gets the last 2 px and later slots get none, so the slider is centred on
    // 300 and hangs over the right edge.
    auto x = width - strip;
    auto remaining = strip;
    // The null entries are gaps, except the last: the gain text is painted and is no component, so
    // its bounds go to gainLabelBounds.
    juce::Component* controls[] = {&addMarkerButton, nullptr, &deleteMarkerButton, nullptr, &dimToggle, nullptr,
                                   &volumeIcon,      nullptr, &gainSlider,         nullptr, nullptr};
    for (size_t i = 0; i < std::size (extractor::stripSlots); ++i)
    {
        const auto& slot = extractor::stripSlots[i];
        const auto slotWidth = std::min (slot.width, remaining);
        const auto centre = x + slotWidth / 2;
        // In a full 32 px bar the 14 px icon sits at y = 9 and the 24 px controls at y = 4.
        const auto controlHeight = controls[i] == &volumeIcon ? extractor::iconSize : extractor::controlHeight;
        const juce::Rectangle<int> bounds (centre - slot.controlWidth / 2, (bar - controlHeight) / 2,
                                           slot.controlWidth, controlHeight);
        if (controls[i] != nullptr)
            controls[i]->setBounds (controls[i] == &volumeIcon ? bounds.withWidth (extractor::iconSize) : bounds);
        else if (i + 1 == std::size (extractor::stripSlots))
            gainLabelBounds = bounds;
        x += slotWidth;
        remaining -= slotWidth;
    }

    // A height of 200 gives the bar 0 to 32, the ruler 32 to 56 and the waveform the rest.
    auto below = getLocalBounds().withTrimmedTop (bar);
    ruler.setBounds (below.removeFromTop (std::min (below.getHeight(), extractor::rulerHeight)));
    waveformArea.setBounds (below);

    const auto area = waveformArea.getBounds();
    if (waveformView != nullptr)
        waveformView->setBounds (area);
    selectionOverlay.setBounds (area);
    markerOverlay.setBounds (area);
    interactionLayer.setBounds (area);
    // The order of these calls is the stacking order: the interaction layer ends on top, where it
    // receives the mouse. The false keeps them from taking the keyboard focus.
    selectionOverlay.toFront (false);
    markerOverlay.toFront (false);
    interactionLayer.toFront (false);

    if (previewClip != nullptr)
        markerOverlay.setViewRange ((uint64_t) previewClip->getSessionStartSample(),
                                    (uint64_t) previewClip->getSessionEndSample());
    else
        markerOverlay.setViewRange (0, 0);
}
