/*
 * Exercises the store that holds a single timeline clipboard payload. It starts empty, keeps a
 * payload that is valid, replaces it with a later one, and ends up empty when it is cleared or
 * handed an invalid one. The tests share one small valid payload and change its length or break a
 * part of it. The store belongs to an Edit, which has none until of() is first called for it.
 */
#include "Editing/TimelineClipboardService.h"
#include "Model/Edit.h"

#include <gtest/gtest.h>

namespace
{
// The length drives the range, the clip and the last gain point together, so 100 gives points at 0
// and 99. The range names two tracks but only "t1" has an entry, and the transition names "f2",
// for which there is no fragment; the payload still counts as valid.
TimelineClipboardPayload validPayload (int64_t length = 100)
{
    TimelineClipboardPayload payload;
    payload.range = {1000, length, {"t1", "t2"}};

    ClipboardClipFragment fragment;
    fragment.fragmentId = "f1";
    fragment.audioFileId = "file";
    fragment.lengthSamples = length;
    fragment.fadeIn = ClipboardFade {10, FadeCurveType::ConstantPower, 1.5f};
    fragment.gainPoints = {{0, 0.5f}, {length - 1, 0.7777778f}};

    ClipboardContentTrackPayload content;
    content.clips.push_back (fragment);
    content.transitions.push_back ({"f1", "f2", 50, 5, FadeCurveType::Linear, 2.0f});
    payload.contents.push_back ({"t1", content});
    return payload;
}
} // namespace

TEST (TimelineClipboardService, StartsEmptyAndStoresAValidPayload)
{
    TimelineClipboardService clipboard;
    EXPECT_FALSE (clipboard.hasPayload());
    EXPECT_EQ (clipboard.getPayload(), nullptr);

    clipboard.setPayload (validPayload());

    ASSERT_TRUE (clipboard.hasPayload());
    const auto* stored = clipboard.getPayload();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->range.startSample, 1000);
    ASSERT_EQ (stored->contents.size(), 1u);
    // The index is asserted first because std::get throws when the variant holds the other
    // alternative.
    ASSERT_EQ (stored->contents.front().payload.index(), 0u);
    const auto& content = std::get<ClipboardContentTrackPayload> (stored->contents.front().payload);
    ASSERT_EQ (content.clips.size(), 1u);
    EXPECT_EQ (content.clips.front().fadeIn->curve, FadeCurveType::ConstantPower);
    EXPECT_EQ (content.clips.front().gainPoints.size(), 2u);
    EXPECT_EQ (content.transitions.front().rightFragmentId, "f2");

    clipboard.clear();
    EXPECT_FALSE (clipboard.hasPayload());
    EXPECT_EQ (clipboard.getPayload(), nullptr);
}

TEST (TimelineClipboardService, AnInvalidPayloadClearsTheStore)
{
    struct Case
    {
        const char* what;
        // Breaks one part of an otherwise valid payload, so a failure points at that part alone.
        std::function<void (TimelineClipboardPayload&)> spoil;
    };
    const std::vector<Case> cases {
        {"zero length", [] (TimelineClipboardPayload& p) { p.range.lengthSamples = 0; }},
        {"negative length", [] (TimelineClipboardPayload& p) { p.range.lengthSamples = -5; }},
        {"no source track", [] (TimelineClipboardPayload& p) { p.range.trackIds.clear(); }},
        {"no content", [] (TimelineClipboardPayload& p) { p.contents.clear(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TimelineClipboardService clipboard;
        // Filled first, so that the empty store at the end shows the old payload was dropped, not
        // merely that the new one was refused.
        clipboard.setPayload (validPayload());

        auto spoiled = validPayload();
        c.spoil (spoiled);
        EXPECT_FALSE (spoiled.isValid());
        clipboard.setPayload (spoiled);

        EXPECT_FALSE (clipboard.hasPayload());
        EXPECT_EQ (clipboard.getPayload(), nullptr);
    }
}

TEST (TimelineClipboardService, ANewPayloadReplacesTheOldOne)
{
    TimelineClipboardService clipboard;
    clipboard.setPayload (validPayload (100));
    clipboard.setPayload (validPayload (200));

    ASSERT_TRUE (clipboard.hasPayload());
    EXPECT_EQ (clipboard.getPayload()->range.lengthSamples, 200);
}

TEST (TimelineClipboardService, TheEditsClipboardIsAttachedEmptyOnFirstUseAndKept)
{
    Edit edit;
    EXPECT_EQ (edit.getClipboard(), nullptr);
    auto& clipboard = TimelineClipboardService::of (edit);
    EXPECT_EQ (edit.getClipboard(), &clipboard);
    EXPECT_FALSE (clipboard.hasPayload());
    clipboard.setPayload (validPayload());
    // The addresses are compared: a second call must hand back the same service, or a payload
    // stored through one reference would be lost to the next caller.
    EXPECT_EQ (&TimelineClipboardService::of (edit), &clipboard);
    EXPECT_TRUE (edit.getClipboard()->hasPayload());
}

TEST (TimelineClipboardPayload, AnAutomationEntryIsTheSecondAlternative)
{
    ClipboardTrackContent entry {"t", ClipboardAutomationTrackPayload {}};
    EXPECT_EQ (entry.payload.index(), 1u);
}
