#include "AudioTrackTestSupport.h"

#include "Model/AudioTrackContentSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

using namespace audiotracktest;

// A track in time order judges after an edit in place only the crossfades the edit can
// have made invalid, and its edits find and change the crossfades they touch through the
// track's indexes, which it keeps from one edit to the next. Each random step here runs on
// the track and on a reference track that holds the same content with an empty entry at
// the end, installed whole before the step: out of time order, its commits judge every
// crossfade against the whole list, and its indexes are fresh. Both must keep the same
// crossfades.

namespace
{
/** A crossfade by the places of its clips among the track's clips, so that the split
    pieces, which get ids of their own on each track, compare. */
using CrossfadeByPlaces = std::tuple<juce::String, int, int, int64_t, int64_t, int, float>;

std::vector<CrossfadeByPlaces> crossfadesByPlaces (const AudioTrack& track)
{
    const auto placeOf = [&track] (const juce::String& id)
    {
        int place = 0;
        for (const auto& clip : track.getClips())
        {
            if (clip == nullptr)
                continue;
            if (clip->getId() == id)
                return place;
            ++place;
        }
        return -1;
    };

    std::vector<CrossfadeByPlaces> records;
    for (const auto& crossfade : track.getCrossfades())
        records.emplace_back (crossfade.getId(), placeOf (crossfade.getLeftClipId()),
                              placeOf (crossfade.getRightClipId()), crossfade.getCutSample(),
                              crossfade.getHalfLengthSamples(), (int) crossfade.getCurveType(),
                              crossfade.getCurveExponent());
    return records;
}

std::vector<ClipRecord> clipRecordsWithoutIds (const AudioTrack& track)
{
    auto records = recordClips (track);
    for (auto& record : records)
        record.id = {};
    return records;
}

class AudioTrackCrossfadePrune : public AudioTrackTest
{
protected:
    static constexpr int clipCount = 24;
    static constexpr int64_t clipLength = 1000;

    // Abutting clips, each reading its source 3000 samples on, with a crossfade at every
    // cut: every crossfade has handles on both sides.
    void SetUp() override
    {
        AudioTrackTest::SetUp();
        file = makeFile (clipCount * clipLength + 8000);
        std::vector<std::shared_ptr<AudioClip>> clips;
        for (int i = 0; i < clipCount; ++i)
            clips.push_back (AudioClip::create (file, 3000 + clipLength * i, clipLength * i, clipLength * (i + 1)));
        install (clips);
        for (int i = 0; i + 1 < clipCount; ++i)
            addCrossfade (clips[(size_t) i], clips[(size_t) i + 1], clipLength * (i + 1), 100);
        ASSERT_EQ (track.getCrossfades().size(), (size_t) clipCount - 1);
    }

    /** Gives the reference the track's content (copies of its clips, its crossfades) with
        an empty entry behind, then runs the step on both. */
    void onBoth (const std::function<void (AudioTrack&)>& step)
    {
        std::vector<std::shared_ptr<AudioClip>> copies;
        for (const auto& clip : track.getClips())
            copies.push_back (clip->duplicateForEdit());
        copies.push_back (nullptr);
        reference.replaceContent (std::move (copies), track.getCrossfades());

        step (track);
        step (reference);
    }

    /** The id of the clip at a place of the track's list (its clips are never empty). */
    juce::String idAt (size_t place) const { return track.getClips()[place % track.getClips().size()]->getId(); }

    /** Moves the clip with the id in a write, which repairs nothing. */
    static void moveInWrite (AudioTrack& target, const juce::String& id, int64_t newStart)
    {
        target.writeClips (
            [&] (AudioTrack::ClipWriter& writer)
            {
                for (const auto& clip : writer.getClips())
                    if (clip != nullptr && clip->getId() == id)
                        writer.forWrite (*clip)->move (newStart);
            });
    }

    /** Points the clip with the id at another stretch of its source in a write. */
    static void shiftSourceInWrite (AudioTrack& target, const juce::String& id, int64_t fileStart)
    {
        target.writeClips (
            [&] (AudioTrack::ClipWriter& writer)
            {
                for (const auto& clip : writer.getClips())
                    if (clip != nullptr && clip->getId() == id)
                        writer.forWrite (*clip)->setFileStartSample (fileStart);
            });
    }

    /** Installs the track's clips sorted by time (ties kept in list order) with its crossfades. */
    void installInTimeOrder()
    {
        auto clips = track.getClips();
        std::stable_sort (clips.begin(), clips.end(),
                          [] (const auto& a, const auto& b)
                          {
                              return std::make_pair (a->getSessionStartSample(), a->getSessionEndSample()) <
                                     std::make_pair (b->getSessionStartSample(), b->getSessionEndSample());
                          });
        track.replaceContent (clips, track.getCrossfades());

        // A crossfade at each cut where the geometry fits, so that the steps have many to break.
        for (size_t i = 0; i + 1 < clips.size(); ++i)
            track.addOrUpdateCrossfade (TrackCrossfade (clips[i]->getId(), clips[i + 1]->getId(),
                                                        clips[i + 1]->getSessionStartSample(), 50,
                                                        FadeCurveType::ConstantPower, 2.0f));
    }

