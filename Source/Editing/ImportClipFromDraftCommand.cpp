#include "Editing/ImportClipFromDraftCommand.h"

#include "Editing/ClipCreationActions.h"
#include "Editing/ClipRangeActions.h"
#include "Editing/SelectionManager.h"
#include "Editing/TracksUndoableAction.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/ImportClipAction.h"
#include "Persistence/ProjectAudioService.h"

#include <utility>

ImportClipFromDraftCommand::ImportClipFromDraftCommand (Edit& e, ProjectAudioService& audio, SelectionManager& s,
                                                        ConfirmationCallback confirm)
    : edit (e), projectAudio (audio), selection (s), confirmDestructiveImport (std::move (confirm))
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

    const auto promoted = projectAudio.promoteForProject (draft.sourceFile, PromoteFailurePolicy::ImportAsUnresolved);
    if (promoted.audioFileId.isEmpty())
        return false;
    draft.audioFileId = promoted.audioFileId;
    draft.unresolved = promoted.importedAsUnresolved;

    juce::String targetId;
    for (const auto& id : selectedIds)
        if (id.isNotEmpty() && findAudioTrack (edit, id) != nullptr)
        {
            targetId = id;
            break;
        }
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
