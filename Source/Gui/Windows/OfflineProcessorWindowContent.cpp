/*
 * Runs one plug-in chain over the selected time range of an audio track, either live through
 * previewPlayer or offline through a job thread whose result a command writes to the track. Apply
 * leads from applyAgreeing, which checks, fills `request` and starts a job, through JobReports to
 * handleFinished, which runs the command. The player and the jobs use the same processors, so a
 * preview is stopped before a render starts and the chain is locked while busy. currentJob
 * separates the live job from retired ones, which `reaper` holds until their threads end. After a
 * change of state the preview button is bound again and updateBusyState runs, in that order.
 */
#include "Gui/Windows/OfflineProcessorWindowContent.h"

#include "Audio/OfflineRenderJob.h"
#include "Audio/PluginCatalog.h"
#include "Audio/ProjectMedia.h"
#include "Audio/RebuildClipsRenderJob.h"
#include "Audio/WavAudioWriter.h"
#include "Editing/PluginEditorWindowsManager.h"
#include "Editing/RenderResultCommands.h"
#include "Editing/SelectionManager.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Components/Common/ui/PrimaryContainer.h"
#include "Gui/Components/Common/ui/TextEditTooltip.h"
#include "Gui/Components/Common/ui/TextInputPolicies.h"
#include "Gui/Panels/PluginChain/PluginPickerModal.h"
#include "Model/AudioTrack.h"
#include "Model/ChannelsFormat.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Persistence/ProjectAudioService.h"

#include <algorithm>

namespace
{
namespace offlinewindow
{
    const juce::Colour labelText {0xff8e8694};
    constexpr int checkboxSize = 18;
    // Shared by resized and paint, which must agree on the row height because the captions are
    // painted and not child components.
    constexpr int rowHeight = 24;
    constexpr int gap = 8;
    const juce::String writeBackFailed = "Could not apply the render to the track";
    const juce::String noAudioTrack = "Select an audio track to process";
    const juce::String noTimeSelection = "Select a time range on the track to process";
    const juce::String noProjectFolder = "No project is open: there is no folder to render into";

    juce::String channels (int count)
    {
        return juce::String (count) + (count == 1 ? " channel" : " channels");
    }
} // namespace offlinewindow
} // namespace

//==============================================================================
OfflineProcessorWindowContent::JobReports::JobReports (OfflineProcessorWindowContent& ownerToTell, uint64_t jobNumber)
    : owner (&ownerToTell), job (jobNumber)
{
}

// The owner reads as null once the window is gone, and the report is dropped. The job number goes
// along so that the window can ignore a job it has already retired.
void OfflineProcessorWindowContent::JobReports::onRenderProgress (float progress)
{
    if (auto* content = owner.get())
        content->handleProgress (job, progress);
}

void OfflineProcessorWindowContent::JobReports::onRenderFinished()
{
    if (auto* content = owner.get())
        content->handleFinished (job);
}

void OfflineProcessorWindowContent::JobReports::onRenderError (const juce::String& message)
{
    if (auto* content = owner.get())
        content->handleError (job, message);
}

