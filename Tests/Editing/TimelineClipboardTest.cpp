/*
 * Follows timeline content from a selection to its pasted copy. The builder cuts the clips in a
 * range into fragments placed relative to the range start; the copy and cut commands put the
 * result in the edit's clipboard service. For a paste, the planner picks the destination tracks,
 * and an undoable action lays the entries on them at the cursor. Sources carry a tag, so the tests
 * can state what a track plays as pieces of session start, session end, file position and tag. A
 * second fixture covers the actions that create a clip from a file and point a clip at another
 * file.
 */
#include "AudioPlacementTestSupport.h"
#include "Editing/ClipCreationActions.h"
#include "Editing/ClipRangeActions.h"
#include "Editing/SelectionManager.h"
#include "Editing/TimelineClipboardBuilder.h"
#include "Editing/TimelineClipboardCommands.h"
#include "Editing/TimelineClipboardPaste.h"
#include "Editing/TimelineClipboardPastePlanner.h"
#include "Editing/TimelineClipboardService.h"
#include "Model/EditState.h"

#include <gtest/gtest.h>

namespace
{
using placementtest::Heard;
using Ids = std::vector<juce::String>;

/** DIR holds the audio tracks A to E, in that display order. */
class TimelineClipboardTest : public editingtest::EditingTest
{
protected:
    // The order in which the tracks are added matters: the paste tests count on D being followed
    // by E, and on E being the last.
    void SetUp() override
    {
        EditingTest::SetUp();
        for (auto* name : {"A", "B", "C", "D", "E"})
            tracks.push_back (addAudioTrack (name));
        a = tracks[0], b = tracks[1], c = tracks[2], d = tracks[3], e = tracks[4];
    }

    /** A stereo source whose samples carry the tag (see placementtest). */
    std::shared_ptr<AudioFile> source (int tag, int64_t length = 100000)
    {
        // The file is written once for each tag, so a later call with another length gets the
        // first file. After a test has deleted a file, asking for its tag again would write it
        // anew.
        const auto file = folder.getChildFile ("tag" + juce::String (tag) + ".wav");
        if (! file.existsAsFile())
            EXPECT_TRUE (placementtest::writeStereoSource (file, tag, length));
        return AudioFile::get (file);
    }

    /** The audio-file id the clips of a tagged source carry. */
    static juce::String fileIdOf (int tag) { return "0000000" + juce::String (tag) + "-fade-4000-8000-00000000cafe"; }

    /** Installs a clip of the tagged source with the fades (given before it enters the track). */
    std::shared_ptr<AudioClip> place (AudioTrack& track, int64_t start, int64_t end, int64_t fileStart, int tag,
                                      int64_t fadeIn = 0, int64_t fadeOut = 0)
    {
        auto clip = AudioClip::create (source (tag), fileStart, start, end);
        // Tags are meant to have one digit: the first group of the id then has eight characters.
        clip->setAudioFileId (fileIdOf (tag));
        clip->setName ("clip " + juce::String (tag));
        clip->setColor (juce::Colours::orange);
        clip->setFadeInLength (fadeIn, FadeCurveType::ExponentialIn, 3.0f);
        clip->setFadeOutLength (fadeOut, FadeCurveType::ConstantPower, 2.0f);
        // The track takes a whole clip list, so the present clips are fetched and handed back with
        // the new one. Leaving them out would remove them.
        auto clips = track.getClips();
        clips.push_back (clip);
        track.replaceClips (std::move (clips));
        return clip;
    }

    Ids idsOf (std::initializer_list<std::shared_ptr<AudioTrack>> list) const
    {
        Ids ids;
        for (const auto& track : list)
            ids.push_back (track->getId());
        return ids;
    }

    // Goes straight to the builder, past the selection and the store. The end is exclusive, and
    // the ids serve both as the range's track list and as the tracks to read.
    std::optional<TimelineClipboardPayload> build (int64_t start, int64_t end, const Ids& ids) const
    {
        return TimelineClipboardBuilder().build (edit, {start, end - start, ids}, ids);
    }

    // The result tells whether the command was handled, not whether it changed anything: a copy
    // with nothing to copy still returns true.
    bool invoke (int commandId)
    {
        return commands.perform (juce::ApplicationCommandTarget::InvocationInfo (commandId));
    }

    /** Selects the tracks and the time range, and puts the cursor. */
    void select (std::initializer_list<std::shared_ptr<AudioTrack>> list, int64_t start, int64_t end,
                 int64_t cursor = 0)
    {
        selection.setSelection (idsOf (list));
        // Equal bounds clear the range instead of setting an empty one, so select ({d}, 0, 0,
        // 10000) leaves only a track and a cursor, as the paste tests want.
        if (start == end)
            edit.getEditState().clearSelectionRange();
        else
            edit.getEditState().setSelectionRange (start, end);
        edit.getEditState().setCursorSample (cursor);
    }

