#include "Audio/SampleRateConversionJob.h"
#include "AudioPlacementTestSupport.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Editing/ImportClipFromDraftCommand.h"
#include "Editing/SelectionManager.h"
#include "Model/EditState.h"
#include "Model/ImportClipAction.h"
#include "Model/PeakCacheManager.h"
#include "Model/TrackContentTypeStore.h"
#include "Persistence/PersistenceService.h"
#include "Persistence/ProjectAudioService.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace
{
/** Everything of a track that follows its channel format: the format, the parameters
    registered for it (definitions in the store's order), their lanes in the automation
    manager's order with every committed point, and the lane the track shows. */
struct FormatRecord
{
    struct Parameter
    {
        juce::String key, displayName;
        float rangeStart = 0, rangeEnd = 0, interval = 0, skew = 0;
        bool symmetricSkew = false;
        float defaultValue = 0;
        bool isDiscrete = false;
        bool operator== (const Parameter&) const = default;
    };
    struct Lane
    {
        juce::String id;
        std::vector<std::pair<int64_t, float>> points;
        bool operator== (const Lane&) const = default;
    };

    ChannelsFormat format = ChannelsFormat::Mono;
    std::vector<Parameter> parameters;
    std::vector<Lane> lanes;
    juce::String displayMode, shownParameter;
    int userMute = 0;

    bool operator== (const FormatRecord&) const = default;

    static FormatRecord of (Edit& edit, const Track& track)
    {
        FormatRecord r;
        r.format = track.getFormat();
        for (const auto& d : edit.getParameterStore().getTrackParameters (track.getId()))
            r.parameters.push_back ({d.key, d.displayName, d.range.start, d.range.end, d.range.interval, d.range.skew,
                                     d.range.symmetricSkew, d.defaultValue, d.isDiscrete});
        auto& automation = edit.getAutomationManager();
        for (const auto& id : automation.getRegisteredParameterIds())
        {
            if (id.ownerId != track.getId())
                continue;
            Lane lane {id.toString(), {}};
            for (const auto& point : automation.getCommittedPoints (id))
                lane.points.emplace_back (point.sample, point.value);
            r.lanes.push_back (std::move (lane));
        }
        const auto& state = edit.getEditState();
        r.displayMode = state.getTrackSelectedDisplayMode (track.getId());
        const auto shown = state.getTrackSelectedAutomationParameterId (track.getId());
        r.shownParameter = shown.has_value() ? shown->key : juce::String();
        r.userMute = state.getTrackUserMuteState (track.getId());
        return r;
    }
};

void PrintTo (const FormatRecord& r, std::ostream* os)
{
    *os << "format " << (int) r.format << "; parameters";
    for (const auto& p : r.parameters)
        *os << " " << p.key;
    *os << "; lanes";
    for (const auto& lane : r.lanes)
    {
        *os << " " << lane.id.fromLastOccurrenceOf (":", false, false) << " {";
        for (const auto& [sample, value] : lane.points)
            *os << " (" << sample << ", " << value << ")";
        *os << " }";
    }
    *os << "; shows " << r.displayMode << " " << r.shownParameter << "; mute " << r.userMute;
}

const std::vector<Automation::Point> widthPoints {{0, 0.2f}, {48000, 0.9f}, {96000, 0.4f}, {150000, 0.65f}};
const std::vector<Automation::Point> panPoints {{0, 0.5f}, {24000, 0.1f}, {72000, 0.8f}};

/** A project folder "Project" (saved in "Project/exports") at 48 kHz. Each import goes onto
    a new audio track; files at another rate are converted here, to their end, as the
    application's host converts them on a thread. */
class ImportTrackFormatUndoTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        edit.setWorkingDirectory (folder.getChildFile ("Project").getFullPathName());
        edit.getEditState().setProjectSampleRate (48000.0);
        ASSERT_TRUE (folder.getChildFile ("Sources").createDirectory().wasOk());
    }

    void TearDown() override { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    std::unique_ptr<ImportClipFromDraftCommand> makeCommand()
    {
        ImportClipFromDraftCommand::Host host;
        host.convert = [] (const ImportClipFromDraftCommand::RateConversion& request, std::function<void()> done)
        {
            const auto outcome = SampleRateConversionJob::convert (request.source, request.copy, request.sampleRate, {},
                                                                   request.beforeMakingFile);
            EXPECT_EQ (outcome.kind, SampleRateConversionJob::Outcome::Kind::written) << outcome.message;
            if (outcome.kind != SampleRateConversionJob::Outcome::Kind::written)
                return false;
            done();
            return true;
        };
        host.showFailure = [] (const juce::String& reason) { ADD_FAILURE() << reason; };
        return std::make_unique<ImportClipFromDraftCommand> (edit, persistence.getProjectAudioService(), selection,
                                                             nullptr, host);
    }

    /** Places [0, length) of the file at 1000 on the track, through the command. */
    void import (const juce::File& file, double fileRate, int64_t length, const std::shared_ptr<AudioTrack>& track)
    {
        ImportClipAction::run (edit, {file, 0, length, fileRate, {}, false});
        selection.setSelection ({track->getId()});
        edit.getEditState().clearSelectionRange();
        edit.getEditState().setCursorSample (1000);
        auto command = makeCommand();
        ASSERT_TRUE (command->perform (
            juce::ApplicationCommandTarget::InvocationInfo (ImportClipFromDraftCommand::importClipFromDraftId)));
    }

    juce::File source (int channels, double rate)
    {
        const auto file =
            folder.getChildFile ("Sources/take " + juce::String (channels) + "ch " + juce::String (rate) + ".wav");
        EXPECT_TRUE (test::writeFloatWavFile (file, channels, (juce::int64) rate, rate,
                                              [] (int c, juce::int64 i)
                                              { return (float) (c + 1) * (float) ((i % 1000) + 1) / 4000.0f; }));
        return file;
    }

    /** Saves the edit into the project: the text of each bucket by its file name. */
    std::map<juce::String, juce::String> save()
    {
        juce::String error;
        EXPECT_TRUE (persistence.saveEdit (edit, projectRoot(), &error)) << error;
        std::map<juce::String, juce::String> buckets;
        for (const auto* name : {"session_core.bmjson", "automation.bmjson", "audio.bmjson", "video.bmjson"})
            buckets[name] = projectRoot().getChildFile (name).loadFileAsString();
        return buckets;
    }

    /** The audio bucket without the record of the audio file id. */
    static juce::String withoutRecord (const juce::String& audioBucket, const juce::String& audioFileId)
    {
        auto root = juce::JSON::parse (audioBucket);
        auto* records = root.getProperty ("records", {}).getArray();
        if (records == nullptr)
            return audioBucket;
        records->removeIf ([&] (const juce::var& record)
                           { return record.getProperty ("audioFileId", {}).toString() == audioFileId; });
        return juce::JSON::toString (root);
    }

    juce::File projectRoot() const { return folder.getChildFile ("Project/exports"); }

    /** A control moved in the Inspector (Read mode): a lane that holds one point follows it,
        outside the history. */
    void moveInInspector (const std::shared_ptr<AudioTrack>& track, const juce::String& key, float plainValue)
    {
        auto& automation = edit.getAutomationManager();
        const auto id = ParameterId::fromTrackId (track->getId(), key);
        const auto* definition = edit.getParameterStore().findTrackParameterDefinition (track->getId(), key);
        ASSERT_NE (definition, nullptr) << key;
        automation.beginPreviewLaneGesture (id, plainValue);
        automation.updatePreviewGesture (id, plainValue);
        automation.endPreviewGesture (id, plainValue);
        const auto points = automation.getCommittedPoints (id);
        ASSERT_EQ (points.size(), 1u) << key;
        ASSERT_EQ (points[0].value, AutomationManager::toNormalizedValue (*definition, plainValue)) << key;
    }

    PersistenceService persistence;
    SelectionManager selection {edit};
};

