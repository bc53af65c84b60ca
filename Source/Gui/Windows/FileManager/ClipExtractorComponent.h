#pragma once

#include "Audio/ClipPreviewPlayer.h"
#include "Gui/Components/Common/ui/RectToggleButton.h"
#include "Gui/Components/Common/ui/RoundedButton.h"
#include "Gui/Components/Common/ui/SvgIcon.h"
#include "Gui/Windows/FileManager/ClipExtractorInteractionLayer.h"
#include "Gui/Windows/FileManager/ClipSelectionOverlay.h"
#include "Gui/Windows/FileManager/ClipTimelineRuler.h"
#include "Gui/Windows/FileManager/ImportClipMarkerController.h"
#include "Gui/Windows/FileManager/ImportClipMarkerOverlay.h"
#include "Model/AudioFilePreparer.h"
#include "Model/ChannelsFormat.h"
#include "Model/ImportClipDraft.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>

class AudioClip;
class AudioClipComponent;
class AudioFile;
class Edit;

/** The lower band of the File manager: the audio file chosen in the explorer as a waveform
    over a time ruler, with a cursor, in and out boundaries, split markers, and audition from
    the cursor through the audio device at its own preview gain. Whenever the file, the
    cursor or the boundaries change it publishes the import draft: the file and the range
    [in, out) (in only: to the end; out only: from the start; neither: the whole file).

    Only files the media layer reads (WAV and BWF) are previewed; any other file, and any
    file its checks refuse, leaves the extractor empty with the reason shown. A file is made
    ready on a worker first (its checks and its peak file: AudioFilePreparer), so a long
    file's first waveform does not hold the message thread.

    Every change of file stops the audition and takes the clip away from the player, then
    waits for the device callback that may still be reading it (the device manager's
    callback lock) before the clip is released: the device thread never reads a freed clip.

    Message thread only; the preview player's callback runs on the device thread behind the
    player's own lock. */
class ClipExtractorComponent : public juce::Component
{
public:
    /** The device manager may be null: everything works but nothing is heard. */
    ClipExtractorComponent (Edit& edit, juce::AudioDeviceManager* deviceManager);
    ~ClipExtractorComponent() override;

    //==============================================================================
    /** Shows the file (once it is ready) or clears the preview; nothing for the file already
        selected. Any change stops the audition first. */
    void setSelectedAudioFile (const juce::File& file);
    /** Stops the audition and returns to the empty state (the selected file is kept). */
    void clearPreview();

    /** Calls the draft callback with the current draft. */
    void publishImportClipDraft() const;
    /** Stores the callback and publishes at once. */
    void setOnImportClipDraftChanged (std::function<void (const ImportClipDraft&)> callback);
    /** Why the published draft is empty, in words for the user: no file selected, one still
        being read, one that cannot be used (and why), boundaries that leave nothing; empty
        while the draft is a clip. */
    juce::String explainMissingDraft() const;

    /** Alt+I, Alt+O and Alt+X clear the in, the out or both boundaries (consumed even with
        nothing to clear); other keys go to the markers (Tab, Delete, Backspace, M), then to
        the cursor (Space, I, O). */
    bool handleWindowShortcut (const juce::KeyPress& key);

    /** Hands the slider's gain (-20 dB with "DIM") to the player and updates the label. */
    void updateEffectivePreviewGain();
    /** "Delete Marker" is enabled exactly while a marker is selected. */
    void updateDeleteMarkerButtonState();
    double getEffectivePreviewGainDb() const;

    /** Space: stops a running audition, else plays from the cursor (or 0) to the file's end. */
    void toggleAudition();

    /** 2 to 8 channels: Stereo to SevenOne; any other count Mono. */
    static ChannelsFormat getChannelsFormatFromCount (unsigned int channelCount);

    /** The gain slider's three-segment law: position 0 to 1 against -60 to +12 dB. */
    static double sliderPositionToDb (double position);
    static double dbToSliderPosition (double decibels);