//==============================================================================
OfflineProcessorWindowContent::OfflineProcessorWindowContent (Edit& editToUse, ProjectAudioService& projectAudioToUse,
                                                              PluginEditorWindowsManager& editors,
                                                              SelectionManager& selectionToUse,
                                                              juce::AudioDeviceManager* manager,
                                                              const PluginCatalog* catalogToList)
    : edit (editToUse), projectAudio (projectAudioToUse), selection (selectionToUse), pluginEditors (editors), deviceManager (manager),
      catalog (catalogToList != nullptr ? *catalogToList : PluginCatalog::getShared()),
      chainController (editToUse, editors)
{
    previewPlayer.attachToDeviceManager (deviceManager);
    // The preview ended by itself: the button must offer "Preview" again and the chain can be
    // unlocked.
    previewPlayer.onFinished = [this]
    {
        bindPreviewButton();
        updateBusyState();
    };
    // After a cancel or a finished render both buttons stay disabled until the last retired thread
    // has ended; this call enables them again.
    reaper.onIdle = [this] { updateBusyState(); };

    // Asked afresh at each call, so it follows the selection. The first selected track decides,
    // whatever its kind, and without one the answer is Stereo.
    chainController.setChannelsFormatProvider (
        [this]
        {
            const auto ids = selection.getSelectedTrackIds();
            const auto track = ids.empty() ? nullptr : TrackLookup::findTrackById (edit, ids.front());
            return track != nullptr ? track->getFormat() : ChannelsFormat::Stereo;
        });
    // The button's rectangle goes unused, as the picker opens in the modal layer. The insert
    // format is read when the picker opens, not now.
    chainController.setRequestPluginPickerFn (
        [this] (const juce::Rectangle<int>&, std::function<void (const PluginCatalogEntry&)> onChosen)
        { showPluginPickerModal (modalLayer, catalog, std::move (onChosen), chainController.getInsertFormat()); });
    chainController.setRowsChangedFn ([this] { refreshList(); });
    chainController.setMessageHost (&modalLayer);
    chainController.setOpenProjectedRowFn ([this] (const std::vector<TrackPluginRef>& refs) { toggleEditorFor (refs); });

    bindListCallbacks();
    bindPreviewButton();

    applyButton.onClick = [this] { apply(); };
    // Whole files need no handle, so the field comes or goes in resized; its caption is painted,
    // hence the repaint as well.
    wholeFileCheckbox.onClick = [this]
    {
        resized();
        repaint();
    };
    // A grouped render applies clip gain whatever this box says, so the choice is offered for
    // rebuilt clips alone.
    groupCheckbox.onClick = [this]
    {
        clipGainCheckbox.setVisible (! isGrouped());
        resized();
        repaint();
    };

    // Two seconds to begin with. The field is read-only because a click opens a call-out for
    // editing; applyAgreeing parses the text it holds.
    handleField.setContent ("2");
    handleField.setReadOnly (true);
    handleField.addMouseListener (this, false);

    statusLabel.setFont (juce::Font (12.0f));
    statusLabel.setColour (juce::Label::textColourId, offlinewindow::labelText);
    statusLabel.setJustificationType (juce::Justification::centredLeft);

    addAndMakeVisible (chainList);
    addAndMakeVisible (wholeFileCheckbox);
    addAndMakeVisible (handleField);
    addAndMakeVisible (groupCheckbox);
    addAndMakeVisible (clipGainCheckbox);
    addAndMakeVisible (statusLabel);
    addAndMakeVisible (previewButton);
    addAndMakeVisible (applyButton);
    // Added last so that it lies above the other children; resized gives it the whole window.
    addAndMakeVisible (modalLayer);

    // Comes after the callbacks above are set, so that whatever this first refresh reports reaches
    // the list.
    chainController.refresh();
    selection.addListener (this);
    edit.getUndoManager().addChangeListener (this);
    // The listeners hear later changes only, so the selection that exists already is judged by
    // hand.
    judgeChainForSelection();
    setSize (480, 500);
}

// Outside callers are unhooked first, then the player is silenced, then the jobs end, so nothing
// calls into a window that is half destroyed.
OfflineProcessorWindowContent::~OfflineProcessorWindowContent()
{
    edit.getUndoManager().removeChangeListener (this);
    selection.removeListener (this);
    handleField.removeMouseListener (this);
    // Cleared before the stop, so that stopping cannot call back into the buttons and the chain.
    previewPlayer.onFinished = nullptr;
    previewPlayer.stop();
    previewPlayer.detachFromDeviceManager();

    // The processors go with the engine after this window: every thread using them must
    // have returned first. Asked to exit, each does after its current block.
    reaper.onIdle = nullptr;
    // Just the current job is held here; one that finished, failed or was cancelled has already
    // moved to the reaper.
    if (groupedJob != nullptr)
        groupedJob->cancel();
    if (rebuildJob != nullptr)
        rebuildJob->cancel();
    groupedJob.reset();
    rebuildJob.reset();
}

//==============================================================================
juce::File OfflineProcessorWindowContent::renderFolderFor (const Edit& edit)
{
    // An empty file means there is no project folder, which applyAgreeing turns into a refusal.
    return projectMedia::getAudioFilesFolder (edit);
}

