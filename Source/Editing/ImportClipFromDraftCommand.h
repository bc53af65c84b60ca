#pragma once

#include "Model/ImportClipDraft.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

class Edit;
class ProjectAudioService;
class SelectionManager;

/** "Import Clip From Draft": places the file manager's import draft as a clip on the
    first selected audio track, at the edit cursor or at the start of the time selection
    (shortened to a shorter selection), after registering its file with the project's audio
    identities. The destination range is cleared first; both changes are one undo step.
    An import that would cut into existing clips asks the confirmation callback first when
    one is set, and changes nothing unless the continuation it is handed runs.

    Message thread only. The command must outlive every continuation it hands out (the
    command center owns both).
*/
class ImportClipFromDraftCommand
{
public:
    static constexpr int importClipFromDraftId = 0x2700;

    /** Gets a continuation that performs the import; runs it only when the user agrees. */
    using ConfirmationCallback = std::function<void (std::function<void()>)>;

    ImportClipFromDraftCommand (Edit& edit, ProjectAudioService& projectAudio, SelectionManager& selection,
                                ConfirmationCallback confirmDestructiveImport);

    /** Name, description and category "Import" for the id; other ids untouched. */
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const;
    /** The result of importClipFromDraft for the id; false for any other id. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

    /** True when the import was performed or handed to the confirmation callback; false when
        a precondition failed (no valid draft, no selected audio track, an empty time
        selection, a file the project cannot register). The file's registration stays even
        when a later step gives up. */
    bool importClipFromDraft();

    /** Clears [position, position + draft length) on the tracks and appends the draft
        there, under one transaction. True when either changed something. */
    bool executeImportClipFromDraft (const ImportClipDraft& draft, const std::vector<juce::String>& trackIds,
                                     int64_t sessionPosition);

private:
    //==============================================================================
    Edit& edit;
    ProjectAudioService& projectAudio;
    SelectionManager& selection;
    ConfirmationCallback confirmDestructiveImport;

    JUCE_DECLARE_NON_COPYABLE (ImportClipFromDraftCommand)
};
