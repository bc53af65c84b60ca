/*
 * Checks how an Edit keeps its transport, view, track order, parameters and shot mapping
 * consistent with one another. The tests build a fresh Edit, add folders and tracks through the
 * builders of the support header, run one operation and compare exact results. The expected sample
 * positions follow from the sample rate and the frame rate, so a test that sets neither depends on
 * the defaults pinned in the first test. The shot tests share a fixture that mounts one video
 * before the body runs.
 */
#include "EditTestSupport.h"

#include "Automation/AutomationManager.h"
#include "Automation/NativeParamDef.h"
#include "Automation/PluginParameterRegistry.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Shot.h"
#include "Model/TrackHierarchyProjection.h"
#include "Model/TransportState.h"
#include "Model/Video.h"
#include "Model/VideoFile.h"
#include "Model/VideoTrackState.h"

#include <gtest/gtest.h>

using namespace edittest;

namespace
{
/** An audio track in DIR holding one unresolved clip over [start, end). */
std::shared_ptr<AudioTrack> addAudioTrackWithClip (Edit& edit, int64_t start, int64_t end)
{
    // addTrack hands back the base type, so the cast is needed to reach replaceClips. Because the
    // clip is unresolved, no audio file has to exist; the tests using this look only at where the
    // clip lies.
    auto track = std::dynamic_pointer_cast<AudioTrack> (addTrack (edit, TrackType::Audio, "A", groupFolder (edit)));
    track->replaceClips ({AudioClip::createUnresolved ("f11e-1", 0, start, end)});
    return track;
}

// Builds a continuous parameter from 0 to 1 whose display name equals its key. An empty key is
// passed on unchanged, which the registration tests use to provoke a refusal.
ParameterDefinition definition (const juce::String& key)
{
    ParameterDefinition d;
    d.key = key;
    d.displayName = key;
    d.range = juce::NormalisableRange<float> (0.0f, 1.0f);
    d.defaultValue = 0.5f;
    return d;
}
} // namespace

//==============================================================================
TEST (Edit, ANewEditRunsAt48000HzAnd24FpsWithTheDefaultView)
{
    // These defaults are the base for later numbers: at 48000 Hz and 24 fps one frame is 2000
    // samples and ten seconds are 480000.
    Edit edit;

    const auto& transport = edit.getTransport();
    ASSERT_NE (transport, nullptr);
    EXPECT_EQ (transport->sampleRate.load(), 48000);
    EXPECT_EQ (transport->frameRate.load(), 24.0);
    EXPECT_EQ (transport->position.load(), 0);
    EXPECT_FALSE (transport->draining.load());

    EXPECT_TRUE (edit.getTracks().empty());
    EXPECT_TRUE (edit.getTrackMap().empty());
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    EXPECT_TRUE (edit.getWorkingDirectory().isEmpty());
    EXPECT_EQ (edit.getClipboard(), nullptr);
    EXPECT_TRUE (edit.getTracksInHierarchyOrder().empty());

    // 4096 samples per pixel is also the zoom that clampViewToSessionClips falls back to when the
    // session starts after the last clip.
    EXPECT_EQ (edit.getEditState().getViewStartSampleF(), 0.0);
    EXPECT_EQ (edit.getEditState().getSamplesPerPixel(), 4096.0);
    EXPECT_EQ (edit.getEditState().getProjectEndSample(), 0);
    EXPECT_EQ (edit.getSessionEndSample(), 0);
}

