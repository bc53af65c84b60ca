#pragma once

// A small edit for the clip action tests: audio tracks in one group folder, clips on
// generated WAV sources, actions performed through the edit's undo manager, and a value
// record of a track's content for exact before/after comparisons.

#include "Editing/TrackActionImpact.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/AudioTrackTestSupport.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace editingtest
{
/** Everything of a track that an action may change, ids included. */
struct TrackContent
{
    std::vector<audiotracktest::ClipRecord> clips;
    std::vector<TrackActionImpact::CrossfadeState> crossfades;

    bool operator== (const TrackContent&) const = default;

    static TrackContent of (const AudioTrack& track)
    {
        return {audiotracktest::recordClips (track), TrackActionImpact::captureCrossfadeStates (track)};
    }
};

inline void PrintTo (const TrackContent& content, std::ostream* os)
{
    *os << content.clips.size() << " clips:";
    for (const auto& clip : content.clips)
        *os << " [" << clip.start << ", " << clip.end << ") in " << clip.fadeIn << " out " << clip.fadeOut << ";";
    *os << " " << content.crossfades.size() << " crossfades:";
    for (const auto& c : content.crossfades)
        *os << " cut " << c.cutSample << " half " << c.halfLength << ";";
}

class EditingTest : public ::testing::Test
{
protected:
    void SetUp() override { dir = edittest::groupFolder (edit); }

    std::shared_ptr<AudioTrack> addAudioTrack (const juce::String& name)
    {
        auto track = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, name, dir));
        EXPECT_NE (track, nullptr);
        return track;
    }

    /** A mono float source; sample i holds ((i % 1000) + 1) / 1000, never silent. */
    std::shared_ptr<AudioFile> makeFile (int64_t length = 200000)
    {
        const auto file = folder.getChildFile ("source" + juce::String (++fileCount) + ".wav");
        EXPECT_TRUE (test::writeFloatWavFile (file, 1, length, 48000.0, [] (int, juce::int64 i)
                                              { return (float) ((i % 1000) + 1) / 1000.0f; }));
        auto audioFile = AudioFile::get (file);
        EXPECT_NE (audioFile, nullptr);
        return audioFile;
    }

    /** Appends a clip of the source to the track. */
    std::shared_ptr<AudioClip> addClip (AudioTrack& track, int64_t start, int64_t end, int64_t fileStart = 0,
                                        std::shared_ptr<AudioFile> file = nullptr)
    {
        if (file == nullptr)
            file = source != nullptr ? source : (source = makeFile());
        auto clip = AudioClip::create (file, fileStart, start, end);
        auto clips = track.getClips();
        clips.push_back (clip);
        track.replaceClips (std::move (clips));
        return clip;
    }

    /** Begins a transaction and performs the action; true when the undo manager kept it. */
    bool perform (juce::UndoableAction* action)
    {
        edit.getUndoManager().beginNewTransaction();
        return edit.getUndoManager().perform (action);
    }

    bool undo() { return edit.getUndoManager().undo(); }
    bool redo() { return edit.getUndoManager().redo(); }

    test::TemporaryFolder folder;
    Edit edit;
    std::shared_ptr<Track> dir;
    std::shared_ptr<AudioFile> source;
    int fileCount = 0;
};
} // namespace editingtest
