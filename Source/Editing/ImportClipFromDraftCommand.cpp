#include "Editing/ImportClipFromDraftCommand.h"

#include "Audio/ProjectMedia.h"
#include "Audio/RateConvertedCopy.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/ParameterId.h"
#include "Editing/ClipCreationActions.h"
#include "Editing/ClipRangeActions.h"
#include "Editing/SelectionManager.h"
#include "Editing/TracksUndoableAction.h"
#include "Model/AudioTrack.h"
#include "Model/ChannelsFormat.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/ImportClipAction.h"
#include "Model/NarrowedClips.h"
#include "Model/ProjectSettings.h"
#include "Persistence/ProjectAudioService.h"

#include <utility>

namespace
{
namespace importdraft
{
    /** The first non-empty id that names an audio track (a record track is one); empty
        without. */
    juce::String firstAudioTrackId (const Edit& edit, const std::vector<juce::String>& ids)
    {
        for (const auto& id : ids)
            if (id.isNotEmpty() && findAudioTrack (edit, id) != nullptr)
                return id;
        return {};
    }

    juce::String quoted (const juce::String& name)
    {
        return "\"" + name + "\"";
    }

    /** Whether the track's Width holds what a user set: a value or points other than the
        one point at its default that a fresh lane holds. A narrowing import takes them. */
    bool widthHoldsUserValues (const Edit& edit, const juce::String& trackId)
    {
        const auto* definition =
            edit.getParameterStore().findTrackParameterDefinition (trackId, NativeParameterKeys::width);
        if (definition == nullptr)
            return false;

        const std::vector<Automation::Point> fresh {
            {0, AutomationManager::toNormalizedValue (*definition, definition->defaultValue)}};
        return ! Automation::pointListsEqual (edit.getAutomationManager().getCommittedPoints (
                                                  ParameterId::fromTrackId (trackId, NativeParameterKeys::width)),
                                              fresh);
    }

    const juce::String noAudioTrack {
        "No audio track is selected. Select the audio track the clip goes on, then import again."};

    /** Why the draft could not be placed on the tracks once the import went ahead: what it
        needs and no longer finds. fromCopy: the file is the copy at the project's rate of the
        file named sourceName. */
    juce::String whyNothingPlaced (const Edit& edit, const ImportClipDraft& draft,
                                   const std::vector<juce::String>& trackIds, const juce::String& sourceName,
                                   bool fromCopy)
    {
        const juce::String nothing {"Nothing was imported: "};
        if (firstAudioTrackId (edit, trackIds).isEmpty())
            return nothing + "the audio track chosen for " + quoted (sourceName) +
                   " was deleted before the import went ahead. Select an audio track, then import again.";
        if (! draft.sourceFile.existsAsFile())
            return fromCopy ? nothing + "the copy of " + quoted (sourceName) +
                                  " at the project's rate is no longer there (it was moved or deleted after it was "
                                  "made). Import again to make it anew."
                            : nothing + quoted (sourceName) +
                                  " is no longer there (it was moved or deleted after it was chosen). Choose it "
                                  "again in the File manager, then import again.";
        return nothing + "the range chosen in " + quoted (sourceName) +
               " cannot be placed on the track. Choose the range again in the File manager, then import again.";
    }
} // namespace importdraft
} // namespace

ImportClipFromDraftCommand::ImportClipFromDraftCommand (Edit& e, ProjectAudioService& audio, SelectionManager& s,
                                                        ConfirmationCallback confirm, Host hostToUse)
    : edit (e), projectAudio (audio), selection (s), confirmDestructiveImport (std::move (confirm)),
      host (std::move (hostToUse))
{
}

void ImportClipFromDraftCommand::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const
{
    if (commandId == importClipFromDraftId)
        result.setInfo ("Import Clip From Draft", "Import the draft clip at cursor on selected tracks", "Import", 0);
}

bool ImportClipFromDraftCommand::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    return info.commandID == importClipFromDraftId && importClipFromDraft();
}

