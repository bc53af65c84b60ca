/*
 * Defines four undoable edits of audio tracks, each as a function handed to the base class with
 * the ids of the tracks it is for. The functions own copies of all their input, because they can
 * run long after the constructor has returned. Each gets the track as an argument instead of
 * holding on to it, and returns false when it leaves the track alone.
 */
#include "Editing/ClipCreationActions.h"

#include "Editing/TimelineClipboardPaste.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/ImportClipAction.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <variant>

CreateClipFromAudioFileAction::CreateClipFromAudioFileAction (Edit& e, const juce::String& trackId,
                                                              const juce::File& audioFile,
                                                              const juce::String& audioFileId, int64_t sessionStart,
                                                              int64_t sessionEnd, int64_t fileStart, double sampleRate)
    : TracksUndoableAction (
          e, {trackId},
          BoolEditFunction (
              [audioFile, audioFileId, sessionStart, sessionEnd, fileStart, sampleRate] (AudioTrack& track)
              {
                  // The file is looked up when the edit runs, not when the action is built.
                  // Without one the edit ends before it touches the track.
                  const auto file = AudioFile::get (audioFile);
                  if (file == nullptr)
                      return false;
                  file->bindAudioFileId (audioFileId);

                  // The file position comes before the session range here, but after it in the
                  // constructor. All three are int64_t, so a mix-up would compile.
                  auto clip = AudioClip::create (file, fileStart, sessionStart, sessionEnd);
                  // The same id as bound to the file above, so clip and file agree.
                  clip->setAudioFileId (audioFileId);
                  clip->setSampleRate (sampleRate);
                  // The name keeps its extension, as in "kick.wav".
                  clip->setName (audioFile.getFileName());

                  // replaceClips appends under the clip lock and notifies after it.
                  auto clips = track.getClips();
                  clips.push_back (std::move (clip));
                  track.replaceClips (std::move (clips));
                  return true;
              }))
{
}

ReplaceClipAudioFileAction::ReplaceClipAudioFileAction (Edit& e, const juce::String& trackId,
                                                        const juce::String& clipId, const juce::File& audioFile,
                                                        const juce::String& audioFileId, int64_t fileStart)
    : TracksUndoableAction (e, {trackId},
                            BoolEditFunction (
                                [clipId, audioFile, audioFileId, fileStart] (AudioTrack& track)
                                {
                                    // Bound only once the track took the id: a refused
                                    // replacement leaves the shared file as it was.
                                    const auto file = AudioFile::get (audioFile);
                                    if (! track.replaceClipAudioFile (clipId, file, audioFileId, fileStart))
                                        return false;
                                    // The track is asked even when there is no file; if it accepts
                                    // that, there is nothing to bind.
                                    if (file != nullptr)
                                        file->bindAudioFileId (audioFileId);
                                    return true;
                                }))
{
}

// One draft serves every track the edit runs on, so it is moved into the function once and only
// read from there.
ImportClipFromDraftAction::ImportClipFromDraftAction (Edit& e, std::vector<juce::String> trackIds,
                                                      ImportClipDraft draft, int64_t sessionPosition)
    : TracksUndoableAction (
          e, std::move (trackIds),
          BoolEditFunction ([draft = std::move (draft), sessionPosition] (AudioTrack& track)
                            { return ImportClipAction::appendClipFromDraft (track, draft, sessionPosition); }))
{
}

namespace clipcreation
{
using ContentByTrack = std::unordered_map<juce::String, ClipboardContentTrackPayload>;

// Pairs by position: the first content goes to the first track, and so on up to the shorter list.
// With three tracks and two contents the third track gets no entry. The contents are moved out of
// the payload. The shared pointer lets copies of the edit function use one map, and const keeps it
// intact for another run.
std::shared_ptr<const ContentByTrack> pairContentsWithTracks (const std::vector<juce::String>& trackIds,
                                                              TimelineClipboardPayload& payload)
{
    auto byTrack = std::make_shared<ContentByTrack>();
    const auto pairs = std::min (trackIds.size(), payload.contents.size());
    // Content of another kind is skipped but still uses up its position, so later pairs do not
    // shift. If a track id is listed twice, its first content stays.
    for (size_t i = 0; i < pairs; ++i)
        if (auto* content = std::get_if<ClipboardContentTrackPayload> (&payload.contents[i].payload))
            byTrack->try_emplace (trackIds[i], std::move (*content));
    return byTrack;
}
} // namespace clipcreation

// The track ids are copied for the base class, not moved: the function's capture reads them in the
// same argument list, whose order of evaluation is not fixed, and could find them empty.
PasteTimelineClipboardAction::PasteTimelineClipboardAction (Edit& e, std::vector<juce::String> trackIds,
                                                            TimelineClipboardPayload payload, int64_t pastePosition)
    : TracksUndoableAction (
          e, trackIds,
          BoolEditFunction (
              [contents = clipcreation::pairContentsWithTracks (trackIds, payload), pastePosition] (AudioTrack& track)
              {
                  const auto found = contents->find (track.getId());
                  // No content was paired with this track.
                  if (found == contents->end())
                      return false;
                  // New for each run, so a repeated paste does not meet the ids of an earlier one.
                  std::unordered_map<juce::String, juce::String> fragmentToClipIds;
                  return pasteClipboardContentToAudioTrack (track, found->second, pastePosition, fragmentToClipIds);
              }))
{
}
