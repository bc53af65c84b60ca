#include "Audio/LogCapture.h"
#include "Editing/ClipRangeActions.h"
#include "Editing/FadeCrossfadeActions.h"
#include "Editing/MoveSelectedClipsAction.h"
#include "Editing/TracksUndoableAction.h"
#include "EditingTestSupport.h"

#include "Model/AudioTrackContentSnapshot.h"

#include <random>

// Undo and redo put back the stretches an edit changed, not whole tracks: whatever the edit,
// the track must come back exactly as a whole-track copy taken before (and after) it says,
// ids, fades and gain points included. Random edits of every kind, on a track with a
// crossfade at most cuts, each undone and redone at once, then the whole history undone and
// redone.

using editingtest::TrackContent;

namespace
{
class RecordedChangeUndo : public editingtest::EditingTest
{
protected:
    /** A new track, made the one the edits change. */
    void makeTrack()
    {
        track = addAudioTrack ("A");
        // 30 clips of 1000 samples with a gap after every seventh, each reading its own
        // stretch of the source with 2000 samples of handle on both sides.
        const auto file = makeFile (200000);
        std::vector<std::shared_ptr<AudioClip>> clips;
        std::vector<TrackCrossfade> crossfades;
        int64_t at = 0;
        for (int i = 0; i < 30; ++i)
        {
            auto clip = AudioClip::create (file, 2000 + (int64_t) i * 5000, at, at + 1000);
            ClipGainEnvelope envelope;
            envelope.setClipStartSample (at);
            envelope.setInternalPoints ({{0, 0.7f}, {500, 0.6f}});
            clip->setClipGainEnvelope (envelope);
            if (i > 0 && i % 7 != 0)
                crossfades.emplace_back (clips.back()->getId(), clip->getId(), at, 40 + i, (FadeCurveType) (i % 4),
                                         2.0f);
            clips.push_back (std::move (clip));
            at += i % 7 == 6 ? 1500 : 1000;
        }
        track->replaceContent (std::move (clips), std::move (crossfades));
    }

    /** One random edit as an action, or null when the track offers nothing for it. */
    juce::UndoableAction* randomEdit (std::mt19937& random)
    {
        const auto& clips = track->getClips();
        const auto& crossfades = track->getCrossfades();
        const auto pick = [&random] (size_t count)
        { return std::uniform_int_distribution<size_t> (0, count - 1) (random); };
        const auto sample = [&random] { return std::uniform_int_distribution<int64_t> (0, 36000) (random); };
        const auto id = track->getId();

        switch (std::uniform_int_distribution<int> (0, 8) (random))
        {
            case 0:
                return new SplitClipsAction (edit, {id}, {sample()});
            case 1:
            {
                if (clips.empty())
                    return nullptr;
                const auto& clip = clips[pick (clips.size())];
                const bool head = random() % 2 == 0;
                const auto edge = head ? clip->getSessionStartSample() : clip->getSessionEndSample();
                const auto by = std::uniform_int_distribution<int64_t> (-400, 400) (random);
                return new TrimClipByHandleAction (
                    edit, {id}, {{clip->getId(), head ? 1 : 0, std::max<int64_t> (0, edge + by), random() % 2 == 0}});
            }
            case 2:
            {
                const auto from = sample();
                return new DeleteClipsAction (edit, {id}, from,
                                              from + std::uniform_int_distribution<int64_t> (1, 1500) (random));
            }
            case 3:
            {
                // Now and then twenty clips by id (more than the few that are erased in
                // place), else one to three.
                std::vector<juce::String> ids;
                for (auto n = random() % 8 == 0 ? 20 : pick (3) + 1; n > 0 && ! clips.empty(); --n)
                    ids.push_back (clips[pick (clips.size())]->getId());
                return new DeleteClipsAction (edit, {id}, {{id, ids}});
            }
            case 4:
            {
                if (crossfades.empty())
                    return nullptr;
                const auto& crossfade = crossfades[pick (crossfades.size())];
                return new MoveCrossfadeCutAction (edit, id, crossfade.getId(),
                                                   crossfade.getCutSample() +
                                                       std::uniform_int_distribution<int64_t> (-300, 300) (random));
            }
            case 5:
            {
                const auto from = sample();
                return new HealClipsAction (edit, {id}, from, from + 2000);
            }
            case 6:
            {
                if (crossfades.empty())
                    return nullptr;
                const auto crossfadeId = crossfades[pick (crossfades.size())].getId();
                return new TracksUndoableAction (
                    edit, {id},
                    TracksUndoableAction::BoolEditFunction ([crossfadeId] (AudioTrack& t)
                                                            { return t.removeCrossfadeById (crossfadeId); }));
            }
            case 7:
            {
                const auto from = sample();
                return new TrimToSelectionAction (edit, {id}, from, from + 8000);
            }
            default:
            {
                if (clips.empty())
                    return nullptr;
                const auto& clip = clips[pick (clips.size())];
                return new MoveSelectedClipsAction (
                    edit, {id},
                    {{clip->getId(), id, id,
                      std::max<int64_t> (0, clip->getSessionStartSample() +
                                                std::uniform_int_distribution<int64_t> (-1500, 1500) (random))}});
            }
        }
    }

