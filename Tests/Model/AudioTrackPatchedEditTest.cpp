#include "AudioTrackTestSupport.h"

#include "Model/AudioTrackContentSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
        expectSameAudio (track, reference);
    }

    /** Both tracks rendered in blocks over the whole timeline, every sample of both channels. */
    static void expectSameAudio (const AudioTrack& a, const AudioTrack& b)
    {
        constexpr int blockSize = 256;
        juce::AudioBuffer<float> outA (2, blockSize), outB (2, blockSize), scratch (2, blockSize);
        for (int64_t blockStart = 0; blockStart < 12000; blockStart += blockSize)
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

    /** The id of the clip at a position of the track's list. */
    static juce::String idAt (const AudioTrack& t, size_t position) { return t.getClips()[position]->getId(); }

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
    expectSameAudio (track, reference);

    // The restored track is edited by id like any other.
    onBoth ([] (AudioTrack& t) { t.splitClipsAtSample (3700); });
    onBoth ([] (AudioTrack& t) { t.trimClipTail (idAt (t, 5), 5500, false); });
    expectSameAsReference();
}
} // namespace