// A new project runs at what it was created with, before anything reads the edit's rates;
// undo has nothing to take back.
TEST (Edit, ANewProjectAdoptsTheRatesOfItsSettings)
{
    const struct
    {
        double sampleRate;
        float frameRate;
        ChannelsFormat format;
        const char* timecode;
        // The float frame rate widened to double. 29.97f is not the same number as the double
        // 29.97, and the comparisons below are exact, so the cast has to stay.
        double fps;
        // Session start in samples at the rate the edit ends up with. One hour at 44100 Hz is 3600
        // * 44100 = 158760000; ten seconds and 15 frames at 29.97 fps is 48000 * (10 + 15 /
        // 29.97), which rounds to 504024.
        int64_t cursor;
    } cases[] = {
        {44100.0, 25.0f, ChannelsFormat::FiveOne, "01:00:00:00", 25.0, 3600 * 44100},
        {48000.0, 29.97f, ChannelsFormat::Mono, "00:00:10:15", (double) 29.97f,
         (int64_t) std::llround (48000.0 * (10.0 + 15.0 / (double) 29.97f))},
        {96000.0, 23.976f, ChannelsFormat::SevenOne, "00:00:00:00", (double) 23.976f, 0},
        // A start the edit cannot read as a timecode leaves its own; the settings keep the text.
        {48000.0, 24.0f, ChannelsFormat::Stereo, "later", 24.0, 0},
    };
    for (const auto& c : cases)
    {
        Edit edit;
        ProjectSettingsDto dto;
        dto.sampleRate = c.sampleRate;
        dto.frameRate = c.frameRate;
        dto.sessionFormat = c.format;
        dto.sessionStartTimecode = c.timecode;
        auto& state = edit.getEditState();
        // The settings have to be filled first: adoptProjectSettings carries what they hold at
        // that moment into the edit state and the transport.
        state.getProjectSettings().applyDto (dto);
        edit.adoptProjectSettings();

        // The adopted rate comes out as 44100 or 48000. The 96000 Hz case therefore expects 48000,
        // in the edit state and in the transport alike.
        const auto expectedRate = c.sampleRate <= 44100.0 ? 44100.0 : 48000.0;
        EXPECT_EQ (state.getProjectSampleRate(), expectedRate) << c.timecode;
        EXPECT_EQ ((double) state.getFrameRate(), c.fps) << c.timecode;
        EXPECT_EQ (state.getProjectOutputFormat(), c.format) << c.timecode;
        EXPECT_EQ (state.getSessionStartTimecode(), juce::String (c.timecode) == "later" ? "00:00:00:00" : c.timecode);
        // Cursor and view both move to the session start, so a project starting at 01:00:00:00
        // opens there and not an hour before it.
        EXPECT_EQ (state.getCursorSample(), c.cursor) << c.timecode;
        EXPECT_EQ (state.getViewStartSample(), c.cursor) << c.timecode;
        EXPECT_EQ (edit.getTransport()->sampleRate.load(), (int) expectedRate) << c.timecode;
        EXPECT_EQ (edit.getTransport()->frameRate.load(), c.fps) << c.timecode;
        EXPECT_FALSE (edit.getUndoManager().canUndo());
    }
}

TEST (Edit, ClampViewFitsTheLastClipEndToAPowerOfTwoZoom)
{
    Edit edit;
    auto& state = edit.getEditState();
    addAudioTrackWithClip (edit, 1000, 96000);
    // With the session starting at 0, fitting 96000 samples into 1000 pixels needs 96 samples per
    // pixel. The next power of two is 128, at which the clips take 750 of the 1000 pixels.
    state.setViewWidthPixels (1000.0f);
    ASSERT_TRUE (state.setSessionStartTimecode ("00:00:00:00"));

    EXPECT_EQ (edit.getSessionEndSample(), 96000);
    edit.clampViewToSessionClips();

    EXPECT_EQ (state.getSamplesPerPixel(), 128.0); // 96 rounded up
    EXPECT_EQ (state.getProjectEndSample(), 96000);
    EXPECT_EQ (state.getViewStartSampleF(), 0.0);
}

TEST (Edit, ClampViewWithAStartAfterTheLastClipUsesTheDefaultZoom)
{
    Edit edit;
    auto& state = edit.getEditState();
    addAudioTrackWithClip (edit, 0, 96000);
    // Ten seconds at the default 48000 Hz is sample 480000, past the clip end at 96000, so no span
    // is left to fit. The view begins at the session start, and the project end is raised to it
    // instead of staying at 96000.
    ASSERT_TRUE (state.setSessionStartTimecode ("00:00:10:00"));

    edit.clampViewToSessionClips();

    EXPECT_EQ (state.getViewStartSampleF(), 480000.0);
    EXPECT_EQ (state.getProjectEndSample(), 480000);
    EXPECT_EQ (state.getSamplesPerPixel(), 4096.0);
}

