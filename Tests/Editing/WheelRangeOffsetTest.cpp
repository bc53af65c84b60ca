/*
 * Follows wheel steps over a time selection from the controller to the delegate that applies them.
 * The controller asks its delegates in the order they were added; the first taker gets one begin,
 * an update with the running total at each step, and one commit. Recording delegates check that
 * sequence, then the clip gain and automation delegates run on an edit with clips and a pan lane,
 * where previews, undo and cancel are checked. The last test renders the track on a second thread
 * during a session and compares its blocks with those of finished envelopes.
 */
#include "EditingTestSupport.h"
#include "Automation/AutomationManager.h"
#include "Editing/AutomationWheelRangeOffsetDelegate.h"
#include "Editing/ClipGainWheelRangeOffsetDelegate.h"
#include "Editing/SelectionManager.h"
#include "Editing/TimeSelectionValueOffsetWheelController.h"
#include "Model/TrackContentTypeStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

namespace
{
/** Records what the controller asks of it; takes a session when `accepts`. */
class RecordingDelegate final : public IWheelTimeSelectionOffsetDelegate
{
public:
    explicit RecordingDelegate (bool acceptsSessions) : accepts (acceptsSessions) {}

    bool shouldHandle (const WheelTimeSelectionOffsetContext& context) const override
    {
        // Kept even when the answer is no, so a declining delegate shows which context the
        // controller offered.
        lastContext = context;
        return accepts;
    }
    bool begin (const WheelTimeSelectionOffsetContext&) override
    {
        // Counted before the answer, so a refused begin would show up as well.
        ++begins;
        return accepts;
    }
    void update (float offset) override { updates.push_back (offset); }
    void commit() override { ++commits; }
    void cancel() override { ++cancels; }

    bool accepts;
    // Mutable because shouldHandle is const and still has to record.
    mutable WheelTimeSelectionOffsetContext lastContext;
    int begins = 0, commits = 0, cancels = 0;
    std::vector<float> updates;
};

class WheelControllerTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        track = addAudioTrack ("A");
        selection.setSelection ({track->getId()});
        // The order of adding is the order of asking. The declining delegate comes first, so that
        // a session has to pass over it, and the second taker shows that the search ends at the
        // first.
        controller.addDelegate (declining);
        controller.addDelegate (first);
        controller.addDelegate (second);
    }

    SelectionManager selection {edit};
    TimeSelectionValueOffsetWheelController controller {edit, selection};
    RecordingDelegate declining {false}, first {true}, second {true};
    std::shared_ptr<AudioTrack> track;
};

TEST_F (WheelControllerTest, StepsAccumulateIntoOneSessionOfTheFirstTakerAndCommitOnce)
{
    edit.getEditState().setSelectionRange (1000, 2000);

    // The steps add up to 1.0, and a full unit of wheel is an offset of 0.05. Each update carries
    // the total so far, not the single step, so the last one is 0.05.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE (controller.handleWheelDelta (0.1f));

    EXPECT_EQ (first.begins, 1);
    EXPECT_EQ (second.begins, 0);
    ASSERT_EQ (first.updates.size(), 10u);
    EXPECT_NEAR (first.updates.back(), 0.05f, 1.0e-6f);
    EXPECT_EQ (declining.lastContext.start, std::optional<int64_t> (1000));
    EXPECT_EQ (declining.lastContext.contentViewTrackIds, std::vector<juce::String> {track->getId()});

    // Selection changes during the session do not reach it.
    edit.getEditState().setSelectionRange (0, 0);
    // Without a session this step would be declined, as the selection is now empty. The open
    // session takes it and no second begin follows.
    EXPECT_TRUE (controller.handleWheelDelta (-0.1f));
    EXPECT_EQ (first.begins, 1);

    controller.commitActiveSession();
    // The second call finds no session left and must not commit again.
    controller.commitActiveSession();
    EXPECT_EQ (first.commits, 1);
    EXPECT_EQ (first.cancels, 0);
    EXPECT_FALSE (controller.hasActiveSession());
}

