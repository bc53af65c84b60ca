#pragma once

#include "Model/ImportClipDraft.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class AudioTrack;
class Edit;

/** The operations behind importing a range of an audio file: the file manager leaves an
    import draft in the edit state (run, clear), and the import command asks whether the
    draft would overlap existing clips and appends a clip made from it to each chosen
    track. None of them records undo; the import command wraps the append in its own
    undoable action.

    Message thread only (the checks touch the file system).
*/
class ImportClipAction
{
public:
    ImportClipAction() = delete;

    /** Stores a valid draft in the edit state, outside undo; an invalid one changes nothing. */
    static void run (Edit& edit, const ImportClipDraft& draft);

    /** Removes the draft from the edit state, outside undo. */
    static void clear (Edit& edit);

    /** Whether the edit state's draft, placed at the session position, would overlap a
        clip of one of the listed audio tracks (record tracks included; other kinds and
        empty ids are skipped). A range that only touches a clip does not overlap it.
        False for a negative position or without a valid draft. */
    static bool wouldOverlapExistingClips (const Edit& edit, const std::vector<juce::String>& trackIds,
                                           int64_t sessionPosition);

    /** The same question for a clip of the given length in session samples, whatever draft
        the edit state holds (a draft placed at another rate than its file's has another
        length on the session). False for a negative position or a length below 1. */
    static bool wouldOverlapExistingClips (const Edit& edit, const std::vector<juce::String>& trackIds,
                                           int64_t sessionPosition, int64_t length);

    /** Appends one clip made from the draft at the session position, without the overwrite
        rule, and notifies the track's listeners. The clip covers [position, position +
        out - in) from file sample `in`, carries the draft's audio-file id and sample rate
        and is named after the file (with its extension). A resolved draft whose file opens
        gives the clip, and the track, the file's channel format; an unresolved draft, or a
        file that cannot be opened, gives an unresolved clip.
        False, changing nothing, when the file does not exist, the rate is not above 0,
        the position or `in` is negative, the range is empty or too long to place, or the
        audio-file id is empty. */
    static bool appendClipFromDraft (AudioTrack& track, const ImportClipDraft& draft, int64_t sessionPosition);

    /** appendClipFromDraft with the edit state's draft on every listed audio track. True
        when at least one clip was added; false for a negative position or without a valid
        draft. The edit state keeps no audio-file id with its draft and appendClipFromDraft
        refuses a draft without one, so with a draft read from the edit state it adds
        nothing; the import command resolves the id itself and appends per track. */
    static bool importFromDraft (Edit& edit, const std::vector<juce::String>& trackIds, int64_t sessionPosition);
};