TEST (Edit, SessionEndCountsRecordTracksAndTheLatestClip)
{
    Edit edit;
    const auto dir = groupFolder (edit);
    auto audio = std::dynamic_pointer_cast<AudioTrack> (addTrack (edit, TrackType::Audio, "A", dir));
    auto record = std::dynamic_pointer_cast<AudioTrack> (addTrack (edit, TrackType::Record, "R", dir));
    // The audio track ends at 12000 and the record track at 30000. Leaving record tracks out of
    // the maximum would give 12000, and reading only the first clip of the audio track would give
    // 5000 for that track.
    audio->replaceClips (
        {AudioClip::createUnresolved ("f", 0, 0, 5000), AudioClip::createUnresolved ("f", 0, 9000, 12000)});
    record->replaceClips ({AudioClip::createUnresolved ("f", 0, 20000, 30000)});

    EXPECT_EQ (edit.getSessionEndSample(), 30000);
}

//==============================================================================
TEST (Edit, HierarchyOrderIsEmptyWhenATrackIsMissingFromTheHierarchy)
{
    Edit edit;
    const auto dir = groupFolder (edit);
    addTrack (edit, TrackType::Audio, "A", dir);
    // A folder follows its children in this order, hence A before DIR.
    ASSERT_EQ (namesOf (edit, edit.getTrackHierarchy().getOrderedTrackIds()), (std::vector<juce::String> {"A", "DIR"}));
    EXPECT_EQ (edit.getTracksInHierarchyOrder().size(), 2u);

    // A loaded track joins the edit before any hierarchy names it.
    ASSERT_TRUE (lifecycle (edit).addImportedTrack (std::make_shared<AudioTrack> ("Loaded")));

    // The result is empty rather than the two known tracks, since a partial order would silently
    // drop the loaded one.
    EXPECT_TRUE (edit.getTracksInHierarchyOrder().empty());
}

TEST (Edit, TrackOrderProjectionReordersOnlyForACompleteListOfKnownIds)
{
    Edit edit;
    const auto dir = groupFolder (edit);
    const auto a = addTrack (edit, TrackType::Audio, "A", dir);
    const auto b = addTrack (edit, TrackType::Audio, "B", dir);
    // The projection call takes an access key, and the lifecycle service is where one is made.
    const auto key = lifecycle (edit).makeAccessKey();
    // DIR was created first yet is listed last, because new tracks are placed ahead of their
    // folder.
    const std::vector<juce::String> before {"A", "B", "DIR"};
    ASSERT_EQ (trackNames (edit), before);

    struct Case
    {
        const char* what;
        std::vector<juce::String> ids;
    };
    // Each list falls short of a full permutation of the three ids. The first three have the right
    // length but leave out B, so a check of the size alone would let them pass and lose that
    // track.
    const std::vector<Case> refused {
        {"unknown id", {dir->getId(), "0000", a->getId()}},
        {"repeated id", {dir->getId(), a->getId(), a->getId()}},
        {"empty id", {dir->getId(), {}, a->getId()}},
        {"too few ids", {dir->getId(), a->getId()}},
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        edit.applyTrackOrderProjection (key, c.ids);
        EXPECT_EQ (trackNames (edit), before);
    }

    // This full permutation is applied exactly as given, with the folder ahead of its children.
    // The list order is thus not forced into the children-first order seen above.
    edit.applyTrackOrderProjection (key, {dir->getId(), b->getId(), a->getId()});
    EXPECT_EQ (trackNames (edit), (std::vector<juce::String> {"DIR", "B", "A"}));
}

TEST (Edit, FindsGroupFoldersByExactKeyOnly)
{
    Edit edit;
    const auto dir = groupFolder (edit, "DIR");
    const auto fx = groupFolder (edit, "FX");

    EXPECT_EQ (edit.findGroupFolderTrackByKey ("DIR"), dir);
    EXPECT_EQ (TrackLookup::findGroupFolderTrackByKey (edit, "FX"), fx);
    // Keys are compared with case, so "dir" does not find DIR. An empty or absent key gives null,
    // not some default folder.
    EXPECT_EQ (edit.findGroupFolderTrackByKey ("dir"), nullptr);
    EXPECT_EQ (edit.findGroupFolderTrackByKey ({}), nullptr);
    EXPECT_EQ (edit.findGroupFolderTrackByKey ("MUS"), nullptr);

    EXPECT_EQ (TrackLookup::findTrackById (edit, dir->getId()), dir);
    // Ids that name no track, the empty one included, give null; namesOf in the support header
    // depends on that to mark them.
    EXPECT_EQ (TrackLookup::findTrackById (edit, {}), nullptr);
    EXPECT_EQ (TrackLookup::findTrackById (edit, "abc"), nullptr);
}