TEST_F (WheelControllerTest, AZeroTotalStillCommits)
{
    edit.getEditState().setSelectionRange (1000, 2000);
    ASSERT_TRUE (controller.handleWheelDelta (1.0f));
    ASSERT_TRUE (controller.handleWheelDelta (-1.0f));
    // 1.0 and -1.0 cancel out, yet the session is still open and ends with a commit, not a cancel.
    EXPECT_EQ (first.updates.back(), 0.0f);
    controller.commitActiveSession();
    EXPECT_EQ (first.commits, 1);
}

TEST_F (WheelControllerTest, StepsThatAreNotTaken)
{
    struct Case
    {
        const char* what;
        int64_t start, end;
        float delta;
    };
    // With no session open, each of these must be refused before a delegate is asked to begin. A
    // NaN or an infinity let into the running total would spoil it for all later steps.
    const Case cases[] = {
        {"no selection", 0, 0, 1.0f},
        {"zero delta", 1000, 2000, 0.0f},
        {"NaN", 1000, 2000, std::numeric_limits<float>::quiet_NaN()},
        {"infinite", 1000, 2000, std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        edit.getEditState().setSelectionRange (c.start, c.end);
        EXPECT_FALSE (controller.handleWheelDelta (c.delta));
        EXPECT_FALSE (controller.hasActiveSession());
    }
    EXPECT_EQ (first.begins, 0);

    // Nobody taking the selection declines the step too.
    TimeSelectionValueOffsetWheelController lonely (edit, selection);
    lonely.addDelegate (declining);
    edit.getEditState().setSelectionRange (1000, 2000);
    EXPECT_FALSE (lonely.handleWheelDelta (1.0f));
}

//==============================================================================
/** A (content view) holds clips ending at 5000, on [5000, 12000) and on [20000, 30000); B
    shows its pan lane. The selection is [5000, 15000). */
class WheelDelegatesTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        a = addAudioTrack ("A");
        b = addAudioTrack ("B");
        before = addClip (*a, 0, 5000);
        inside = addClip (*a, 5000, 12000, 5000);
        after = addClip (*a, 20000, 30000, 20000);

        auto& state = edit.getEditState();
        // Both settings are needed to make B a target for automation: the display mode shows its
        // automation lane, and the parameter id picks pan for it.
        state.setTrackSelectedDisplayMode (b->getId(), TrackContentTypeStore::automationDisplayModeId());
        state.setTrackSelectedAutomationParameterId (b->getId(), panId());
        selection.setSelection ({a->getId(), b->getId()});
        state.setSelectionRange (5000, 15000);

        // Clip gain is asked first, so automation gets the wheel only where clip gain declines the
        // selection.
        controller.addDelegate (clipGain);
        controller.addDelegate (automation);
    }

    ParameterId panId() const { return ParameterId::fromTrackId (b->getId(), "native.pan"); }

    float gainAt (const AudioClip& clip, int64_t sample) const
    {
        return clip.getClipGainEnvelope().evaluateAt (sample, ClipGainEnvelope::neutralValue);
    }

    SelectionManager selection {edit};
    TimeSelectionValueOffsetWheelController controller {edit, selection};
    ClipGainWheelRangeOffsetDelegate clipGain {edit};
    AutomationWheelRangeOffsetDelegate automation {edit};
    std::shared_ptr<AudioTrack> a, b;
    std::shared_ptr<AudioClip> before, inside, after;
};

