#include "AudioTrackTestSupport.h"

#include "Audio/LogCapture.h"
#include "Model/AudioTrackContentSnapshot.h"
#include "Model/ClipLockScope.h"
#include "Model/TrackCrossfade.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

using namespace audiotracktest;

// An edit keeps the render worker away from a track only while it swaps its prepared result
// in: one short hold of the clip lock per edit, nothing held while clips are copied,
// crossfades validated or listeners told.

namespace
{
struct HoldCounter : AudioTrack::LockHoldProbe
{
    int holds = 0;
    void clipLockHeld (int64_t) override { ++holds; }
};

/** Installs the probe for the scope of a test. */
struct ScopedLockHoldProbe
{
    explicit ScopedLockHoldProbe (AudioTrack::LockHoldProbe& probe) { AudioTrack::setLockHoldProbe (&probe); }
    ~ScopedLockHoldProbe() { AudioTrack::setLockHoldProbe (nullptr); }
};

//==============================================================================
// Clips [0, 1000), [1000, 2000), [2000, 3000) of one file with 500 samples of source
// around them, crossfaded at 1000 and 2000.
class AudioTrackEditLock : public AudioTrackTest
{
protected:
    void SetUp() override
    {
        AudioTrackTest::SetUp();
        file = makeFile (4000);
        a = AudioClip::create (file, 500, 0, 1000);
        b = AudioClip::create (file, 1500, 1000, 2000);
        c = AudioClip::create (file, 2500, 2000, 3000);
        install ({a, b, c});
        addCrossfade (a, b, 1000, 100);
        addCrossfade (b, c, 2000, 100);
    }

    std::shared_ptr<AudioFile> file;
    std::shared_ptr<AudioClip> a, b, c;
};

struct EditCase
{
    const char* name;
    std::function<void (AudioTrack&, const AudioClip& a, const AudioClip& b)> edit;
    int holds; // 1 for an edit that changes the track, 0 for one that changes nothing
};

class EveryEdit : public AudioTrackEditLock, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P (EveryEdit, HoldsTheLockOnceToSwapItsResultIn)
{
    const auto& param = GetParam();
    const auto aId = a->getId();
    HoldCounter counter;
    {
        const ScopedLockHoldProbe probe (counter);
        param.edit (track, *a, *b);
    }

    EXPECT_EQ (counter.holds, param.holds);
    EXPECT_EQ (takeNotifications(), param.holds);

