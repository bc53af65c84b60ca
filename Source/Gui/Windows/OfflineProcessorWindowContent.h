#pragma once

#include "Audio/IOfflineProcessorListener.h"
#include "Audio/OfflineJobReaper.h"
#include "Audio/TrackChainPreviewPlayer.h"
#include "Editing/RenderResultCommands.h"
#include "Editing/SelectionManager.h"
#include "Gui/Components/Common/ui/Checkbox.h"
#include "Gui/Components/Common/ui/EditableText.h"
#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Components/Common/ui/RoundedButton.h"
#include "Gui/Panels/PluginChain/OfflineProcessorPluginChainListController.h"
#include "Gui/Panels/PluginChain/PluginChainList.h"
#include "Model/NarrowedClips.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class Edit;
class OfflineRenderJob;
class PluginCatalog;
class PluginEditorWindowsManager;
class ProjectAudioService;
class RebuildClipsRenderJob;

/** The content of the "Offline Processor" tool window: a chain of plug-ins of its own that
    processes the time selection of the first selected audio track.

    "Preview" plays the processed selection live on the audio device (a second callback of
    the device manager, at the device's rate). "Apply" renders it on a worker thread into
    new 24-bit WAV files in "exports/Media/Audio Files" below the edit's working directory
    and writes the result back as one undo step: with "Group and write new clip" the range
    becomes one new clip ("Flatten Track"); without, every clip in it is re-rendered from its
    source with handles of "Handle (s)" seconds (or its whole file) and re-pointed
    ("Rebuild Clips"), its gain applied by the render when "Apply Clip Gain" is ticked.
    The preview always plays the clips with their gain: that is how the grouped render
    renders them and how the rebuilt clips sound afterwards.

    Every plug-in of the chain processes every block. The chain is judged against the first
    selected audio track as it is when Preview or Apply is clicked (and shown so in its rows
    whenever the selection or the edit changes), not against the track chosen when a
    plug-in was added: a plug-in that cannot take that track's channels, or could not be
    made, keeps either from starting, and the status line names it and says why. A render
    whose processor was skipped all the same fails with the reason; it is never reported
    as rendered.

    A render writes as many channels as the track's format has. When a clip it would replace
    has more (its source file's count: a stereo clip on a track an import made Mono), Apply
    first asks in the window, naming the clips, their channels and the track's, and renders
    only once the user agrees; declined, nothing is made on disk and the status line says
    why. The agreement covers those clips only, at the channels they had when asked, on a
    track of the channels it had then: the write-back refuses any other clip the files would
    narrow (one pasted into the range, or the track's format undone, during the render),
    naming it, and leaves nothing registered with the project's audio identities.

    "Rendered successfully" stays until the next render, or until an Undo takes the
    write-back back: the status line is cleared then.

    While a preview plays or a render runs the chain is locked (its processors are in use):
    "+" and the row menus are disabled until both are over. Cancel asks the render's thread
    to stop between two blocks and returns at once; a thread still inside a plug-in is
    left to finish its block (never killed) and the chain stays locked until it has. Every
    report of a render names its job: only the current job's are acted on, so after a
    cancel the status stays "Process cancelled" and nothing is written.

    Message thread only, except the preview's device callback (TrackChainPreviewPlayer).
    The window lives until shutdown (closing it hides it); it goes before the audio engine.
*/
class OfflineProcessorWindowContent : public juce::Component,
                                      private SelectionManager::Listener,
                                      private juce::ChangeListener
{
public:
    enum class StatusKind
    {
        none = 0,
        progress = 1,
        finished = 2,
        cancelled = 3,
        error = 4
    };

    /** One render's reports, numbered with its job; the window acts only on the current
        job's. Message thread (the jobs post every call there). */
    class JobReports final : public IOfflineProcessorListener
    {
    public:
        JobReports (OfflineProcessorWindowContent& owner, uint64_t job);

        void onPreviewFinished() override {}
        void onRenderProgress (float progress) override;
        void onRenderFinished() override;
        void onRenderError (const juce::String& message) override;

    private:
        juce::WeakReference<OfflineProcessorWindowContent> owner;
        uint64_t job = 0;
    };

    /** The catalog is the process's shared one (PluginCatalog::getShared) when none is given.
        The rendered files are registered with the project's audio identities (projectAudio),
        so that the clips they become resolve after a save and reopen; each is noted there
        before it is made (ProjectAudioService::noteMediaWritten). */
    OfflineProcessorWindowContent (Edit& edit, ProjectAudioService& projectAudio, PluginEditorWindowsManager& pluginEditors,
                                   SelectionManager& selection, juce::AudioDeviceManager* deviceManager,
                                   const PluginCatalog* catalog = nullptr);
    /** Stops the preview and waits for every render thread to return between two blocks. */
    ~OfflineProcessorWindowContent() override;

    //==============================================================================
    /** "Preview": plays the first selected audio track's time selection through the chain;
        nothing while rendering or while a render's thread is still ending. Without an audio
        track or a time selection, or with a plug-in that cannot process the track, the
        status line says what is missing. */
    void startPreview();
    void stopPreview();

    /** "Apply": starts the render; nothing while busy. Without a first selected audio track,
        a time selection, a project folder or (when the clips are rebuilt) a clip with audio
        in the selection, or with a plug-in that cannot process the track, the status line
        says what is missing and nothing is made on disk.
        When the render would have fewer channels than clips it replaces, it asks first (see
        above). A render that cannot be written back says why there too. */
    void apply();

    /** "Cancel" during a render. */
    void cancelRender();

    bool isPreviewing() const noexcept { return previewPlayer.isPlaying(); }
    /** A render of this window runs (its job is the current one). */
    bool isRendering() const noexcept { return currentJob != 0; }
    /** Previewing, rendering, or a finished or cancelled render's thread not ended yet. */
    bool isBusy() const noexcept { return isPreviewing() || isRendering() || ! reaper.isEmpty(); }

    /** The number of the current render's job, 0 without one. */
    uint64_t getCurrentJobSerial() const noexcept { return currentJob; }

    StatusKind getStatusKind() const noexcept { return statusKind; }

    //==============================================================================
    OfflineProcessorPluginChainListController& getChainController() noexcept { return chainController; }
    PluginChainList& getChainList() noexcept { return chainList; }
    Checkbox& getGroupCheckbox() noexcept { return groupCheckbox; }
    Checkbox& getClipGainCheckbox() noexcept { return clipGainCheckbox; }
    Checkbox& getWholeFileCheckbox() noexcept { return wholeFileCheckbox; }
    EditableText& getHandleField() noexcept { return handleField; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    RoundedButton& getPreviewButton() noexcept { return previewButton; }
    RoundedButton& getApplyButton() noexcept { return applyButton; }
    LocalModalLayer& getModalLayer() noexcept { return modalLayer; }
    TrackChainPreviewPlayer& getPreviewPlayer() noexcept { return previewPlayer; }

    /** The painted "Plugin Chain" container. */
    juce::Rectangle<int> getChainContainerBounds() const;

    /** The folder renders are written to: "exports/Media/Audio Files" below the working
        directory; none without one. */
    static juce::File renderFolderFor (const Edit& edit);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    //==============================================================================
    struct RenderRequest
    {
        juce::String trackId;
        int64_t start = 0;
        int64_t end = 0;
        double sampleRate = 48000.0;
        juce::File outputFile;   ///< grouped only
        juce::String audioFileId; ///< grouped only
        bool clipGainApplied = false;
        ChannelLoss channelLoss; ///< the clips the user agreed may lose channels, if any
    };

    /** The first selected track as an audio track, with the time selection; empty when
        either is missing, with the reason in whyNot. */
    struct Target
    {
        std::shared_ptr<AudioTrack> track;
        int64_t start = 0;
        int64_t end = 0;
    };
    std::optional<Target> resolveTarget (juce::String& whyNot) const;
    /** Apply, with the clips the user has agreed may lose channels: asks again when the
        render would narrow a clip beyond those (the selection or the clips changed while
        the question was open). */
    void applyAgreeing (const NarrowedClips& agreed);
    /** Asks whether the clips may lose channels; the render starts only on "Apply". */
    void askBeforeNarrowing (const AudioTrack& track, NarrowedClips narrowed);
    /** Shows why Preview or Apply did nothing, until the next status or a start. */
    void refuse (const juce::String& reason);
    void clearRefusal();
    /** Judges the chain against the target's track; why it cannot process it, if it cannot. */
    juce::String judgeChainFor (const AudioTrack& track);
    /** Judges the chain against the first selected audio track, for its rows. */
    void judgeChainForSelection();

    void trackSelectionChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void handleProgress (uint64_t job, float progress);
    void handleFinished (uint64_t job);
    void handleError (uint64_t job, const juce::String& message);
    void retireCurrentJob();
    void setStatus (StatusKind kind, float progress = 0.0f, const juce::String& message = {});

    void bindListCallbacks();
    void bindPreviewButton();
    void bindCancelButton();
    void refreshList();
    void updateRenderStatus();
    void updateBusyState();
    void showHandleCallout();
    void togglePreview();
    void toggleEditorFor (const std::vector<TrackPluginRef>& refs);

    bool isGrouped() const { return groupCheckbox.getToggleState(); }
    bool isHandleFieldShown() const { return ! isGrouped() && ! wholeFileCheckbox.getToggleState(); }
    bool isHandleRowShown() const { return isHandleFieldShown() || clipGainCheckbox.isVisible(); }
    int leftCheckboxX() const;

    Edit& edit;
    ProjectAudioService& projectAudio;
    SelectionManager& selection;
    PluginEditorWindowsManager& pluginEditors;
    juce::AudioDeviceManager* deviceManager = nullptr;
    const PluginCatalog& catalog;

    // Before the chain controller, which shows its panels and messages in it: the host
    // outlives the controller.
    LocalModalLayer modalLayer;
    OfflineProcessorPluginChainListController chainController;
    PluginChainList chainList;
    Checkbox groupCheckbox, clipGainCheckbox, wholeFileCheckbox;
    EditableText handleField {"2"};
    juce::Label statusLabel;
    RoundedButton previewButton {"Preview", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
    RoundedButton applyButton {"Apply", RoundedButton::State::normal, RoundedButton::ButtonType::primary, 12.0f};

    StatusKind statusKind = StatusKind::none;
    bool statusIsRefusal = false;
    float statusProgress = 0.0f;
    juce::String statusError;

    RenderRequest request;
    juce::String appliedStep; ///< the undo step of the last write-back while its status shows
    bool rebuildMode = false;
    uint64_t currentJob = 0;
    uint64_t lastJob = 0;
    std::unique_ptr<JobReports> currentReports;
    std::unique_ptr<OfflineRenderJob> groupedJob;
    std::unique_ptr<RebuildClipsRenderJob> rebuildJob;
    OfflineJobReaper reaper;

    TrackChainPreviewPlayer previewPlayer;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OfflineProcessorWindowContent)
    JUCE_DECLARE_NON_COPYABLE (OfflineProcessorWindowContent)
};