// An import that gives a track another channel format takes the track's format-dependent
// controls with it (a mono track has no width); undo gives them back with every point and
// the lane the track showed, redo takes them again, and a save after the undo writes what a
// save before the import wrote. The same holds when the file goes in as a copy at the
// project's rate.
TEST_F (ImportTrackFormatUndoTest, UndoGivesBackTheFormatItsControlsTheirPointsAndTheLaneShown)
{
    const struct
    {
        const char* what;
        ChannelsFormat trackFormat;
        int fileChannels;
        double fileRate;
        juce::String shown; ///< the lane the track shows before the import
        ChannelsFormat formatAfter;
        juce::String shownAfter;
    } cases[] = {
        {"a mono file on a stereo track", ChannelsFormat::Stereo, 1, 48000.0, NativeParameterKeys::width,
         ChannelsFormat::Mono, NativeParameterKeys::volume},
        {"a stereo file on a mono track", ChannelsFormat::Mono, 2, 48000.0, NativeParameterKeys::pan,
         ChannelsFormat::Stereo, NativeParameterKeys::pan},
        {"a mono file at 44.1 kHz on a stereo track", ChannelsFormat::Stereo, 1, 44100.0, NativeParameterKeys::width,
         ChannelsFormat::Mono, NativeParameterKeys::volume},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto track = addAudioTrack (c.what);
        track->setFormat (c.trackFormat);
        auto& automation = edit.getAutomationManager();
        const auto id = [&] (const juce::String& key) { return ParameterId::fromTrackId (track->getId(), key); };
        if (c.trackFormat == ChannelsFormat::Stereo)
            ASSERT_TRUE (automation.restoreCommittedPoints (id (NativeParameterKeys::width), widthPoints));
        ASSERT_TRUE (automation.restoreCommittedPoints (id (NativeParameterKeys::pan), panPoints));
        edit.getEditState().setTrackSelectedDisplayMode (track->getId(),
                                                         TrackContentTypeStore::automationDisplayModeId());
        edit.getEditState().setTrackSelectedAutomationParameterId (track->getId(), id (c.shown));
        edit.getUndoManager().clearUndoHistory();

        const auto before = FormatRecord::of (edit, *track);
        const auto savedBefore = save();

        import (source (c.fileChannels, c.fileRate), c.fileRate, 20000, track);
        ASSERT_EQ (track->getClips().size(), 1u);
        const auto registeredId = track->getClips()[0]->getAudioFileId();
        const auto after = FormatRecord::of (edit, *track);
        EXPECT_EQ (after.format, c.formatAfter);
        EXPECT_EQ (after.shownParameter, c.shownAfter);
        EXPECT_EQ (edit.getParameterStore().findTrackParameter (track->getId(), NativeParameterKeys::width).has_value(),
                   c.formatAfter == ChannelsFormat::Stereo);

        ASSERT_TRUE (undo());
        EXPECT_TRUE (track->getClips().empty());
        EXPECT_EQ (FormatRecord::of (edit, *track), before);

        ASSERT_TRUE (redo());
        EXPECT_EQ (track->getClips().size(), 1u);
        EXPECT_EQ (FormatRecord::of (edit, *track), after);

        ASSERT_TRUE (undo());
        EXPECT_TRUE (track->getClips().empty());
        EXPECT_EQ (FormatRecord::of (edit, *track), before);

        // The import's registration of its file stays after the undo; the rest is as it was.
        const auto savedAfterUndo = save();
        for (const auto* name : {"session_core.bmjson", "automation.bmjson", "video.bmjson"})
            EXPECT_EQ (savedAfterUndo.at (name), savedBefore.at (name)) << name;
        EXPECT_NE (savedAfterUndo.at ("audio.bmjson"), savedBefore.at ("audio.bmjson"));
        EXPECT_EQ (withoutRecord (savedAfterUndo.at ("audio.bmjson"), registeredId),
                   withoutRecord (savedBefore.at ("audio.bmjson"), registeredId));
    }
}