    // Asking for the service attaches one if the edit has none yet, so a null result means that
    // there is no payload.
    const TimelineClipboardPayload* stored() { return TimelineClipboardService::of (edit).getPayload(); }

    // Returns a reference into the payload, which must outlive it. A bad index or an automation
    // entry throws instead of giving a wrong result.
    static const ClipboardContentTrackPayload& contentOf (const TimelineClipboardPayload& payload, size_t index)
    {
        return std::get<ClipboardContentTrackPayload> (payload.contents.at (index).payload);
    }

    SelectionManager selection {edit};
    // Declared after the selection because it is constructed from it; members are built in the
    // order of their declaration.
    TimelineClipboardCommands commands {edit, selection};
    std::vector<std::shared_ptr<AudioTrack>> tracks;
    std::shared_ptr<AudioTrack> a, b, c, d, e;
};

//==============================================================================
TEST_F (TimelineClipboardTest, AFragmentIsTheClipCutToTheRangeWithOnlyTheFadesWhollyInside)
{
    // Clip [1000, 5000) from file sample 100; fade-in 500 ends at 1500, fade-out 1000 starts at 4000.
    place (*a, 1000, 5000, 100, 1, 500, 1000);

    struct Case
    {
        const char* what;
        int64_t start, end;
        int64_t offset, length, fileStart;
        bool fadeIn, fadeOut;
    };
    // For the range 2000 to 6000 the fragment starts at the range start, offset 0, and runs to the
    // clip's end: 5000 - 2000 = 3000 samples. Its file position moves on by the 1000 samples left
    // behind, 100 + 1000 = 1100. A fade that is cut by a bound is dropped, not shortened: a range
    // ending at 1200 loses the fade-in that ends at 1500. A fade that starts exactly on the bound,
    // at 4000, is kept.
    const Case cases[] = {
        {"whole clip", 0, 10000, 1000, 4000, 100, true, true},
        {"head left behind", 2000, 6000, 0, 3000, 1100, false, true},
        {"fade-out begins at the range start", 4000, 6000, 0, 1000, 3100, false, true},
        {"fade-out straddles the range start", 4500, 6000, 0, 500, 3600, false, false},
        {"fade-in fits", 0, 3000, 1000, 2000, 100, true, false},
        {"fade-in longer than the part copied", 0, 1200, 1000, 200, 100, false, false},
        {"range inside the clip", 2000, 3000, 0, 1000, 1100, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto payload = build (c.start, c.end, {a->getId()});
        ASSERT_TRUE (payload.has_value());
        // Checked before any indexing, since the lines below read the first entry and its first
        // clip.
        ASSERT_EQ (payload->contents.size(), 1u);
        EXPECT_EQ (payload->contents[0].sourceTrackId, a->getId());
        const auto& clips = contentOf (*payload, 0).clips;
        ASSERT_EQ (clips.size(), 1u);
        const auto& f = clips[0];
        EXPECT_EQ (f.offsetSamples, c.offset);
        EXPECT_EQ (f.lengthSamples, c.length);
        EXPECT_EQ (f.fileStartSample, c.fileStart);
        EXPECT_EQ (f.fadeIn.has_value(), c.fadeIn);
        EXPECT_EQ (f.fadeOut.has_value(), c.fadeOut);
        if (f.fadeIn)
        {
            EXPECT_EQ (f.fadeIn->lengthSamples, 500);
            EXPECT_EQ (f.fadeIn->curve, FadeCurveType::ExponentialIn);
            EXPECT_EQ (f.fadeIn->exponent, 3.0f);
        }
        if (f.fadeOut)
        {
            EXPECT_EQ (f.fadeOut->lengthSamples, 1000);
            EXPECT_EQ (f.fadeOut->curve, FadeCurveType::ConstantPower);
        }

        // The neutral envelope cut to the fragment: its two ends.
        ASSERT_EQ (f.gainPoints.size(), 2u);
        EXPECT_EQ (f.gainPoints.front().offset, 0);
        // Gain points count from the fragment's start and the last lies on its last sample, so
        // 3000 samples end at offset 2999.
        EXPECT_EQ (f.gainPoints.back().offset, c.length - 1);
        EXPECT_FLOAT_EQ (f.gainPoints.back().value, ClipGainEnvelope::neutralValue);

        EXPECT_EQ (f.audioFileId, fileIdOf (1));
        EXPECT_EQ (f.audioFilePath, source (1)->getFilePath());
        EXPECT_EQ (f.name, "clip 1");
        EXPECT_EQ (f.colour, juce::Colours::orange);
        EXPECT_EQ (f.sampleRate, 48000.0);
        EXPECT_EQ (f.fragmentId.length(), 36);
    }
}

TEST_F (TimelineClipboardTest, ACrossfadeIsCopiedOnlyWhenItLiesWhollyInsideTheRange)
{
    const auto left = place (*a, 1000, 3000, 0, 1);
    const auto right = place (*a, 3000, 5000, 5000, 2);
    // With the cut at 3000 and a half length of 200, the crossfade covers 2800 to 3200. A range
    // must hold all of that for the transition to be copied.
    ASSERT_TRUE (a->addOrUpdateCrossfade (
        TrackCrossfade (left->getId(), right->getId(), 3000, 200, FadeCurveType::ExponentialOut, 4.0f)));

    const auto whole = build (0, 6000, {a->getId()});
    ASSERT_TRUE (whole.has_value());
    const auto& content = contentOf (*whole, 0);
    ASSERT_EQ (content.clips.size(), 2u);
    ASSERT_EQ (content.transitions.size(), 1u);
    const auto& t = content.transitions[0];
    // The transition refers to fragments, not to the source clips, because the paste makes new
    // clips and has to find the pair among them.
    EXPECT_EQ (t.leftFragmentId, content.clips[0].fragmentId);
    EXPECT_EQ (t.rightFragmentId, content.clips[1].fragmentId);
    EXPECT_EQ (t.cutOffsetSamples, 3000);
    EXPECT_EQ (t.halfLengthSamples, 200);
    EXPECT_EQ (t.curve, FadeCurveType::ExponentialOut);
    EXPECT_EQ (t.curveExponent, 4.0f);

    // 2900 cuts into the crossfade's first half and 3100 into its second. Both clips are still
    // copied; only the transition is left out.
    for (const auto& [start, end] : {std::pair<int64_t, int64_t> {2900, 6000}, {0, 3100}})
    {
        const auto partial = build (start, end, {a->getId()});
        ASSERT_TRUE (partial.has_value());
        EXPECT_EQ (contentOf (*partial, 0).clips.size(), 2u);
        EXPECT_TRUE (contentOf (*partial, 0).transitions.empty()) << start << " to " << end;
    }
}

TEST_F (TimelineClipboardTest, CopyKeepsTheOldPayloadWhenTheSelectionYieldsNothing)
{
    place (*a, 0, 1000, 0, 1);
    place (*b, 0, 1000, 0, 2);
    // The payload that has to survive: 500 samples from A alone. Every case below selects
    // something else, so an overwrite would show in the length or in the track list.
    select ({a}, 0, 500);
    ASSERT_TRUE (invoke (TimelineClipboardCommands::copyTimeSelectionId));
    ASSERT_NE (stored(), nullptr);

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
    };
    // The order of the cases counts. The fourth switches B to automation display and nothing
    // switches it back, which is what makes the last one, with B alone, automation only.
    const Case cases[] = {
        {"zero-length selection",
         [&] {
             select ({a, b}, 300, 300);
         }},
        {"no selected track", [&] { select ({}, 0, 800); }},
        {"no clip in the range",
         [&] {
             select ({a, b}, 2000, 3000);
         }},
        {"automation mixed with content",
         [&]
         {
             edit.getEditState().setTrackSelectedDisplayMode (b->getId(), "automation");
             select ({a, b}, 0, 800);
         }},
        {"automation only", [&] { select ({b}, 0, 800); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.arrange();
        // The command reports success even though it found nothing to copy, so only the stored
        // payload can show the difference.
        EXPECT_TRUE (invoke (TimelineClipboardCommands::copyTimeSelectionId));
        ASSERT_NE (stored(), nullptr);
        EXPECT_EQ (stored()->range.lengthSamples, 500);
        EXPECT_EQ (stored()->range.trackIds, idsOf ({a}));
    }
    EXPECT_FALSE (edit.getUndoManager().canUndo()) << "copy never touches the history";
}

TEST_F (TimelineClipboardTest, ThreeTracksWithAnEmptyMiddlePasteOntoTwoConsecutiveTracksAtTheCursor)
{
    place (*a, 1000, 3000, 0, 1);
    place (*c, 2000, 4000, 700, 2);
    select ({a, b, c}, 1500, 3500);
    invoke (TimelineClipboardCommands::copyTimeSelectionId);
    ASSERT_NE (stored(), nullptr);
    // B has no clip in the range and gets no entry. The paste therefore closes the gap: A's entry
    // goes to D and C's to E, with no track left free between them.
    ASSERT_EQ (stored()->contents.size(), 2u);
    EXPECT_EQ (stored()->contents[0].sourceTrackId, a->getId());
    EXPECT_EQ (stored()->contents[1].sourceTrackId, c->getId());

    // Only D is selected: D and the track below it receive the two entries.
    select ({d}, 0, 0, 10000);
    invoke (TimelineClipboardCommands::pasteTimeSelectionId);

    // A's [1500, 3000) lands at 10000; C's [2000, 3500) at 10500, continuing in its file.
    placementtest::expectTrackPlays (*d, 16000, {{10000, 11500, 500, 1}});
    placementtest::expectTrackPlays (*e, 16000, {{10500, 12000, 700, 2}});
    EXPECT_TRUE (c->getClips().size() == 1 && a->getClips().size() == 1) << "the sources stay as they were";
}

TEST_F (TimelineClipboardTest, ThePlannerTakesConsecutiveTracksOfThePayloadsKindFromTheFirstSelected)
{
    place (*a, 0, 1000, 0, 1);
    place (*b, 0, 1000, 0, 2);
    const auto twoEntries = build (0, 1000, idsOf ({a, b}));
    ASSERT_TRUE (twoEntries.has_value());
    const auto oneEntry = build (0, 1000, idsOf ({a}));

    // A copy, so that the two-entry payload used by the other cases keeps its content in both
    // entries.
    auto mixed = *twoEntries;
    mixed.contents[1].payload = ClipboardAutomationTrackPayload {};

    struct Case
    {
        const char* what;
        // Held by reference, so the payloads have to be locals that live as long as the table.
        const TimelineClipboardPayload& payload;
        Ids selected;
        juce::String automationTrack;
        Ids expected;
    };
    // Only the first selected track counts. With C and E selected, two entries go to C and D,
    // although D is not selected and E is. The tracks are all found or none is: two entries from E
    // would need a track below the last, so the answer is empty, not just E.
    const Case cases[] = {
        {"from the first selected, selected or not", *twoEntries, idsOf ({c, e}), {}, idsOf ({c, d})},
        {"one entry goes to the first selected only", *oneEntry, idsOf ({c, d, e}), {}, idsOf ({c})},
        {"too few tracks below the last visible", *twoEntries, idsOf ({e}), {}, {}},
        {"the track below is in automation display", *twoEntries, idsOf ({c}), d->getId(), {}},
        {"the first selected is in automation display", *oneEntry, idsOf ({c}), c->getId(), {}},
        {"mixed kinds in the payload", mixed, idsOf ({c}), {}, {}},
        {"nothing selected", *twoEntries, {}, {}, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every round puts all tracks back to content display, otherwise the automation track of
        // an earlier case would spoil the later ones.
        for (const auto& track : tracks)
            edit.getEditState().setTrackSelectedDisplayMode (track->getId(), "content");
        if (c.automationTrack.isNotEmpty())
            edit.getEditState().setTrackSelectedDisplayMode (c.automationTrack, "automation");
        EXPECT_EQ (TimelineClipboardPastePlanner().resolveDestinationTrackIds (edit, c.payload, c.selected),
                   c.expected);
    }
}

//==============================================================================
TEST_F (TimelineClipboardTest, APasteOverwritesWhatLiesUnderItAndTheRestContinuesInItsFile)
{
    place (*a, 0, 1000, 0, 2);
    place (*a, 2000, 3000, 300, 3);
    place (*d, 0, 10000, 0, 1);

    // One fragment over the middle: head and tail stay, the tail's file position continues.
    const auto single = build (0, 1000, idsOf ({a}));
    std::unordered_map<juce::String, juce::String> made;
    // The fragment covers 4000 to 5000 of the long clip. The tail from 5000 must also read its
    // file from 5000, or the audio after the paste would shift. The map receives one entry for the
    // one fragment pasted.
    ASSERT_TRUE (pasteClipboardContentToAudioTrack (*d, contentOf (*single, 0), 4000, made));
    ASSERT_EQ (made.size(), 1u);
    placementtest::expectTrackPlays (*d, 12000, {{0, 4000, 0, 1}, {4000, 5000, 0, 2}, {5000, 10000, 5000, 1}});

    // Two fragments with a gap between them leave the piece of the long clip in the gap.
    place (*e, 0, 10000, 0, 1);
    const auto pair = build (0, 3000, idsOf ({a}));
    made.clear();
    // The fragments have offsets 0 and 2000, so at 1000 they cover 1000 to 2000 and 3000 to 4000.
    // What lies between them, 2000 to 3000, was never under a fragment and keeps playing the long
    // clip from file position 2000.
    ASSERT_TRUE (pasteClipboardContentToAudioTrack (*e, contentOf (*pair, 0), 1000, made));
    placementtest::expectTrackPlays (
        *e, 12000,
        {{0, 1000, 0, 1}, {1000, 2000, 0, 2}, {2000, 3000, 2000, 1}, {3000, 4000, 300, 3}, {4000, 10000, 4000, 1}});
    // Two fragments and three remaining pieces of the long clip. Clearing the whole pasted range
    // instead of each fragment's own span would leave four.
    EXPECT_EQ (e->getClips().size(), 5u);
}

TEST_F (TimelineClipboardTest, APastedTransitionComesBackAsANewCrossfadeAtTheCursorPlusItsOffset)
{
    // The clips are given a fade-out of 400 and a fade-in of 300 where they meet. The pasted pair
    // must have neither, because the crossfade shapes that cut.
    const auto left = place (*a, 1000, 3000, 0, 1, 0, 400);
    const auto right = place (*a, 3000, 5000, 5000, 2, 300, 0);
    TrackCrossfade original (left->getId(), right->getId(), 3000, 200, FadeCurveType::ConstantPower, 2.0f);
    ASSERT_TRUE (a->addOrUpdateCrossfade (original));

    select ({a}, 0, 6000);
    invoke (TimelineClipboardCommands::copyTimeSelectionId);
    select ({d}, 0, 0, 20000);
    // Counts how often a track reports its clip lock as held. The probe is a static hook shared by
    // all tracks, so it is set for the counter's lifetime and removed by its destructor.
    struct HoldCounter : AudioTrack::LockHoldProbe
    {
        int holds = 0;
        void clipLockHeld (int64_t) override { ++holds; }
        HoldCounter() { AudioTrack::setLockHoldProbe (this); }
        ~HoldCounter() override { AudioTrack::setLockHoldProbe (nullptr); }
    };
    {
        // Scoped to the paste alone, so neither the set-up before it nor the reads after it can
        // add to the count.
        const HoldCounter counter;
        invoke (TimelineClipboardCommands::pasteTimeSelectionId);
        // One commit: no block plays the pasted clips without their crossfade.
        EXPECT_EQ (counter.holds, 1);
    }

    ASSERT_EQ (d->getClips().size(), 2u);
    ASSERT_EQ (d->getCrossfades().size(), 1u);
    const auto& pasted = d->getCrossfades()[0];
    // A crossfade of its own, tied to the new clips. Reusing the source's id would leave two
    // tracks with the same one.
    EXPECT_NE (pasted.getId(), a->getCrossfades()[0].getId());
    // The cursor plus the offset of the cut within the range: 20000 + 3000 = 23000.
    EXPECT_EQ (pasted.getCutSample(), 23000);
    EXPECT_EQ (pasted.getHalfLengthSamples(), 200);
    EXPECT_EQ (pasted.getLeftClipId(), d->getClips()[0]->getId());
    EXPECT_EQ (pasted.getRightClipId(), d->getClips()[1]->getId());
    EXPECT_EQ (d->getClips()[0]->getFadeOut().lengthSamples, 0);
    EXPECT_EQ (d->getClips()[1]->getFadeIn().lengthSamples, 0);
    EXPECT_EQ (d->getClips()[0]->getSessionEndSample(), 23000);
    EXPECT_EQ (d->getClips()[1]->getSessionStartSample(), 23000);
}

TEST_F (TimelineClipboardTest, CutAndPasteKeepClipsWhoseMediaIsOfflineAsUnresolvedClips)
{
    place (*a, 0, 1000, 0, 1);
    // Offline before the cut: no source, only its audio-file id.
    auto offline = AudioClip::createUnresolved (fileIdOf (2), 300, 2000, 3000);
    offline->setName ("offline");
    offline->setFadeInLength (100, FadeCurveType::Linear, 2.0f);
    auto clips = a->getClips();
    clips.push_back (offline);
    a->replaceClips (std::move (clips));
    // Offline after the cut: its file goes before the paste.
    place (*a, 4000, 5000, 700, 3);

    // A cut leaves the deletion to this callback. Its bounds, 0 to 6000, repeat the range selected
    // below and must be changed along with it.
    commands.setDeleteTimeSelectionContent (
        [&]
        {
            edit.getUndoManager().beginNewTransaction ("Delete Clips");
            return edit.getUndoManager().perform (new DeleteClipsAction (edit, selection.getSelectedTrackIds(), 0, 6000));
        });
    select ({a}, 0, 6000);
    ASSERT_TRUE (invoke (TimelineClipboardCommands::cutTimeSelectionId));
    ASSERT_TRUE (a->getClips().empty());
    // The clip was copied while its file was there, so the fragment is complete. Only the paste
    // finds the media gone, and it has to keep the clip as unresolved instead of skipping it.
    ASSERT_TRUE (folder.getChildFile ("tag3.wav").deleteFile());

    select ({d}, 0, 0, 10000);
    invoke (TimelineClipboardCommands::pasteTimeSelectionId);

    struct Expected
    {
        int64_t start, end, fileStart;
        juce::String fileId;
        bool unresolved;
        int64_t fadeIn;
    };
    // Each start is the cursor at 10000 plus the clip's start, as the range begins at 0: 2000
    // becomes 12000 and 4000 becomes 14000. File positions, ids and the offline clip's fade of 100
    // must come through even without media.
    const std::vector<Expected> expected {{10000, 11000, 0, fileIdOf (1), false, 0},
                                          {12000, 13000, 300, fileIdOf (2), true, 100},
                                          {14000, 15000, 700, fileIdOf (3), true, 0}};
    const auto check = [&]
    {
        // A failed ASSERT leaves only the lambda, not the test; it is here to keep the loop from
        // indexing past the end.
        ASSERT_EQ (d->getClips().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& clip = *d->getClips()[i];
            SCOPED_TRACE (i);
            EXPECT_EQ (clip.getSessionStartSample(), expected[i].start);
            EXPECT_EQ (clip.getSessionEndSample(), expected[i].end);
            EXPECT_EQ (clip.getFileStartSample(), expected[i].fileStart);
            EXPECT_EQ (clip.getAudioFileId(), expected[i].fileId);
            EXPECT_EQ (clip.isUnresolvedAudioReference(), expected[i].unresolved);
            EXPECT_EQ (clip.getFadeIn().lengthSamples, expected[i].fadeIn);
        }
        EXPECT_EQ (d->getClips()[1]->getName(), "offline");
        // The offline clips are silent until their media is found again.
        placementtest::expectTrackPlays (*d, 16000, {{10000, 11000, 0, 1}});
    };
    check();

    // The paste is one step that undo and redo keep whole.
    const auto pasted = editingtest::TrackContent::of (*d);
    ASSERT_TRUE (undo());
    EXPECT_TRUE (d->getClips().empty());
    ASSERT_TRUE (redo());
    EXPECT_EQ (editingtest::TrackContent::of (*d), pasted);
    check();
}

TEST_F (TimelineClipboardTest, APasteKeepsTheTracksOtherClipsEvenWhenTheirMediaIsGone)
{
    place (*a, 0, 1000, 0, 1);
    // The clip is placed, and its source opened, before the file is deleted. A paste that rebuilt
    // the track's other clips from their files would lose its audio.
    const auto orphan = place (*d, 0, 1000, 0, 3);
    place (*d, 5000, 6000, 0, 2);
    ASSERT_TRUE (folder.getChildFile ("tag3.wav").deleteFile());
    const auto orphanId = orphan->getId();

    select ({a}, 0, 1000);
    invoke (TimelineClipboardCommands::copyTimeSelectionId);
    select ({d}, 0, 0, 2000);
    invoke (TimelineClipboardCommands::pasteTimeSelectionId);

    ASSERT_EQ (d->getClips().size(), 3u);
    // The same id shows that the clip was carried over, not made anew.
    EXPECT_EQ (d->getClips()[0]->getId(), orphanId);
    // The orphan still plays what it held: it was carried over as it was.
    placementtest::expectTrackPlays (*d, 7000, {{0, 1000, 0, 3}, {2000, 3000, 0, 1}, {5000, 6000, 0, 2}});
}

TEST_F (TimelineClipboardTest, TheActionPairsEntriesWithTracksByPosition)
{
    place (*a, 0, 1000, 0, 1);
    place (*b, 0, 1000, 0, 2);
    place (*c, 0, 1000, 0, 3);
    const auto payload = build (0, 1000, idsOf ({a, b, c}));
    ASSERT_TRUE (payload.has_value());
    const auto oneEntry = build (0, 1000, idsOf ({a}));
    auto withAutomationFirst = *payload;
    withAutomationFirst.contents[0].payload = ClipboardAutomationTrackPayload {};

    struct Case
    {
        const char* what;
        const TimelineClipboardPayload& payload;
        Ids targets;
        std::vector<int> tagOnD, tagOnE; ///< empty: nothing pasted there
    };
    // Pairing goes by index and stops at the shorter list. A skipped automation entry still uses
    // up its track: D gets nothing and B's clip, tag 2, lands on E instead of moving up. With D
    // named twice, the first entry, tag 1, wins and the second does not overwrite it.
    const Case cases[] = {
        {"more contents than tracks", *payload, idsOf ({d}), {1}, {}},
        {"more tracks than contents", *oneEntry, idsOf ({d, e}), {1}, {}},
        {"an automation entry is left out", withAutomationFirst, idsOf ({d, e}), {}, {2}},
        {"a repeated track keeps its first entry", *payload, idsOf ({d, d}), {1}, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both tracks are emptied for each case, since every case pastes at the same place and
        // leftovers would be heard as its result.
        d->replaceClips ({});
        e->replaceClips ({});
        perform (new PasteTimelineClipboardAction (edit, c.targets, c.payload, 100));
        // Each source clip is 1000 samples long and is pasted at 100, so it is heard from 100 to
        // 1100. No tags give no pieces, which stands for silence.
        const auto heard = [] (const std::vector<int>& tags)
        {
            std::vector<Heard> pieces;
            for (auto tag : tags)
                pieces.push_back ({100, 1100, 0, tag});
            return pieces;
        };
        placementtest::expectTrackPlays (*d, 1500, heard (c.tagOnD));
        placementtest::expectTrackPlays (*e, 1500, heard (c.tagOnE));
    }
}

//==============================================================================
TEST_F (TimelineClipboardTest, TheCommandSetDescribesItsThreeCommands)
{
    juce::Array<juce::CommandID> ids;
    commands.getAllCommands (ids);
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({0x2224, 0x2225, 0x2226}));

    const struct
    {
        int id;
        const char* name;
        const char* description;
    } table[] = {
        {0x2224, "Copy Time Selection", "Copy timeline content from the time selection"},
        {0x2225, "Cut Time Selection", "Cut timeline content from the time selection"},
        {0x2226, "Paste Time Selection", "Paste timeline clipboard content at the cursor"},
    };
    for (const auto& row : table)
    {
        juce::ApplicationCommandInfo info (row.id);
        commands.getCommandInfo (row.id, info);
        EXPECT_EQ (info.shortName, row.name);
        EXPECT_EQ (info.description, row.description);
        EXPECT_EQ (info.categoryName, "Edit");
        // No flag set means, among other things, that the command is neither disabled nor ticked,
        // whatever the selection: here nothing is selected.
        EXPECT_EQ (info.flags, 0);
        EXPECT_TRUE (commands.handlesCommand (row.id));
    }

    // The ids just outside the three, 0x2223 and 0x2227, must be declined. For the first, the info
    // has to stay untouched and performing it has to report false.
    juce::ApplicationCommandInfo other (0x2223);
    commands.getCommandInfo (0x2223, other);
    EXPECT_TRUE (other.shortName.isEmpty());
    EXPECT_FALSE (commands.handlesCommand (0x2223));
    EXPECT_FALSE (commands.handlesCommand (0x2227));
    EXPECT_FALSE (invoke (0x2223));
}

TEST_F (TimelineClipboardTest, CutFillsTheClipboardThenDeletesAndUndoKeepsTheClipboard)
{
    place (*a, 0, 4000, 0, 1);
    const auto before = editingtest::TrackContent::of (*a);
    select ({a}, 1000, 2000);

    // Without a deletion callback a cut does nothing at all.
    invoke (TimelineClipboardCommands::cutTimeSelectionId);
    // Without a way to delete, the cut must not fill the clipboard either, or it would act as a
    // silent copy.
    EXPECT_EQ (stored(), nullptr);
    EXPECT_EQ (editingtest::TrackContent::of (*a), before);

    int calls = 0;
    bool clipboardFilledFirst = false;
    commands.setDeleteTimeSelectionContent (
        [&]
        {
            ++calls;
            // Sampled inside the callback, because after the cut it could no longer be told
            // whether the clipboard was filled before the deletion or after it.
            clipboardFilledFirst = stored() != nullptr;
            auto& undoManager = edit.getUndoManager();
            undoManager.beginNewTransaction ("Delete Clips");
            return undoManager.perform (new DeleteClipsAction (edit, selection.getSelectedTrackIds(), 1000, 2000));
        });
    EXPECT_TRUE (invoke (TimelineClipboardCommands::cutTimeSelectionId));
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (clipboardFilledFirst);
    // The middle 1000 samples are gone and nothing closes up: the tail stays at 2000 and still
    // reads its file from 2000.
    placementtest::expectTrackPlays (*a, 5000, {{0, 1000, 0, 1}, {2000, 4000, 2000, 1}});

    ASSERT_TRUE (undo());
    EXPECT_EQ (editingtest::TrackContent::of (*a), before);
    // The clipboard is not part of the undo history, so the cut content can still be pasted after
    // the cut is undone.
    ASSERT_NE (stored(), nullptr);
    EXPECT_EQ (stored()->range.startSample, 1000);

    // A cut whose selection yields nothing neither fills nor deletes.
    select ({a}, 6000, 7000);
    invoke (TimelineClipboardCommands::cutTimeSelectionId);
    // Still one call, from the cut above: with nothing to copy, the callback is not reached.
    EXPECT_EQ (calls, 1);
}

TEST_F (TimelineClipboardTest, EachPasteIsOneNamedStepAndLeavesTheClipboardInPlace)
{
    place (*a, 0, 1000, 0, 1);
    select ({a}, 0, 1000);
    invoke (TimelineClipboardCommands::copyTimeSelectionId);

    // Nothing selected: nothing happens.
    select ({}, 0, 0, 3000);
    invoke (TimelineClipboardCommands::pasteTimeSelectionId);
    EXPECT_FALSE (edit.getUndoManager().canUndo());

    select ({d}, 0, 0, 0);
    invoke (TimelineClipboardCommands::pasteTimeSelectionId);
    // A snapshot of the first paste, ids included, to compare with after the second paste has been
    // undone.
    const auto firstIds = editingtest::TrackContent::of (*d);
    // The cursor is not set again, so both pastes land at 0; a paste that moved the cursor on
    // would leave two clips here.
    invoke (TimelineClipboardCommands::pasteTimeSelectionId);

    // The second paste overwrote the first: the same place, new clips.
    ASSERT_EQ (d->getClips().size(), 1u);
    EXPECT_NE (d->getClips()[0]->getId(), firstIds.clips[0].id);
    placementtest::expectTrackPlays (*d, 2000, {{0, 1000, 0, 1}});

    // Two entries of the same name show that the pastes were not merged into one transaction, so
    // each undo below takes back just one.
    EXPECT_EQ (edit.getUndoManager().getUndoDescriptions(),
               juce::StringArray ({"Paste Timeline Clipboard", "Paste Timeline Clipboard"}));
    ASSERT_TRUE (undo());
    EXPECT_EQ (editingtest::TrackContent::of (*d), firstIds);
    ASSERT_TRUE (undo());
    EXPECT_TRUE (d->getClips().empty());
    ASSERT_TRUE (redo());
    EXPECT_EQ (editingtest::TrackContent::of (*d), firstIds);
    EXPECT_NE (stored(), nullptr);
}
} // namespace

namespace
{
/** The two actions that put a file's audio on a track without a command of their own. */
class ClipFromFileActionsTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        a = addAudioTrack ("A");
        take = folder.getChildFile ("take.wav");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its source file.
        ASSERT_TRUE (placementtest::writeStereoSource (take, 4, 20000));
    }

    std::shared_ptr<AudioTrack> a;
    juce::File take;
    const juce::String fileId {"0000000a-fade-4000-8000-00000000cafe"};
};

TEST_F (ClipFromFileActionsTest, CreateAppendsTheClipAsGivenAndReplaceRePointsIt)
{
    const auto missing = folder.getChildFile ("missing.wav");
    // A file that does not exist makes the action fail as a whole: no clip is added, not even an
    // unresolved one.
    EXPECT_FALSE (perform (new CreateClipFromAudioFileAction (edit, a->getId(), missing, fileId, 0, 1000, 0, 48000.0)));
    EXPECT_TRUE (a->getClips().empty());

    // The numbers are session start 500, session end 1500, file position 200 and the sample rate,
    // which the clip takes over as given.
    ASSERT_TRUE (perform (new CreateClipFromAudioFileAction (edit, a->getId(), take, fileId, 500, 1500, 200, 44100.0)));
    ASSERT_EQ (a->getClips().size(), 1u);
    const auto clip = a->getClips()[0];
    EXPECT_EQ (clip->getName(), "take.wav");
    EXPECT_EQ (clip->getAudioFileId(), fileId);
    EXPECT_EQ (clip->getSampleRate(), 44100.0);
    placementtest::expectTrackPlays (*a, 2000, {{500, 1500, 200, 4}});

    // Re-pointed into the same file further on; then to a file that is gone: silence, same clip.
    ASSERT_TRUE (perform (new ReplaceClipAudioFileAction (edit, a->getId(), clip->getId(), take, {}, 7000)));
    placementtest::expectTrackPlays (*a, 2000, {{500, 1500, 7000, 4}});
    // Unlike creation, replacing accepts a missing file: the clip stays on the track but is
    // unresolved and silent.
    ASSERT_TRUE (perform (new ReplaceClipAudioFileAction (edit, a->getId(), clip->getId(), missing, {}, 0)));
    EXPECT_TRUE (a->getClips()[0]->isUnresolvedAudioReference());
    EXPECT_EQ (a->getClips()[0]->getId(), clip->getId());
    // The empty id passed to both replacements means that the clip keeps the one it has.
    EXPECT_EQ (a->getClips()[0]->getAudioFileId(), fileId);
    placementtest::expectTrackPlays (*a, 2000, {});

    // The clip id belongs to no clip on the track, so the action fails even though the file and
    // its id would do.
    EXPECT_FALSE (perform (
        new ReplaceClipAudioFileAction (edit, a->getId(), "0f3f4a52-4b8e-4e0a-9b43-1b6f43c5d001", take, fileId, 0)));

    // An ill-formed audio-file id: no step, and the clip stays as it was.
    EXPECT_FALSE (perform (new ReplaceClipAudioFileAction (edit, a->getId(), clip->getId(), take, "../take", 0)));
    EXPECT_TRUE (a->getClips()[0]->isUnresolvedAudioReference());
    EXPECT_EQ (a->getClips()[0]->getAudioFileId(), fileId);
    // The two failed replacements left nothing to undo, so this takes back the switch to the
    // missing file and the clip plays from 7000 again.
    ASSERT_TRUE (undo());
    placementtest::expectTrackPlays (*a, 2000, {{500, 1500, 7000, 4}});
}
} // namespace