TEST_F (WheelDelegatesTest, ClipGainComesFirstAndOnlyOverlappingClipsAreTargets)
{
    WheelTimeSelectionOffsetContext context;
    context.start = 5000;
    context.end = 15000;
    // A appears twice, B holds no clips, and the last two ids belong to no track. One clip must
    // remain: `before` ends at 5000, where the selection starts, and `after` begins at 20000, past
    // its end.
    context.contentViewTrackIds = {a->getId(), a->getId(), b->getId(), "", "nope"};
    const auto targets = clipGain.collectTargets (context);
    ASSERT_EQ (targets.size(), 1u) << "the clip ending at the start does not overlap; repeats go";
    EXPECT_EQ (targets.front().clipId, inside->getId());

    const auto originalInside = inside->getClipGainEnvelope().getInternalPoints();
    const auto originalBefore = before->getClipGainEnvelope().getInternalPoints();
    const auto originalPan = edit.getAutomationManager().getCommittedPoints (panId());

    // Each step adds 0.1 * 0.05 = 0.005 to the gain. Checking against the neutral value plus the
    // total shows that a preview starts from the original envelope and does not pile up on the
    // preview before it.
    for (int step = 1; step <= 10; ++step)
    {
        ASSERT_TRUE (controller.handleWheelDelta (0.1f));
        EXPECT_NEAR (gainAt (*inside, 8000), ClipGainEnvelope::neutralValue + 0.005f * (float) step, 1.0e-5f)
            << "preview after step " << step;
        // The first sample of the selection gets the full offset, not a ramp towards it.
        EXPECT_NEAR (gainAt (*inside, 5000), ClipGainEnvelope::neutralValue + 0.005f * (float) step, 1.0e-5f);
    }
    EXPECT_TRUE (clipGain.hasActiveSession());
    EXPECT_FALSE (automation.hasActiveSession());
    EXPECT_TRUE (edit.getUndoManager().getUndoDescription().isEmpty()) << "previews leave no undo step";

    controller.commitActiveSession();
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Offset Clip Gain Points In Range");
    EXPECT_NEAR (gainAt (*inside, 8000), ClipGainEnvelope::neutralValue + 0.05f, 1.0e-5f);
    EXPECT_EQ (before->getClipGainEnvelope().getInternalPoints().size(), originalBefore.size());
    EXPECT_EQ (edit.getAutomationManager().getCommittedPoints (panId()).size(), originalPan.size());

    ASSERT_TRUE (undo());
    EXPECT_TRUE (ClipGainEnvelope::arePointsEqual (inside->getClipGainEnvelope().getInternalPoints(), originalInside));
    // The single undo above has used up the history, so neither the previews nor the commit left a
    // second step.
    EXPECT_FALSE (edit.getUndoManager().canUndo()) << "the whole session was one step";
}

TEST_F (WheelDelegatesTest, AutomationServesWhenNoClipOverlaps)
{
    // The last clip ends at 30000, so no clip overlaps this range and clip gain declines.
    edit.getEditState().setSelectionRange (40000, 50000);
    const auto original = edit.getAutomationManager().getCommittedPoints (panId());
    // Reads the committed points even while the session is open, so the previews have to be
    // written there. The -1 for a missing value lies outside the normalized range and cannot pass
    // for a real one.
    const auto valueAt = [this] (int64_t sample)
    {
        return AutomationManager::evaluateNormalizedPointsAtSample (
                   edit.getAutomationManager().getCommittedPoints (panId()), sample, false)
            .value_or (-1.0f);
    };
    const auto baseValue = valueAt (45000);

    for (int step = 1; step <= 10; ++step)
    {
        ASSERT_TRUE (controller.handleWheelDelta (0.1f));
        EXPECT_NEAR (valueAt (45000), baseValue + 0.005f * (float) step, 1.0e-5f);
    }
    EXPECT_NEAR (valueAt (30000), baseValue, 1.0e-6f) << "outside the range nothing moves";
    EXPECT_TRUE (automation.hasActiveSession());

    controller.commitActiveSession();
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Offset Automation Points In Range");
    EXPECT_NEAR (valueAt (45000), baseValue + 0.05f, 1.0e-5f);

    ASSERT_TRUE (undo());
    const auto restored = edit.getAutomationManager().getCommittedPoints (panId());
    // Must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ (restored.size(), original.size());
    for (size_t i = 0; i < restored.size(); ++i)
    {
        // Compared exactly: undo has to bring back the points as they were, since taking 0.05 off
        // again could leave a rounding error.
        EXPECT_EQ (restored[i].sample, original[i].sample);
        EXPECT_EQ (restored[i].value, original[i].value);
    }
}

