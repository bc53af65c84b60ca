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

    A file at another sample rate than the project's is never placed sample for sample: the
    clip goes onto a copy at the project's rate in the project's audio files folder
    (rateConvertedCopy), its range and the time selection's shortening counted in the
    project's samples. A complete copy made earlier is used again at once; otherwise the
    conversion host writes it off the message thread, and the clip is placed (after the
    confirmation, if one is needed then) once the copy is complete. The original file is only
    read. Without a project folder, or without a host, nothing is placed.

    Message thread only. The command must outlive every continuation it hands out (the
    command center owns both; the application stops its conversions before it deletes the
    command center).
*/
class ImportClipFromDraftCommand
{
public:
    static constexpr int importClipFromDraftId = 0x2700;

    /** Gets a continuation that performs the import; runs it only when the user agrees. */
    using ConfirmationCallback = std::function<void (std::function<void()>)>;

    /** A file at another sample rate than the project's and the copy the import places
        instead. */
    struct RateConversion
    {
        juce::File source;       ///< the draft's file
        juce::File copy;         ///< where its copy goes (rateConvertedCopy::getCopyFile)
        double sampleRate = 0.0; ///< the project's rate
        /** Told each file the conversion is about to make in the project's media folder
            (the copy and its temporary), so that the project counts them as its own. */
        std::function<void (const juce::File&)> beforeMakingFile;
    };

    /** How the application converts. convert writes the copy off the message thread, with
        its progress on screen and a way to cancel, and runs the continuation on the message
        thread once the copy is complete; when the conversion fails it shows why, and when it
        fails or is cancelled it drops the continuation and leaves no copy. showFailure shows
        why an import placed nothing. Either may be empty. */
    struct RateConversionHost
    {
        std::function<void (const RateConversion&, std::function<void()> onConverted)> convert;
        std::function<void (const juce::String& reason)> showFailure;
    };

    ImportClipFromDraftCommand (Edit& edit, ProjectAudioService& projectAudio, SelectionManager& selection,
                                ConfirmationCallback confirmDestructiveImport, RateConversionHost conversions = {});

    /** Name, description and category "Import" for the id; other ids untouched. */
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const;
    /** The result of importClipFromDraft for the id; false for any other id. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

    /** True when the import was performed or handed to the confirmation callback or the
        conversion host; false when a precondition failed (no valid draft, no selected audio
        track, an empty time selection, a file the project cannot register, a file at another
        rate without a project folder or a host). The file's registration stays even when a
        later step gives up. */
    bool importClipFromDraft();

    /** Clears [position, position + draft length) on the tracks and appends the draft
        there, under one transaction. True when either changed something. */
    bool executeImportClipFromDraft (const ImportClipDraft& draft, const std::vector<juce::String>& trackIds,
                                     int64_t sessionPosition);

private:
    //==============================================================================
    /** The draft (its range already at the project's rate) placed from the copy of its file;
        fullLength is the range's length before a time selection shortened it. */
    bool importConverted (ImportClipDraft draft, double fileRate, const std::vector<juce::String>& selectedIds,
                          int64_t sessionPosition, int64_t fullLength);
    /** Registers the draft's file and places it as an ordinary import does. */
    bool placeFromCopy (ImportClipDraft draft, const std::vector<juce::String>& trackIds, int64_t sessionPosition,
                        int64_t fullLength);
    void showFailure (const juce::String& reason) const;

    Edit& edit;
    ProjectAudioService& projectAudio;
    SelectionManager& selection;
    ConfirmationCallback confirmDestructiveImport;
    RateConversionHost conversions;

    JUCE_DECLARE_NON_COPYABLE (ImportClipFromDraftCommand)
};