    std::shared_ptr<AudioTrack> track;
};

TEST_F (RecordedChangeUndo, RandomEditsUndoAndRedoToExactlyWhatTheTrackHeld)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u})
    {
        SCOPED_TRACE (seed);
        makeTrack();
        std::mt19937 random (seed);
        const auto start = TrackContent::of (*track);
        int kept = 0;
        for (int step = 0; step < 150 && track->getClips().size() > 10; ++step)
        {
            auto* action = randomEdit (random);
            if (action == nullptr)
                continue;
            const auto before = TrackContent::of (*track);
            if (! perform (action))
            {
                EXPECT_EQ (TrackContent::of (*track), before) << "step " << step;
                continue;
            }
            ++kept;
            const auto after = TrackContent::of (*track);
            ASSERT_TRUE (undo()) << "step " << step;
            ASSERT_EQ (TrackContent::of (*track), before) << "step " << step;
            ASSERT_TRUE (redo()) << "step " << step;
            ASSERT_EQ (TrackContent::of (*track), after) << "step " << step;
        }
        EXPECT_GT (kept, 15);

        // The whole history back to the start and forward again.
        const auto end = TrackContent::of (*track);
        int undone = 0;
        while (edit.getUndoManager().canUndo())
        {
            ASSERT_TRUE (undo());
            ++undone;
        }
        EXPECT_EQ (undone, kept) << "the history kept every step";
        EXPECT_EQ (TrackContent::of (*track), start);
        while (edit.getUndoManager().canRedo())
            ASSERT_TRUE (redo());
        EXPECT_EQ (TrackContent::of (*track), end);

        edit.getUndoManager().clearUndoHistory();
    }
}

// An undo finds the track no longer holding what the edit left (changed behind the undo
// manager's back): it is refused, says why and changes nothing.
TEST_F (RecordedChangeUndo, AnUndoOfAStretchTheTrackNoLongerHoldsIsRefused)
{
    makeTrack();
    auto* split = new SplitClipsAction (edit, {track->getId()}, {500});
    ASSERT_TRUE (perform (split));
    track->deleteClipsByIds ({track->getClips()[1]->getId()});
    const auto changedBehind = TrackContent::of (*track);

    audiotest::LogCapture log;
    EXPECT_FALSE (split->undo());
    EXPECT_EQ (log.linesContaining ("[TracksUndoableAction] undo refused for track " + track->getId() +
                                    ": the track no longer holds what the edit changed")
                   .size(),
               1);
    EXPECT_EQ (TrackContent::of (*track), changedBehind);
}
} // namespace