// Takes the first selected track and the edit's time selection. whyNot is written only when the
// result is empty. The target shares ownership of the track, so the track stays alive while a
// caller uses it.
std::optional<OfflineProcessorWindowContent::Target>
OfflineProcessorWindowContent::resolveTarget (juce::String& whyNot) const
{
    const auto ids = selection.getSelectedTrackIds();
    const auto selected = ids.empty() ? nullptr : TrackLookup::findTrackById (edit, ids.front());
    // Null both when nothing is selected and when the track is of another kind; `selected` tells
    // the two apart for the message.
    auto track = std::dynamic_pointer_cast<AudioTrack> (selected);
    if (track == nullptr)
    {
        whyNot = selected == nullptr ? offlinewindow::noAudioTrack
                                     : "\"" + selected->getName() + "\" is not an audio track: select one to process";
        return std::nullopt;
    }

    const auto range = edit.getEditState().getSelectionRange();
    // A range whose start equals its end is a mere cursor position and counts as no selection.
    if (! range.has_value() || range->start == range->end)
    {
        whyNot = offlinewindow::noTimeSelection;
        return std::nullopt;
    }
    return Target {std::move (track), range->start, range->end};
}

void OfflineProcessorWindowContent::refuse (const juce::String& reason)
{
    setStatus (StatusKind::error, 0.0f, reason);
    // Must follow setStatus, which resets this flag.
    statusIsRefusal = true;
}

void OfflineProcessorWindowContent::clearRefusal()
{
    // Progress, a result or a render error stays; only a refusal is withdrawn.
    if (statusIsRefusal)
        setStatus (StatusKind::none);
}

// Leaves the controller judged for this track's format and returns its objection, or an empty
// string when the chain can process.
juce::String OfflineProcessorWindowContent::judgeChainFor (const AudioTrack& track)
{
    chainController.judgeFor (track.getFormat());
    return chainController.whyCannotProcess();
}

void OfflineProcessorWindowContent::judgeChainForSelection()
{
    const auto ids = selection.getSelectedTrackIds();
    const auto track =
        ids.empty() ? nullptr : std::dynamic_pointer_cast<AudioTrack> (TrackLookup::findTrackById (edit, ids.front()));
    // Without an audio track there is no format to judge against, so the controller gets none.
    chainController.judgeFor (track != nullptr ? std::optional (track->getFormat()) : std::nullopt);
}

void OfflineProcessorWindowContent::trackSelectionChanged()
{
    judgeChainForSelection();
}

void OfflineProcessorWindowContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // An import or its undo may have changed the track's format.
    judgeChainForSelection();

    // The write-back was undone: what the status says is no longer what the track holds.
    auto& undoManager = edit.getUndoManager();
    // An undone step becomes the next one to redo, so a match by description shows that the
    // write-back is gone. After "Rebuild Clips" one undo makes the redo description equal to
    // appliedStep and clears the status; undoing a later edit with another name leaves it.
    if (statusKind == StatusKind::finished && appliedStep.isNotEmpty() && undoManager.canRedo() &&
        undoManager.getRedoDescription() == appliedStep)
        setStatus (StatusKind::none);
}

//==============================================================================
void OfflineProcessorWindowContent::togglePreview()
{
    if (isPreviewing())
        stopPreview();
    else
        startPreview();
}

void OfflineProcessorWindowContent::startPreview()
{
    // The processors can serve one user at a time, so a start while they are in use is ignored.
    if (isBusy())
        return;
    juce::String whyNot;
    const auto target = resolveTarget (whyNot);
    if (! target.has_value())
        return refuse (whyNot);
    if (const auto why = judgeChainFor (*target->track); why.isNotEmpty())
        return refuse (why);
    clearRefusal();

    // With clip gain in both modes: the grouped render applies it, and rebuilt clips either
    // carry it in their files or keep their envelopes.
    const bool applyClipGain = true;
    const auto& processors = chainController.getOrderedProcessors();
    // The player gets its own list of the processors, the channel count of the track's format and
    // the block size held by the controller.
    previewPlayer.start (target->track, target->start, target->end, applyClipGain,
                         {processors.begin(), processors.end()}, ChannelCount (target->track->getFormat()),
                         chainController.getPreparedBlockSize());
    bindPreviewButton();
    updateBusyState();
}

