#pragma once

#include "Editing/TimelineClipboardPayload.h"
#include "Editing/TracksUndoableAction.h"
#include "Model/ImportClipDraft.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The undoable actions that put audio onto tracks: a clip made from a file, a clip
// re-pointed to another file, a file manager draft placed as a clip, and the paste of the
// timeline clipboard. Each leaves no undo step when no track changed. Message thread only;
// track operations hold the clip lock themselves.

/** Appends one clip of the file over [sessionStart, sessionEnd) from fileStart, taken as
    given (overlaps are not resolved), named after the file. No change when the file
    cannot be had. */
class CreateClipFromAudioFileAction : public TracksUndoableAction
{
public:
    CreateClipFromAudioFileAction (Edit& edit, const juce::String& trackId, const juce::File& audioFile,
                                   const juce::String& audioFileId, int64_t sessionStartSample,
                                   int64_t sessionEndSample, int64_t fileStartSample, double sampleRate);
};

/** Re-points one clip to another file (to none when the file cannot be had), keeping its
    id, range, fades and gain. No change when the track has no clip with the id. */
class ReplaceClipAudioFileAction : public TracksUndoableAction
{
public:
    ReplaceClipAudioFileAction (Edit& edit, const juce::String& trackId, const juce::String& clipId,
                                const juce::File& audioFile, const juce::String& audioFileId, int64_t fileStartSample);
};

/** Appends a clip made from the draft at the position on every listed audio track. */
class ImportClipFromDraftAction : public TracksUndoableAction
{
public:
    ImportClipFromDraftAction (Edit& edit, std::vector<juce::String> trackIds, ImportClipDraft draft,
                               int64_t sessionPosition);
};

/** Pastes the payload's entries onto the tracks, entry i onto track i (as many pairs as the
    shorter list holds; automation entries are left out; a repeated track keeps its first
    entry), with the payload's range start at the paste position. */
class PasteTimelineClipboardAction : public TracksUndoableAction
{
public:
    PasteTimelineClipboardAction (Edit& edit, std::vector<juce::String> trackIds, TimelineClipboardPayload payload,
                                  int64_t pastePosition);
};
