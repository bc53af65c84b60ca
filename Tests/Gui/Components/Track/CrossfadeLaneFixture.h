#pragma once

#include "../../../Model/EditTestSupport.h"

#include "Editing/FadeCrossfadeActions.h"
#include "Editing/SelectionFadeResolvers.h"
#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/AudioClip/ResolveClipContentLayout.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A real audio track with three clips joined by two crossfades, laid out as a lane would lay
// out their views, for the crossfade painter and drag tests. Message thread.

namespace crossfadetest
{
/** The view shows samples [0, 6000) over 750 px (8 samples per px); the lane is 80 px high.
    Clips a [1000, 2000), b [2000, 3000) and c [3000, 4000) play a 4096-sample file from the
    file position equal to their start (a from 0), with views at x 125, 250 and 375, 125 px
    wide and 80 px high. Crossfade ab has its cut at 2000 (x 250) and half length 96 (12 px):
    its box spans x 238..262; its cut may lie in [1096, 4000]. Crossfade bc has its cut at
    3000 (x 375) and half length 40 (5 px): its box spans x 370..380. Both are ConstantPower
    with exponent 2, added in one undo transaction. */
class CrossfadeLaneFixture : public ::testing::Test
{
public:
    static constexpr float laneWidth = 750.0f;
    static constexpr int laneHeight = 80;
    static constexpr double samplesPerPixel = 8.0;

    void SetUp() override
    {
        auto dir = edittest::groupFolder (edit);
        track = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "A", dir));
        ASSERT_NE (track, nullptr);

        const auto file = folder.getChildFile ("source.wav");
        ASSERT_TRUE (test::writeFloatWavFile (file, 1, 4096, 48000.0, [] (int, juce::int64) { return 0.5f; }));
        source = AudioFile::get (file);
        ASSERT_NE (source, nullptr);

        a = AudioClip::create (source, 0, 1000, 2000);
        b = AudioClip::create (source, 2000, 2000, 3000);
        c = AudioClip::create (source, 3000, 3000, 4000);
        track->replaceClips ({a, b, c});

        auto& state = edit.getEditState();
        state.setViewWidthPixels (laneWidth);
        state.setViewStartSampleF (0.0);
        state.setSamplesPerPixel (samplesPerPixel);

        edit.getUndoManager().beginNewTransaction ("Add Crossfades");
        edit.getUndoManager().perform (
            new AddCrossfadeFromSelectionAction (edit, {{track->getId(), a->getId(), b->getId(), 2000, 96},
                                                        {track->getId(), b->getId(), c->getId(), 3000, 40}}));
        ASSERT_EQ (track->getCrossfades().size(), 2u);
        ab = track->findCrossfadeForClipPair (a->getId(), b->getId())->getId();
        bc = track->findCrossfadeForClipPair (b->getId(), c->getId())->getId();
        ASSERT_EQ (crossfade (ab).getCutSample(), 2000);
        ASSERT_EQ (crossfade (ab).getHalfLengthSamples(), 96);
        ASSERT_EQ (crossfade (bc).getCutSample(), 3000);
        ASSERT_EQ (crossfade (bc).getHalfLengthSamples(), 40);

        for (const auto& clip : {a, b, c})
            addView (clip);
    }

    /** A clip view where the lane puts it: x from the view mapping, full lane height. */
    void addView (const std::shared_ptr<AudioClip>& clip)
    {
        auto view = std::make_unique<AudioClipComponent> (clip, juce::Colour (0xff00cc66));
        const auto x = (int) (clip->getSessionStartSample() / samplesPerPixel);
        const auto w = (int) (clip->getClipLength() / samplesPerPixel);
        view->setBounds (x, 0, w, laneHeight);
        views.push_back (std::move (view));
    }

    ViewRangeMapper mapper() const { return ViewRangeMapper (edit, laneWidth); }

    const TrackCrossfade& crossfade (const juce::String& id) const
    {
        const auto* found = track->findCrossfadeById (id);
        EXPECT_NE (found, nullptr);
        return *found;
    }

    /** Top and bottom of the crossfade boxes: the body of an 80 px view below its title,
        1 px inside. */
    static float boxTop() { return titleHeight() + 1.0f; }
    static float boxBottom() { return (float) laneHeight - 1.0f; }
    static float titleHeight()
    {
        return resolveClipContentLayout ({0.0f, 0.0f, 125.0f, (float) laneHeight}).titleBounds.getHeight();
    }

    test::TemporaryFolder folder;
    Edit edit;
    std::shared_ptr<AudioTrack> track;
    std::shared_ptr<AudioFile> source;
    std::shared_ptr<AudioClip> a, b, c;
    juce::String ab, bc;
    std::vector<std::unique_ptr<AudioClipComponent>> views;
};
} // namespace crossfadetest
