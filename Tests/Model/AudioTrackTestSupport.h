#pragma once

// Fixture shared by the audio track editing, crossfade and range deletion tests: a track
// with a counting listener, and source files generated on disk.

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace audiotracktest
{
constexpr float neutral = 0.7777778f;

/** Counts notifications and checks that each arrives with the clip lock released. */
struct CountingListener : AudioTrack::Listener
{
    int calls = 0;
    bool calledUnderLock = false;

    void clipsChanged (AudioTrack& track) override
    {
        ++calls;
        if (track.getClipsLock().tryEnter())
            track.getClipsLock().exit();
        else
            calledUnderLock = true;
    }
};

/** Everything an edit can change of one clip, for "nothing changed" checks. */
struct ClipRecord
{
    juce::String id;
    int64_t start = 0, end = 0, fileStart = 0;
    int64_t fadeIn = 0, fadeOut = 0;
    FadeCurveType fadeInCurve = FadeCurveType::Linear, fadeOutCurve = FadeCurveType::Linear;
    float fadeInExponent = 0.0f, fadeOutExponent = 0.0f;
    int64_t envelopeStart = 0;
    std::vector<std::pair<int64_t, float>> gainPoints;

    bool operator== (const ClipRecord&) const = default;
};

inline ClipRecord recordOf (const AudioClip& clip)
{
    ClipRecord r;
    r.id = clip.getId();
    r.start = clip.getSessionStartSample();
    r.end = clip.getSessionEndSample();
    r.fileStart = clip.getFileStartSample();
    r.fadeIn = clip.getFadeIn().lengthSamples;
    r.fadeOut = clip.getFadeOut().lengthSamples;
    r.fadeInCurve = clip.getFadeIn().curveType;
    r.fadeOutCurve = clip.getFadeOut().curveType;
    r.fadeInExponent = clip.getFadeIn().curveExponent;
    r.fadeOutExponent = clip.getFadeOut().curveExponent;
    r.envelopeStart = clip.getClipGainEnvelope().getClipStartSample();
    for (const auto& p : clip.getClipGainEnvelope().getInternalPoints())
        r.gainPoints.emplace_back (p.offset, p.value);
    return r;
}

inline void PrintTo (const ClipRecord& r, std::ostream* os)
{
    *os << r.id.substring (0, 8) << " [" << r.start << ", " << r.end << ") file " << r.fileStart << " in " << r.fadeIn
        << " out " << r.fadeOut << " points " << r.gainPoints.size();
}

inline std::vector<ClipRecord> recordClips (const AudioTrack& track)
{
    std::vector<ClipRecord> records;
    for (const auto& clip : track.getClips())
        if (clip != nullptr)
            records.push_back (recordOf (*clip));
    return records;
}

/** The clips' session ranges in list order. */
inline std::vector<std::pair<int64_t, int64_t>> rangesOf (const AudioTrack& track)
{
    std::vector<std::pair<int64_t, int64_t>> ranges;
    for (const auto& clip : track.getClips())
        if (clip != nullptr)
            ranges.emplace_back (clip->getSessionStartSample(), clip->getSessionEndSample());
    return ranges;
}

using Ranges = std::vector<std::pair<int64_t, int64_t>>;

/** Both tracks rendered in blocks over [0, until), every sample of both channels; the first
    sample that differs fails the test. */
inline void expectSameAudio (const AudioTrack& a, const AudioTrack& b, int64_t until, int blockSize = 256)
{
    juce::AudioBuffer<float> outA (2, blockSize), outB (2, blockSize), scratch (2, blockSize);
    for (int64_t blockStart = 0; blockStart < until; blockStart += blockSize)
    {
        a.renderInto (outA, scratch, blockStart, true);
        b.renderInto (outB, scratch, blockStart, true);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (outA.getSample (channel, i) != outB.getSample (channel, i))
                {
                    ADD_FAILURE() << "channel " << channel << " differs at sample " << blockStart + i;
                    return;
                }
    }
}

/** What the edits patched into a track (its per-clip crossfades and sounding ranges, its
    indexes) must be what installing its content whole builds: the track plays as such a copy
    of itself, and finds each crossfade by id (the first with it) and by clip (the last that
    names it) as a pass over its lists does. */
inline void expectSameAsInstalledWhole (const AudioTrack& track, int64_t until)
{
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (const auto& clip : track.getClips())
        clips.push_back (clip != nullptr ? clip->duplicateForEdit() : nullptr);
    AudioTrack whole ("installed whole");
    whole.replaceContent (std::move (clips), track.getCrossfades());
    ASSERT_EQ (whole.getCrossfades().size(), track.getCrossfades().size()) << "the track held an invalid crossfade";
    expectSameAudio (track, whole, until, 1024);

    const auto& crossfades = track.getCrossfades();
    for (size_t i = 0; i < crossfades.size(); ++i)
    {
        const auto first = std::find_if (crossfades.begin(), crossfades.end(),
                                         [&] (const TrackCrossfade& c) { return c.getId() == crossfades[i].getId(); });
        EXPECT_EQ (track.findCrossfadeById (crossfades[i].getId()), &*first) << "crossfade " << i;
    }
    for (const auto& clip : track.getClips())
    {
        if (clip == nullptr)
            continue;
        const TrackCrossfade* last = nullptr;
        for (const auto& crossfade : crossfades)
            if (crossfade.getLeftClipId() == clip->getId() || crossfade.getRightClipId() == clip->getId())
                last = &crossfade;
        EXPECT_EQ (track.findCrossfadeForClip (clip->getId()), last) << "clip at " << clip->getSessionStartSample();
    }
}

//==============================================================================
class AudioTrackTest : public ::testing::Test
{
protected:
    void SetUp() override { track.addListener (&listener); }
    void TearDown() override
    {
        track.removeListener (&listener);
        EXPECT_FALSE (listener.calledUnderLock) << "a listener was called while the clip lock was held";
    }

    /** A mono float WAV source of the given length; sample i holds (i % 1000) / 1000. */
    std::shared_ptr<AudioFile> makeFile (int64_t length)
    {
        const auto file = folder.getChildFile ("source" + juce::String (++fileCount) + ".wav");
        EXPECT_TRUE (test::writeFloatWavFile (file, 1, length, 48000.0,
                                              [] (int, juce::int64 i) { return (float) (i % 1000) / 1000.0f; }));
        auto audioFile = AudioFile::get (file);
        EXPECT_NE (audioFile, nullptr);
        return audioFile;
    }

    /** Installs the clips as the track's list and forgets that notification. */
    void install (std::vector<std::shared_ptr<AudioClip>> clips)
    {
        track.replaceClips (std::move (clips));
        listener.calls = 0;
    }

    /** Adds a crossfade and forgets that notification; fails the test when it is refused. */
    TrackCrossfade addCrossfade (const std::shared_ptr<AudioClip>& left, const std::shared_ptr<AudioClip>& right,
                                 int64_t cut, int64_t half, FadeCurveType curve = FadeCurveType::ConstantPower)
    {
        TrackCrossfade crossfade (left->getId(), right->getId(), cut, half, curve, 2.0f);
        EXPECT_TRUE (track.addOrUpdateCrossfade (crossfade));
        listener.calls = 0;
        return crossfade;
    }

    int takeNotifications()
    {
        const auto calls = listener.calls;
        listener.calls = 0;
        return calls;
    }

    test::TemporaryFolder folder;
    int fileCount = 0;
    AudioTrack track {"Audio"};
    CountingListener listener;
};
} // namespace audiotracktest