void OfflineProcessorWindowContent::stopPreview()
{
    previewPlayer.stop();
    bindPreviewButton();
    updateBusyState();
}

//==============================================================================
void OfflineProcessorWindowContent::apply()
{
    // Nothing is agreed yet, so any clip that would lose channels leads to the question.
    applyAgreeing ({});
}

// Runs once from "Apply" and again if the user accepts the question. The second pass repeats every
// check, since the selection, the clips or the chain may have changed while the question was open.
// Whatever can refuse comes before the folder is made, the preview stopped and the job started.
void OfflineProcessorWindowContent::applyAgreeing (const NarrowedClips& agreed)
{
    // A retired job's thread may still be inside the processors, so a new render waits until the
    // reaper is empty.
    if (isRendering() || ! reaper.isEmpty())
        return;
    juce::String whyNot;
    const auto target = resolveTarget (whyNot);
    if (! target.has_value())
        return refuse (whyNot);
    const auto folder = renderFolderFor (edit);
    if (folder == juce::File())
        return refuse (offlinewindow::noProjectFolder);

    // A rebuild without a clip to render would write nothing back: refused before any
    // folder is made. (A grouped render flattens whatever the range plays, even silence.)
    const auto sampleRate = edit.getEditState().getProjectSampleRate();
    // The specs are built just to see whether there are any; the job makes its own when it runs.
    if (! isGrouped()
        && RebuildClipsRenderJob::buildClipSpecs (*target->track, target->start, target->end, 0.0, true, sampleRate)
               .empty())
        return refuse ("\"" + target->track->getName() + "\" has no clip with audio in the time selection");

    // Judged against this track, whichever was chosen when the plug-ins were added: a plug-in
    // that cannot take its channels would be skipped.
    if (const auto why = judgeChainFor (*target->track); why.isNotEmpty())
        return refuse ("Nothing rendered: " + why);

    // Asked before anything is made: a file narrower than a clip it replaces drops that
    // clip's other channels from the project.
    const int channels = ChannelCount (target->track->getFormat());
    auto narrowed = NarrowedClips::find (*target->track, channels, target->start, target->end);
    // Agreement covers the clips that were shown. If the user accepted for one clip and the range
    // now takes in a second, the new set is not within the agreed one and the question comes
    // again.
    if (! narrowed.isEmpty() && ! narrowed.isWithin (agreed))
        return askBeforeNarrowing (*target->track, std::move (narrowed));
    // No check below can refuse, so an earlier refusal no longer applies.
    clearRefusal();

    // A folder that cannot be made shows as the job's own error.
    folder.createDirectory();

    // The render uses the processors the preview plays through.
    previewPlayer.stop();

    // A snapshot for the write-back: the selection may change during the render, and
    // handleFinished must work on the track and range that were rendered. The track is kept by id
    // and looked up again then.
    request = {};
    request.trackId = target->track->getId();
    request.start = target->start;
    request.end = target->end;
    request.sampleRate = sampleRate;
    // What the user was asked about and agreed to, and nothing else.
    request.channelLoss = narrowed.isEmpty() ? ChannelLoss::refused() : ChannelLoss::agreedFor (agreed);

    // Copied here, so the job's list does not depend on the controller's.
    const auto processors = chainController.getOrderedProcessors();
    // Every file a render makes is noted before it exists: a first save of the project
    // then knows the media as this session's, even a render's that was cancelled or failed.
    const auto writer = [&audio = projectAudio] {
        return std::make_unique<WavAudioWriter> (24,
                                                 [&audio] (const juce::File& file) { audio.noteMediaWritten (file); });
    };
    // Counting starts at 1, which leaves 0 free to mean that no job is current.
    currentJob = ++lastJob;
    // Made before the job, which is given a pointer to it.
    currentReports = std::make_unique<JobReports> (*this, currentJob);

    if (isGrouped())
    {
        rebuildMode = false;
        // A fresh id names both the file and the audio entry written back, so renders do not
        // overwrite one another.
        request.audioFileId = juce::Uuid().toString();
        request.outputFile = folder.getChildFile (request.audioFileId + ".wav");
        request.clipGainApplied = true;
        groupedJob =
            std::make_unique<OfflineRenderJob> (writer(), target->track, request.start, request.end, true, processors,
                                                request.sampleRate, channels, request.outputFile, currentReports.get());
        // Started last, when the request, the number and the reports are all in place for whatever
        // the thread sends.
        groupedJob->startThread();
    }
    else
    {
        rebuildMode = true;
        const bool wholeFile = wholeFileCheckbox.getToggleState();
        // Reads "2" as 2.0, and text that is not a number as 0.0. With whole files the field is
        // ignored.
        const double handleSeconds = wholeFile ? 0.0 : handleField.getText().getDoubleValue();
        request.clipGainApplied = clipGainCheckbox.getToggleState();
        rebuildJob = std::make_unique<RebuildClipsRenderJob> (
            target->track, request.start, request.end, handleSeconds, wholeFile, request.clipGainApplied, processors,
            request.sampleRate, channels, folder, currentReports.get(), writer);
        rebuildJob->startThread();
    }

    // While a render runs the preview button is the cancel button.
    bindCancelButton();
    updateBusyState();
}

