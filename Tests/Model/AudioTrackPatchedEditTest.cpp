#include "AudioTrackTestSupport.h"

#include "Model/AudioTrackContentSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>

using namespace audiotracktest;

// Edits that insert or erase clips patch the track's list, its id index and its
// per-position tables where they changed. Each step here runs on the track and on a
// reference track that is installed whole before every step (its index and tables built
// afresh); both must then hold the same clips in the same order and play the same audio.

namespace
{
/** A clip's record without its id: the two tracks give their split pieces ids of their own. */
ClipRecord withoutId (ClipRecord record)
{
    record.id = {};
    return record;
}

class AudioTrackPatchedEdit : public AudioTrackTest
{
protected:
    // Eight clips of 1000 samples with gaps of 200, each on its own stretch of the source.
    void SetUp() override
    {
        AudioTrackTest::SetUp();
        file = makeFile (20000);
        std::vector<std::shared_ptr<AudioClip>> clips, copies;
        for (int i = 0; i < 8; ++i)
        {
            clips.push_back (AudioClip::create (file, 300 * i + 17, 1200 * i, 1200 * i + 1000));
            copies.push_back (clips.back()->duplicateForEdit());
        }
        install (std::move (clips));
        reference.replaceClips (std::move (copies));
    }

    /** Runs the step on both tracks, the reference installed whole first. */
    void onBoth (const std::function<void (AudioTrack&)>& step)
    {
        std::vector<std::shared_ptr<AudioClip>> copies;
        for (const auto& clip : reference.getClips())
            copies.push_back (clip != nullptr ? clip->duplicateForEdit() : nullptr);
        reference.replaceContent (std::move (copies), reference.getCrossfades());

        step (track);
        step (reference);
    }

    void expectSameAsReference() const
    {
        std::vector<ClipRecord> ours, theirs;
        for (const auto& record : recordClips (track))
            ours.push_back (withoutId (record));
        for (const auto& record : recordClips (reference))
            theirs.push_back (withoutId (record));
        EXPECT_EQ (ours, theirs);
        expectSameAudio (track, reference, 12000);
    }

    /** The id of the clip at a position of the track's list; empty past its end (a step
        after a failed one). */
    static juce::String idAt (const AudioTrack& t, size_t position)
    {
        return position < t.getClips().size() && t.getClips()[position] != nullptr ? t.getClips()[position]->getId()
                                                                                   : juce::String();
    }

    /** The id of the first clip in list order that holds the session sample. */
    static juce::String idOfClipAt (const AudioTrack& t, int64_t sessionSample)
    {
        for (const auto& clip : t.getClips())
            if (clip != nullptr && clip->getSessionStartSample() <= sessionSample &&
                sessionSample < clip->getSessionEndSample())
                return clip->getId();
        return {};
    }

    /** Each crossfade by the list positions of its clips, its cut, half length and curve. */
    static std::vector<std::tuple<int, int, int64_t, int64_t, int>> crossfadesByPositions (const AudioTrack& t)
    {
        const auto positionOf = [&t] (const juce::String& id)
        {
            for (size_t i = 0; i < t.getClips().size(); ++i)
                if (t.getClips()[i] != nullptr && t.getClips()[i]->getId() == id)
                    return (int) i;
            return -1;
        };
        std::vector<std::tuple<int, int, int64_t, int64_t, int>> records;
        for (const auto& crossfade : t.getCrossfades())
            records.emplace_back (positionOf (crossfade.getLeftClipId()), positionOf (crossfade.getRightClipId()),
                                  crossfade.getCutSample(), crossfade.getHalfLengthSamples(),
                                  (int) crossfade.getCurveType());
        return records;
    }

    /** The id of the crossfade at a position of the track's list. */
    static juce::String crossfadeIdAt (const AudioTrack& t, size_t position)
    {
        return position < t.getCrossfades().size() ? t.getCrossfades()[position].getId() : juce::String();
    }

