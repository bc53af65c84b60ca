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

    An import that places nothing says why through the host (showFailure), in words that
    tell the user what to do: no clip chosen in the File manager (the host says why the
    File manager offers none), no selected audio track, an empty time selection, a file the
    project cannot register, a conversion already running, the target track gone once the
    copy is written (the copy stays for the next import), the file (or its copy) or the
    target track gone while the overwrite question was open (the range is then left as it
    was). A file that still exists but can no longer be opened is no refusal: it goes in as
    an unresolved clip.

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

    /** What the application does for the import. convert writes the copy off the message
        thread, with its progress on screen and a way to cancel, and runs the continuation on
        the message thread once the copy is complete; when the conversion fails it shows why,
        and when it fails or is cancelled it drops the continuation and leaves no copy. It
        returns false, having said why, when it refuses to start (another conversion runs).
        showFailure shows why an import placed nothing. showNotice tells what a placed import
        changed beyond the clip that the user would not see (see executeImportClipFromDraft).
        explainMissingDraft says why the File manager holds no clip to import (nothing chosen,
        a file it cannot use), or nothing when it cannot tell (the File manager is closed).
        Any of them may be empty. */
    struct Host
    {
        std::function<bool (const RateConversion&, std::function<void()> onConverted)> convert;
        std::function<void (const juce::String& reason)> showFailure;
        std::function<void (const juce::String& notice)> showNotice;
        std::function<juce::String()> explainMissingDraft;
    };

    ImportClipFromDraftCommand (Edit& edit, ProjectAudioService& projectAudio, SelectionManager& selection,
                                ConfirmationCallback confirmDestructiveImport, Host host = {});

    /** Name, description and category "Import" for the id; other ids untouched. */
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const;
    /** The result of importClipFromDraft for the id; false for any other id. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

    /** True when the import was performed or handed to the confirmation callback or the
        conversion host; false, having said why, when a precondition failed (no valid draft,
        no selected audio track, an empty time selection, a file the project cannot register,
        a file at another rate without a project folder, a conversion already running). The
        file's registration stays even when a later step gives up. */
    bool importClipFromDraft();

    /** Clears [position, position + draft length) on the tracks and appends the draft
        there, under one transaction. True when the clip was placed; when it cannot be (the
        file or the tracks went while the overwrite question was open) the range stays as it
        was, the history holds no new step, and the host is told why (showFailure). A track
        takes the placed file's format: when that leaves it fewer channels than before and
        than some of its clips have, the host is told which clips now play only their first
        channels (showNotice), since nothing else says so. */
    bool executeImportClipFromDraft (const ImportClipDraft& draft, const std::vector<juce::String>& trackIds,
                                     int64_t sessionPosition);

private:
    //==============================================================================
    /** The draft (its range already at the project's rate) placed from the copy of its file;
        fullLength is the range's length before a time selection shortened it. */
    bool importConverted (ImportClipDraft draft, double fileRate, const std::vector<juce::String>& selectedIds,
                          int64_t sessionPosition, int64_t fullLength);
    /** Registers the draft's file and places it as an ordinary import does; sourceName is
        the converted file's, for what is said when the target track went meanwhile. */
    bool placeFromCopy (ImportClipDraft draft, const std::vector<juce::String>& trackIds, int64_t sessionPosition,
                        int64_t fullLength, const juce::String& sourceName);
    /** executeImportClipFromDraft; sourceName is the file the user chose, and fromCopy says
        that the draft plays its copy at the project's rate, for what is said when nothing
        could be placed. */
    bool place (const ImportClipDraft& draft, const std::vector<juce::String>& trackIds, int64_t sessionPosition,
                const juce::String& sourceName, bool fromCopy);
    /** The draft's file registered with the project: the id and unresolved flag set; false,
        having said why, when it could not be. */
    bool registerFile (ImportClipDraft& draft, const juce::String& sourceName);
    /** Why the edit state holds no draft the import can place (a file gone since it was
        chosen leaves none either). */
    juce::String explainMissingDraft() const;
    /** Shows the reason through the host; returns false, the refusal's result. */
    bool refuse (const juce::String& reason) const;
    /** What a target track was before the import. */
    struct TrackBefore
    {
        int channels = 0;      ///< its channel count
        bool widthSet = false; ///< its Width held a value or points a user set
    };

    /** Tells the host of each track that the import left with fewer channels: which clips it
        holds now play fewer channels, and that its Width went with what was set there.
        before holds each track's state, in trackIds' order. */
    void sayWhatNarrowingTook (const std::vector<juce::String>& trackIds, const std::vector<TrackBefore>& before,
                               const juce::String& sourceName) const;

    Edit& edit;
    ProjectAudioService& projectAudio;
    SelectionManager& selection;
    ConfirmationCallback confirmDestructiveImport;
    Host host;

    JUCE_DECLARE_NON_COPYABLE (ImportClipFromDraftCommand)
};