// Starts nothing itself: it shows the question and returns, and "Apply" in the call-out enters
// applyAgreeing again with these clips as the agreed ones.
void OfflineProcessorWindowContent::askBeforeNarrowing (const AudioTrack& track, NarrowedClips narrowed)
{
    using offlinewindow::channels;
    const auto count = narrowed.getChannelCount();
    const auto trackName = "\"" + track.getName() + "\"";
    // Chooses between "has" and "have", "its" and "their" by the number of names listed, not the
    // number of channels.
    const bool one = narrowed.getNameCount() == 1;

    // Said in the status line too: it stays there when the question is declined or closed.
    refuse ("Nothing rendered: " + narrowed.describeClips() + (one ? " has" : " have") + " more channels than " +
            trackName + " (" + getChannelsFormatDisplayName (track.getFormat()) + ")");

    MessageCallOut::Config question;
    question.title = "Channels would be lost";
    question.message = trackName + " is " + getChannelsFormatDisplayName (track.getFormat()) +
                       ", so the render writes " + channels (count) + ". " + narrowed.describeClips() +
                       (one ? " would keep its " : " would keep their ") +
                       NarrowedClips::describeFirstChannels (count) + " only: only Undo could bring " +
                       (one ? "its" : "their") + " other channels back. Apply anyway?";
    question.severity = 2;
    question.showSecondaryButton = true;
    question.primaryLabel = "Apply";
    question.primaryIsDestructive = true;
    // `narrowed` is moved away here, so the texts above must be built first. The weak reference
    // makes an answer after the window has closed do nothing.
    question.primaryCallback =
        [safe = juce::WeakReference<OfflineProcessorWindowContent> (this), agreed = std::move (narrowed)]
    {
        if (auto* content = safe.get())
            content->applyAgreeing (agreed);
    };
    modalLayer.showModalPanel (std::make_unique<MessageCallOut> (std::move (question)));
}

void OfflineProcessorWindowContent::cancelRender()
{
    if (! isRendering())
        return;

    // Never a wait here and never a kill: the thread stops after its current block.
    if (groupedJob != nullptr)
        groupedJob->cancel();
    if (rebuildJob != nullptr)
        rebuildJob->cancel();
    // Before the status is set: once the job's number is retired, a late progress report cannot
    // replace the cancelled message.
    retireCurrentJob();
    setStatus (StatusKind::cancelled);
    bindPreviewButton();
    // The thread may still be finishing its block, so both buttons now stay disabled until the
    // reaper reports idle.
    updateBusyState();
}

void OfflineProcessorWindowContent::retireCurrentJob()
{
    // No job has the number 0, so any report still under way is ignored from here on.
    currentJob = 0;
    currentReports.reset();
    // Ownership passes to the reaper, so this returns without waiting for the thread. At most one
    // of the two jobs is set.
    reaper.reap (std::move (groupedJob));
    reaper.reap (std::move (rebuildJob));
}

//==============================================================================
void OfflineProcessorWindowContent::handleProgress (uint64_t job, float progress)
{
    if (job != currentJob || currentJob == 0)
        return;
    setStatus (StatusKind::progress, progress);
}

