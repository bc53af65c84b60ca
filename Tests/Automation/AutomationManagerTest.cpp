/*
 * Exercises the automation manager from the registration of parameters to the values it hands to
 * the render side. Most tests use a shared fixture: they register tracks or plug-ins, fill lanes
 * by restoring points or holding a control, and read back points, driven values, plug-in curves or
 * recorded listener events. Registration has to come first, because restoring points does not
 * create a missing lane, and the mode and the preview flag decide whether a held control counts.
 * Locking is tested by trying the data mutex from another thread while a callback runs. The
 * conversions and the evaluation of a resolved curve are tested without a fixture.
 */
#include "AutomationManagerTestSupport.h"

#include "Automation/AutomationManager.h"
#include "TestSupport.h"

#include <functional>
#include <future>
#include <limits>
#include <optional>

using namespace automation_test;

namespace
{
// As a curve's validUntilSample this says that no position on the timeline ends the answer; a
// change to the lane, mode or gesture does.
constexpr auto validForever = std::numeric_limits<juce::int64>::max();

using AutomationManagerRegistration = ManagerFixture;
using AutomationManagerRemoval = ManagerFixture;
using AutomationManagerLaneEdits = ManagerFixture;
using AutomationManagerQueries = ManagerFixture;
using AutomationManagerPluginCurve = ManagerFixture;
using AutomationManagerListeners = ManagerFixture;
using AutomationManagerRtBridge = ManagerFixture;

// Plain std::string texts let a failed comparison print the ids in readable form.
std::vector<std::string> idTexts (const std::vector<ParameterId>& ids)
{
    std::vector<std::string> texts;
    for (const auto& id : ids)
        texts.push_back (id.toString().toStdString());
    return texts;
}

/** For each notification: whether another thread could take the data mutex meanwhile. */
struct LockProbe
{
    // Takes over the listener's onEvent and captures this, so the probe has to live as long as
    // events can arrive. The probed parameter should be one that the tested operation leaves
    // alone.
    void attach (AutomationManager& manager, RecordingListener& listener, const ParameterId& probeId)
    {
        listener.onEvent = [this, &manager, probeId] (const std::string& event)
        {
            auto probe = probeDataMutex (manager, probeId);
            // The verdict is reached inside the callback, while the operation that sent the event
            // is still running; a probe made afterwards would find the mutex free in either case.
            unlocked.push_back (event + (isReadySoon (probe) ? " unlocked" : " locked"));
            // Destroying a future from std::async waits for its task. Dropped here with the mutex
            // held, it would wait for a lock that this very thread has to release, so it is kept
            // for later.
            pending.push_back (std::move (probe));
        };
    }

    std::vector<std::string> unlocked;
    std::vector<std::future<void>> pending; // finish once the operation has released the mutex
};
} // namespace

//==============================================================================
TEST_F (AutomationManagerRegistration, NewLanesHoldOnePointAtTheNormalisedDefault)
{
    // Attached before the registration, so that an event sent by it would be recorded.
    listen();
    registerTrack ("t1");

    expectPoints (manager->getCommittedPoints (volumeId), {{0, db (0.0f)}});
    // The line above uses the test's own db helper. The literal pins the number itself, so a
    // mistake shared by helper and manager does not go unnoticed.
    EXPECT_NEAR (manager->getCommittedPoints (volumeId).front().value, 0.7777778f, 1e-7f);
    // A centred pan, 0 in a range of -1 to 1, is 0.5 when normalised.
    expectPoints (manager->getCommittedPoints (panId), {{0, 0.5f}});
    expectPoints (manager->getCommittedPoints (muteId), {{0, 0.0f}});
    EXPECT_TRUE (manager->getPreviewPoints (volumeId).empty());
    EXPECT_TRUE (listener.events.empty()); // registration tells nobody
}

TEST_F (AutomationManagerRegistration, ReRegisteringReplacesTheDefinitionAndKeepsThePoints)
{
    registerTrack ("t1");
    ASSERT_TRUE (manager->restoreCommittedPoints (volumeId, {{0, 0.2f}, {1000, 0.9f}}));

    // Changes name, range and default together under the same key, which is what makes the second
    // registration a replacement.
    auto narrower = volumeDefinition();
    narrower.displayName = "Level";
    narrower.range = {-60.0f, 6.0f};
    narrower.defaultValue = -10.0f;
    manager->registerTrackParameters ("t1", {narrower});

    // The stored values are normalised and are not rescaled to the new range.
    expectPoints (manager->getCommittedPoints (volumeId), {{0, 0.2f}, {1000, 0.9f}});

    // The new range clamps what the lane drives (0.9 is +6.6 dB) ...
    setPlayhead (1000);
    // The position 0.9 maps through the fader curve to +6.6 dB whatever the range is; the range's
    // upper end then cuts it to 6.
    EXPECT_EQ (manager->getAutomationDrivenValue (volumeId), 6.0f);
    // ... and the new default is what an emptied lane falls back to.
    EXPECT_TRUE (manager->deleteCommittedPointsInRange (volumeId, 0, 5000));
    expectPoints (manager->getCommittedPoints (volumeId), {{0, db (-10.0f)}});
}

TEST_F (AutomationManagerRegistration, EmptyOwnersAndKeysAreSkipped)
{
    // With an empty owner id the whole call is skipped, although its definition is valid.
    manager->registerParameters ({AutomationOwnerType::track, ""}, {volumeDefinition()});
    // Here one definition of two has an empty key. It is left out alone, and "gain" is registered
    // by the same call.
    manager->registerTrackParameters (
        "t2", {ParameterDefinition {"", "Nameless", {0.0f, 1.0f}, 0.0f, false}, unitDefinition ("gain")});

    EXPECT_EQ (idTexts (manager->getRegisteredParameterIds()), (std::vector<std::string> {"track:t2:gain"}));
}

TEST_F (AutomationManagerRegistration, IdsComeInTheOrderOfTheirTexts)
{
    registerTrack ("t1");
    registerPlugin ("p1");
    manager->registerParameters ({AutomationOwnerType::clip, "c1"}, {unitDefinition ("gain")});

    // Registered as track, plug-in, clip but listed by text, so the result does not depend on the
    // order of registration. The same holds within the track: mute, pan, volume.
    EXPECT_EQ (idTexts (manager->getRegisteredParameterIds()),
               (std::vector<std::string> {"clip:c1:gain", "plugin:p1:cutoff", "track:t1:native.mute",
                                          "track:t1:native.pan", "track:t1:native.volume"}));
}