    std::shared_ptr<AudioFile> file;
    AudioTrack reference {"Reference"};
};

TEST_F (AudioTrackCrossfadePrune, RandomEditsKeepTheCrossfadesThatAWholeTrackCheckKeeps)
{
    std::mt19937 random (20261215);
    const auto below = [&random] (int64_t n) { return (int64_t) (random() % (uint64_t) n); };
    const int64_t span = clipCount * clipLength;

    int stepsThatDropped = 0;
    auto undoPoint = serializeAudioTrackContent (track);
    for (int step = 0; step < 1000; ++step)
    {
        const auto place = (size_t) below (clipCount);
        const auto id = idAt (place);
        const auto start = track.getClips()[place % track.getClips().size()]->getSessionStartSample();
        const auto before = track.getCrossfades().size();
        // Small moves and source shifts most often; the far moves put the list out of time
        // order, which a whole install in time order every 25 steps mends.
        static constexpr int64_t kinds[] = {0, 0, 0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 7, 8, 9, 10, 11};
        const auto kind = kinds[below (std::size (kinds))];
        if (step % 25 == 0)
            installInTimeOrder();

        switch (kind)
        {
            case 0: // a small move: may cross a neighbour or leave a crossfade's handles
            {
                const auto to = std::max (int64_t {0}, start + below (801) - 400);
                onBoth ([&] (AudioTrack& t) { moveInWrite (t, id, to); });
                break;
            }
            case 1: // a move a clip length away: lands between other clips or on one
            {
                const auto to =
                    std::max (int64_t {0}, start + (below (2) == 0 ? -1 : 1) * (clipLength + below (40) - 20));
                onBoth ([&] (AudioTrack& t) { moveInWrite (t, id, to); });
                break;
            }
            case 2: // the source's start or end near the clip's: the handles may no longer fit
            {
                const auto fileStart = below (2) == 0 ? below (150) : span + 8000 - clipLength - 150 + below (300);
                onBoth ([&] (AudioTrack& t) { shiftSourceInWrite (t, id, fileStart); });
                break;
            }
            case 3: // the editing trims, which repair the clip's crossfades
            {
                const auto to = start + 200 + below (1000);
                onBoth ([&] (AudioTrack& t) { t.trimClipTail (id, to, false); });
                break;
            }
            case 4:
            {
                const auto to = std::max (int64_t {0}, start - 300 + below (600));
                onBoth ([&] (AudioTrack& t) { t.trimClipHead (id, to, false); });
                break;
            }
            case 5: // a cut moved within or past its handles
                if (! track.getCrossfades().empty())
                {
                    const auto& crossfade =
                        track.getCrossfades()[(size_t) below ((int64_t) track.getCrossfades().size())];
                    const auto crossfadeId = crossfade.getId();
                    const auto cut = crossfade.getCutSample() + below (401) - 200;
                    onBoth ([&] (AudioTrack& t) { t.moveCrossfadeCut (crossfadeId, cut); });
                }
                break;
            case 6: // a split, which inserts a piece
            {
                const auto at = start + 100 + below (800);
                onBoth ([&] (AudioTrack& t) { t.splitClipsAtSample (at); });
                break;
            }
            case 8: // a crossfade removed: its clips keep no fades on that side
                if (! track.getCrossfades().empty())
                {
                    const auto crossfadeId =
                        track.getCrossfades()[(size_t) below ((int64_t) track.getCrossfades().size())].getId();
                    onBoth ([&] (AudioTrack& t) { t.removeCrossfadeById (crossfadeId); });
                }
                break;
            case 9: // a crossfade made longer or shorter, which moves its clips' edges
                if (! track.getCrossfades().empty())
                {
                    const auto crossfadeId =
                        track.getCrossfades()[(size_t) below ((int64_t) track.getCrossfades().size())].getId();
                    const auto half = 10 + below (300);
                    onBoth ([&] (AudioTrack& t) { t.trimCrossfade (crossfadeId, half); });
                }
                break;
            case 10: // a fade drawn from a selection, which drops the crossfades on its side
            {
                const auto at = start + 50 + below (400);
                const bool fadeIn = below (2) == 0;
                onBoth (
                    [&] (AudioTrack& t)
                    {
                        if (fadeIn)
                            t.applyFadeInFromSelection (id, at, AudioTrack::FadeApplicationMode::ClipFade);
                        else
                            t.applyFadeOutFromSelection (id, at, AudioTrack::FadeApplicationMode::ClipFade);
                    });
                break;
            }
            case 11: // undo: the content of a few steps ago restored whole, then edited again
                onBoth (
                    [&] (AudioTrack& t)
                    {
                        auto snapshot = undoPoint;
                        snapshot.trackId = t.getId();
                        EXPECT_TRUE (restoreAudioTrackContent (t, snapshot));
                    });
                break;
            default: // a crossfade over the next clip in the list, where its geometry fits
            {
                const auto& clips = track.getClips();
                const auto next = (place + 1) % clips.size();
                const auto cut = clips[next]->getSessionStartSample();
                const auto left = clips[place % clips.size()]->getId(), right = clips[next]->getId();
                // One crossfade, so that both tracks get the same id.
                const TrackCrossfade added (left, right, cut, 20 + below (150), FadeCurveType::Linear, 2.0f);
                onBoth ([&] (AudioTrack& t) { t.addOrUpdateCrossfade (added); });
                break;
            }
        }

        ASSERT_EQ (crossfadesByPlaces (track), crossfadesByPlaces (reference)) << "step " << step << ", kind " << kind;
        ASSERT_EQ (clipRecordsWithoutIds (track), clipRecordsWithoutIds (reference))
            << "step " << step << ", kind " << kind;
        for (const auto& crossfade : track.getCrossfades())
            ASSERT_EQ (track.validateCrossfade (crossfade), 0) << "step " << step << ", kind " << kind;

        if (kind <= 2 && track.getCrossfades().size() < before)
            ++stepsThatDropped;
        if (step % 7 == 0)
            undoPoint = serializeAudioTrackContent (track);
    }

    // The moves and source shifts must have left crossfades invalid often enough for the
    // comparison to mean something.
    EXPECT_GT (stepsThatDropped, 50);
}
} // namespace
