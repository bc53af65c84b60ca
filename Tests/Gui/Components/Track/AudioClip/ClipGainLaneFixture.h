#pragma once

#include "../../../../Model/EditTestSupport.h"

#include "Gui/Components/Common/ui/CurveEditorPreviewStore.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// A real edit with two audio tracks laid out as two lanes of clip views, as a track content
// panel would lay them out, for the clip gain adapter and overlay tests. Message thread.

namespace clipgaintest
{
using GainPoints = std::vector<std::pair<int64_t, float>>;

/** The visible points of a clip's curve at session positions. */
inline GainPoints pointsOf (const AudioClip& clip)
{
    GainPoints points;
    for (const auto& p : clip.getClipGainEnvelope().getPoints())
        points.emplace_back (p.offset, p.value);
    return points;
}

/** Gives the clip exactly these points (session positions). */
inline void setPoints (AudioClip& clip, const GainPoints& points)
{
    std::vector<ClipGainPoint> relative;
    for (const auto& [sample, value] : points)
        relative.push_back ({sample - clip.getSessionStartSample(), value});

    ClipGainEnvelope envelope;
    envelope.setClipStartSample (clip.getSessionStartSample());
    envelope.setInternalPoints (std::move (relative));
    clip.setClipGainEnvelope (envelope);
}

/** Same samples and values within 1e-5 (values reached through pixels). */
inline void expectNear (const GainPoints& actual, const GainPoints& expected, const char* what = "")
{
    ASSERT_EQ (actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ (actual[i].first, expected[i].first) << what << " point " << i;
        EXPECT_NEAR (actual[i].second, expected[i].second, 1.0e-5f) << what << " point " << i;
    }
}

/** Records what the preview store reports. */
struct StoreRecorder : CurveEditorPreviewStore::Listener
{
    void curveEditorPreviewStoreChanged (const CurveEditorPreviewStore::SeriesIdSet& changed) override
    {
        calls.push_back (changed);
    }

    std::vector<CurveEditorPreviewStore::SeriesIdSet> calls;
};

/** The view shows samples [0, 6000) over 750 px (8 samples per px). Track A holds clips
    a1 [1000, 2000) and a2 [3000, 5000); track B holds b1 [1000, 2000), each with the
    two neutral points a new clip gets; every lane is 750 x 80 px with one clip view per clip (a1 and b1 at x 125, 125
   px wide; a2 at x 375, 250 px wide), and clip gain is shown on both tracks. */
class ClipGainLaneFixture : public ::testing::Test
{
protected:
    static constexpr float laneWidth = 750.0f;
    static constexpr int laneHeight = 80;
    static constexpr double samplesPerPixel = 8.0; // zoom levels are powers of two

    void SetUp() override
    {
        auto dir = edittest::groupFolder (edit);
        trackA = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "A", dir));
        trackB = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "B", dir));
        ASSERT_NE (trackA, nullptr);
        ASSERT_NE (trackB, nullptr);

        const auto file = folder.getChildFile ("source.wav");
        ASSERT_TRUE (test::writeFloatWavFile (file, 1, 8192, 48000.0, [] (int, juce::int64) { return 0.5f; }));
        source = AudioFile::get (file);
        ASSERT_NE (source, nullptr);

        a1 = AudioClip::create (source, 0, 1000, 2000);
        a2 = AudioClip::create (source, 0, 3000, 5000);
        b1 = AudioClip::create (source, 0, 1000, 2000);
        trackA->replaceClips ({a1, a2});
        trackB->replaceClips ({b1});

        auto& state = edit.getEditState();
        state.setViewWidthPixels (laneWidth);
        state.setViewStartSampleF (0.0);
        state.setSamplesPerPixel (samplesPerPixel);
        state.setTrackClipGainVisibility (trackA->getId(), true);
        state.setTrackClipGainVisibility (trackB->getId(), true);

        addView (viewsA, a1);
        addView (viewsA, a2);
        addView (viewsB, b1);
        edit.getUndoManager().clearUndoHistory();
    }

    /** A clip view placed where the lane puts it: x from the view mapping, full lane height. */
    void addView (std::vector<std::unique_ptr<AudioClipComponent>>& views, const std::shared_ptr<AudioClip>& clip)
    {
        auto view = std::make_unique<AudioClipComponent> (clip, juce::Colour (0xffd7a256));
        const auto x = (int) (clip->getSessionStartSample() / samplesPerPixel);
        const auto w = (int) (clip->getClipLength() / samplesPerPixel);
        view->setBounds (x, 0, w, laneHeight);
        view->setViewRange (0, (int64_t) (laneWidth * samplesPerPixel));
        views.push_back (std::move (view));
    }

    juce::String key (const std::shared_ptr<AudioClip>& clip, const std::shared_ptr<AudioTrack>& track) const
    {
        return ClipGainTarget {clip->getId(), track->getId()}.toKey();
    }

    juce::StringArray undoSteps() { return edit.getUndoManager().getUndoDescriptions(); }

    juce::Rectangle<float> laneBounds() const { return {0.0f, 0.0f, laneWidth, (float) laneHeight}; }

    test::TemporaryFolder folder;
    Edit edit;
    std::shared_ptr<AudioTrack> trackA, trackB;
    std::shared_ptr<AudioFile> source;
    std::shared_ptr<AudioClip> a1, a2, b1;
    std::vector<std::unique_ptr<AudioClipComponent>> viewsA, viewsB;
    CurveEditorPreviewStore store;
};
} // namespace clipgaintest