    /** A crossfade between the clips that hold the two samples. */
    static bool addCrossfadeBetween (AudioTrack& t, int64_t leftSample, int64_t rightSample, int64_t cut, int64_t half,
                                     FadeCurveType curve)
    {
        return t.addOrUpdateCrossfade (
            TrackCrossfade (idOfClipAt (t, leftSample), idOfClipAt (t, rightSample), cut, half, curve, 2.0f));
    }

    AudioTrack reference {"Reference"};
    std::shared_ptr<AudioFile> file;
};

struct Step
{
    const char* name;
    std::function<void (AudioTrack&)> edit;
};

// Splits insert pieces before the clips that later steps find by id, heals erase them, a
// deletion installs a whole list between them.
TEST_F (AudioTrackPatchedEdit, ClipsFoundByIdAndPositionAfterInsertsAndErasesMatchAFreshTrack)
{
    const std::vector<Step> steps {
        {"split the second clip", [] (AudioTrack& t) { t.splitClipsAtSample (1500); }},
        {"split the sixth clip", [] (AudioTrack& t) { t.splitClipsAtSample (6100); }},
        {"split the second clip's right piece", [] (AudioTrack& t) { t.splitClipsAtSample (1700); }},
        {"trim a clip behind the pieces by id", [] (AudioTrack& t) { t.trimClipTail (idAt (t, 6), 5500, false); }},
        {"trim the last clip's head by id", [] (AudioTrack& t) { t.trimClipHead (idAt (t, 10), 8500, false); }},
        {"fade in a piece by id",
         [] (AudioTrack& t)
         { t.applyFadeInFromSelection (idAt (t, 3), 1750, AudioTrack::FadeApplicationMode::ClipFade); }},
        {"split the first clip", [] (AudioTrack& t) { t.splitClipsAtSample (300); }},
        {"trim the clip split last by id", [] (AudioTrack& t) { t.trimClipTail (idAt (t, 9), 6900, false); }},
        {"heal the first pieces", [] (AudioTrack& t) { t.healClipsInRange (1500, 1700); }},
        {"split the last clip", [] (AudioTrack& t) { t.splitClipsAtSample (8800); }},
        {"delete a clip by id", [] (AudioTrack& t) { t.deleteClipsByIds ({idAt (t, 4)}); }},
        {"split after the deletion", [] (AudioTrack& t) { t.splitClipsAtSample (7300); }},
        {"fade out the last clip by id",
         [] (AudioTrack& t)
         {
             t.applyFadeOutFromSelection (idAt (t, t.getClips().size() - 1), 9300,
                                          AudioTrack::FadeApplicationMode::ClipFade);
         }},
        {"trim the last clip's tail by id",
         [] (AudioTrack& t) { t.trimClipTail (idAt (t, t.getClips().size() - 1), 9200, false); }},
        {"split the fourth clip", [] (AudioTrack& t) { t.splitClipsAtSample (3900); }},
        {"split it again", [] (AudioTrack& t) { t.splitClipsAtSample (4200); }},
        {"heal both seams", [] (AudioTrack& t) { t.healClipsInRange (3800, 4300); }},
        {"trim the healed clip by id", [] (AudioTrack& t) { t.trimClipHead (idAt (t, 4), 3700, false); }},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        const auto before = recordClips (track);
        onBoth (step.edit);
        EXPECT_NE (recordClips (track), before) << "the step changed nothing";
        expectSameAsReference();
    }
}

// Undo restores a snapshot taken before a patched edit: the pieces go and the restored
// clips play as before.
TEST_F (AudioTrackPatchedEdit, ASplitIsUndoneByRestoringTheSnapshotTakenBeforeIt)
{
    const auto before = serializeAudioTrackContent (track);
    const auto recordsBefore = recordClips (track);

    ASSERT_TRUE (track.splitClipsAtSample (2500));
    ASSERT_TRUE (track.splitClipsAtSample (4900));
    ASSERT_EQ (track.getClips().size(), 10u);
    track.trimClipTail (idAt (track, 7), 6900, false);

    juce::String reason;
    ASSERT_TRUE (restoreAudioTrackContent (track, before, reason)) << reason;

    EXPECT_EQ (recordClips (track), recordsBefore);
    expectSameAudio (track, reference, 12000);

    // The restored track is edited by id like any other.
    onBoth ([] (AudioTrack& t) { t.splitClipsAtSample (3700); });
    onBoth ([] (AudioTrack& t) { t.trimClipTail (idAt (t, 5), 5500, false); });
    expectSameAsReference();
}
// In time order an edit looks only at the clips that start near it, as far back as the
// longest clip reaches: a clip lengthened in place must widen that reach for the edits
// after it, which would otherwise pass it by.
TEST_F (AudioTrackPatchedEdit, EditsFindAClipThatReachesFarFromItsStart)
{
    const std::vector<Step> steps {
        {"lengthen the first clip over the others",
         [] (AudioTrack& t) { t.previewTrimClipTail (idAt (t, 0), 9000, false); }},
        {"split it and the clip it lies over", [] (AudioTrack& t) { t.splitClipsAtSample (6500); }},
        {"trim the last clip over its right piece", [] (AudioTrack& t) { t.trimClipHead (idAt (t, 9), 8300, false); }},
        {"lengthen the second clip far", [] (AudioTrack& t) { t.previewTrimClipTail (idAt (t, 1), 12000, false); }},
        {"split there", [] (AudioTrack& t) { t.splitClipsAtSample (11000); }},
        {"trim the clips reaching out of a range near its end",
         [] (AudioTrack& t) { t.trimIntersectingClipsToRange (10500, 11600); }},
        {"trim a clip's head back over the far one",
         [] (AudioTrack& t) { t.trimClipTail (idOfClipAt (t, 7500), 7900, false); }},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        const auto before = recordClips (track);
        onBoth (step.edit);
        EXPECT_NE (recordClips (track), before) << "the step changed nothing";
        expectSameAsReference();
    }
}

// The same with exact results: the first clip, lengthened over all the others, still
// lies first in time order, and the edits near its end must find it.
TEST_F (AudioTrackPatchedEdit, ALongClipIsFoundByEditsFarFromItsStart)
{
    struct Case
    {
        const char* name;
        std::function<void (AudioTrack&)> edit;
        Ranges expected;
    };
    const std::vector<Case> cases {
        {"a split",
         [] (AudioTrack& t) { t.splitClipsAtSample (6500); },
         {{0, 6500},
          {6500, 9000},
          {1200, 2200},
          {2400, 3400},
          {3600, 4600},
          {4800, 5800},
          {6000, 6500},
          {6500, 7000},
          {7200, 8200},
          {8400, 9400}}},
        {"a trim of the outermost clips",
         [] (AudioTrack& t) { t.trimIntersectingClipsToRange (8000, 8600); },
         {{8000, 9000},
          {1200, 2200},
          {2400, 3400},
          {3600, 4600},
          {4800, 5800},
          {6000, 7000},
          {7200, 8200},
          {8400, 8600}}},
        {"a trim over its end",
         [] (AudioTrack& t) { t.trimClipHead (idAt (t, 7), 8800, false); },
         {{0, 8800}, {1200, 2200}, {2400, 3400}, {3600, 4600}, {4800, 5800}, {6000, 7000}, {7200, 8200}, {8800, 9400}}},
    };

    const auto clips = track.getClips();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::shared_ptr<AudioClip>> copies;
        for (const auto& clip : clips)
            copies.push_back (clip->duplicateForEdit());
        track.replaceClips (copies);
        track.previewTrimClipTail (idAt (track, 0), 9000, false);
        ASSERT_EQ (track.getClips()[0]->getSessionEndSample(), 9000);

        c.edit (track);
        EXPECT_EQ (rangesOf (track), c.expected);
    }
}