bool ImportClipFromDraftCommand::importClipFromDraft()
{
    using importdraft::quoted;
    const auto& state = edit.getEditState();
    const auto stored = state.getImportClipDraft();
    if (! stored.has_value() || ! stored->isValid())
        return refuse (explainMissingDraft());

    const auto selectedIds = selection.getSelectedTrackIds();
    if (selectedIds.empty())
        return refuse (importdraft::noAudioTrack);

    auto draft = *stored;
    const auto sourceName = draft.sourceFile.getFileName();
    auto position = state.getCursorSample();

    // A file at another rate goes in as its copy at the project's rate: from here on its
    // range, the selection's shortening and the overlap are counted in the project's samples.
    const auto fileRate = draft.sampleRate;
    const auto projectRate = state.getProjectSampleRate();
    const bool convert = rateConvertedCopy::needsConversion (fileRate, projectRate);
    int64_t fullLength = 0; // the converted range's, before a selection shortens it
    if (convert)
    {
        const auto in = rateConvertedCopy::convertPosition (draft.sampleIn, fileRate, projectRate);
        const auto out = rateConvertedCopy::convertPosition (draft.sampleOut, fileRate, projectRate);
        if (! in.has_value() || ! out.has_value())
            return refuse ("The range chosen in " + quoted (sourceName) + " lies beyond what a project at " +
                           ProjectSettings::describeRate (projectRate) +
                           " can place. Choose a shorter range in the File manager, then import again.");
        draft.sampleIn = *in;
        draft.sampleOut = *out;
        draft.sampleRate = projectRate;
        fullLength = *out - *in; // both within the sample positions' bounds
    }

    if (state.hasSelectionRange())
    {
        const auto start = state.getSelectionStartSample();
        const auto end = state.getSelectionEndSample();
        if (end - start == 0 || start > end)
            return refuse ("The time selection is empty. Select a longer range, or clear the selection to import "
                           "at the cursor, then import again.");

        position = start;
        // A shorter selection shortens the import; a longer one does not lengthen it.
        if (end - start < draft.sampleOut - draft.sampleIn)
            draft.sampleOut = draft.sampleIn + (end - start);
    }

    if (! draft.isValid())
        return refuse (explainMissingDraft());

    if (convert)
        return importConverted (draft, fileRate, selectedIds, position, fullLength);

    if (! registerFile (draft, sourceName))
        return false;

    const auto targetId = importdraft::firstAudioTrackId (edit, selectedIds);
    if (targetId.isEmpty())
        return refuse (importdraft::noAudioTrack);

    const std::vector<juce::String> targets {targetId};
    if (confirmDestructiveImport != nullptr && ImportClipAction::wouldOverlapExistingClips (edit, targets, position))
    {
        confirmDestructiveImport ([this, draft, targets, position]
                                  { executeImportClipFromDraft (draft, targets, position); });
        return true;
    }

    return executeImportClipFromDraft (draft, targets, position);
}

bool ImportClipFromDraftCommand::importConverted (ImportClipDraft draft, double fileRate,
                                                  const std::vector<juce::String>& selectedIds, int64_t sessionPosition,
                                                  int64_t fullLength)
{
    using importdraft::quoted;
    // The target is chosen before a conversion that may take a while, and only the copy is
    // registered: the original is never placed.
    const auto targetId = importdraft::firstAudioTrackId (edit, selectedIds);
    if (targetId.isEmpty())
        return refuse (importdraft::noAudioTrack);

    const auto sourceName = draft.sourceFile.getFileName();
    const auto projectRate = draft.sampleRate;
    const auto folder = projectMedia::getAudioFilesFolder (edit);
    if (folder == juce::File())
        return refuse (quoted (sourceName) + " is at " + ProjectSettings::describeRate (fileRate) +
                       " and the project at " + ProjectSettings::describeRate (projectRate) +
                       ": it goes in as a copy at the project's rate, which needs the project's folder. Open or "
                       "create a project to import it.");

    const RateConversion request {draft.sourceFile,
                                  rateConvertedCopy::getCopyFile (draft.sourceFile, folder, projectRate), projectRate,
                                  [&audio = projectAudio] (const juce::File& file) { audio.noteMediaWritten (file); }};
    draft.sourceFile = request.copy;
    const std::vector<juce::String> targets {targetId};

    if (rateConvertedCopy::isCompleteCopy (request.copy, request.source, projectRate))
        return placeFromCopy (draft, targets, sessionPosition, fullLength, sourceName);

    if (host.convert == nullptr)
        return false;

    return host.convert (request, [this, draft, targets, sessionPosition, fullLength, sourceName]
                         { placeFromCopy (draft, targets, sessionPosition, fullLength, sourceName); });
}

bool ImportClipFromDraftCommand::placeFromCopy (ImportClipDraft draft, const std::vector<juce::String>& trackIds,
                                                int64_t sessionPosition, int64_t fullLength,
                                                const juce::String& sourceName)
{
    // The tracks may have changed while the copy was written: a target deleted meanwhile
    // gets nothing, and the complete copy waits for the next import.
    if (importdraft::firstAudioTrackId (edit, trackIds).isEmpty())
        return refuse ("The audio track chosen for " + importdraft::quoted (sourceName) +
                       " was deleted while the file was converted. Its copy at the project's rate is kept: select "
                       "an audio track and import again to place it at once.");

    if (! registerFile (draft, sourceName))
        return false;

    // Asked when the copy is there, for the same reason.
    if (confirmDestructiveImport != nullptr &&
        ImportClipAction::wouldOverlapExistingClips (edit, trackIds, sessionPosition, fullLength))
    {
        confirmDestructiveImport ([this, draft, trackIds, sessionPosition, sourceName]
                                  { place (draft, trackIds, sessionPosition, sourceName, true); });
        return true;
    }

    return place (draft, trackIds, sessionPosition, sourceName, true);
}