// Undo puts back only what the format change took: a control that was moved after the
// import, without an undo step of its own, keeps its value.
TEST_F (ImportTrackFormatUndoTest, UndoLeavesTheControlsTheFormatChangeDidNotTouch)
{
    const auto track = addAudioTrack ("A");
    track->setFormat (ChannelsFormat::Stereo);
    auto& automation = edit.getAutomationManager();
    const auto width = ParameterId::fromTrackId (track->getId(), NativeParameterKeys::width);
    const auto volume = ParameterId::fromTrackId (track->getId(), NativeParameterKeys::volume);
    ASSERT_TRUE (automation.restoreCommittedPoints (width, widthPoints));
    edit.getUndoManager().clearUndoHistory();

    import (source (1, 48000.0), 48000.0, 20000, track);
    ASSERT_EQ (track->getFormat(), ChannelsFormat::Mono);
    // A fader moved on a lane that holds one point moves that point, outside the history.
    ASSERT_TRUE (automation.restoreCommittedPoints (volume, {{0, 0.5f}}));

    ASSERT_TRUE (undo());
    EXPECT_EQ (track->getFormat(), ChannelsFormat::Stereo);
    const auto widthBack = automation.getCommittedPoints (width);
    ASSERT_EQ (widthBack.size(), widthPoints.size());
    for (size_t i = 0; i < widthPoints.size(); ++i)
    {
        EXPECT_EQ (widthBack[i].sample, widthPoints[i].sample);
        EXPECT_EQ (widthBack[i].value, widthPoints[i].value);
    }
    const auto volumeKept = automation.getCommittedPoints (volume);
    ASSERT_EQ (volumeKept.size(), 1u);
    EXPECT_EQ (volumeKept[0].value, 0.5f);
}
// Moves of volume, pan and width in the Inspector and points written on a lane are no undo
// steps: undoing past an import that gave a track another format, then redoing it, gives
// back every control as it was when the undo ran, on every track the imports touched.
TEST_F (ImportTrackFormatUndoTest, UndoThenRedoOfFormatChangesGivesBackTheValuesSetSince)
{
    const struct
    {
        const char* what;
        bool automateWidth; ///< several points on the widened track's width, else a move in the Inspector
    } cases[] = {
        {"width moved in the Inspector", false},
        {"width automated with several points", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto widened = addAudioTrack ("Widened");
        widened->setFormat (ChannelsFormat::Mono);
        const auto narrowed = addAudioTrack ("Narrowed");
        narrowed->setFormat (ChannelsFormat::Stereo);
        const auto unchanged = addAudioTrack ("Unchanged");
        unchanged->setFormat (ChannelsFormat::Stereo);
        const std::vector tracks {widened, narrowed, unchanged};
        edit.getUndoManager().clearUndoHistory();

        import (source (2, 48000.0), 48000.0, 20000, widened);
        import (source (1, 48000.0), 48000.0, 20000, narrowed);
        import (source (2, 48000.0), 48000.0, 20000, unchanged);
        ASSERT_EQ (widened->getFormat(), ChannelsFormat::Stereo);
        ASSERT_EQ (narrowed->getFormat(), ChannelsFormat::Mono);

        if (c.automateWidth)
            ASSERT_TRUE (edit.getAutomationManager().restoreCommittedPoints (
                ParameterId::fromTrackId (widened->getId(), NativeParameterKeys::width), widthPoints));
        else
            moveInInspector (widened, NativeParameterKeys::width, 0.464f);
        for (const auto& track : tracks)
        {
            moveInInspector (track, NativeParameterKeys::volume, -7.5f);
            moveInInspector (track, NativeParameterKeys::pan, -0.25f);
            edit.getEditState().setTrackUserMuteState (track->getId(), 2);
        }

        std::vector<FormatRecord> before;
        for (const auto& track : tracks)
            before.push_back (FormatRecord::of (edit, *track));

        for (int step = 0; step < 3; ++step)
            ASSERT_TRUE (undo());
        EXPECT_EQ (widened->getFormat(), ChannelsFormat::Mono);
        EXPECT_EQ (narrowed->getFormat(), ChannelsFormat::Stereo);
        for (int step = 0; step < 3; ++step)
            ASSERT_TRUE (redo());

        for (size_t i = 0; i < tracks.size(); ++i)
            EXPECT_EQ (FormatRecord::of (edit, *tracks[i]), before[i]) << tracks[i]->getName();
    }
}

// The other way round: the redo of an import that narrowed a track takes width again, and the
// undo after it gives width back as it was when that redo ran. Volume and pan, which the change
// did not touch, keep whatever they hold at each step.
TEST_F (ImportTrackFormatUndoTest, RedoThenUndoOfANarrowingGivesBackTheWidthSetSinceAndLeavesTheRest)
{
    const struct
    {
        const char* what;
        bool automateWidth; ///< several points on width after the undo, else a move in the Inspector
    } cases[] = {
        {"width moved in the Inspector", false},
        {"width automated with several points", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto track = addAudioTrack (c.what);
        track->setFormat (ChannelsFormat::Stereo);
        auto& automation = edit.getAutomationManager();
        const auto width = ParameterId::fromTrackId (track->getId(), NativeParameterKeys::width);
        ASSERT_TRUE (automation.restoreCommittedPoints (width, {{0, 0.8f}}));
        edit.getUndoManager().clearUndoHistory();

        import (source (1, 48000.0), 48000.0, 20000, track);
        ASSERT_FALSE (automation.hasAutomationLane (width));
        ASSERT_TRUE (undo());
        ASSERT_EQ (automation.getCommittedPoints (width).size(), 1u);

        if (c.automateWidth)
            ASSERT_TRUE (automation.restoreCommittedPoints (width, widthPoints));
        else
            moveInInspector (track, NativeParameterKeys::width, 0.3f);
        moveInInspector (track, NativeParameterKeys::volume, -3.0f);
        const auto withWidthSet = FormatRecord::of (edit, *track);

        ASSERT_TRUE (redo());
        EXPECT_FALSE (automation.hasAutomationLane (width));
        moveInInspector (track, NativeParameterKeys::volume, -9.0f);
        moveInInspector (track, NativeParameterKeys::pan, 0.5f);
        const auto volumeAndPanNow = FormatRecord::of (edit, *track);

        ASSERT_TRUE (undo());
        auto expected = withWidthSet;
        // Untouched by the change: as they were just before this undo.
        for (const auto& lane : volumeAndPanNow.lanes)
            for (auto& kept : expected.lanes)
                if (kept.id == lane.id)
                    kept.points = lane.points;
        EXPECT_EQ (FormatRecord::of (edit, *track), expected);
    }
}
} // namespace