void OfflineProcessorWindowContent::handleFinished (uint64_t job)
{
    // A finish that was already on its way when the user cancelled must not change the track.
    if (job != currentJob || currentJob == 0)
        return;

    bool written = false;
    juce::String whyNot;
    // rebuildMode was fixed when the job started; the checkbox may have been changed since. The
    // results are read from the job itself, so this must come before the job is retired.
    if (rebuildMode && rebuildJob != nullptr)
        written = RebuildClipsCommand::runWithResultIds (edit, projectAudio, request.trackId, rebuildJob->results(),
                                                         request.clipGainApplied, &whyNot, request.channelLoss);
    else if (! rebuildMode && groupedJob != nullptr)
        written = FlattenAndReplaceTrackClipsCommand::run (edit, projectAudio, request.trackId, request.outputFile,
                                                           request.audioFileId, request.start, request.end,
                                                           request.sampleRate, &whyNot, request.channelLoss);

    retireCurrentJob();
    if (written)
    {
        // The name set next is compared with the undo manager's redo description in
        // changeListenerCallback, so it must equal the name the command's undo step carries.
        setStatus (StatusKind::finished);
        appliedStep = rebuildMode ? "Rebuild Clips" : "Flatten Track";
    }
    else
        setStatus (StatusKind::error, 0.0f,
                   whyNot.isEmpty() ? offlinewindow::writeBackFailed : "Could not apply the render: " + whyNot);
    bindPreviewButton();
    updateBusyState();
}

void OfflineProcessorWindowContent::handleError (uint64_t job, const juce::String& message)
{
    if (job != currentJob || currentJob == 0)
        return;
    // Nothing is written back on an error, so the job can be retired at once and the track keeps
    // its clips.
    retireCurrentJob();
    setStatus (StatusKind::error, 0.0f, message);
    bindPreviewButton();
    updateBusyState();
}

// Replaces the whole status at once, so no progress or error text from an earlier state remains.
// Callers that need statusIsRefusal or appliedStep set them afterwards.
void OfflineProcessorWindowContent::setStatus (StatusKind kind, float progress, const juce::String& message)
{
    // The step name has a meaning only beside a finished render; left in place, it could clear a
    // later status on undo.
    if (kind != StatusKind::finished)
        appliedStep.clear();
    statusIsRefusal = false;
    statusKind = kind;
    statusProgress = progress;
    statusError = message;
    updateRenderStatus();
}

void OfflineProcessorWindowContent::updateRenderStatus()
{
    juce::String text;
    switch (statusKind)
    {
        case StatusKind::progress:
            // Truncated, not rounded: 0.426 shows 42%, and 100% appears only when the progress
            // reaches 1.
            text = "Progress: " + juce::String ((int) (statusProgress * 100.0f)) + "%";
            break;
        case StatusKind::finished:
            text = "Rendered successfully";
            break;
        case StatusKind::cancelled:
            text = "Process cancelled";
            break;
        case StatusKind::error:
            text = statusError;
            break;
        // The text stays empty, which blanks the label.
        case StatusKind::none:
            break;
    }
    statusLabel.setText (text, juce::dontSendNotification);
}

//==============================================================================
void OfflineProcessorWindowContent::bindListCallbacks()
{
    chainList.onAddPluginRequested = [this] (const juce::Rectangle<int>& r) { chainController.requestAddPlugin (r); };
    chainList.onOpenPluginRequested = [this] (const juce::String& id) { chainController.requestOpenPlugin (id); };
    chainList.onRowMenuRequested = [this] (const juce::String& id, const juce::Rectangle<int>& r)
    { chainController.requestShowRowMenu (id, r); };
}

// The button's label and action change together, here and in bindCancelButton. It reads
// isPreviewing, so it must be called after the player has started or stopped.
void OfflineProcessorWindowContent::bindPreviewButton()
{
    previewButton.setLabel (isPreviewing() ? "Stop" : "Preview");
    previewButton.onClick = [this] { togglePreview(); };
}

void OfflineProcessorWindowContent::bindCancelButton()
{
    previewButton.setLabel ("Cancel");
    previewButton.onClick = [this] { cancelRender(); };
}