TEST_F (WheelDelegatesTest, CancelRestoresAndARemovedClipIsSkipped)
{
    const auto original = inside->getClipGainEnvelope().getInternalPoints();
    ASSERT_TRUE (controller.handleWheelDelta (2.0f));
    // Called on the delegate itself, not through the controller, as are begin, update and commit
    // below.
    clipGain.cancel();
    EXPECT_TRUE (ClipGainEnvelope::arePointsEqual (inside->getClipGainEnvelope().getInternalPoints(), original));
    EXPECT_FALSE (edit.getUndoManager().canUndo());

    // A clip that vanishes during a session is passed over; the commit acts on nothing.
    WheelTimeSelectionOffsetContext context;
    context.start = 5000;
    context.end = 15000;
    context.contentViewTrackIds = {a->getId()};
    ASSERT_TRUE (clipGain.begin (context));
    a->deleteClipsByIds ({inside->getId()});
    // A direct update takes the offset as it is, without the wheel's factor of 0.05. Its only
    // target has just been deleted.
    clipGain.update (0.3f);
    clipGain.commit();
    EXPECT_FALSE (clipGain.hasActiveSession());
    EXPECT_FALSE (edit.getUndoManager().canUndo());
}

//==============================================================================
TEST_F (WheelDelegatesTest, TheRenderWorkerNeverSeesAHalfWrittenEnvelopeDuringASession)
{
    // The legal outputs of a block over the clip: one per previewed offset, rendered here
    // while nothing else runs. The render thread must only ever produce one of them.
    constexpr int64_t blockStart = 6000;
    // Samples 6000 to 6255 lie inside both the clip and the selection, so the offset reaches the
    // whole block.
    constexpr int blockSize = 256;
    constexpr int steps = 100;

    // Renders into fresh buffers on the calling thread and returns its own copy, independent of
    // the worker's buffers.
    const auto renderBlock = [this]
    {
        juce::AudioBuffer<float> out (2, blockSize), blockScratch (2, blockSize);
        a->renderIntoWaitingForLock (out, blockScratch, blockStart, true);
        return out;
    };

    std::atomic<bool> running {true};
    std::atomic<int> rendered {0};
    std::vector<juce::AudioBuffer<float>> seen;
    // Room for all the blocks the worker may keep, so the vector never reallocates while it
    // renders. No lock guards it: the worker alone uses it until it is joined.
    seen.reserve (4000);
    std::thread worker ([&]
    {
        juce::AudioBuffer<float> out (2, blockSize), workerScratch (2, blockSize);
        while (running.load())
        {
            a->renderIntoWaitingForLock (out, workerScratch, blockStart, true);
            // Past 4000 blocks the worker goes on rendering and counting but keeps no more, which
            // bounds the memory.
            if (seen.size() < 4000)
                seen.push_back (out);
            ++rendered;
        }
    });

    // The worker may render before the first step, so the untouched envelope is a legal source
    // too.
    std::vector<juce::AudioBuffer<float>> legal {renderBlock()};
    for (int step = 0; step < steps; ++step)
    {
        // EXPECT and not ASSERT while the worker runs: an ASSERT would return from the test with
        // the thread still joinable, and its destructor would then end the program.
        EXPECT_TRUE (controller.handleWheelDelta (0.02f));
        // The steps happen on this same thread, so the envelope is complete here and the block is
        // the exact result of this offset.
        legal.push_back (renderBlock());
    }
    controller.commitActiveSession();
    legal.push_back (renderBlock());

    // Let the worker produce a few blocks after the session too (a condition, not a time).
    const auto target = rendered.load() + 3;
    while (rendered.load() < target)
        std::this_thread::yield();
    // Cleared before the join, which would otherwise wait forever for the worker's loop.
    running = false;
    worker.join();

    ASSERT_FALSE (seen.empty());
    for (const auto& block : seen)
    {
        // The samples must be equal, not close: the same envelope over the same block gives the
        // same floats. A block that mixed two steps would match no candidate as a whole, even if
        // each of its samples appeared in one of them.
        const auto matches = std::any_of (legal.begin(), legal.end(), [&] (const auto& candidate)
        {
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                for (int i = 0; i < blockSize; ++i)
                    if (block.getSample (channel, i) != candidate.getSample (channel, i))
                        return false;
            return true;
        });
        ASSERT_TRUE (matches) << "a block rendered from an envelope no step produced";
    }
    // Guards the check above: had the session changed nothing, all blocks would be alike and would
    // match whatever the worker saw.
    EXPECT_NE (legal.front().getSample (0, 0), legal.back().getSample (0, 0)) << "the session changed the gain";
}

} // namespace