bool ImportClipFromDraftCommand::registerFile (ImportClipDraft& draft, const juce::String& sourceName)
{
    const auto promoted = projectAudio.promoteForProject (draft.sourceFile, PromoteFailurePolicy::ImportAsUnresolved);
    if (promoted.audioFileId.isEmpty())
        return refuse (importdraft::quoted (sourceName) + " could not be added to the project's audio files" +
                       (promoted.message.isNotEmpty() ? ": " + promoted.message : juce::String()) +
                       ". Import it again; if that fails too, save the project and open it again first.");
    draft.audioFileId = promoted.audioFileId;
    draft.unresolved = promoted.importedAsUnresolved;
    return true;
}

juce::String ImportClipFromDraftCommand::explainMissingDraft() const
{
    if (host.explainMissingDraft != nullptr)
        if (const auto why = host.explainMissingDraft(); why.isNotEmpty())
            return why;
    return "There is no clip to import. Open the File manager, choose an audio file, then import again.";
}

bool ImportClipFromDraftCommand::refuse (const juce::String& reason) const
{
    if (host.showFailure != nullptr)
        host.showFailure (reason);
    return false;
}

bool ImportClipFromDraftCommand::executeImportClipFromDraft (const ImportClipDraft& draft,
                                                             const std::vector<juce::String>& trackIds,
                                                             int64_t sessionPosition)
{
    return place (draft, trackIds, sessionPosition, draft.sourceFile.getFileName(), false);
}

bool ImportClipFromDraftCommand::place (const ImportClipDraft& draft, const std::vector<juce::String>& trackIds,
                                        int64_t sessionPosition, const juce::String& sourceName, bool fromCopy)
{
    // A negative position would clear content without placing the clip.
    int64_t length = 0, end = 0;
    if (sessionPosition < 0 || __builtin_sub_overflow (draft.sampleOut, draft.sampleIn, &length) || length < 1 ||
        __builtin_add_overflow (sessionPosition, length, &end))
        return false;

    std::vector<TrackBefore> before;
    for (const auto& id : trackIds)
    {
        const auto* track = findAudioTrack (edit, id);
        before.push_back ({track != nullptr ? getChannelCount (track->getFormat()) : 0,
                           track != nullptr && importdraft::widthHoldsUserValues (edit, id)});
    }

    auto& undoManager = edit.getUndoManager();
    undoManager.beginNewTransaction ("Delete Clips");
    const bool cleared = undoManager.perform (new DeleteClipsAction (edit, trackIds, sessionPosition, end));
    // The same transaction: one undo takes back the import and the clearing together.
    if (undoManager.perform (new ImportClipFromDraftAction (edit, trackIds, draft, sessionPosition)))
    {
        sayWhatNarrowingTook (trackIds, before, sourceName);
        return true;
    }

    // Nothing placed (the file went while the overwrite question was open, say): the clearing
    // is taken back and leaves no step in the history, undo or redo.
    if (cleared && ! undoManager.undoCurrentTransactionOnly())
        juce::Logger::writeToLog ("[ImportClipFromDraftCommand] the range cleared for an import that placed nothing "
                                  "could not be restored");
    return refuse (importdraft::whyNothingPlaced (edit, draft, trackIds, sourceName, fromCopy));
}

void ImportClipFromDraftCommand::sayWhatNarrowingTook (const std::vector<juce::String>& trackIds,
                                                       const std::vector<TrackBefore>& before,
                                                       const juce::String& sourceName) const
{
    if (host.showNotice == nullptr)
        return;

    // The track plays only the first channels of a wider clip from now on: heard as a
    // channel that vanished, and rendered so by the offline processor. A track made mono
    // loses its Width with the lane's points, which a save then leaves out for good.
    for (size_t i = 0; i < trackIds.size() && i < before.size(); ++i)
    {
        const auto* track = findAudioTrack (edit, trackIds[i]);
        if (track == nullptr)
            continue;
        const auto channels = getChannelCount (track->getFormat());
        if (channels >= before[i].channels)
            continue;
        const auto narrowed = NarrowedClips::find (*track, channels);
        const bool widthTaken = before[i].widthSet && edit.getParameterStore().findTrackParameterDefinition (
                                                          track->getId(), NativeParameterKeys::width) == nullptr;
        if (narrowed.isEmpty() && ! widthTaken)
            continue;

        auto notice = importdraft::quoted (track->getName()) + " is now " +
                      getChannelsFormatDisplayName (track->getFormat()) + ", as " + importdraft::quoted (sourceName) +
                      " is";
        if (! narrowed.isEmpty())
        {
            const bool one = narrowed.getNameCount() == 1;
            notice += ": " + narrowed.describeClips() + (one ? " now plays its " : " now play their ") +
                      NarrowedClips::describeFirstChannels (channels) + " only. Undo the import to hear " +
                      (one ? "all of its" : "all of their") + " channels again.";
        }
        else
        {
            notice += ".";
        }
        if (widthTaken)
            notice += " Width and its points are removed; Undo the import to bring them back.";
        host.showNotice (notice);
    }
}