// Crossfade edits among the inserts and erases: the track finds the crossfades it changes
// through its indexes, kept from one edit to the next, and swaps in only those; the
// reference, installed whole before every step, builds them afresh.
TEST_F (AudioTrackPatchedEdit, CrossfadeEditsAmongInsertsAndErasesMatchAFreshTrack)
{
    // Snapshots of both tracks, each of its own clips, for the undo step.
    std::map<const AudioTrack*, AudioTrackContentSnapshot> undoPoints;

    const std::vector<Step> steps {
        {"a crossfade across the gap after the second clip",
         [] (AudioTrack& t) { addCrossfadeBetween (t, 1500, 2500, 2300, 60, FadeCurveType::ConstantPower); }},
        {"a crossfade across the gap after the fifth clip",
         [] (AudioTrack& t) { addCrossfadeBetween (t, 5000, 6500, 5900, 50, FadeCurveType::Linear); }},
        {"a third one, between the last two clips",
         [] (AudioTrack& t) { addCrossfadeBetween (t, 7500, 8500, 8300, 40, FadeCurveType::ExponentialIn); }},
        {"split a clip between the crossfades", [] (AudioTrack& t) { t.splitClipsAtSample (4000); }},
        {"move the first cut", [] (AudioTrack& t) { t.moveCrossfadeCut (crossfadeIdAt (t, 0), 2250); }},
        {"trim the first crossfade's left clip, carrying its cut",
         [] (AudioTrack& t) { t.trimClipTail (idOfClipAt (t, 1500), 2330, false); }},
        {"trim the second crossfade's right clip's head, carrying its cut",
         [] (AudioTrack& t) { t.trimClipHead (idOfClipAt (t, 6500), 5930, false); }},
        {"lengthen the second crossfade", [] (AudioTrack& t) { t.trimCrossfade (crossfadeIdAt (t, 1), 80); }},
        {"split the first crossfade's right clip", [] (AudioTrack& t) { t.splitClipsAtSample (3000); }},
        {"trim the piece behind the split, which has no crossfade",
         [] (AudioTrack& t) { t.trimClipTail (idOfClipAt (t, 3100), 3300, false); }},
        {"move both cuts in one command",
         [] (AudioTrack& t) {
             t.moveCrossfadeCuts ({{crossfadeIdAt (t, 0), 2310}, {crossfadeIdAt (t, 1), 5950}});
         }},
        {"remember this for the undo",
         [&undoPoints] (AudioTrack& t) { undoPoints[&t] = serializeAudioTrackContent (t); }},
        {"a fade-out from a selection, dropping the second crossfade", [] (AudioTrack& t)
         { t.applyFadeOutFromSelection (idOfClipAt (t, 5000), 5700, AudioTrack::FadeApplicationMode::ClipFade); }},
        {"trim the last crossfade's left clip over its right clip, carrying its cut",
         [] (AudioTrack& t) { t.trimClipTail (idOfClipAt (t, 8000), 8900, false); }},
        {"delete the last crossfade's right clip, which keeps its left clip's fade",
         [] (AudioTrack& t) { t.deleteClipsByIds ({idOfClipAt (t, 9000)}); }},
        {"remove the first crossfade", [] (AudioTrack& t) { t.removeCrossfadeById (crossfadeIdAt (t, 0)); }},
        {"undo to before the fade",
         [&undoPoints] (AudioTrack& t) { EXPECT_TRUE (restoreAudioTrackContent (t, undoPoints.at (&t))); }},
        {"move a cut after the undo", [] (AudioTrack& t) { t.moveCrossfadeCut (crossfadeIdAt (t, 1), 5920); }},
        {"delete a clip without crossfades and both clips of the second one",
         [] (AudioTrack& t) {
             t.deleteClipsByIds ({idOfClipAt (t, 3100), idOfClipAt (t, 5000), idOfClipAt (t, 6500)});
         }},
        {"trim a crossfaded clip after the undo",
         [] (AudioTrack& t) { t.trimClipHead (idOfClipAt (t, 2500), 2280, false); }},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        onBoth (step.edit);
        expectSameAsReference();
        EXPECT_EQ (crossfadesByPositions (track), crossfadesByPositions (reference));
        for (const auto& crossfade : track.getCrossfades())
            EXPECT_EQ (track.validateCrossfade (crossfade), 0);
        expectSameAsInstalledWhole (track, 12000);
    }
    EXPECT_EQ (track.getCrossfades().size(), 2u);
}
} // namespace