TEST_F (AutomationManagerRegistration, LookupsFindExactlyTheRegisteredParameter)
{
    // Keys that are prefixes of one another, hold colons or non-ASCII text, under owners
    // that are prefixes of one another: every lookup must land on its own entry.
    const std::vector<juce::String> keys {"a", "a:b", "a.b", "ab", "Z", juce::CharPointer_UTF8 ("\xc3\xa9")};
    // Owner "xy" begins with "x", so a lookup that matched on a prefix could land on the wrong
    // owner.
    const std::vector<juce::String> owners {"x", "xy"};

    // Gives each pair its own default: 1/32 to 6/32 for the first owner and 11/32 to 16/32 for the
    // second. These fit the 0..1 range and are exact as floats, so a lookup that hits the wrong
    // entry shows up in an exact comparison.
    auto defaultFor = [] (size_t owner, size_t key) { return (float) (owner * 10 + key + 1) / 32.0f; };
    // Each parameter comes in a call of its own, so a later call for the same owner must add to
    // the earlier ones and not replace them.
    for (size_t o = 0; o < owners.size(); ++o)
        for (size_t k = 0; k < keys.size(); ++k)
            registerPlugin (owners[o], {unitDefinition (keys[k], defaultFor (o, k))});

    for (size_t o = 0; o < owners.size(); ++o)
    {
        for (size_t k = 0; k < keys.size(); ++k)
        {
            const auto id = ParameterId::fromPluginId (owners[o], keys[k]);
            SCOPED_TRACE (id.toString().toStdString());
            EXPECT_TRUE (manager->hasAutomationLane (id));
            // A new lane holds one point at its default and so resolves to a constant. That
            // constant tells which entry the lookup found.
            const auto curve = manager->getResolvedPluginParameterCurve (id, 0, 16);
            ASSERT_TRUE (curve.has_value());
            EXPECT_EQ (curve->constantValue, defaultFor (o, k));
        }
    }

    // Near misses: keys that extend or cut short a registered one, an owner one letter longer, and
    // a registered owner and key under the wrong owner type.
    for (const auto& missing : {ParameterId::fromPluginId ("x", "a:"), ParameterId::fromPluginId ("x", "b"),
                                ParameterId::fromPluginId ("xy", "ab:"), ParameterId::fromPluginId ("xyz", "a"),
                                ParameterId::fromTrackId ("x", "a")})
    {
        EXPECT_FALSE (manager->hasAutomationLane (missing)) << missing.toString();
        EXPECT_FALSE (manager->getResolvedPluginParameterCurve (missing, 0, 16).has_value()) << missing.toString();
    }
}

//==============================================================================
TEST_F (AutomationManagerRemoval, OwnerRemovalMatchesTypeAndIdAndNotifiesAfterUnlocking)
{
    // A track and a plug-in share the id "x", so removing by id alone would take both.
    registerTrack ("x");
    registerPlugin ("x");
    registerTrack ("y");
    listen();
    LockProbe probe;
    // Probes a parameter of "y", which the removal of "x" leaves in place.
    probe.attach (*manager, listener, ParameterId::fromTrackId ("y", NativeParameterKeys::volume));

    manager->removeAutomationData ({AutomationOwnerType::track, "x"});

    EXPECT_EQ (idTexts (manager->getRegisteredParameterIds()),
               (std::vector<std::string> {"plugin:x:cutoff", "track:y:native.mute", "track:y:native.pan",
                                          "track:y:native.volume"}));
    // For each parameter the runtime event comes before the lane event, and the parameters follow
    // the order of their texts.
    EXPECT_EQ (probe.unlocked, (std::vector<std::string> {
                                   "runtime track:x:native.mute unlocked", "lane track:x:native.mute unlocked",
                                   "runtime track:x:native.pan unlocked", "lane track:x:native.pan unlocked",
                                   "runtime track:x:native.volume unlocked", "lane track:x:native.volume unlocked"}));
}

TEST_F (AutomationManagerRemoval, RemovingAParameterDropsItsPassStateToo)
{
    registerTrack ("t1");
    setMode (AutomationMode::Latch);
    // The flag decides what a gesture leaves behind. While it is on, the pan gesture stores a
    // cached preview value; once it is off, the volume gesture in Latch writes a pass. The test
    // needs both kinds of state before the removal.
    setPreview (true);
    manager->beginPreviewLaneGesture (panId, 0.5f); // cached preview value
    setPreview (false);
    manager->beginPreviewLaneGesture (volumeId, -6.0f); // held, writes a pass
    listen();
    // Without this check the expectations after the removal could pass simply because there had
    // been nothing to remove.
    ASSERT_TRUE (manager->hasPreviewData());

    manager->removeTrackAutomationData ("t1");

    EXPECT_FALSE (manager->hasPreviewData());
    EXPECT_FALSE (manager->getCachedPreviewValue (panId).has_value());
    // The volume control is still held at this point. Neither its gesture nor its former lane may
    // go on supplying a value.
    EXPECT_FALSE (manager->getAutomationDrivenValue (volumeId).has_value());

    // The control's release after its parameter went writes nothing and recreates nothing.
    manager->endPreviewGesture (volumeId, -3.0f);
    EXPECT_FALSE (manager->hasAutomationLane (volumeId));
    // What is to be committed when playback stops must not contain the pass of the removed
    // parameter.
    EXPECT_TRUE (manager->collectPlaybackStopCommitPayload().empty());
}

TEST_F (AutomationManagerRemoval, RemovingAnUnknownParameterStillNotifies)
{
    listen();
    const auto unknown = ParameterId::fromTrackId ("z", NativeParameterKeys::volume);

    // The id is well formed but was not registered. The listeners are told all the same, so they
    // must cope with ids they do not know.
    manager->removeParameterAutomationData (unknown);
    manager->removeParameterAutomationData (ParameterId {}); // invalid: nothing
    manager->removeTrackAutomationData ("");

    // One pair of events in total: the invalid id and the empty track id add none.
    EXPECT_EQ (listener.events,
               (std::vector<std::string> {"runtime track:z:native.volume", "lane track:z:native.volume"}));
}