void OfflineProcessorWindowContent::updateBusyState()
{
    // The processors stay untouched while anything may run them.
    chainController.setChainLocked (isBusy());
    // The render is over for the user, but a retired thread has yet to return.
    const bool threadsEnding = ! isRendering() && ! reaper.isEmpty();
    // Apply is disabled during a render and while threads end. The preview button is disabled in
    // the second case alone, because during a render it must stay clickable as "Cancel".
    applyButton.setState (isRendering() || threadsEnding ? RoundedButton::State::disabled
                                                         : RoundedButton::State::normal);
    previewButton.setState (threadsEnding ? RoundedButton::State::disabled : RoundedButton::State::normal);
}

void OfflineProcessorWindowContent::refreshList()
{
    // A refusal may name a plug-in, or judge a track, that the rows no longer show: the next
    // click says it again if it still holds.
    clearRefusal();
    chainList.setRows (chainController.getRows());
    chainList.setCanAddPlugin (chainController.canAddPlugin());
    // The list has new contents, so the layout and the painted captions are brought up to date
    // with it.
    resized();
    repaint();
}

// Uses the first reference alone: the session has one member and is keyed by its plug-in id, so a
// second request for the same row toggles the same editor.
void OfflineProcessorWindowContent::toggleEditorFor (const std::vector<TrackPluginRef>& refs)
{
    if (refs.empty())
        return;
    PluginEditorDisplaySession session;
    session.key = refs.front().pluginId;
    session.members.push_back ({refs.front().trackId, refs.front().pluginId});
    pluginEditors.togglePluginDisplay (session);
}

//==============================================================================
void OfflineProcessorWindowContent::mouseDown (const juce::MouseEvent& event)
{
    // Clicks on the window itself arrive here too; those outside the handle field and its children
    // are ignored.
    if (event.eventComponent == &handleField || handleField.isParentOf (event.eventComponent))
        showHandleCallout();
}

// Offers the current text for editing. Losing focus commits as well, so a click elsewhere keeps
// what was typed.
void OfflineProcessorWindowContent::showHandleCallout()
{
    TextEditTooltipCallout::Config config;
    config.title = "Handle (s)";
    config.value = handleField.getText();
    config.inputPolicy = std::make_shared<DecimalInputPolicy>();
    config.selectAllOnOpen = true;
    config.commitOnFocusLost = true;
    // The call-out may commit after this window has closed; the pointer is then null and the text
    // is dropped.
    config.onCommit = [safe = juce::Component::SafePointer<OfflineProcessorWindowContent> (this)] (const juce::String& text)
    {
        if (safe != nullptr)
            safe->handleField.setContent (text);
    };
    TextEditTooltipCallout::showAtScreenBounds (handleField.getScreenBounds(), this, std::move (config));
}

//==============================================================================
int OfflineProcessorWindowContent::leftCheckboxX() const
{
    const int x0 = 12;
    const int innerWidth = std::max (0, getWidth() - 24);
    // Centres the box on the space left of the 128 wide right column. At a width of 480 there are
    // 328 to spare, so x stays 12; at 160 only 8 are left, and x = 12 - (18 - 8) / 2 = 7.
    return x0 - (offlinewindow::checkboxSize - std::min (std::max (0, innerWidth - 128), offlinewindow::checkboxSize)) / 2;
}

juce::Rectangle<int> OfflineProcessorWindowContent::getChainContainerBounds() const
{
    const int w = std::max (0, getWidth() - 24), h = std::max (0, getHeight() - 24);
    // 72 is the button bar of 32, a gap of 8, the group row of 24 and another gap of 8; the handle
    // row adds 24 and 8 to make 104. At a height of 500 the container is 372 or 404 high. These
    // sums must match the strips resized removes.
    return {12, 12, w, std::max (0, h - (isHandleRowShown() ? 104 : 72))};
}

