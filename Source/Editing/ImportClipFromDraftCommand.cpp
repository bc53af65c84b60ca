#include "Editing/ImportClipFromDraftCommand.h"

#include "Audio/ProjectMedia.h"
#include "Audio/RateConvertedCopy.h"
#include "Editing/ClipCreationActions.h"
#include "Editing/ClipRangeActions.h"
#include "Editing/SelectionManager.h"
#include "Editing/TracksUndoableAction.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/ImportClipAction.h"
#include "Model/ProjectSettings.h"
#include "Persistence/ProjectAudioService.h"

#include <utility>

namespace
{
/** The first non-empty id that names an audio track (a record track is one); empty without. */
juce::String firstAudioTrackId (const Edit& edit, const std::vector<juce::String>& ids)
{
    for (const auto& id : ids)
        if (id.isNotEmpty() && findAudioTrack (edit, id) != nullptr)
            return id;
    return {};
}
} // namespace

ImportClipFromDraftCommand::ImportClipFromDraftCommand (Edit& e, ProjectAudioService& audio, SelectionManager& s,
                                                        ConfirmationCallback confirm, RateConversionHost host)
    : edit (e), projectAudio (audio), selection (s), confirmDestructiveImport (std::move (confirm)),
      conversions (std::move (host))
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
    const auto& state = edit.getEditState();
    const auto stored = state.getImportClipDraft();
    if (! stored.has_value() || ! stored->isValid())
        return false;

    const auto selectedIds = selection.getSelectedTrackIds();
    if (selectedIds.empty())
        return false;

    auto draft = *stored;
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
            return false;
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
            return false;

        position = start;
        // A shorter selection shortens the import; a longer one does not lengthen it.
        if (end - start < draft.sampleOut - draft.sampleIn)
            draft.sampleOut = draft.sampleIn + (end - start);
    }

    if (! draft.isValid())
        return false;

    if (convert)
        return importConverted (draft, fileRate, selectedIds, position, fullLength);

    const auto promoted = projectAudio.promoteForProject (draft.sourceFile, PromoteFailurePolicy::ImportAsUnresolved);
    if (promoted.audioFileId.isEmpty())
        return false;
    draft.audioFileId = promoted.audioFileId;
    draft.unresolved = promoted.importedAsUnresolved;

    const auto targetId = firstAudioTrackId (edit, selectedIds);
    if (targetId.isEmpty())
        return false;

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
    // The target is chosen before a conversion that may take a while, and only the copy is
    // registered: the original is never placed.
    const auto targetId = firstAudioTrackId (edit, selectedIds);
    if (targetId.isEmpty())
        return false;

    const auto projectRate = draft.sampleRate;
    const auto folder = projectMedia::getAudioFilesFolder (edit);
    if (folder == juce::File())
    {
        showFailure ("\"" + draft.sourceFile.getFileName() + "\" is at " + ProjectSettings::describeRate (fileRate) +
                     " and the project at " + ProjectSettings::describeRate (projectRate) +
                     ": it goes in as a copy at the project's rate, which needs the project's folder. Open or "
                     "create a project to import it.");
        return false;
    }

    const RateConversion request {draft.sourceFile,
                                  rateConvertedCopy::getCopyFile (draft.sourceFile, folder, projectRate), projectRate,
                                  [&audio = projectAudio] (const juce::File& file) { audio.noteMediaWritten (file); }};
    draft.sourceFile = request.copy;
    const std::vector<juce::String> targets {targetId};

    if (rateConvertedCopy::isCompleteCopy (request.copy, request.source, projectRate))
        return placeFromCopy (draft, targets, sessionPosition, fullLength);

    if (conversions.convert == nullptr)
        return false;

    conversions.convert (request, [this, draft, targets, sessionPosition, fullLength]
                         { placeFromCopy (draft, targets, sessionPosition, fullLength); });
    return true;
}

bool ImportClipFromDraftCommand::placeFromCopy (ImportClipDraft draft, const std::vector<juce::String>& trackIds,
                                                int64_t sessionPosition, int64_t fullLength)
{
    const auto promoted = projectAudio.promoteForProject (draft.sourceFile, PromoteFailurePolicy::ImportAsUnresolved);
    if (promoted.audioFileId.isEmpty())
        return false;
    draft.audioFileId = promoted.audioFileId;
    draft.unresolved = promoted.importedAsUnresolved;

    // Asked when the copy is there: the tracks may have changed while it was written.
    if (confirmDestructiveImport != nullptr &&
        ImportClipAction::wouldOverlapExistingClips (edit, trackIds, sessionPosition, fullLength))
    {
        confirmDestructiveImport ([this, draft, trackIds, sessionPosition]
                                  { executeImportClipFromDraft (draft, trackIds, sessionPosition); });
        return true;
    }

    return executeImportClipFromDraft (draft, trackIds, sessionPosition);
}

void ImportClipFromDraftCommand::showFailure (const juce::String& reason) const
{
    if (conversions.showFailure != nullptr)
        conversions.showFailure (reason);
}

bool ImportClipFromDraftCommand::executeImportClipFromDraft (const ImportClipDraft& draft,
                                                             const std::vector<juce::String>& trackIds,
                                                             int64_t sessionPosition)
{
    // A negative position would clear content without placing the clip.
    int64_t length = 0, end = 0;
    if (sessionPosition < 0 || __builtin_sub_overflow (draft.sampleOut, draft.sampleIn, &length) || length < 1 ||
        __builtin_add_overflow (sessionPosition, length, &end))
        return false;

    auto& undoManager = edit.getUndoManager();
    undoManager.beginNewTransaction ("Delete Clips");
    const bool cleared = undoManager.perform (new DeleteClipsAction (edit, trackIds, sessionPosition, end));
    // The same transaction: one undo takes back the import and the clearing together.
    const bool imported = undoManager.perform (new ImportClipFromDraftAction (edit, trackIds, draft, sessionPosition));
    return cleared || imported;
}
