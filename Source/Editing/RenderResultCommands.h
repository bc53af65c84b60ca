#pragma once

#include "Model/NarrowedClips.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

class Edit;
class ProjectAudioService;
struct ClipRenderResult;

// The commands that write the files of an offline render back into an audio track, each as
// one undo step that restores the whole track. Every rendered file is opened and checked
// before anything is registered or changed, and registered with the project's audio
// identities (so that its clips resolve after a save and reopen; the forms given ids
// register the files under those) before the track is touched. A command that changes
// nothing leaves the track, the undo history and the project's audio records as they were
// (a record it made is taken back) and says why in whyNot, when given, as a clause for the
// user ("the track is gone", "the rendered file "x.wav" cannot be read", ...). The rendered
// files stay on disk whatever happens to the edit.
//
// A rendered file with fewer channels than a clip it would replace drops the clip's other
// channels from the project (for good, once the undo history is gone): each command refuses
// it, naming the clips, unless the user agreed to the loss for exactly those clips
// (ChannelLoss).
//
// Message thread only, after the render job has reported completion; track operations
// hold the clip lock themselves.

/** What the user agreed a write-back may do to clips with more channels than its files.
    By default nothing: every such clip is refused. agreedFor keeps the clips the user was
    asked about, each with the channel count it had then, for files of the channel count
    asked about (a render of a track of that many channels). The agreement covers those
    clips only, and only while they have those channels and the track still has that many:
    a clip added meanwhile, or one on a track whose format changed since (an import undone),
    was never agreed to. */
class ChannelLoss
{
public:
    /** Nothing agreed: the same as refused. */
    ChannelLoss() = default;

    static ChannelLoss refused() { return {}; }

    /** The clips the user agreed may lose channels, found for the render's channel count. */
    static ChannelLoss agreedFor (NarrowedClips clipsAskedAbout);

    /** The clips of narrowedNow (found for a rendered file's channel count on a track that
        has trackChannelsNow channels) that the agreement does not cover; all of them
        without one. */
    NarrowedClips notCovered (const NarrowedClips& narrowedNow, int trackChannelsNow) const;

private:
    std::optional<NarrowedClips> agreed;
};

/** "Flatten Track": replaces everything in [start, end) of the track by one clip that
    plays the rendered file from its first sample, named after the file. */
class FlattenAndReplaceTrackClipsCommand
{
public:
    /** True when the track changed. */
    static bool run (Edit& edit, ProjectAudioService& projectAudio, const juce::String& trackId,
                     const juce::File& renderedFile, int64_t startSample, int64_t endSample, double sampleRate,
                     juce::String* whyNot = nullptr, const ChannelLoss& channelLoss = {});

    /** The same with an id the caller has given the file: the file is registered under that
        id and bound to it. False, changing nothing, when the id cannot be registered
        (ProjectAudioService::registerWithId). */
    static bool run (Edit& edit, ProjectAudioService& projectAudio, const juce::String& trackId,
                     const juce::File& renderedFile, const juce::String& audioFileId, int64_t startSample,
                     int64_t endSample, double sampleRate, juce::String* whyNot = nullptr,
                     const ChannelLoss& channelLoss = {});
};

/** "Rebuild Clips": re-points the clip parts that the results cover to their rendered
    files, splitting the track's clips at each result's ends ("[RebuildClipsCommand] split
    at <n>" per split made). With renderAppliedClipGain the rebuilt clips' gain becomes
    neutral, since the files carry it. All or nothing: a result that finds no clip takes
    every earlier result back. */
class RebuildClipsCommand
{
public:
    /** True when the track changed. */
    static bool run (Edit& edit, ProjectAudioService& projectAudio, const juce::String& trackId,
                     const std::vector<ClipRenderResult>& results, bool renderAppliedClipGain,
                     juce::String* whyNot = nullptr, const ChannelLoss& channelLoss = {});

    /** The same with each result's own audio-file id: each file is registered under its id
        and bound to it. False, changing nothing, when an id cannot be registered
        (ProjectAudioService::registerWithId). */
    static bool runWithResultIds (Edit& edit, ProjectAudioService& projectAudio, const juce::String& trackId,
                                  const std::vector<ClipRenderResult>& results, bool renderAppliedClipGain,
                                  juce::String* whyNot = nullptr, const ChannelLoss& channelLoss = {});
};

/** "Replace Track Clips": re-points every clip inside [start, end) (after splitting at both
    ends) to the part of the rendered file that lines up with it, and with fillGaps covers
    the gaps between them from the same file. */
class ReplaceTrackClipsCommand
{
public:
    /** True when the track changed. */
    static bool run (Edit& edit, ProjectAudioService& projectAudio, const juce::String& trackId,
                     const juce::File& renderedFile, int64_t startSample, int64_t endSample, double sampleRate,
                     bool fillGaps, const ChannelLoss& channelLoss = {});
};