// Cuts strips from the bottom up and leaves the rest to the chain. Each cut is limited to what
// remains, so a very small window gives empty bounds and not negative ones.
void OfflineProcessorWindowContent::resized()
{
    using namespace offlinewindow;
    const bool grouped = isGrouped();
    wholeFileCheckbox.setVisible (! grouped);
    handleField.setVisible (isHandleFieldShown());

    auto inner = getLocalBounds().reduced (12);
    inner.setSize (std::max (0, getWidth() - 24), std::max (0, getHeight() - 24));

    auto bar = inner.removeFromBottom (std::min (inner.getHeight(), 32));
    // Right to left, at a width of 480: Apply takes 372 to 468, Preview 268 to 364, and the status
    // gets the rest, 12 to 260.
    applyButton.setBounds (bar.removeFromRight (std::min (bar.getWidth(), 96)));
    bar.removeFromRight (std::min (bar.getWidth(), gap));
    previewButton.setBounds (bar.removeFromRight (std::min (bar.getWidth(), 96)));
    bar.removeFromRight (std::min (bar.getWidth(), gap));
    statusLabel.setBounds (bar);
    inner.removeFromBottom (std::min (inner.getHeight(), gap));

    // A box of 18 in a row of 24 starts 3 below the row's top; paint takes the same 3 off again to
    // find the row.
    const auto centredBox = [] (juce::Rectangle<int> row, int x)
    { return juce::Rectangle<int> (x, row.getCentreY() - checkboxSize / 2, checkboxSize, checkboxSize); };

    // A hidden row takes no space, and getChainContainerBounds asks the same question, so the
    // chain grows by the 32 it would have used.
    if (isHandleRowShown())
    {
        const auto row = inner.removeFromBottom (std::min (inner.getHeight(), rowHeight));
        handleField.setBounds (row.getRight() - 48, row.getY(), 48, rowHeight);
        clipGainCheckbox.setBounds (centredBox (row, leftCheckboxX()));
        inner.removeFromBottom (std::min (inner.getHeight(), gap));
    }

    const auto groupRow = inner.removeFromBottom (std::min (inner.getHeight(), rowHeight));
    groupCheckbox.setBounds (centredBox (groupRow, leftCheckboxX()));
    wholeFileCheckbox.setBounds (centredBox (groupRow, groupRow.getRight() - checkboxSize));

    const auto container = getChainContainerBounds();
    // Starts below the painted title and stays 12 inside the container at the sides and the
    // bottom.
    chainList.setBounds (24, 56, std::max (0, getWidth() - 48), std::max (0, container.getHeight() - 56));
    modalLayer.setBounds (getLocalBounds());
}

// Takes the caption rows from the checkboxes' bounds, so it depends on resized having placed them.
void OfflineProcessorWindowContent::paint (juce::Graphics& g)
{
    using namespace offlinewindow;
    g.fillAll (juce::Colour (0xff0d0b0e));
    PrimaryContainer::paintContainer (g, getChainContainerBounds(), "Plugin Chain");

    const int x0 = 12, w = std::max (0, getWidth() - 24);
    // Left edge of the right column, 128 wide or less in a narrow window: 12 + 456 - 128 = 340 at
    // a width of 480.
    const int rightBoxX = x0 + w - std::min (w, 128);
    g.setColour (labelText);
    g.setFont (juce::Font (12.0f));

    const auto groupRow = groupCheckbox.getBounds().withY (groupCheckbox.getY() - (rowHeight - checkboxSize) / 2)
                              .withHeight (rowHeight);
    // 26 is the box of 18 and a gap of 8; the caption on the right keeps the same distance from
    // its box.
    g.drawText ("Group and write new clip", x0 + 26, groupRow.getY(), 175, rowHeight, juce::Justification::centredLeft);
    if (! isGrouped())
        g.drawText ("Whole file", rightBoxX, groupRow.getY(), std::max (0, x0 + w - 26 - rightBoxX), rowHeight,
                    juce::Justification::centredRight);

    if (isHandleRowShown())
    {
        const int rowY = clipGainCheckbox.getY() - (rowHeight - checkboxSize) / 2;
        if (clipGainCheckbox.isVisible())
            g.drawText ("Apply Clip Gain", x0 + 26, rowY, 100, rowHeight, juce::Justification::centredLeft);
        // The caption ends 56 before the right edge: 48 for the field and 8 for the gap.
        if (isHandleFieldShown())
            g.drawText ("Handle (s)", rightBoxX, rowY, std::max (0, x0 + w - 56 - rightBoxX), rowHeight,
                        juce::Justification::centredRight);
    }
}