    //==============================================================================
    const juce::File& getSelectedFile() const noexcept { return selectedFile; }
    /** The previewed clip: the whole selected file from session sample 0; null while empty. */
    const std::shared_ptr<AudioClip>& getPreviewClip() const noexcept { return previewClip; }
    /** True while the selected file is being made ready. */
    bool isPreparingPreview() const;
    /** What the waveform area says instead of a waveform (why a file is not previewed, or
        that it is being read); empty while previewing or with nothing selected. */
    const juce::String& getPreviewMessage() const noexcept { return previewMessage; }
    const juce::String& getGainLabelText() const noexcept { return gainLabelText; }

    ClipSelectionOverlay& getSelectionOverlay() noexcept { return selectionOverlay; }
    ImportClipMarkerController& getMarkerController() noexcept { return markerController; }
    ImportClipMarkerOverlay& getMarkerOverlay() noexcept { return markerOverlay; }
    ClipExtractorInteractionLayer& getInteractionLayer() noexcept { return interactionLayer; }
    ClipTimelineRuler& getRuler() noexcept { return ruler; }
    juce::Slider& getGainSlider() noexcept { return gainSlider; }
    RectToggleButton& getDimToggle() noexcept { return dimToggle; }
    RoundedButton& getAddMarkerButton() noexcept { return addMarkerButton; }
    RoundedButton& getDeleteMarkerButton() noexcept { return deleteMarkerButton; }
    ClipPreviewPlayer& getPreviewPlayer() noexcept { return previewPlayer; }
    AudioClipComponent* getWaveformView() const noexcept { return waveformView.get(); }
    juce::Rectangle<int> getWaveformArea() const { return waveformArea.getBounds(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    //==============================================================================
    class PlayheadPoller;
    class VolumeSliderLookAndFeel;

    void filePrepared (const juce::File& file, AudioFile::Preparation&& preparation);
    void showPreview (const std::shared_ptr<AudioFile>& file);
    /** Stops the audition, takes the clip from the player, waits for a running device
        callback, then drops the clip and its view. */
    void releasePreviewClip();
    /** clearPreview with the text shown in the waveform area, and why the file cannot be
        used when that is the reason. */
    void clearPreviewShowing (const juce::String& message, const juce::String& reason = {});
    /** The selected file cannot be previewed, nor imported, for that reason. */
    void refuseSelectedFile (const juce::String& reason);
    /** The range the draft takes from the previewed file: the in boundary or the file's start,
        the out boundary or its end. Only while previewing. */
    std::pair<int64_t, int64_t> getBoundaryRange() const;
    void pollPlayhead();

    Edit& edit;
    juce::AudioDeviceManager* deviceManager;

    RoundedButton addMarkerButton {"Add Marker", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
    RoundedButton deleteMarkerButton {"Delete Marker", RoundedButton::State::normal,
                                      RoundedButton::ButtonType::secondary, 12.0f};
    RectToggleButton dimToggle {"DIM", juce::Colour (0xffd7a256).withAlpha (0.9f)};
    SvgIcon volumeIcon {SVG_Assets::volume, juce::Colour (0xff8e8694)};
    juce::Slider gainSlider {juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
    ClipTimelineRuler ruler;
    juce::Component waveformArea;
    ClipSelectionOverlay selectionOverlay;
    ImportClipMarkerController markerController;
    ImportClipMarkerOverlay markerOverlay {markerController};
    ClipExtractorInteractionLayer interactionLayer {&markerOverlay, &selectionOverlay};

    juce::File selectedFile;
    std::shared_ptr<AudioFile> audioFile;
    std::shared_ptr<AudioClip> previewClip;
    std::unique_ptr<AudioClipComponent> waveformView;
    ClipPreviewPlayer previewPlayer;
    std::unique_ptr<PlayheadPoller> playheadPoller;
    std::unique_ptr<VolumeSliderLookAndFeel> sliderLookAndFeel;
    std::unique_ptr<AudioFilePreparer> preparer;

    juce::Rectangle<int> gainLabelBounds;
    juce::String gainLabelText;
    juce::String previewMessage;
    juce::String refusal;
    std::function<void (const ImportClipDraft&)> draftCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipExtractorComponent)
};