//==============================================================================
TEST (Edit, SendVolumeParameterIsNamedAfterTheDestinationAndStartsSilent)
{
    Edit edit;
    // The expected range is taken from the native volume definition instead of being written out,
    // so a send has to follow that definition when it changes.
    const auto* volume = findNativeParamDef ("native.volume");
    ASSERT_NE (volume, nullptr);

    // The parameter belongs to the first id, and the second goes into its key: "aaaa" sending to
    // "bbbb" gives native.send.bbbb.volume. One track can therefore hold a separate volume for
    // each destination. No track with these ids exists in the edit, so registration does not
    // depend on one.
    edit.registerTrackSendVolumeParameter ("aaaa", "bbbb", "Bus 1");
    const auto named = edit.getParameterStore().findTrackParameter ("aaaa", "native.send.bbbb.volume");
    ASSERT_TRUE (named.has_value());
    EXPECT_EQ (named->displayName, "Bus 1 Volume");
    EXPECT_EQ (named->defaultValue, -144.0f);
    EXPECT_EQ (named->range.start, volume->rangeStart);
    EXPECT_EQ (named->range.end, volume->rangeEnd);
    // Interval 0 and skew 1 make the range continuous and linear; only its two ends come from the
    // volume definition.
    EXPECT_EQ (named->range.interval, 0.0f);
    EXPECT_EQ (named->range.skew, 1.0f);
    EXPECT_FALSE (named->isDiscrete);
    // The lane has to exist together with the stored definition, so that the send can be automated
    // at once.
    EXPECT_TRUE (
        edit.getAutomationManager().hasAutomationLane (ParameterId::fromTrackId ("aaaa", "native.send.bbbb.volume")));

    // Without a destination name the display name falls back to "Send Volume", while the key is
    // still built from the destination id.
    edit.registerTrackSendVolumeParameter ("aaaa", "cccc", {});
    EXPECT_EQ (edit.getParameterStore().findTrackParameter ("aaaa", "native.send.cccc.volume")->displayName,
               "Send Volume");

    // An empty destination or an empty track id registers nothing: "dddd" stays without parameters
    // and "aaaa" keeps just the two sends from above.
    edit.registerTrackSendVolumeParameter ("dddd", {}, "Bus 2");
    edit.registerTrackSendVolumeParameter ({}, "bbbb", "Bus 2");
    EXPECT_TRUE (edit.getParameterStore().getTrackParameters ("dddd").empty());
    EXPECT_EQ (edit.getParameterStore().getTrackParameters ("aaaa").size(), 2u);
}

TEST (Edit, PluginParameterRegistrationReachesRegistryStoreAndLanes)
{
    Edit edit;

    // A plugin id and a key are both needed. If either is empty, registry, store and lanes all
    // stay untouched; filling only some of them would leave the three out of step.
    edit.registerPluginParameter ("ab12", definition ({}));
    edit.registerPluginParameter ({}, definition ("gain"));
    EXPECT_TRUE (edit.getPluginParameterRegistry().getAllRegistrations().empty());
    EXPECT_TRUE (edit.getParameterStore().getParameters ({AutomationOwnerType::plugin, "ab12"}).empty());
    EXPECT_TRUE (edit.getAutomationManager().getRegisteredParameterIds().empty());

    // One call fills three places, and each must be reachable by the id that fromPluginId builds
    // from the same plugin id and key.
    edit.registerPluginParameter ("ab12", definition ("gain"));
    const auto id = ParameterId::fromPluginId ("ab12", "gain");
    EXPECT_EQ (edit.getPluginParameterRegistry().findParameterId ("ab12", "gain"), std::optional<ParameterId> (id));
    EXPECT_TRUE (edit.getParameterStore().findParameter (id).has_value());
    EXPECT_TRUE (edit.getAutomationManager().hasAutomationLane (id));
}