TEST_F (AutomationManagerRemoval, UpdatingALabelKeepsEverythingElse)
{
    registerTrack ("t1");
    listen();
    // Changes the name alone. The points are kept, and since nothing that is heard has changed, no
    // listener is called.
    manager->updateParameterLabel (volumeId, "Main Level");
    expectPoints (manager->getCommittedPoints (volumeId), {{0, db (0.0f)}});
    EXPECT_TRUE (listener.events.empty());
}

//==============================================================================
TEST (AutomationManagerConversions, VolumeAndSendLevelsUseTheFaderCurve)
{
    auto sendVolume = volumeDefinition();
    // Send levels have one key per target, so their key is built and cannot be compared with one
    // constant.
    sendVolume.key = NativeParameterKeys::sendVolume ("t9");
    auto sendPanLike = volumeDefinition();
    // Shares the beginning of a send key but does not end as a volume, so it must get the plain
    // linear mapping.
    sendPanLike.key = "native.send.t9.pan";
    auto volumeLookalike = volumeDefinition();
    // Begins like the volume key and goes on; the fader curve must not be chosen for it either.
    volumeLookalike.key = "native.volume.trim";
    // The range ends up with its start above its end. Such a range offers nothing to scale or
    // clamp by, so values pass through unchanged in both directions.
    ParameterDefinition reversed = unitDefinition();
    reversed.range.start = 1.0f;
    reversed.range.end = 0.0f;
    // The fourth range argument is the skew. 25 of 100 is a proportion of 0.25, and 0.25 raised to
    // 0.5 gives the expected 0.5, where a linear range would give 0.25.
    ParameterDefinition skewed {"freq", "Freq", {0.0f, 100.0f, 0.0f, 0.5f}, 50.0f, false};

    struct Case
    {
        const char* name;
        ParameterDefinition definition;
        float plain;
        float normalized;
    };
    // The volume range of -144 to 12 dB spans 156, so the linear look-alikes put -6 dB at 138 /
    // 156, about 0.885. Pan spans 2, which puts -0.5 at 0.5 / 2 = 0.25. Values outside a range
    // land on its nearer end.
    const Case cases[] {
        {"volume", volumeDefinition(), -6.0f, db (-6.0f)},
        {"send volume", sendVolume, -6.0f, db (-6.0f)},
        {"volume above its range", volumeDefinition(), 20.0f, 1.0f},
        {"other send key is linear", sendPanLike, -6.0f, (-6.0f + 144.0f) / 156.0f},
        {"volume look-alike is linear", volumeLookalike, -6.0f, (-6.0f + 144.0f) / 156.0f},
        {"pan", panDefinition(), -0.5f, 0.25f},
        {"pan below its range", panDefinition(), -3.0f, 0.0f},
        {"skewed range", skewed, 25.0f, 0.5f},
        {"reversed range is left alone", reversed, 7.0f, 7.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (AutomationManager::toNormalizedValue (c.definition, c.plain), c.normalized, 1e-6f);
    }

    // Checks the way back with a tolerance, since both directions go through the fader curve.
    EXPECT_NEAR (AutomationManager::fromNormalizedValue (volumeDefinition(), db (-6.0f)), -6.0f, 1e-4f);
    EXPECT_NEAR (AutomationManager::fromNormalizedValue (sendVolume, 0.5f), VolumeDbCurve::normalizedToDb (0.5f),
                 1e-6f);
    EXPECT_EQ (AutomationManager::fromNormalizedValue (panDefinition(), 0.25f), -0.5f);
    // A normalised value above 1 is clamped and gives the top of the range, not a pan of 2.
    EXPECT_EQ (AutomationManager::fromNormalizedValue (panDefinition(), 1.5f), 1.0f);
    EXPECT_EQ (AutomationManager::fromNormalizedValue (reversed, 7.0f), 7.0f);

    // The fader curve reaches +12 dB; a narrower range clamps it.
    auto upToSix = volumeDefinition();
    upToSix.range = {-144.0f, 6.0f};
    EXPECT_EQ (AutomationManager::fromNormalizedValue (upToSix, 1.0f), 6.0f);

    // This helper works on plain values, so 3.0 is cut to the pan's upper end of 1.0, while the
    // reversed range again leaves its input alone.
    EXPECT_EQ (AutomationManager::clampValueForDefinition (panDefinition(), 3.0f), 1.0f);
    EXPECT_EQ (AutomationManager::clampValueForDefinition (reversed, 3.0f), 3.0f);
}

TEST (AutomationManagerConversions, PreviewSegmentSpanIsInclusive)
{
    const Points segment {{100, 0.1f}, {200, 0.2f}};
    // An empty segment contains no sample, not even 0.
    EXPECT_FALSE (AutomationManager::isSampleInsidePreviewSegment ({}, 0));
    EXPECT_FALSE (AutomationManager::isSampleInsidePreviewSegment (segment, 99));
    EXPECT_TRUE (AutomationManager::isSampleInsidePreviewSegment (segment, 100));
    // The last sample belongs to the segment, which matches a lane commit, where the points on
    // both ends of the span are replaced.
    EXPECT_TRUE (AutomationManager::isSampleInsidePreviewSegment (segment, 200));
    EXPECT_FALSE (AutomationManager::isSampleInsidePreviewSegment (segment, 201));
}

//==============================================================================
TEST_F (AutomationManagerLaneEdits, RestoreNotifiesTheRuntimeAndTheLaneAfterReleasingTheLock)
{
    registerTrack ("t1");
    listen();
    LockProbe probe;
    probe.attach (*manager, listener, panId);

    // Given out of order and stored sorted, as with the lane's own setter.
    EXPECT_TRUE (manager->restoreCommittedPoints (volumeId, {{100, 0.25f}, {0, 0.5f}}));
    expectPoints (manager->getCommittedPoints (volumeId), {{0, 0.5f}, {100, 0.25f}});
    // Listeners run with the data mutex released, so none can hold up the render thread.
    EXPECT_EQ (probe.unlocked, (std::vector<std::string> {"runtime track:t1:native.volume unlocked",
                                                          "lane track:t1:native.volume unlocked"}));

    // The same points again change nothing and tell nobody.
    listener.onEvent = nullptr;
    listener.events.clear();
    // False reports that nothing changed. A caller cannot tell this apart from a missing lane,
    // which gives false as well.
    EXPECT_FALSE (manager->restoreCommittedPoints (volumeId, {{0, 0.5f}, {100, 0.25f}}));
    EXPECT_TRUE (listener.events.empty());

    // A missing lane is not created.
    const auto unknown = ParameterId::fromTrackId ("t9", NativeParameterKeys::volume);
    EXPECT_FALSE (manager->restoreCommittedPoints (unknown, {{0, 0.5f}}));
    EXPECT_FALSE (manager->restorePreviewPoints (unknown, {{0, 0.5f}}));
    EXPECT_FALSE (manager->hasAutomationLane (unknown));
}

TEST_F (AutomationManagerLaneEdits, RestorePreviewPointsReplacesThePass)
{
    registerTrack ("t1");
    listen();
    EXPECT_TRUE (manager->restorePreviewPoints (volumeId, {{300, 0.4f}, {200, 0.3f}}));
    expectPoints (manager->getPreviewPoints (volumeId), {{200, 0.3f}, {300, 0.4f}});
    // The same pass is read in three ways: as the preview points, as the lane preview and, below,
    // through a callback. They have to agree on the sorted list.
    expectPoints (manager->getLanePreview (volumeId), {{200, 0.3f}, {300, 0.4f}});
    std::vector<Automation::Point> read;
    manager->readLanePreview (volumeId, [&read] (const std::vector<Automation::Point>& points) { read = points; });
    expectPoints (read, {{200, 0.3f}, {300, 0.4f}});
    // Starts at 1 so that a callback that is not made can be told from one made with an empty
    // list. An unknown parameter must give the latter.
    size_t unknownSize = 1;
    manager->readLanePreview (ParameterId::fromTrackId ("t9", NativeParameterKeys::volume),
                              [&unknownSize] (const std::vector<Automation::Point>& points) { unknownSize = points.size(); });
    EXPECT_EQ (unknownSize, 0u);
    EXPECT_TRUE (manager->hasPreviewDataForLane (volumeId));
    EXPECT_EQ (listener.events,
               (std::vector<std::string> {"runtime track:t1:native.volume", "lane track:t1:native.volume"}));
}

TEST_F (AutomationManagerLaneEdits, DeleteInRange)
{
    registerTrack ("t1");
    const Points lane {{0, 0.2f}, {100, 0.4f}, {200, 0.6f}};

    struct Case
    {
        const char* name;
        ParameterId id;
        // The range is half open: a point on start goes and a point on end stays.
        juce::int64 start, end;
        bool changed;
        Points expected;
    };
    // In the first case 100 is removed and 200 stays. In the second the lane would be left with no
    // points and gets one at sample 0 with the default value instead. The remaining cases are
    // refused and change nothing.
    const Case cases[] {
        {"middle point", volumeId, 100, 200, true, {{0, 0.2f}, {200, 0.6f}}},
        {"whole lane leaves the default", volumeId, 0, 1000, true, {{0, db (0.0f)}}},
        {"start equal to end", volumeId, 100, 100, false, lane},
        {"end before start", volumeId, 200, 100, false, lane},
        {"negative start", volumeId, -1, 100, false, lane},
        {"no lane", ParameterId::fromTrackId ("t9", NativeParameterKeys::volume), 0, 1000, false, lane},
        {"invalid id", ParameterId {}, 0, 1000, false, lane},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case needs the full lane again. The result is not checked, because after a case
        // that changed nothing the restore itself reports no change.
        manager->restoreCommittedPoints (volumeId, lane);
        EXPECT_EQ (manager->deleteCommittedPointsInRange (c.id, c.start, c.end), c.changed);
        // Reads the volume lane even for cases aimed at another id, to show that the refused call
        // did not touch it.
        expectPoints (manager->getCommittedPoints (volumeId), c.expected);
    }

    // A lane that already holds only its default point reports no change.
    manager->restoreCommittedPoints (volumeId, {{0, db (0.0f)}});
    // Emptying the lane puts back the same point that was there, and the result is judged by the
    // final list and not by the deletion in between.
    EXPECT_FALSE (manager->deleteCommittedPointsInRange (volumeId, 0, 1000));
}

TEST_F (AutomationManagerLaneEdits, AddSegmentsCommitsEachPassAndClearsThePreview)
{
    registerPlugin ("p1");
    // Must be neither committed nor left behind: the segments passed in replace whatever preview
    // the lane still held.
    manager->writePreviewPoint (cutoffId, 5000, 0.1f); // stale pass
    listen();

    // The first segment is a straight ramp and shrinks to its ends, the empty one is skipped, and
    // the flat one keeps its two points. The default point at 0 lies outside both spans and stays.
    EXPECT_TRUE (manager->addAutomationSegments (
        cutoffId, {{{100, 0.2f}, {200, 0.4f}, {300, 0.6f}}, {}, {{1000, 0.9f}, {1100, 0.9f}}}));

    expectPoints (manager->getCommittedPoints (cutoffId),
                  {{0, 0.5f}, {100, 0.2f}, {300, 0.6f}, {1000, 0.9f}, {1100, 0.9f}});
    EXPECT_TRUE (manager->getPreviewPoints (cutoffId).empty());
    // One pair of events for the whole call, however many segments it commits.
    EXPECT_EQ (listener.events, (std::vector<std::string> {"runtime plugin:p1:cutoff", "lane plugin:p1:cutoff"}));

    listener.events.clear();
    // No segments at all, an empty segment, points already in the lane and an unknown parameter
    // each report no change and stay silent.
    EXPECT_FALSE (manager->addAutomationSegments (cutoffId, {}));
    EXPECT_FALSE (manager->addAutomationSegments (cutoffId, {{}}));
    EXPECT_FALSE (manager->addAutomationSegment (cutoffId, {{100, 0.2f}, {300, 0.6f}})); // already there
    EXPECT_FALSE (manager->addAutomationSegment (ParameterId::fromPluginId ("p9", "cutoff"), {{0, 0.1f}}));
    EXPECT_TRUE (listener.events.empty());
}

TEST_F (AutomationManagerLaneEdits, WriteConstantHoldsFromStartThroughEndMinusOne)
{
    registerPlugin ("p1");
    // The flat curve makes the expected anchors easy to see: next to the written range the value
    // must still be 0.5.
    const Points flat {{0, 0.5f}, {10000, 0.5f}};

    struct Case
    {
        const char* name;
        juce::int64 start, end;
        Points expected;
    };
    // For 1000 to 2000 the constant sits on 1000 and 1999. Anchors on 999 and 2000 hold the old
    // value, so the curve outside keeps its shape instead of sloping towards 0.8. A range from 0
    // has no sample before it and gets no left anchor; from 1 the anchor falls on the existing
    // point at 0 and adds none.
    const Case cases[] {
        {"inside the lane",
         1000,
         2000,
         {{0, 0.5f}, {999, 0.5f}, {1000, 0.8f}, {1999, 0.8f}, {2000, 0.5f}, {10000, 0.5f}}},
        {"from sample 0", 0, 500, {{0, 0.8f}, {499, 0.8f}, {500, 0.5f}, {10000, 0.5f}}},
        {"from sample 1", 1, 500, {{0, 0.5f}, {1, 0.8f}, {499, 0.8f}, {500, 0.5f}, {10000, 0.5f}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        manager->restoreCommittedPoints (cutoffId, flat);
        EXPECT_TRUE (manager->writeConstantValueToRange (cutoffId, c.start, c.end, 0.8f));
        expectPoints (manager->getCommittedPoints (cutoffId), c.expected);
    }

    manager->restoreCommittedPoints (cutoffId, flat);
    // An empty range, a negative start and an unknown parameter are refused before the lane is
    // touched.
    EXPECT_FALSE (manager->writeConstantValueToRange (cutoffId, 500, 500, 0.8f));
    EXPECT_FALSE (manager->writeConstantValueToRange (cutoffId, -1, 500, 0.8f));
    EXPECT_FALSE (manager->writeConstantValueToRange (ParameterId::fromPluginId ("p9", "cutoff"), 0, 500, 0.8f));
    // A NaN would wipe the range between the anchors while reporting success.
    EXPECT_FALSE (manager->writeConstantValueToRange (cutoffId, 1000, 2000, std::numeric_limits<float>::quiet_NaN()));
    // One check after all the refusals is enough, because a change made by any of them would still
    // show in the lane.
    expectPoints (manager->getCommittedPoints (cutoffId), flat);
}

//==============================================================================
TEST_F (AutomationManagerQueries, DrivenValueByModeAndPreviewFlag)
{
    registerTrack ("t1");
    // Lane values are normalised, while driven values are plain. At 500 the lane gives 0.5, which
    // for pan is the centre, 0.0.
    manager->restoreCommittedPoints (panId, {{0, 0.0f}, {1000, 1.0f}});
    setPlayhead (500);

    EXPECT_EQ (manager->getAutomationDrivenValue (panId), 0.0f);

    // Read: a held control changes what is heard, not what automation drives.
    manager->beginPreviewLaneGesture (panId, 0.9f);
    EXPECT_EQ (manager->getAutomationDrivenValue (panId), 0.0f);

    setMode (AutomationMode::Latch);
    // The control has been held since Read mode. Changing the mode is enough to make it count; no
    // new gesture is needed.
    EXPECT_EQ (manager->getAutomationDrivenValue (panId), 0.9f);

    setPreview (true);
    manager->updatePreviewGesture (panId, -0.4f); // caches the preview value
    // With the preview flag on, the value is the plain one the control was last moved to, and it
    // can also be read from the cache.
    EXPECT_EQ (manager->getAutomationDrivenValue (panId), -0.4f);
    EXPECT_EQ (manager->getCachedPreviewValue (panId), -0.4f);

    EXPECT_FALSE (manager->getAutomationDrivenValue (ParameterId::fromTrackId ("t9", "native.pan")).has_value());
    // Restoring an empty list leaves the lane without points, unlike a range deletion, which puts
    // the default point back. There is then nothing to evaluate and no value is driven.
    manager->restoreCommittedPoints (volumeId, {});
    EXPECT_FALSE (manager->getAutomationDrivenValue (volumeId).has_value());
}

TEST_F (AutomationManagerQueries, TouchingGestureForEmptyLane)
{
    registerTrack ("t1");
    // The lane holds just its default point, but no control is held yet, so the answer is false.
    EXPECT_FALSE (manager->hasTouchingGestureForEmptyLane (volumeId));

    manager->beginPreviewLaneGesture (volumeId, -3.0f); // Read, one committed point
    // A lane with a single point counts as empty here, since one point says no more than the
    // control itself.
    EXPECT_TRUE (manager->hasTouchingGestureForEmptyLane (volumeId));

    // The control is still held; it is the second point that turns the answer to false.
    manager->restoreCommittedPoints (volumeId, {{0, 0.5f}, {100, 0.6f}});
    EXPECT_FALSE (manager->hasTouchingGestureForEmptyLane (volumeId));
}

TEST_F (AutomationManagerQueries, EffectiveValuesSeeThePass)
{
    registerPlugin ("p1");
    manager->restoreCommittedPoints (cutoffId, {{0, 0.2f}, {10000, 0.2f}});
    // A pass written into a flat lane, so the two sources are easy to tell apart: 0.2 from the
    // lane, and halfway between 0.6 and 0.8, at 1500, 0.7 from the pass.
    manager->restorePreviewPoints (cutoffId, {{1000, 0.6f}, {2000, 0.8f}});

    // Read ignores the pass; Latch hears it inside its span.
    EXPECT_NEAR (*manager->getEffectiveValueAtSample (cutoffId, 1500), 0.2f, 1e-6f);
    setMode (AutomationMode::Latch);
    EXPECT_NEAR (*manager->getEffectiveValueAtSample (cutoffId, 1500), 0.7f, 1e-6f);
    // Beyond the last preview point at 2000 the lane takes over again, even in Latch.
    EXPECT_NEAR (*manager->getEffectiveNormalizedValueAtSample (cutoffId, 2500), 0.2f, 1e-6f);

    setPlayhead (1500);
    EXPECT_NEAR (*manager->getResolvedParameterValueAtPlayheadSample (cutoffId), 0.7f, 1e-6f);

    // The last argument is the value to compare with. The pass gives 0.7 and the caller has 0.2,
    // so the preview value is returned.
    EXPECT_NEAR (*manager->getPreviewValueAtSampleIfDifferentFromReal (cutoffId, 1500, 0.2f), 0.7f, 1e-6f);
    // A difference of 0.00005 is treated as equal, so rounding does not show up as a preview.
    EXPECT_FALSE (manager->getPreviewValueAtSampleIfDifferentFromReal (cutoffId, 1500, 0.70005f).has_value());
    // Outside the pass there is no preview value to offer, however far the given value is from the
    // lane's.
    EXPECT_FALSE (manager->getPreviewValueAtSampleIfDifferentFromReal (cutoffId, 2500, 0.9f).has_value());
}

//==============================================================================
TEST_F (AutomationManagerPluginCurve, BlocksResolveToConstantsAndRamps)
{
    // A continuous and a discrete parameter. A discrete one must resolve to constants, since a
    // ramp would pass through values between its steps.
    registerPlugin ("p1", {unitDefinition(), ParameterDefinition {"mode", "Mode", {0.0f, 1.0f}, 0.0f, true}});
    const auto modeId = ParameterId::fromPluginId ("p1", "mode");

    struct Case
    {
        const char* name;
        bool discrete;
        Points points;
        juce::int64 start;
        int length;
        // The order of the initialisers is isRamp, constantValue, startValue, endValue,
        // startSample, endSample, validUntilSample. Fields that do not belong to the chosen form
        // stay 0, and the test checks those as well.
        AutomationManager::ResolvedPluginParameterCurve expected;
    };
    using Curve = AutomationManager::ResolvedPluginParameterCurve;
    const Points ramp {{0, 0.0f}, {1000, 1.0f}};
    const Points spike {{0, 0.0f}, {1000, 1.0f}, {100000, 0.0f}};
    // A constant is taken at the middle of the block. For the block from 512 to 1024 that is 768,
    // which on the rise to 1000 gives 0.768. A discrete block from 990 to 1054 has its middle at
    // 1022: past a last point at 1000 it takes 0.8 and holds, before one at 1040 it takes 0.2 and
    // is valid to the block's end.
    const Case cases[] {
        // At or after the last point the lane's value holds until the lane changes.
        {"single point", false, {{0, 0.3f}}, 1000, 64, Curve {false, 0.3f, 0, 0, 0, 0, validForever}},
        {"after the last point", false, ramp, 2000, 64, Curve {false, 1.0f, 0, 0, 0, 0, validForever}},
        {"ramp reaching the last point", false, ramp, 990, 64, Curve {true, 0, 0.0f, 1.0f, 0, 1000, validForever}},
        {"inside a ramp", false, ramp, 100, 64, Curve {true, 0, 0.0f, 1.0f, 0, 1000, 1000}},
        {"flat stretch", false, {{0, 0.5f}, {1000, 0.5f}}, 100, 64, Curve {false, 0.5f, 0, 0, 0, 0, 1000}},
        {"before the first point", false, {{500, 0.2f}, {1000, 0.8f}}, 0, 100, Curve {false, 0.2f, 0, 0, 0, 0, 500}},
        {"discrete", true, {{0, 0.2f}, {1000, 0.8f}}, 100, 64, Curve {false, 0.2f, 0, 0, 0, 0, 1000}},
        {"discrete reaching the last point",
         true,
         {{0, 0.2f}, {1000, 0.8f}},
         990,
         64,
         Curve {false, 0.8f, 0, 0, 0, 0, validForever}},
        // The block's middle lies before the last point: the next block takes another value.
        {"last point after the block's middle",
         true,
         {{0, 0.2f}, {1040, 0.8f}},
         990,
         64,
         Curve {false, 0.2f, 0, 0, 0, 0, 1054}},
        // A point inside the block: its own value at the middle, valid for this block only.
        {"point inside the block", false, spike, 512, 512, Curve {false, 0.768f, 0, 0, 0, 0, 1024}},
        {"after the inner point", false, spike, 1024, 512, Curve {true, 0, 1.0f, 0.0f, 1000, 100000, 100000}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& id = c.discrete ? modeId : cutoffId;
        manager->restoreCommittedPoints (id, c.points);
        const auto curve = manager->getResolvedPluginParameterCurve (id, c.start, c.length);
        // The fields are read through the optional below, so a missing curve must end the test
        // here.
        ASSERT_TRUE (curve.has_value());
        EXPECT_EQ (curve->isRamp, c.expected.isRamp);
        // The constant may come from an interpolation and gets a tolerance. Start and end values
        // are the points' own and must match exactly.
        EXPECT_NEAR (curve->constantValue, c.expected.constantValue, 1e-6f);
        EXPECT_EQ (curve->startValue, c.expected.startValue);
        EXPECT_EQ (curve->endValue, c.expected.endValue);
        EXPECT_EQ (curve->startSample, c.expected.startSample);
        EXPECT_EQ (curve->endSample, c.expected.endSample);
        EXPECT_EQ (curve->validUntilSample, c.expected.validUntilSample);
    }
}

TEST_F (AutomationManagerPluginCurve, NothingToResolve)
{
    registerPlugin ("p1");
    // One reason at a time for having no answer: an invalid id, a negative start, an empty block,
    // an unknown plug-in and, further down, a lane without points.
    EXPECT_FALSE (manager->getResolvedPluginParameterCurve (ParameterId {}, 0, 64).has_value());
    EXPECT_FALSE (manager->getResolvedPluginParameterCurve (cutoffId, -1, 64).has_value());
    EXPECT_FALSE (manager->getResolvedPluginParameterCurve (cutoffId, 0, 0).has_value());
    EXPECT_FALSE (manager->getResolvedPluginParameterCurve (ParameterId::fromPluginId ("p2", "cutoff"), 0, 64));
    manager->restoreCommittedPoints (cutoffId, {});
    EXPECT_FALSE (manager->getResolvedPluginParameterCurve (cutoffId, 0, 64).has_value());

    // Only plug-in parameters: a track parameter with a definition and a lane reaches the
    // render thread through the bridge, not here.
    registerTrack ("t1");
    const auto volume = ParameterId::fromTrackId ("t1", NativeParameterKeys::volume);
    // Makes sure that the missing curve below is due to the owner type and not to a missing lane.
    ASSERT_TRUE (manager->hasAutomationLane (volume));
    EXPECT_FALSE (manager->getResolvedPluginParameterCurve (volume, 0, 64).has_value());
}

TEST_F (AutomationManagerPluginCurve, GesturesAndPreviewValuesOverrideTheLane)
{
    registerPlugin ("p1");
    // Flat at 0.1, so a 0.9 or 0.3 in an answer can come from nothing but the gesture or the
    // preview value.
    manager->restoreCommittedPoints (cutoffId, {{0, 0.1f}, {1000, 0.1f}});

    // Read: the held control is not followed by the plug-in curve.
    manager->beginPreviewLaneGesture (cutoffId, 0.9f);
    EXPECT_EQ (manager->getResolvedPluginParameterCurve (cutoffId, 0, 64)->constantValue, 0.1f);

    // The mode switch reaches the render side at once.
    setMode (AutomationMode::Touch);
    // No new gesture is made after the switch; the control held since Read has to appear in the
    // next answer.
    auto curve = manager->getResolvedPluginParameterCurve (cutoffId, 0, 64);
    EXPECT_EQ (curve->constantValue, 0.9f);
    // A held control has no end on the timeline, so its value stands until something publishes a
    // new one.
    EXPECT_EQ (curve->validUntilSample, validForever);

    setPreview (true);
    manager->updatePreviewGesture (cutoffId, 0.3f);
    curve = manager->getResolvedPluginParameterCurve (cutoffId, 0, 64);
    EXPECT_EQ (curve->constantValue, 0.3f);
    EXPECT_EQ (curve->validUntilSample, validForever);
}

TEST_F (AutomationManagerPluginCurve, IsAnsweredWhileTheMessageThreadHoldsTheDataMutex)
{
    // The preview flag is switched with the data mutex held, so a listener on the edit state
    // runs inside it, as long as it likes. The render thread's question must not wait.
    registerPlugin ("p1");
    manager->restoreCommittedPoints (cutoffId, {{0, 0.3f}});

    // The state tree calls its listeners synchronously, on the thread that changes a property, so
    // onChange runs in the middle of the switch.
    struct StateListener : juce::ValueTree::Listener
    {
        std::function<void()> onChange;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { onChange(); }
    } stateListener;

    // Both flags start as false, so the test fails if the listener is not called at all.
    bool mutexHeld = false;
    bool answered = false;
    std::optional<AutomationManager::ResolvedPluginParameterCurve> curve;
    std::vector<std::future<void>> pending;
    stateListener.onChange = [&]
    {
        // Shows first that the mutex really is held at this moment; an answer given with a free
        // mutex would say nothing about waiting.
        auto probe = probeDataMutex (*manager, cutoffId);
        mutexHeld = ! isReadySoon (probe);
        pending.push_back (std::move (probe));

        // The question has to come from another thread, as the render thread's would. This thread
        // is inside the switch and holds the mutex itself.
        auto question = std::async (std::launch::async,
                                    [this] { return manager->getResolvedPluginParameterCurve (cutoffId, 0, 64); });
        answered = question.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
        if (answered)
            curve = question.get();
    };
    editState.getRoot().addListener (&stateListener);
    // Changes the preview flag and thereby calls the listener above.
    manager->previewRetrieve();
    // The tree keeps a bare pointer to the listener, and the callback refers to local variables,
    // so it has to be detached before they go out of scope.
    editState.getRoot().removeListener (&stateListener);

    EXPECT_TRUE (mutexHeld) << "the listener did not run inside the data mutex: the test proves nothing";
    ASSERT_TRUE (answered) << "the plug-in curve waited for the data mutex";
    ASSERT_TRUE (curve.has_value());
    EXPECT_EQ (curve->constantValue, 0.3f);
}

TEST_F (AutomationManagerPluginCurve, LaneEditsGesturesAndRemovalReachTheRenderSideAtOnce)
{
    registerPlugin ("p1");
    const auto versionOf = [this] { return AutomationManager::PluginCurveView (*manager).getSourceVersion (cutoffId); };
    // Resolves a block of 64 samples and evaluates it at its middle. The -1 for a missing curve
    // lies outside 0..1 and cannot be mistaken for a value.
    const auto valueAt = [this] (juce::int64 start)
    {
        const auto curve = manager->getResolvedPluginParameterCurve (cutoffId, start, 64);
        return curve.has_value() ? curve->evaluateAtSample (start + 32) : -1.0f;
    };

    // Registered: the seeded point (0, default 0.5) is already published.
    const auto registered = versionOf();
    // 0 is the version of a parameter for which nothing is published, as the end of this test
    // shows after the removal.
    EXPECT_NE (registered, 0u);
    EXPECT_EQ (valueAt (0), 0.5f);

    manager->restoreCommittedPoints (cutoffId, {{0, 0.2f}});
    const auto edited = versionOf();
    // The versions are compared for being different and not for their order, which is what a
    // reader needs to notice a change.
    EXPECT_NE (edited, registered);
    EXPECT_EQ (valueAt (100), 0.2f);

    // A query publishes nothing: only changes give a new version.
    manager->getCommittedPoints (cutoffId);
    EXPECT_EQ (versionOf(), edited);

    setMode (AutomationMode::Latch);
    manager->beginPreviewLaneGesture (cutoffId, 0.7f);
    // The mode switch and the gesture come between the two readings, so this shows that together
    // they published something new.
    EXPECT_NE (versionOf(), edited);
    EXPECT_FLOAT_EQ (valueAt (200), 0.7f);

    manager->removeAutomationData ({AutomationOwnerType::plugin, "p1"});
    // After the removal the version is back to 0 and there is no curve, so a reader cannot go on
    // using the last published one.
    EXPECT_EQ (versionOf(), 0u);
    EXPECT_EQ (valueAt (300), -1.0f);
}

TEST (AutomationManagerPluginCurveValue, EvaluatesConstantsAndRamps)
{
    AutomationManager::ResolvedPluginParameterCurve ramp;
    ramp.isRamp = true;
    ramp.startSample = 100;
    ramp.endSample = 300;
    ramp.startValue = 0.2f;
    ramp.endValue = 0.6f;
    // A ramp does not extrapolate: before its start it holds the start value and after its end the
    // end value.
    EXPECT_EQ (ramp.evaluateAtSample (0), 0.2f);
    // 200 is halfway from 100 to 300, so the result is 0.2 + 0.5 * 0.4 = 0.4.
    EXPECT_NEAR (ramp.evaluateAtSample (200), 0.4f, 1e-7f);
    EXPECT_EQ (ramp.evaluateAtSample (1000), 0.6f);

    // A ramp of no length would divide by zero. It gives the end value instead, even for sample
    // 50, which lies before both ends.
    ramp.endSample = 100; // start not before end
    EXPECT_EQ (ramp.evaluateAtSample (50), 0.6f);

    AutomationManager::ResolvedPluginParameterCurve constant;
    constant.constantValue = 1.5f;
    // Constants are clamped to 0..1 on evaluation too, so 1.5 comes out as 1.0.
    EXPECT_EQ (constant.evaluateAtSample (12345), 1.0f);
}

//==============================================================================
TEST_F (AutomationManagerListeners, EachListenerIsCalledOnceAndRemovalsTakeEffectAtOnce)
{
    registerTrack ("t1");
    RecordingListener second;
    // Added before the other listener and yet expected to be called after it. The test relies on
    // that order: the removal has to happen before this one's turn comes.
    manager->addListener (&second);
    manager->addListener (&listener);
    // Adding the same listener again must not lead to a second call, and the null pointer in the
    // next line must be ignored.
    manager->addListener (&listener);
    manager->addListener (nullptr);

    // The first listener removes the second during the call: the second is skipped.
    listener.onEvent = [&] (const std::string&) { manager->removeListener (&second); };
    manager->invalidatePublishedLaneState (volumeId);

    // One event shows that the double registration had no effect. Invalidating sends the runtime
    // event without a lane event, since the lane's points have not changed.
    EXPECT_EQ (listener.events, (std::vector<std::string> {"runtime track:t1:native.volume"}));
    EXPECT_TRUE (second.events.empty());
}

TEST_F (AutomationManagerListeners, PreviewAvailabilityIsSentOnlyWhenItChanges)
{
    registerPlugin ("p1");
    listen();
    setPreview (true);
    // With the preview flag on, the gesture creates preview data. Nothing is checked for an event
    // yet, because the announcement is left to a timer.
    manager->beginPreviewLaneGesture (cutoffId, 0.7f);
    EXPECT_TRUE (manager->hasPreviewData());

    // The timer notices the new preview data.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&] { return std::count (listener.events.begin(), listener.events.end(), "preview 1") == 1; }));
    // Shows that the timer's later ticks send nothing more.
    test::pumpMessagesFor (std::chrono::milliseconds (50));
    // Counts again after the extra time, so a timer that repeated its message on each tick would
    // be caught.
    EXPECT_EQ (std::count (listener.events.begin(), listener.events.end(), "preview 1"), 1);

    manager->clearPreviewRuntimeState();
    // Sent during the call itself; unlike the appearance of preview data, this does not wait for
    // the timer, as no messages are pumped in between.
    EXPECT_EQ (listener.events.back(), "preview 0");
    EXPECT_FALSE (manager->hasPreviewData());
}

//==============================================================================
// A refresh of what is stale republishes what changed since a registration took its
// snapshot, whatever changed it, and nothing else; a plug-in parameter registered with the
// bridge too.
TEST_F (AutomationManagerRtBridge, RefreshingWhatIsStaleRepublishesOnlyWhatChanged)
{
    registerTrack ("t1");
    registerPlugin ("p1");
    struct Case
    {
        const char* name;
        ParameterId id;
        ParameterDefinition definition;
        // The table holds plain values while a lane stores normalised ones, hence the conversion
        // in the loop.
        float laneValue; ///< plain
        float previewValue; ///< plain
    };
    // The volume goes through the fader curve and the plug-in parameter through a linear range, so
    // both conversions are covered on the way to the consumer.
    const Case cases[] {
        {"track volume", volumeId, volumeDefinition(), -20.0f, -6.0f},
        {"plug-in parameter", cutoffId, unitDefinition(), 0.25f, 0.75f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto normalised = [&] (float plain) { return AutomationManager::toNormalizedValue (c.definition, plain); };
        ASSERT_TRUE (manager->restoreCommittedPoints (c.id, {{0, normalised (c.laneValue)}}));
        setPreview (false);
        auto consumer = attachConsumer (c.id, c.definition);
        // Pan is not changed in this test. Its consumer is there to show that a refresh leaves
        // other parameters alone.
        auto other = attachConsumer (panId, panDefinition());
        // The first block has to deliver a curve. This also shows that the consumer works, so that
        // a null result further down can be read as nothing new.
        ASSERT_NE (publishBlock (*consumer, 0), nullptr);

        // Unchanged: nothing is republished.
        manager->getRtBridge().refreshStaleFromLane();
        EXPECT_EQ (publishBlock (*consumer, 64), nullptr);

        // A preview value heard at once, then the same state asked for again: no new curve.
        setPreview (true);
        manager->beginPreviewLaneGesture (c.id, c.previewValue);
        const auto preview = publishBlock (*consumer, 128);
        ASSERT_NE (preview, nullptr);
        // The published value is plain, for the volume -6 dB, although the lane works with
        // normalised values. It has been converted there and back, hence the comparison with a
        // small tolerance.
        EXPECT_FLOAT_EQ (preview->constantValue, c.previewValue);
        // The gesture has already published the current state, so the refresh must find nothing
        // stale.
        manager->getRtBridge().refreshStaleFromLane();
        EXPECT_EQ (publishBlock (*consumer, 192), nullptr);

        // The flag switched off in the edit state, which tells the bridge nothing: the
        // refresh finds the lane again.
        const auto otherCurves = other->curves.size();
        // Changes the flag without touching the lane or the gesture. The refresh has to compare
        // the current state with what it last published, as nobody reported a change.
        setPreview (false);
        manager->getRtBridge().refreshStaleFromLane();
        const auto lane = publishBlock (*consumer, 256);
        ASSERT_NE (lane, nullptr);
        // The lane's value comes back although the lane itself was not edited again.
        EXPECT_FLOAT_EQ (lane->constantValue, c.laneValue);
        EXPECT_EQ (other->curves.size(), otherCurves) << "an unchanged parameter was republished";

        // Drops the preview state this case left behind, so that the next one starts from its lane
        // alone.
        manager->clearPreviewRuntimeState();
    }
}