    // The track's clips keep their identity: whoever holds one sees the edit.
    EXPECT_EQ (track.getClips()[0], a);
    EXPECT_EQ (a->getId(), aId);
}

INSTANTIATE_TEST_SUITE_P (
    Edits, EveryEdit,
    ::testing::Values (
        EditCase {"Split", [] (AudioTrack& t, const AudioClip&, const AudioClip&) { t.splitClipsAtSample (1500); },
                  1},
        EditCase {"SplitAtAnEdge",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip&) { t.splitClipsAtSample (1000); }, 0},
        EditCase {"TrimTail",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip& b) { t.trimClipTail (b.getId(), 1800, true); },
                  1},
        EditCase {"TrimHead",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip& b) { t.trimClipHead (b.getId(), 1200, true); },
                  1},
        EditCase {"RangeDeletion",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip&) { t.deleteClipsInRange (1400, 1600); }, 1},
        EditCase {"RangeDeletionBesideTheClips",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip&) { t.deleteClipsInRange (5000, 6000); }, 0},
        EditCase {"DeleteById",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip& b) { t.deleteClipsByIds ({b.getId()}); }, 1},
        EditCase {"MoveCrossfadeCut",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip&)
                  { t.moveCrossfadeCut (t.getCrossfades()[0].getId(), 1050); },
                  1},
        EditCase {"MoveBothCrossfadeCuts",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip&)
                  {
                      t.moveCrossfadeCuts (
                          {{t.getCrossfades()[0].getId(), 1050}, {t.getCrossfades()[1].getId(), 1950}});
                  },
                  1},
        EditCase {"RemoveBothCrossfades",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip&)
                  { t.removeCrossfadesByIds ({t.getCrossfades()[0].getId(), t.getCrossfades()[1].getId()}); },
                  1},
        EditCase {"TrimCrossfade",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip&)
                  { t.trimCrossfade (t.getCrossfades()[0].getId(), 200); },
                  1},
        EditCase {"FadeFromSelection",
                  [] (AudioTrack& t, const AudioClip& a, const AudioClip&)
                  { t.applyFadeInFromSelection (a.getId(), 300, AudioTrack::FadeApplicationMode::ClipFade); },
                  1},
        EditCase {"WriteClips",
                  [] (AudioTrack& t, const AudioClip& a, const AudioClip&)
                  {
                      t.writeClips ([&] (AudioTrack::ClipWriter& writer)
                                    { writer.forWrite (a)->setFadeInLength (30, FadeCurveType::Linear, 2.0f); });
                  },
                  1},
        EditCase {"WriteClipsChangingNothing",
                  [] (AudioTrack& t, const AudioClip& a, const AudioClip&)
                  {
                      const auto foreign = AudioClip::create (a.getAudioFile(), 0, 5000, 6000);
                      t.writeClips (
                          [&] (AudioTrack::ClipWriter& writer)
                          {
                              writer.forWrite (a);
                              EXPECT_EQ (writer.forWrite (*foreign), nullptr);
                          });
                  },
                  0},
        EditCase {"WriteOfManySteps",
                  [] (AudioTrack& t, const AudioClip& a, const AudioClip& b)
                  {
                      const auto cId = t.getClips()[2]->getId();
                      EXPECT_TRUE (t.writeClips (
                          [&] (AudioTrack::ClipWriter& writer)
                          {
                              ASSERT_TRUE (writer.splitClipsAtSample (1500));
                              const auto& right = *writer.getEditedClips()[2];
                              ASSERT_EQ (right.getSessionStartSample(), 1500);
                              // The piece the write made is its own; a clip of the track gets one stand-in.
                              EXPECT_EQ (writer.findForWrite (right.getId()), &right);
                              EXPECT_EQ (writer.forWrite (b), writer.findForWrite (b.getId()));
                              writer.trimClipTail (cId, 2800, true);
                              EXPECT_TRUE (writer.applyFadeInFromSelection (a.getId(), 300));
                              writer.appendClip (AudioClip::create (a.getAudioFile(), 0, 5000, 6000));
                          }));
                      EXPECT_EQ (t.getClips().size(), 5u);
                      EXPECT_EQ (t.getClips()[3]->getSessionEndSample(), 2800);
                      EXPECT_EQ (a.getFadeIn().lengthSamples, 300);
                  },
                  1},
        EditCase {"AbandonedWrite",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip&)
                  {
                      EXPECT_FALSE (t.writeClips (
                          [&] (AudioTrack::ClipWriter& writer)
                          {
                              writer.splitClipsAtSample (1500);
                              writer.abandon();
                          }));
                      EXPECT_EQ (t.getClips().size(), 3u);
                  },
                  0},
        EditCase {"AddTwoCrossfades",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip&)
                  {
                      // New shapes for both pairs, under the ids they have.
                      auto first = t.getCrossfades()[0];
                      auto second = t.getCrossfades()[1];
                      first.setHalfLengthSamples (60);
                      second.setHalfLengthSamples (60);
                      t.addOrUpdateCrossfades ({first, second});
                  },
                  1},
        EditCase {"ReplaceClipsAddingCrossfades",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip&)
                  {
                      auto first = t.getCrossfades()[0];
                      first.setHalfLengthSamples (60);
                      t.replaceClipsAddingCrossfades (t.getClips(), {first});
                  },
                  1},
        EditCase {"Heal",
                  [] (AudioTrack& t, const AudioClip&, const AudioClip&)
                  {
                      t.splitClipsAtSample (1500);
                      t.healClipsInRange (1500, 1500);
                  },
                  2}),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A track operation reached while this thread writes the same track (from inside a clip
// write, or holding the clip lock) would spin on the lock or be overwritten by the outer
// write: it is refused, says so, and changes nothing.

struct NestedCase
{
    const char* name;
    std::function<bool (AudioTrack&, const AudioClip& b)> operation; // true when it reported success
};

class NestedOperation : public AudioTrackEditLock, public ::testing::WithParamInterface<NestedCase>
{
};

TEST_P (NestedOperation, IsRefusedWhileThisThreadWritesTheTrack)
{
    const auto& param = GetParam();
    const auto before = recordClips (track);
    const auto crossfadesBefore = track.getCrossfades().size();

    // Inside a clip write: the write itself still commits.
    {
        audiotest::LogCapture log;
        bool nestedResult = true;
        EXPECT_TRUE (track.writeClips (
            [&] (AudioTrack::ClipWriter& writer)
            {
                nestedResult = param.operation (track, *b);
                writer.forWrite (*a)->setFadeInLength (40, FadeCurveType::Linear, 2.0f);
            }));
        EXPECT_FALSE (nestedResult);
        EXPECT_EQ (log.linesContaining ("[ClipLockScope] clip write re-entered on track " + track.getId()).size(), 1);
    }
    auto expected = before;
    expected[0].fadeIn = 40;
    EXPECT_EQ (recordClips (track), expected);
    EXPECT_EQ (track.getCrossfades().size(), crossfadesBefore);
    EXPECT_EQ (takeNotifications(), 1);

    // Holding the lock: the operation returns instead of spinning.
    {
        audiotest::LogCapture log;
        const ClipLockScope lock (track);
        ASSERT_TRUE (lock.entered());
        EXPECT_FALSE (param.operation (track, *b));
        EXPECT_EQ (log.linesContaining ("re-entered").size(), 1);
    }
    EXPECT_EQ (recordClips (track), expected);
    EXPECT_EQ (takeNotifications(), 0);

    // Afterwards the operation works as ever.
    const ClipLockScope other (track, ClipLockScope::Mode::markWriting);
    EXPECT_TRUE (other.entered());
}

INSTANTIATE_TEST_SUITE_P (
    Operations, NestedOperation,
    ::testing::Values (
        NestedCase {"Split", [] (AudioTrack& t, const AudioClip&) { return t.splitClipsAtSample (1500); }},
        NestedCase {"TrimTail",
                    [] (AudioTrack& t, const AudioClip& b)
                    {
                        t.trimClipTail (b.getId(), 1800, true);
                        return t.getClips()[1]->getSessionEndSample() == 1800;
                    }},
        NestedCase {"DeleteById",
                    [] (AudioTrack& t, const AudioClip& b)
                    {
                        t.deleteClipsByIds ({b.getId()});
                        return t.getClips().size() == 2;
                    }},
        NestedCase {"RemoveCrossfade",
                    [] (AudioTrack& t, const AudioClip&)
                    { return t.removeCrossfadeById (t.getCrossfades()[0].getId()); }},
        NestedCase {"ReplaceContent", [] (AudioTrack& t, const AudioClip&) { return t.replaceContent ({}, {}); }},
        NestedCase {"RestoreSnapshot",
                    [] (AudioTrack& t, const AudioClip&)
                    {
                        auto snapshot = serializeAudioTrackContent (t);
                        snapshot.clips.pop_back();
                        return restoreAudioTrackContent (t, snapshot);
                    }},
        NestedCase {"WriteClips",
                    [] (AudioTrack& t, const AudioClip& b)
                    {
                        return t.writeClips ([&] (AudioTrack::ClipWriter& writer)
                                             { writer.forWrite (b)->setFadeOutLength (50, FadeCurveType::Linear, 2.0f); });
                    }}),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A render loop on another thread, paced like a device, plays a constant clip far from the
// edited clips. A block of it is silent only when the render's single try of the lock
// failed, that is while an edit held the lock; the other blocks must carry the clip's audio
// exactly. So the share of silent blocks is the share of the editing thread's time spent
// holding the lock: most of it for an edit that holds the lock for its whole work, a tiny
// part for one that holds it only to swap its result in; a tenth is the limit. The share
// compares two pieces of work on one thread, so it does not move with the machine's speed or
// load (a thread is preempted while it holds the lock in proportion to that time too).
// The commands that take many clips at once commit each track once, crossfades included:
// deleting more clips by id than are erased one by one, a range across many crossfaded clips,
// and a restore of both lists. No block can play the clips without their crossfades.
TEST_F (AudioTrackEditLock, ManyClipsAtOnceAreOneHoldEach)
{
    const auto many = makeFile (40000);
    std::vector<std::shared_ptr<AudioClip>> clips;
    std::vector<TrackCrossfade> crossfades;
    for (int i = 0; i < 24; ++i)
    {
        clips.push_back (AudioClip::create (many, 1000 + i * 1000, i * 1000, (i + 1) * 1000));
        if (i > 0)
            crossfades.emplace_back (clips[(size_t) i - 1]->getId(), clips.back()->getId(), i * 1000, 50,
                                     FadeCurveType::ConstantPower, 2.0f);
    }
    const std::function<void (AudioTrack&)> edits[] = {
        [&] (AudioTrack& t)
        {
            std::vector<juce::String> ids;
            for (size_t i = 2; i < 20; ++i)
                ids.push_back (t.getClips()[i]->getId());
            t.deleteClipsByIds (ids);
        },
        [] (AudioTrack& t) { t.deleteClipsInRange (2500, 17500); },
        [&] (AudioTrack& t)
        {
            // As an undo restores a track: new clips carrying the same ids, and the crossfades.
            std::vector<std::shared_ptr<AudioClip>> restored;
            for (const auto& clip : clips)
                restored.push_back (clip->duplicateForEdit());
            t.replaceContent (std::move (restored), crossfades);
        },
    };
    for (const auto& edit : edits)
    {
        track.replaceContent (clips, crossfades);
        ASSERT_EQ (track.getCrossfades().size(), 23u);
        HoldCounter counter;
        {
            const ScopedLockHoldProbe probe (counter);
            edit (track);
        }
        EXPECT_EQ (counter.holds, 1);
    }
}

TEST_F (AudioTrackEditLock, ARenderLoopStaysAudibleWhileTheTrackIsEditedElsewhere)
{
    constexpr int clipCount = 120;
    constexpr int64_t clipLength = 1000;
    constexpr int64_t handle = 500;
    constexpr int64_t farAway = 1'000'000;
    constexpr float level = 0.5f;

    const auto longFile = makeFile (clipCount * clipLength + 2 * handle);
    const auto constantWav = folder.getChildFile ("constant.wav");
    ASSERT_TRUE (test::writeFloatWavFile (constantWav, 2, 48000, 48000.0, [] (int, juce::int64) { return level; }));
    const auto constantFile = AudioFile::get (constantWav);
    ASSERT_NE (constantFile, nullptr);

    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i < clipCount; ++i)
        clips.push_back (AudioClip::create (longFile, handle + i * clipLength, i * clipLength, (i + 1) * clipLength));
    std::vector<TrackCrossfade> crossfades;
    for (int i = 1; i < clipCount; ++i)
        crossfades.emplace_back (clips[(size_t) i - 1]->getId(), clips[(size_t) i]->getId(), i * clipLength, 50,
                                 FadeCurveType::Linear, 2.0f);
    clips.push_back (AudioClip::create (constantFile, 0, farAway, farAway + 48000));
    track.replaceClips (std::move (clips));
    track.replaceCrossfades (std::move (crossfades));
    ASSERT_EQ (track.getCrossfades().size(), (size_t) clipCount - 1);

    // The fixture's listener checks that the lock is free, which the render loop may hold.
    track.removeListener (&listener);

    std::atomic<bool> editing {true};
    std::atomic<int> blocks {0};
    int silentBlocks = 0;
    int wrongBlocks = 0;

    std::thread renderLoop (
        [&]
        {
            juce::AudioBuffer<float> output (2, 256);
            juce::AudioBuffer<float> scratch (2, 256);
            int64_t position = farAway;

            while (editing.load())
            {
                track.renderInto (output, scratch, position, true);
                position = farAway + (position - farAway + 256) % 40000;

                bool silent = true, exact = true;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                    {
                        const auto sample = output.getSample (ch, i);
                        silent = silent && sample == 0.0f;
                        exact = exact && sample == level;
                    }

                if (silent)
                    ++silentBlocks;
                else if (! exact)
                    ++wrongBlocks;
                ++blocks;

                // Paced like a device: one block, then a pause.
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });

    // Splits, heals and range deletions away from the constant clip; each group of four
    // leaves the clips as they were, so the track does not grow. At least 1,000 edits, and
    // on until enough blocks were rendered meanwhile for their share to mean something,
    // however the two threads were scheduled.
    constexpr int minimumBlocks = 400;
    constexpr int maximumEdits = 200'000;
    int edits = 0;
    for (; edits < 1000 || edits % 4 != 0 || blocks.load() < minimumBlocks; ++edits)
    {
        if (edits >= maximumEdits)
        {
            ADD_FAILURE() << "the render loop rendered " << blocks.load() << " blocks only";
            break;
        }
        const auto k = 1 + (edits / 4) % (clipCount - 2);
        const auto middle = k * clipLength + clipLength / 2;
        switch (edits % 4)
        {
            case 0: track.splitClipsAtSample (middle); break;
            case 1: track.healClipsInRange (middle, middle); break;
            case 2: track.deleteClipsInRange (middle - 100, middle + 100); break;
            default: track.healClipsInRange (middle - 100, middle + 100); break;
        }
    }

    editing = false;
    renderLoop.join();
    track.addListener (&listener);

    EXPECT_EQ (wrongBlocks, 0) << "a block carried other audio than the untouched clip";
    EXPECT_LE (silentBlocks * 10, blocks.load())
        << silentBlocks << " of " << blocks.load() << " blocks were silent during " << edits << " edits";
    EXPECT_EQ (track.getClips().size(), (size_t) clipCount + 1) << "the edits should have cancelled out";
}
} // namespace
