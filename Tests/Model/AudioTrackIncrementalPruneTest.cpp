#include "AudioTrackTestSupport.h"

#include <algorithm>
#include <random>
#include <tuple>

// A commit judges only the crossfades an edit can have made invalid when the track's clips lie
// in time order with unique ids; on any other track it judges them all. The same random edits
// on two tracks holding the same clips, one in time order and one in reverse list order,
// must leave the same clips and the same crossfades.

using namespace audiotracktest;

namespace
{
/** What a track holds, whatever its list order: clips by range, crossfades by id. */
struct Holdings
{
    std::vector<std::tuple<int64_t, int64_t, int64_t, int64_t, int64_t>> clips; // start, end, file start, fades
    std::vector<std::tuple<juce::String, int64_t, int64_t, int64_t, int64_t>>
        crossfades; // id, cut, half, left and right starts

    bool operator== (const Holdings&) const = default;

    static Holdings of (const AudioTrack& track)
    {
        Holdings h;
        for (const auto& clip : track.getClips())
            if (clip != nullptr)
                h.clips.emplace_back (clip->getSessionStartSample(), clip->getSessionEndSample(),
                                      clip->getFileStartSample(), clip->getFadeIn().lengthSamples,
                                      clip->getFadeOut().lengthSamples);
        const auto startOf = [&track] (const juce::String& id) -> int64_t
        {
            for (const auto& clip : track.getClips())
                if (clip != nullptr && clip->getId() == id)
                    return clip->getSessionStartSample();
            return -1;
        };
        for (const auto& c : track.getCrossfades())
            h.crossfades.emplace_back (c.getId(), c.getCutSample(), c.getHalfLengthSamples(),
                                       startOf (c.getLeftClipId()), startOf (c.getRightClipId()));
        std::sort (h.clips.begin(), h.clips.end());
        std::sort (h.crossfades.begin(), h.crossfades.end());
        return h;
    }
};

void PrintTo (const Holdings& h, std::ostream* os)
{
    *os << h.clips.size() << " clips, " << h.crossfades.size() << " crossfades";
}

class AudioTrackIncrementalPrune : public AudioTrackTest
{
};

TEST_F (AudioTrackIncrementalPrune, JudgesAsTheWholeListWouldAfterRandomEdits)
{
    const auto file = makeFile (400000);
    for (const unsigned seed : {7u, 8u, 9u, 10u})
    {
        SCOPED_TRACE (seed);
        std::mt19937 random (seed);

        // 40 clips end to end with gaps now and then, a crossfade at most cuts, some with
        // short handles so that edits can make them fail.
        std::vector<std::shared_ptr<AudioClip>> ordered, reversed;
        std::vector<TrackCrossfade> crossfades;
        int64_t at = 0;
        for (int i = 0; i < 40; ++i)
        {
            const auto handle = (int64_t) (random() % 3 == 0 ? 30 : 3000);
            auto clip = AudioClip::create (file, 5000 + (int64_t) i * 9000 + 3000 - handle, at, at + 1000);
            if (i > 0 && i % 9 != 0)
                crossfades.emplace_back (ordered.back()->getId(), clip->getId(), at, 20 + (int64_t) (random() % 20),
                                         FadeCurveType::ConstantPower, 2.0f);
            ordered.push_back (clip);
            at += i % 9 == 8 ? 1700 : 1000;
        }
        for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
            reversed.push_back ((*it)->duplicateForEdit());

        AudioTrack inOrder ("in order"), outOfOrder ("out of order");
        inOrder.replaceContent (ordered, crossfades);
        outOfOrder.replaceContent (reversed, crossfades);
        ASSERT_EQ (Holdings::of (inOrder), Holdings::of (outOfOrder));
        ASSERT_GT (inOrder.getCrossfades().size(), 20u);

        for (int step = 0; step < 120; ++step)
        {
            const auto sample = (int64_t) (random() % 46000);
            const auto kind = random() % 5;
            // The clip that starts first at or after the sample, on each track.
            const auto clipFrom = [sample] (const AudioTrack& track) -> juce::String
            {
                const AudioClip* found = nullptr;
                for (const auto& clip : track.getClips())
                    if (clip != nullptr && clip->getSessionStartSample() >= sample &&
                        (found == nullptr || clip->getSessionStartSample() < found->getSessionStartSample()))
                        found = clip.get();
                return found != nullptr ? found->getId() : juce::String();
            };
            const auto by = (int64_t) (random() % 600) - 300;
            for (auto* track : {&inOrder, &outOfOrder})
            {
                switch (kind)
                {
                    case 0:
                        track->splitClipsAtSample (sample);
                        break;
                    case 1:
                        track->deleteClipsInRange (sample, sample + 1 + by * by % 900);
                        break;
                    case 2:
                    {
                        const auto id = clipFrom (*track);
                        if (id.isNotEmpty())
                            track->deleteClipsByIds ({id});
                        break;
                    }
                    case 3:
                    {
                        const auto id = clipFrom (*track);
                        const auto clip =
                            std::find_if (track->getClips().begin(), track->getClips().end(),
                                          [&id] (const auto& c) { return c != nullptr && c->getId() == id; });
                        if (clip != track->getClips().end())
                            track->trimClipTail (id, (*clip)->getSessionEndSample() + by, false);
                        break;
                    }
                    default:
                    {
                        const auto id = clipFrom (*track);
                        const auto clip =
                            std::find_if (track->getClips().begin(), track->getClips().end(),
                                          [&id] (const auto& c) { return c != nullptr && c->getId() == id; });
                        if (clip != track->getClips().end())
                            track->trimClipHead (id, (*clip)->getSessionStartSample() + by, false);
                        break;
                    }
                }
            }
            ASSERT_EQ (Holdings::of (inOrder), Holdings::of (outOfOrder)) << "step " << step << " kind " << kind;
            // Every crossfade left passes the whole-list judge.
            for (const auto& crossfade : inOrder.getCrossfades())
                ASSERT_EQ (inOrder.validateCrossfade (crossfade), 0) << "step " << step << " kind " << kind;
        }
    }
}
} // namespace