TEST (Edit, TrackParameterRegistrationSkipsEmptyIdsAndKeys)
{
    Edit edit;
    edit.registerTrackParameter ({}, definition ("k"));
    edit.registerTrackParameter ("ab", definition ({}));
    // A lane for either of the two calls would show up here, so one check covers both refusals.
    EXPECT_TRUE (edit.getAutomationManager().getRegisteredParameterIds().empty());

    edit.registerTrackParameter ("ab", definition ("k"));
    EXPECT_TRUE (edit.getParameterStore().findTrackParameter ("ab", "k").has_value());
    EXPECT_TRUE (edit.getAutomationManager().hasAutomationLane (ParameterId::fromTrackId ("ab", "k")));
}

//==============================================================================
class EditShotRanges : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // At 25 fps and the default 48000 Hz one frame is 1920 samples.
        edit.getEditState().setFrameRate (25.0f);
        // The VideoFile holds an empty juce::File, so the mapping has to work from the numbers
        // given to Video alone.
        auto file = std::make_shared<VideoFile> ("f1", juce::File(), "Picture");
        ASSERT_TRUE (edit.getVideoTrackState().addVideo (Video ("v1", file, 0, 100, 0, 100, 100)));
    }

    // gtest builds a new fixture object for each test, so a test may change the rates without
    // affecting the others.
    Edit edit;
};

TEST_F (EditShotRanges, ShotFramesMapToSamplesAtTheProjectRate)
{
    const Shot shot ("v1", 25, 50, "S");

    EXPECT_EQ (edit.resolveShotTimelineFrameRange (shot), (std::optional<std::pair<int64_t, int64_t>> ({25, 50})));
    // Frame 25 is 25 * 1920 = 48000 and frame 50 is 50 * 1920 = 96000.
    EXPECT_EQ (edit.resolveShotTimelineSampleRange (shot),
               (std::optional<std::pair<int64_t, int64_t>> ({48000, 96000})));
    EXPECT_NE (edit.findMountedVideoById ("v1"), nullptr);
    EXPECT_EQ (edit.findMountedVideoById ("v2"), nullptr);
}

TEST_F (EditShotRanges, EmptyWhenTheRangeCollapsesTheVideoIsUnknownOrThereIsNoFrameRate)
{
    // A shot from 30 to 30 has no length and gives an empty optional, not a range of zero samples.
    EXPECT_FALSE (edit.resolveShotTimelineSampleRange (Shot ("v1", 30, 30, "S")).has_value());
    EXPECT_FALSE (edit.resolveShotTimelineFrameRange (Shot ("v2", 0, 10, "S")).has_value());
    EXPECT_FALSE (edit.resolveShotTimelineSampleRange (Shot ("v2", 0, 10, "S")).has_value());

    // Only the step from frames to samples needs the frame rate. With a rate of 0 the frame range
    // still resolves, while the sample range is empty instead of a division by zero.
    edit.getEditState().setFrameRate (0.0f);
    EXPECT_TRUE (edit.resolveShotTimelineFrameRange (Shot ("v1", 0, 10, "S")).has_value());
    EXPECT_FALSE (edit.resolveShotTimelineSampleRange (Shot ("v1", 0, 10, "S")).has_value());
}

TEST_F (EditShotRanges, SampleBoundsRoundHalvesAwayFromZero)
{
    // 44100 / 24 = 1837.5 samples per frame.
    edit.getEditState().setProjectSampleRate (44100.0);
    edit.getEditState().setFrameRate (24.0f);

    // Frame 1 lies at 1837.5 and becomes 1838; frame 3 lies at 5512.5 and becomes 5513. Rounding
    // halves to even would give 1838 and 5512, so it is the second bound that tells the two rules
    // apart.
    EXPECT_EQ (edit.resolveShotTimelineSampleRange (Shot ("v1", 1, 3, "S")),
               (std::optional<std::pair<int64_t, int64_t>> ({1838, 5513})));
}
