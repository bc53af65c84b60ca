#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class Edit;
class ProjectAudioService;
struct ClipRenderResult;

// The commands that write the files of an offline render back into an audio track, each as
// one undo step that restores the whole track. Every rendered file is opened and checked,
// and registered with the project's audio identities (so that its clips resolve after a
// save and reopen; the forms given ids register the files under those), before the track
// is touched: a file that cannot be used leaves the
// track and the undo history as they were. A registration stays even when a later step
// gives up; the rendered files stay on disk whatever happens to the edit. A command that
// changes nothing says why in whyNot, when given, as a clause for the user ("the track is
// gone", "the rendered file "x.wav" cannot be read", ...).
//
// A rendered file with fewer channels than a clip it would replace drops the clip's other
// channels from the project (for good, once the undo history is gone): each command refuses
// it, saying which clip, unless the caller says the user agreed (ChannelLoss::agreed).
//
// Message thread only, after the render job has reported completion; track operations
// hold the clip lock themselves.

/** Whether the user agreed that rendered files may have fewer channels than the clips they
    replace. */
enum class ChannelLoss
{
    refused, ///< such a write-back changes nothing and says why
    agreed   ///< the user was told which clips lose channels, and agreed
};

/** "Flatten Track": replaces everything in [start, end) of the track by one clip that
    plays the rendered file from its first sample, named after the file. */
class FlattenAndReplaceTrackClipsCommand
{
public:
    /** True when the track changed. */
    static bool run (Edit& edit, ProjectAudioService& projectAudio, const juce::String& trackId,
                     const juce::File& renderedFile, int64_t startSample, int64_t endSample, double sampleRate,
                     juce::String* whyNot = nullptr, ChannelLoss channelLoss = ChannelLoss::refused);

    /** The same with an id the caller has given the file: the file is registered under that
        id and bound to it. False, changing nothing, when the id cannot be registered
        (ProjectAudioService::registerWithId). */
    static bool run (Edit& edit, ProjectAudioService& projectAudio, const juce::String& trackId,
                     const juce::File& renderedFile, const juce::String& audioFileId, int64_t startSample,
                     int64_t endSample, double sampleRate, juce::String* whyNot = nullptr,
                     ChannelLoss channelLoss = ChannelLoss::refused);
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
                     juce::String* whyNot = nullptr, ChannelLoss channelLoss = ChannelLoss::refused);

    /** The same with each result's own audio-file id: each file is registered under its id
        and bound to it. False, changing nothing, when an id cannot be registered
        (ProjectAudioService::registerWithId). */
    static bool runWithResultIds (Edit& edit, ProjectAudioService& projectAudio, const juce::String& trackId,
                                  const std::vector<ClipRenderResult>& results, bool renderAppliedClipGain,
                                  juce::String* whyNot = nullptr, ChannelLoss channelLoss = ChannelLoss::refused);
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
                     bool fillGaps, ChannelLoss channelLoss = ChannelLoss::refused);
};
