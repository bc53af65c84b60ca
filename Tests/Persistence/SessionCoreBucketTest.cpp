/*
 * Checks that an edit can be saved as the session_core JSON value and read back, and pins what
 * happens to input that does not fit. Going out, serialize turns an edit into a juce::var and
 * PersistedJsonWriter turns that into text. Coming in, short JSON snippets pass through bucket and
 * parse to deserialize, and load hands back the edit, or null when it was refused. Bad input
 * either refuses the whole load with a message and leaves the caller's edit alone, or costs just
 * the one item, which is dropped, renamed or given a default. The last tests cover plug-in
 * settings, which carry a checksum and a size limit on top of this.
 */
#include "Audio/Transport.h"
#include "Model/AudioFile.h"
#include "Model/TrackHierarchyController.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/PluginStateRecord.h"
#include "Persistence/SessionCorePersistenceRepository.h"
#include "LogCapture.h"
#include "PersistenceTestEdits.h"

#include <gtest/gtest.h>

namespace
{
using namespace persistencetest;

// Compared as text, so key order, indentation and number format all count. Track records put a
// folder after its children (b1, b2, b5, then a1), and the hierarchy keys at the end carry the
// real order. Gain point samples count from the clip's start: d2 begins at 48000 and is 48000
// long, yet its last point is at 47999. The same text is also loaded and saved again further down,
// so a change here has to hold in both directions.
const char* const everyKindGolden = R"GOLDEN({
  "schemaVersion": 3,
  "tracks": [
    {
      "name": "Dialog",
      "type": "Audio",
      "format": "Mono",
      "height": 80.0,
      "id": "b1",
      "armed": false,
      "outputTrackId": "",
      "clips": [
        {
          "id": "d1",
          "audioFileId": "f1",
          "fileStartSample": 100,
          "sessionStartSample": 0,
          "sessionEndSample": 48000,
          "fadeInLengthSamples": 480,
          "fadeInCurveType": "Linear",
          "fadeInCurveExponent": 2.0,
          "fadeOutLengthSamples": 960,
          "fadeOutCurveType": "ConstantPower",
          "fadeOutCurveExponent": 1.5,
          "clipGainPoints": [
            {
              "sample": 0,
              "norm": 0.5
            },
            {
              "sample": 24000,
              "norm": 0.25
            },
            {
              "sample": 47999,
              "norm": 0.75
            }
          ],
          "name": "Take d1",
          "sampleRate": 48000.0
        },
        {
          "id": "d2",
          "audioFileId": "f1",
          "fileStartSample": 1000,
          "sessionStartSample": 48000,
          "sessionEndSample": 96000,
          "fadeInLengthSamples": 0,
          "fadeInCurveType": "Linear",
          "fadeInCurveExponent": 2.0,
          "fadeOutLengthSamples": 100,
          "fadeOutCurveType": "ExponentialIn",
          "fadeOutCurveExponent": 3.0,
          "clipGainPoints": [
            {
              "sample": 0,
              "norm": 0.777777791023254
            },
            {
              "sample": 47999,
              "norm": 0.777777791023254
            }
          ],
          "name": "Take d2",
          "sampleRate": 48000.0
        }
      ],
      "crossFades": [
        {
          "id": "d9",
          "leftClipId": "d1",
          "rightClipId": "d2",
          "cutSample": 48000,
          "halfLengthSamples": 240,
          "curveType": "ExponentialOut",
          "curveExponent": 2.0
        }
      ],
      "plugins": [
        {
          "instanceId": "e1",
          "catalogEntryId": "VST3:/plugins/Comp.vst3",
          "name": "Comp",
          "manufacturer": "Maker",
          "path": "/plugins/Comp.vst3",
          "format": "VST3"
        }
      ],
      "sends": [
        {
          "destinationTrackId": "b5"
        }
      ]
    },
    {
      "name": "Booth",
      "type": "Record",
      "format": "Stereo",
      "height": 120.5,
      "id": "b2",
      "armed": true,
      "color": "#1A2B3C",
      "outputTrackId": "",
      "clips": [],
      "crossFades": [],
      "plugins": [],
      "sends": []
    },
    {
      "name": "Verb DIR",
      "type": "AuxBus",
      "format": "Stereo",
      "height": 80.0,
      "id": "b5",
      "armed": false,
      "auxBusFamilyId": "fa",
      "groupFolderKey": "DIR",
      "outputTrackId": "",
      "clips": [],
      "crossFades": [],
      "plugins": [],
      "sends": []
    },
    {
      "name": "DIR",
      "type": "GroupFolder",
      "format": "Stereo",
      "height": 80.0,
      "id": "a1",
      "armed": false,
      "groupFolderKey": "DIR",
      "groupFolderActive": false,
      "outputTrackId": "",
      "clips": [],
      "crossFades": [],
      "plugins": [],
      "sends": []
    },
    {
      "name": "Aux",
      "type": "Aux",
      "format": "FiveOne",
      "height": 80.0,
      "id": "c2",
      "armed": false,
      "outputTrackId": "b1",
      "clips": [],
      "crossFades": [],
      "plugins": [],
      "sends": []
    },
    {
      "name": "Plain",
      "type": "Unknown",
      "format": "Stereo",
      "height": 80.0,
      "id": "c3",
      "armed": false,
      "outputTrackId": "",
      "clips": [],
      "crossFades": [],
      "plugins": [],
      "sends": []
    },
    {
      "name": "Stems",
      "type": "Folder",
      "format": "Stereo",
      "height": 80.0,
      "id": "c1",
      "armed": false,
      "outputTrackId": "",
      "clips": [],
      "crossFades": [],
      "plugins": [],
      "sends": []
    }
  ],
  "auxBusFamilies": [
    {
      "id": "fa",
      "name": "Verb"
    }
  ],
  "rootOrderTrackIds": [
    "a1",
    "c1"
  ],
  "childrenOrderByFolderId": {
    "a1": [
      "b1",
      "b2",
      "b5"
    ],
    "c1": [
      "c2",
      "c3"
    ]
  },
  "sessionStartTimecode": "00:00:00:00",
  "projectOutputFormat": "Stereo",
  "projectSampleRate": 48000.0,
  "frameRate": 24.0,
  "projectName": "Reel 1",
  "projectSettings": {
    "sessionFormat": "Stereo",
    "sampleRate": 48000.0,
    "bitDepth": 24,
    "sessionStartTimecode": "00:00:00:00",
    "frameRate": 24.0
  },
  "registeredPluginParameters": [
    {
      "trackPluginInstanceId": "e1",
      "key": "threshold",
      "displayName": "Threshold",
      "rangeStart": -60.0,
      "rangeEnd": 0.0,
      "defaultValue": -12.0,
      "isDiscrete": false
    }
  ],
  "deviceConfiguration": {
    "workingDir": "/projects/reel1"
  }
})GOLDEN";

// Takes line endings out of the comparison: CRLF in the written text becomes LF, so a golden
// comparison fails on content and not on the newline style.
juce::String lf (const juce::String& text)
{
    return text.replace ("\r\n", "\n");
}

// A parse failure is recorded but does not stop the test: the caller goes on with a void value, so
// a broken snippet shows up first as the failure here, with its text, and then as whatever the
// reader makes of a void root.
juce::var parse (const juce::String& json)
{
    auto value = GuardedJsonReader::parse (json);
    EXPECT_TRUE (value.has_value()) << json;
    return value.value_or (juce::var());
}

/** A bucket value: schema 3 and the given members (a JSON text without braces). */
juce::var bucket (const juce::String& members)
{
    // The comma goes in only when there are members: an empty string gives {"schemaVersion": 3},
    // while "tracks": [] gives {"schemaVersion": 3, "tracks": []}. A comma without a member after
    // it would not be valid JSON.
    return parse ("{\"schemaVersion\": 3" + (members.isEmpty() ? juce::String() : ", " + members) + "}");
}

// Answers each id with no audio file and a reason, so these tests need nothing on disk. Clips
// still load through it, with their id kept and their audio file null, and the reason text ends up
// in the log line that one test below looks for.
ResolveAudioFileResult unresolvedResolver (const juce::String&)
{
    return {nullptr, 3, "Referenced audio file not found on disk", {}};
}

// Drops the bool that deserialize returns. The pointer starts out null and a refused load leaves
// it untouched, so null means refused here, and tests that want the reason pass an error string.
std::shared_ptr<Edit> load (const juce::var& value, juce::String* error = nullptr)
{
    std::shared_ptr<Edit> edit;
    SessionCorePersistenceRepository().deserialize (value, unresolvedResolver, edit, error);
    return edit;
}

// Returns the first match, so a snippet needs different names for the tracks it looks up. The
// comparison is case-sensitive: "Dir" does not find a track named "DIR".
std::shared_ptr<Track> trackNamed (const Edit& edit, const juce::String& name)
{
    for (const auto& track : edit.getTracks())
        if (track->getName() == name)
            return track;
    return nullptr;
}

//==============================================================================
TEST (SessionCoreBucketWriter, WritesEveryTrackKindInKeyOrder)
{
    const auto edit = makeEveryKindEdit();
    juce::String error;
    // The error is checked before the text, so a failed serialize shows its message ahead of a
    // long text difference.
    const auto text = PersistedJsonWriter::toText (SessionCorePersistenceRepository().serialize (*edit, &error));
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (lf (text), juce::String (everyKindGolden));
}

TEST (SessionCoreBucketWriter, WritesTokensForValuesOutsideTheirRanges)
{
    auto edit = std::make_shared<Edit>();
    auto track = std::make_shared<AudioTrack> ("A");
    // This 9 and the curve type 7 below are cast in from outside the values the writer has tokens
    // for. It writes "Mono" and "Linear" for them. The reader falls back differently: a missing
    // format loads as Stereo and an unknown curve name as ExponentialIn, so the two sides must not
    // be assumed to mirror each other.
    track->setFormat ((ChannelsFormat) 9);
    attach (*edit, {{track, "b1"}}, {"b1"}, {});
    auto c = clip ("d1", "f1", 0, 0, 1000);
    // The fade length of 10 must survive although its curve type falls back: an odd curve does not
    // cost the clip its fade.
    c->setFadeInLength (10, (FadeCurveType) 7, 2.0f);
    track->replaceClips ({c});

    const auto value = SessionCorePersistenceRepository().serialize (*edit);
    const auto record = value["tracks"][0];
    EXPECT_EQ (record["format"].toString(), "Mono");
    // No colour was set on the track, so the key is left out altogether rather than written empty.
    EXPECT_FALSE (record.hasProperty ("color"));
    EXPECT_EQ (record["clips"][0]["fadeInCurveType"].toString(), "Linear");
    EXPECT_EQ (record["clips"][0]["fadeInLengthSamples"], juce::var ((juce::int64) 10));
}

TEST (SessionCoreBucketWriter, ClipsWithoutAudioIdAreLeftOutWithOneError)
{
    auto edit = std::make_shared<Edit>();
    auto track = std::make_shared<AudioTrack> ("A");
    attach (*edit, {{track, "b1"}}, {"b1"}, {});
    // Two of the three clips have no audio file id, on either side of a good one. This shows that
    // the writer goes on after the first bad clip and that the second does not add to the message.
    track->replaceClips ({clip ("d1", {}, 0, 0, 100), clip ("d2", "f1", 0, 100, 200), clip ("d3", {}, 0, 200, 300)});

    juce::String error;
    const auto value = SessionCorePersistenceRepository().serialize (*edit, &error);
    EXPECT_EQ (error, "Clip missing AudioFileId");
    // The value is still returned and usable beside the error, with d2 moved up to index 0. A
    // caller therefore has to look at the error string: a filled value alone does not mean that
    // the save was complete.
    ASSERT_EQ (value["tracks"][0]["clips"].size(), 1);
    EXPECT_EQ (value["tracks"][0]["clips"][0]["id"].toString(), "d2");
}

TEST (SessionCoreBucketWriter, AHierarchyMissingATrackFailsInsteadOfWritingNoTracks)
{
    auto edit = makeEveryKindEdit();
    // Attached to the edit but never placed in its hierarchy.
    auto stray = std::make_shared<AudioTrack> ("Stray");
    // The id has to be set before the track is added, as the checks below look it up by this exact
    // text. The ASSERTs make sure of the starting point: the edit accepted the track while the
    // hierarchy does not know it. Without them the test could pass or fail for another reason.
    ASSERT_TRUE (stray->setIdForImport ("ee"));
    ASSERT_TRUE (edit->getTrackLifecycleService().addImportedTrack (stray));
    ASSERT_FALSE (edit->getTrackHierarchy().containsTrack ("ee"));

    juce::String error;
    // The returned value is ignored on purpose of the check: what counts is that the error names
    // the mismatch, since a track missing from the hierarchy would otherwise vanish from the file
    // unnoticed.
    SessionCorePersistenceRepository().serialize (*edit, &error);
    EXPECT_EQ (error, "Hierarchy does not account for every track");
}

TEST (SessionCoreBucketWriter, AnUnchangedEditWritesTheSameTextTwice)
{
    const auto edit = makeEveryKindEdit();
    const SessionCorePersistenceRepository repository;
    // Saving must neither change the edit nor draw anything new, such as a fresh id or a time,
    // into the text. The repository is const and shared by both calls, so nothing may carry over
    // from the first to the second.
    EXPECT_EQ (PersistedJsonWriter::toText (repository.serialize (*edit)),
               PersistedJsonWriter::toText (repository.serialize (*edit)));
}

//==============================================================================
TEST (SessionCoreBucketReader, RefusesRootsAndSchemaVersions)
{
    // The last case gets past the root and version checks and fails later: both tracks claim the
    // id b1, so the second cannot be attached. A repeated track id thus refuses the load, unlike a
    // repeated clip id, which is replaced by a new one.
    const struct
    {
        const char* json;
        const char* message;
    } cases[] = {
        {"[1]", "SessionCore bucket root must be an object"},
        {"{}", "Unsupported session_core bucket schemaVersion"},
        {"{\"schemaVersion\": 2}", "Unsupported session_core bucket schemaVersion"},
        {"{\"schemaVersion\": 4}", "Unsupported session_core bucket schemaVersion"},
        {"{\"schemaVersion\": 3, \"tracks\": [{\"type\": \"Audio\", \"id\": \"b1\"}, {\"type\": \"Aux\", \"id\": \"b1\"}]}",
         "Failed to attach imported track to edit"},
    };
    for (const auto& c : cases)
    {
        auto edit = std::make_shared<Edit>();
        // A second pointer to the same edit, to compare by identity afterwards. A refused load
        // must leave the caller holding the edit it had, not a half-filled one and not null.
        const auto before = edit;
        juce::String error;
        EXPECT_FALSE (SessionCorePersistenceRepository().deserialize (parse (c.json), unresolvedResolver, edit, &error));
        EXPECT_EQ (error, c.message) << c.json;
        EXPECT_EQ (edit, before);
    }
}

TEST (SessionCoreBucketReader, WritesAndReadsBackEveryField)
{
    const auto original = makeEveryKindEdit();
    // Every id resolves to the same fixture file, so the clips come back with audio attached,
    // which unresolvedResolver would not give them.
    const auto resolved = [] (const juce::String&) { return ResolveAudioFileResult {AudioFile::get (fixtureAudio()), 0, {}, fixtureAudio()}; };
    std::shared_ptr<Edit> loaded;
    // The value goes straight from the writer to the reader without becoming text, so a failure
    // here lies in the repository and not in the JSON writer or parser.
    ASSERT_TRUE (SessionCorePersistenceRepository().deserialize (SessionCorePersistenceRepository().serialize (*original),
                                                                 resolved, loaded));
    expectEditsEqual (*original, *loaded);
    expectProjectDataEqual (*original, *loaded);
}

TEST (SessionCoreBucketReader, TracksWithoutHierarchyKeysSitAtTheRootInArrayOrder)
{
    // The second track has no id and is given one on load. It must still take its place between
    // the other two, so the order comes from the array and does not depend on the ids in the
    // records.
    const auto edit = load (bucket (R"("tracks": [{"type": "Audio", "name": "One", "id": "b1"},
                                                  {"type": "Aux", "name": "Two"},
                                                  {"type": "Folder", "name": "Three", "id": "b3"}])"));
    ASSERT_NE (edit, nullptr);
    std::vector<juce::String> names;
    // Walks the hierarchy's ids rather than getTracks, so a track that was attached to the edit
    // but left out of the root order would be noticed.
    for (const auto& id : edit->getTrackHierarchy().getRootOrderTrackIds())
        names.push_back (TrackLookup::findTrackById (*edit, id)->getName());
    EXPECT_EQ (names, (std::vector<juce::String> {"One", "Two", "Three"}));
}

TEST (SessionCoreBucketReader, AHierarchyThatMissesTracksIsRepairedSoEveryTrackCanBeSaved)
{
    LogCapture log;
    // At the root, the unknown "zz" and the second "a1" go. Under a1 the repeated b1 counts once.
    // The folder "nope" does not exist, so b2 loses its place there and is put at the end of the
    // root, which gives a1, b2 with b1 inside a1.
    const auto edit = load (bucket (R"("tracks": [{"type": "Folder", "name": "F", "id": "a1"},
                                                  {"type": "Audio", "name": "In", "id": "b1"},
                                                  {"type": "Audio", "name": "Missed", "id": "b2"}],
                                       "rootOrderTrackIds": ["a1", "zz", "a1"],
                                       "childrenOrderByFolderId": {"a1": ["b1", "b1"], "nope": ["b2"]})"));
    ASSERT_NE (edit, nullptr);
    EXPECT_EQ (edit->getTrackHierarchy().getRootOrderTrackIds(), (std::vector<juce::String> {"a1", "b2"}));
    EXPECT_EQ (edit->getTrackHierarchy().getChildrenOrderTrackIds ("a1"), (std::vector<juce::String> {"b1"}));
    // One line for the whole repair, although several entries were wrong.
    EXPECT_EQ (log.count ("Stored track hierarchy refused; repaired"), 1);

    juce::String error;
    // Without the repair, b2 would be in the edit but not in its hierarchy, and this save would
    // stop with "Hierarchy does not account for every track".
    SessionCorePersistenceRepository().serialize (*edit, &error);
    EXPECT_TRUE (error.isEmpty()) << error;
}

TEST (SessionCoreBucketReader, WhatLoadsSavesAndLoadsAgain)
{
    // Found by fuzzing: a clip whose audio file id the model refuses loaded without one, and
    // every later save failed ("Clip missing AudioFileId"): such a clip is skipped.
    const auto edit = load (parse (R"({"schemaVersion": 3, "tracks": [{"type": "GroupFolder", "groupFolderKey": "DIR", "id": "a1"},
        {"type": "Folder", "name": "F", "id": "a2"}, {"type": "Audio", "name": "A", "id": "b1", "color": "#801A2B3C",
        "clips": [{"id": "d1", "audioFileId": "f!", "sessionStartSample": 0, "sessionEndSample": 100}]}],
        "rootOrderTrackIds": ["a1"], "childrenOrderByFolderId": {"a1": ["a2"], "a2": ["b1"]}})"));
    ASSERT_NE (edit, nullptr);
    // The track itself stays; it loses just the clip with the refused id "f!".
    EXPECT_TRUE (std::dynamic_pointer_cast<AudioTrack> (trackNamed (*edit, "A"))->getClips().empty());
    juce::String error;
    const auto saved = SessionCorePersistenceRepository().serialize (*edit, &error);
    EXPECT_TRUE (error.isEmpty()) << error;
    // Goes through the text and not just the value, so what was saved also has to pass the guarded
    // parser. The folders are nested here, F inside DIR and A inside F, and the colour has its own
    // alpha.
    EXPECT_NE (load (parse (PersistedJsonWriter::toText (saved))), nullptr);
}

TEST (SessionCoreBucketReader, MakesTheKindTheRecordNames)
{
    // A group folder is recognised by its key. With the known key DIR the stored name is not used
    // and a missing groupFolderActive means active. With the unknown key NOPE the record becomes a
    // plain folder and keeps its name. An unknown type loads as Unknown instead of being dropped,
    // which keeps the track in the project.
    const auto edit = load (bucket (R"("tracks": [
        {"type": "GroupFolder", "name": "ignored", "groupFolderKey": "DIR"},
        {"type": "GroupFolder", "name": "Off", "groupFolderKey": "FX", "groupFolderActive": false},
        {"type": "GroupFolder", "name": "Custom", "groupFolderKey": "NOPE"},
        {"type": "Strange", "name": "Odd"},
        {"type": "Record", "name": "Rec", "armed": true},
        {"type": "Folder", "name": "Dir", "armed": true}])"));
    ASSERT_NE (edit, nullptr);

    const auto dir = edit->findGroupFolderTrackByKey ("DIR");
    ASSERT_NE (dir, nullptr);
    EXPECT_TRUE (dir->isActive());
    EXPECT_NE (dir->getName(), "ignored");
    ASSERT_NE (edit->findGroupFolderTrackByKey ("FX"), nullptr);
    EXPECT_FALSE (edit->findGroupFolderTrackByKey ("FX")->isActive());
    ASSERT_NE (trackNamed (*edit, "Custom"), nullptr);
    EXPECT_EQ (trackNamed (*edit, "Custom")->getType(), TrackType::Folder);
    EXPECT_EQ (trackNamed (*edit, "Odd")->getType(), TrackType::Unknown);
    EXPECT_EQ (trackNamed (*edit, "Rec")->getArmState(), TrackArmState::Armed);
    // The arm state is taken from the Record track, while the same "armed": true on a folder has
    // no effect.
    EXPECT_EQ (trackNamed (*edit, "Dir")->getArmState(), TrackArmState::NotArmed);
}

TEST (SessionCoreBucketReader, ReadsColoursHeightsAndFormats)
{
    // Six digits get full alpha, so 1a2b3c becomes ff1a2b3c; with eight digits the first two are
    // the alpha, so 801A2B3C stays half transparent. The hash is optional, letter case does not
    // matter and spaces around the value are ignored. Three digits or a non-hex letter give no
    // colour, and the track still loads. A height of 5 is raised to 20, and a missing one is 80.
    const struct
    {
        const char* members;
        std::optional<juce::uint32> colour;
        float height;
        ChannelsFormat format;
    } cases[] = {
        {R"("color": "1a2b3c")", 0xff1a2b3c, 80.0f, ChannelsFormat::Stereo},
        {R"("color": "#1A2B3C", "height": 5)", 0xff1a2b3c, 20.0f, ChannelsFormat::Stereo},
        {R"("color": " #1a2b3c ", "height": 120.5)", 0xff1a2b3c, 120.5f, ChannelsFormat::Stereo},
        {R"("color": "#801A2B3C", "format": "SevenOne")", 0x801a2b3c, 80.0f, ChannelsFormat::SevenOne},
        {R"("color": "#123", "format": "stereo")", std::nullopt, 80.0f, ChannelsFormat::Stereo},
        {R"("color": "#GG2B3C", "format": "Mono")", std::nullopt, 80.0f, ChannelsFormat::Mono},
    };
    for (const auto& c : cases)
    {
        const auto edit = load (bucket (juce::String (R"("tracks": [{"type": "Audio", "name": "A", )") + c.members
                                        + "}]"));
        ASSERT_NE (edit, nullptr) << c.members;
        const auto& track = *edit->getTracks().front();
        EXPECT_EQ (track.getCustomColour().has_value(), c.colour.has_value()) << c.members;
        // Both sides are tested so that a mismatch reported just above does not go on to read an
        // empty optional.
        if (c.colour && track.getCustomColour())
        {
            EXPECT_EQ (track.getCustomColour()->getARGB(), *c.colour) << c.members;
        }
        EXPECT_EQ (track.getHeight(), c.height) << c.members;
        EXPECT_EQ (track.getFormat(), c.format) << c.members;
    }
}

TEST (SessionCoreBucketReader, OutputsAndSendsMayPointForwardButNotToUnknownIds)
{
    // b1 names b3 as output and send target before b3's record has been read, so links can be made
    // only once the tracks exist. Of the three sends, the unknown "zz" and the empty id are
    // dropped and one remains. The unknown output "99" leaves its track without an output, and the
    // load goes on.
    const auto edit = load (bucket (R"("tracks": [
        {"type": "Audio", "name": "Src", "id": "b1", "outputTrackId": "b3",
         "sends": [{"destinationTrackId": "b3"}, {"destinationTrackId": "zz"}, {"destinationTrackId": ""}]},
        {"type": "Audio", "name": "Lost", "id": "b2", "outputTrackId": "99"},
        {"type": "AuxBus", "name": "Bus", "id": "b3", "auxBusFamilyId": "fa", "groupFolderKey": "DIR"}])"));
    ASSERT_NE (edit, nullptr);
    const auto source = trackNamed (*edit, "Src");
    // The output is a weak pointer, so it is locked and checked before use; the edit keeps the
    // target alive.
    ASSERT_NE (source->getOutput().lock(), nullptr);
    EXPECT_EQ (source->getOutput().lock()->getId(), "b3");
    ASSERT_EQ (source->getSends().size(), 1u);
    EXPECT_EQ (source->getSends()[0]->getDestination().lock()->getId(), "b3");
    // Restoring a send also has to register its volume parameter on the source track, under a key
    // built from the destination's id: b1 sending to b3 gives native.send.b3.volume.
    EXPECT_TRUE (edit->getParameterStore().findTrackParameter ("b1", "native.send.b3.volume").has_value());
    EXPECT_EQ (trackNamed (*edit, "Lost")->getOutput().lock(), nullptr);
}

TEST (SessionCoreBucketReader, AMalformedTrackIdCountsAsEmpty)
{
    LogCapture log;
    // The first track gets a new id in place of "../x". The second one's output must not find its
    // way to it: the text is the same in both places, but after loading no track has that id.
    const auto edit = load (bucket (R"("tracks": [{"type": "Audio", "name": "Bad", "id": "../x"},
                                                  {"type": "Audio", "name": "Ref", "id": "b2", "outputTrackId": "../x"}])"));
    ASSERT_NE (edit, nullptr);
    const auto bad = trackNamed (*edit, "Bad");
    EXPECT_NE (bad->getId(), "../x");
    // The new id has to reach the hierarchy too; otherwise the track would be in the edit but
    // could not be saved.
    EXPECT_TRUE (edit->getTrackHierarchy().containsTrack (bad->getId()));
    EXPECT_EQ (trackNamed (*edit, "Ref")->getOutput().lock(), nullptr);
    // The message is expected once, for the track's own id, although "../x" stands in the records
    // twice.
    EXPECT_EQ (log.count ("Malformed track id ignored: "), 1);
}

TEST (SessionCoreBucketReader, AnUnresolvedClipKeepsItsDataAndLogsOnce)
{
    LogCapture log;
    // The clip is 1100 - 100 = 1000 samples long, so the fade-in of 50 fits and the fade-out of
    // 2000 does not. The unknown curve name "Bogus" becomes ExponentialIn, with its length and
    // exponent kept. Of the gain points, 7 is not an object and is skipped, and the point without
    // a norm gets 1.0.
    const auto edit = load (bucket (R"("tracks": [{"type": "Audio", "name": "A", "clips": [{
        "id": "d1", "audioFileId": "f1", "fileStartSample": 10, "sessionStartSample": 100, "sessionEndSample": 1100,
        "fadeInLengthSamples": 50, "fadeInCurveType": "Bogus", "fadeInCurveExponent": 3.0,
        "fadeOutLengthSamples": 2000, "fadeOutCurveType": "Linear",
        "clipGainPoints": [{"sample": 500, "norm": 0.5}, {"sample": 0}, 7],
        "name": "Line 12", "sampleRate": 44100.0}]}])"));
    ASSERT_NE (edit, nullptr);
    // The cast is unchecked and relies on the snippet: its single track is of type Audio, so
    // front() is an AudioTrack. The same pattern below depends on the same thing.
    const auto& clips = static_cast<const AudioTrack&> (*edit->getTracks().front()).getClips();
    ASSERT_EQ (clips.size(), 1u);
    const auto& c = *clips.front();
    EXPECT_EQ (c.getId(), "d1");
    EXPECT_EQ (c.getAudioFileId(), "f1");
    // No audio file, yet the id above is kept. That lets the project be saved again without losing
    // the reference while the file is missing.
    EXPECT_EQ (c.getAudioFile(), nullptr);
    EXPECT_EQ (c.getFileStartSample(), 10);
    EXPECT_EQ (c.getSessionStartSample(), 100);
    EXPECT_EQ (c.getSessionEndSample(), 1100);
    EXPECT_EQ (c.getName(), "Line 12");
    EXPECT_EQ (c.getSampleRate(), 44100.0);
    EXPECT_EQ (c.getFadeIn().lengthSamples, 50);
    EXPECT_EQ (c.getFadeIn().curveType, FadeCurveType::ExponentialIn);
    EXPECT_EQ (c.getFadeIn().curveExponent, 3.0f);
    EXPECT_EQ (c.getFadeOut().lengthSamples, 0) << "a fade longer than its clip is not applied";
    const auto& points = c.getClipGainEnvelope().getInternalPoints();
    // The record lists sample 500 before sample 0, while the envelope holds its points in rising
    // order, so they come back swapped.
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[0].offset, 0);
    EXPECT_EQ (points[0].value, 1.0f);
    EXPECT_EQ (points[1].offset, 500);
    EXPECT_EQ (points[1].value, 0.5f);
    // The text after "reason=" is the message of unresolvedResolver, so the two have to be changed
    // together.
    EXPECT_EQ (log.count ("Unresolved AudioFileId: f1 reason=Referenced audio file not found on disk"), 1);
}

TEST (SessionCoreBucketReader, SkipsUnusableClipsAndRenamesRepeatedIds)
{
    LogCapture log;
    // Seven records, three clips: the first d1, the second d1 under a new id, and the last one,
    // which has no id and receives one. d3 has an empty audio file id, d4 has no length, d5 ends
    // before it starts and d6 starts before its file does.
    const auto edit = load (bucket (R"("tracks": [{"type": "Audio", "name": "A", "clips": [
        {"id": "d1", "audioFileId": "f1", "sessionStartSample": 0, "sessionEndSample": 100},
        {"id": "d1", "audioFileId": "f1", "sessionStartSample": 100, "sessionEndSample": 200},
        {"id": "d3", "audioFileId": "", "sessionStartSample": 200, "sessionEndSample": 300},
        {"id": "d4", "audioFileId": "f1", "sessionStartSample": 300, "sessionEndSample": 300},
        {"id": "d5", "audioFileId": "f1", "sessionStartSample": 500, "sessionEndSample": 400},
        {"id": "d6", "audioFileId": "f1", "fileStartSample": -1, "sessionStartSample": 0, "sessionEndSample": 10},
        {"audioFileId": "f1", "sessionStartSample": 600, "sessionEndSample": 700}]}])"));
    ASSERT_NE (edit, nullptr);
    const auto& clips = static_cast<const AudioTrack&> (*edit->getTracks().front()).getClips();
    ASSERT_EQ (clips.size(), 3u);
    EXPECT_EQ (clips[0]->getId(), "d1");
    EXPECT_NE (clips[1]->getId(), "d1");
    // Shows that the second clip is the renamed record and not another one that moved up: it still
    // starts at 100.
    EXPECT_EQ (clips[1]->getSessionStartSample(), 100);
    EXPECT_FALSE (clips[2]->getId().isEmpty());
    EXPECT_EQ (log.count ("Repeated clip id given a new id: d1"), 1);
    // Counts d4, d5 and d6. d3 is left out as well, but for its empty audio file id, so it does
    // not appear under this message.
    EXPECT_EQ (log.count ("Clip with an unusable range skipped: "), 3);
}

TEST (SessionCoreBucketReader, ClipPositionsBeyondTwoToThe53FailTheLoadNamingTheClip)
{
    // Such positions overflow later sums (start plus length, a move's offset); dropping the
    // clip instead would lose it at the next save.
    const struct
    {
        // 9007199254740992 is 2^53, and it is itself allowed. In the first case each position is
        // within the bound but the clip is 2^54 long, so the length is checked on its own. 2^53 +
        // 1 has no exact double and would round back to 2^53, so the cases ending in 993 are
        // refused only if the number is kept as an integer all the way to the check. The 1e300
        // case comes in as a double far beyond any 64-bit integer.
        const char* clip;
        bool loads;
    } cases[] = {
        {R"("fileStartSample": 9007199254740992, "sessionStartSample": -9007199254740992, "sessionEndSample": 9007199254740992)", false},
        {R"("sessionStartSample": 0, "sessionEndSample": 9007199254740992)", true},
        {R"("sessionStartSample": 9007199254740991, "sessionEndSample": 9007199254740992)", true},
        {R"("sessionStartSample": 0, "sessionEndSample": 9007199254740993)", false},
        {R"("sessionStartSample": -9007199254740993, "sessionEndSample": 0)", false},
        {R"("fileStartSample": 9007199254740993, "sessionStartSample": 0, "sessionEndSample": 10)", false},
        {R"("sessionStartSample": 9223372036854775000, "sessionEndSample": 9223372036854775807)", false},
        {R"("sessionStartSample": 1e300, "sessionEndSample": 2e300)", false},
    };
    for (const auto& c : cases)
    {
        juce::String error;
        // A good clip d1 stands before the one under test. It shows that one bad position refuses
        // the whole load, and that the message names the clip at fault and not the first one.
        const auto edit = load (bucket (R"("tracks": [{"type": "Audio", "name": "A", "clips": [
            {"id": "d1", "audioFileId": "f1", "sessionStartSample": 0, "sessionEndSample": 10},
            {"id": "d2", "audioFileId": "f1", )" + juce::String (c.clip) + "}]}]"), &error);
        SCOPED_TRACE (c.clip);
        if (! c.loads)
        {
            EXPECT_EQ (edit, nullptr);
            EXPECT_EQ (error, "Clip position or length is beyond 2^53 samples: d2");
            // There is no edit to look at after a refused load, so the checks below must be passed
            // over.
            continue;
        }
        ASSERT_NE (edit, nullptr) << error;
        EXPECT_EQ (static_cast<const AudioTrack&> (*edit->getTracks().front()).getClips().size(), 2u);
    }
}

TEST (SessionCoreBucketReader, AMemberInAnotherShapeFailsWithItsNameInsteadOfLoadingEmpty)
{
    // "tracks" as an object used to open as an empty project, which the next save wrote over
    // the real one. An absent member still takes its default.
    const struct
    {
        // null counts as present and of the wrong shape, not as absent. Messages about a track's
        // member end with the track id, those about a clip's member with the clip id, and a wrong
        // child list names its folder, so the bad place can be found in a large file.
        const char* members;
        const char* message;
    } cases[] = {
        {R"("tracks": {"0": {"type": "Audio"}})", "SessionCore bucket tracks must be an array"},
        {R"("tracks": null)", "SessionCore bucket tracks must be an array"},
        {R"("auxBusFamilies": "fa")", "SessionCore bucket auxBusFamilies must be an array"},
        {R"("rootOrderTrackIds": {})", "SessionCore bucket rootOrderTrackIds must be an array"},
        {R"("childrenOrderByFolderId": [])", "SessionCore bucket childrenOrderByFolderId must be an object"},
        {R"("childrenOrderByFolderId": {"a1": "b1"})", "SessionCore bucket childrenOrderByFolderId a1 must be an array"},
        {R"("registeredPluginParameters": 1)", "SessionCore bucket registeredPluginParameters must be an array"},
        {R"("deviceConfiguration": "/projects")", "SessionCore bucket deviceConfiguration must be an object"},
        {R"("tracks": [{"type": "Audio", "id": "b1", "clips": {}}])", "Track clips must be an array: b1"},
        {R"("tracks": [{"type": "Record", "id": "b1", "crossFades": 0}])", "Track crossFades must be an array: b1"},
        {R"("tracks": [{"type": "Aux", "id": "b1", "plugins": {}}])", "Track plugins must be an array: b1"},
        {R"("tracks": [{"type": "Folder", "id": "b1", "sends": "b2"}])", "Track sends must be an array: b1"},
        {R"("tracks": [{"type": "Audio", "id": "b1", "clips": [{"id": "d1", "audioFileId": "f1",
            "sessionStartSample": 0, "sessionEndSample": 10, "clipGainPoints": {}}]}])",
         "Clip clipGainPoints must be an array: d1"},
    };
    for (const auto& c : cases)
    {
        auto edit = std::make_shared<Edit>();
        const auto before = edit;
        juce::String error;
        EXPECT_FALSE (SessionCorePersistenceRepository().deserialize (bucket (c.members), unresolvedResolver, edit, &error));
        EXPECT_EQ (error, c.message) << c.members;
        EXPECT_EQ (edit, before);
    }
}

TEST (SessionCoreBucketReader, ReadsCrossfadesThatFitAndDropsTheRest)
{
    // Crossfades need the clips' audio on both sides of the cut.
    const auto resolved = [] (const juce::String&) { return ResolveAudioFileResult {AudioFile::get (fixtureAudio()), 0, {}, fixtureAudio()}; };
    std::shared_ptr<Edit> edit;
    // The two clips meet at 1000 and continue in the same file there. c1 has no length, c2 names
    // no right clip and c3 has an exponent of 0, so all three are dropped. c4 has merely an
    // unknown curve name and no exponent: it stays, as ExponentialIn with exponent 2. An unknown
    // name falls back, whereas an unusable number costs the crossfade.
    ASSERT_TRUE (SessionCorePersistenceRepository().deserialize (bucket (R"("tracks": [{"type": "Audio", "name": "A", "clips": [
        {"id": "d1", "audioFileId": "f1", "sessionStartSample": 0, "sessionEndSample": 1000},
        {"id": "d2", "audioFileId": "f1", "fileStartSample": 1000, "sessionStartSample": 1000, "sessionEndSample": 2000}],
        "crossFades": [
        {"id": "c1", "leftClipId": "d1", "rightClipId": "d2", "cutSample": 1000, "halfLengthSamples": 0},
        {"id": "c2", "leftClipId": "d1", "rightClipId": "", "cutSample": 1000, "halfLengthSamples": 10},
        {"id": "c3", "leftClipId": "d1", "rightClipId": "d2", "cutSample": 1000, "halfLengthSamples": 10, "curveExponent": 0},
        {"id": "c4", "leftClipId": "d1", "rightClipId": "d2", "cutSample": 1000, "halfLengthSamples": 10, "curveType": "Odd"}]}])"),
                                                                     resolved, edit));
    ASSERT_NE (edit, nullptr);
    // The track gives no format and so is Stereo; Mono on the clip therefore does not come from
    // its track.
    EXPECT_EQ (static_cast<const AudioTrack&> (*edit->getTracks().front()).getClips()[0]->getFormat(), ChannelsFormat::Mono);
    const auto& crossfades = static_cast<const AudioTrack&> (*edit->getTracks().front()).getCrossfades();
    ASSERT_EQ (crossfades.size(), 1u);
    EXPECT_EQ (crossfades[0].getId(), "c4");
    EXPECT_EQ (crossfades[0].getCurveType(), FadeCurveType::ExponentialIn);
    EXPECT_EQ (crossfades[0].getCurveExponent(), 2.0f);
}

TEST (SessionCoreBucketReader, ReadsProjectSettingsWithTheirDefaults)
{
    const struct
    {
        // A missing rate and a rate of 0 both end at 48000, but by different ways: the first takes
        // the reader's default, the second is ignored and leaves the new edit's own rate.
        const char* members;
        double sampleRate;
    } cases[] = {{"", 48000.0}, {R"("projectSampleRate": 0)", 48000.0}, {R"("projectSampleRate": 96000)", 96000.0}};
    for (const auto& c : cases)
    {
        const auto edit = load (bucket (c.members));
        ASSERT_NE (edit, nullptr);
        EXPECT_EQ (edit->getEditState().getProjectSampleRate(), c.sampleRate) << c.members;
    }

    // 0 keeps the rate the edit had, which a missing key would have set to 48000.
    const auto edit = load (bucket (R"("projectSampleRate": -5, "projectOutputFormat": "FiveOne",
                                       "projectName": "Reel 2", "sessionStartTimecode": "01:00:00:00",
                                       "deviceConfiguration": {"workingDir": "relative/path"})"));
    ASSERT_NE (edit, nullptr);
    EXPECT_EQ (edit->getEditState().getProjectOutputFormat(), ChannelsFormat::FiveOne);
    EXPECT_EQ (edit->getEditState().getProjectSettings().getProjectName(), "Reel 2");
    EXPECT_EQ (edit->getEditState().getSessionStartTimecode(), "01:00:00:00");
    // One hour at 48000, since the stored -5 was ignored. A rate taken over as it stood would have
    // put the cursor before zero.
    EXPECT_EQ (edit->getEditState().getCursorSample(), 3600 * 48000);
    // A relative working directory is not taken over, and the load still succeeds.
    EXPECT_TRUE (edit->getWorkingDirectory().isEmpty());
}

// A project runs at the rates it was made with after a reopen: the edit's own (which the
// transport, the video and the timeline follow) and, apart from them, the settings the
// Project Settings window shows and edits.
TEST (SessionCoreBucketReader, KeepsTheProjectsRatesAndEveryProjectSetting)
{
    Edit original;
    auto& settings = original.getEditState().getProjectSettings();
    ProjectSettingsDto dto;
    dto.projectName = "Reel 3";
    dto.sessionFormat = ChannelsFormat::FiveOne;
    dto.sampleRate = 44100.0;
    dto.bitDepth = 32;
    dto.sessionStartTimecode = "01:00:00:00";
    dto.frameRate = 25.0f;
    settings.applyDto (dto);
    // Copies the settings into the edit's own rates, so it has to come after applyDto and before
    // the two setters below. Called after them, it would bring 29.97 fps into the edit as well,
    // and the difference this test is about would be gone.
    original.adoptProjectSettings();
    // Rewritten in the settings window afterwards: kept, but the edit runs on at 25 fps.
    settings.setFrameRate (ProjectSettings::FrameRate::Fps2997);
    settings.setBitDepth (ProjectSettings::BitDepth::Bits16);

    // The two frame rates travel separately: 25 as the top-level frameRate and 29.97 inside
    // projectSettings. The checks below read both, so a reader that filled one from the other
    // would fail.
    const auto text = PersistedJsonWriter::toText (SessionCorePersistenceRepository().serialize (original));
    const auto loaded = load (parse (text));
    ASSERT_NE (loaded, nullptr);
    persistencetest::expectSettingsEqual (original, *loaded);
    const auto& state = loaded->getEditState();
    EXPECT_EQ (state.getFrameRate(), 25.0f);
    EXPECT_EQ (state.getProjectSampleRate(), 44100.0);
    EXPECT_EQ (state.getProjectOutputFormat(), ChannelsFormat::FiveOne);
    // One hour at the project's own 44100, which is 158760000 samples; at 48000 it would be
    // 172800000.
    EXPECT_EQ (state.getCursorSample(), 3600 * 44100);
    // The transport keeps its own atomic copies of the rates, so they are checked apart from the
    // edit's state.
    EXPECT_EQ (loaded->getTransport()->sampleRate.load(), 44100);
    EXPECT_EQ (loaded->getTransport()->frameRate.load(), 25.0);
    const auto& shown = state.getProjectSettings();
    EXPECT_EQ (shown.getFrameRate(), ProjectSettings::FrameRate::Fps2997);
    EXPECT_EQ (shown.getBitDepth(), ProjectSettings::BitDepth::Bits16);
    EXPECT_EQ (shown.getSampleRate(), ProjectSettings::SampleRate::Rate44100);
    EXPECT_EQ (shown.getSessionFormat(), ChannelsFormat::FiveOne);
    EXPECT_EQ (shown.getSessionStartTimecode(), "01:00:00:00");
    EXPECT_EQ (shown.getProjectName(), "Reel 3");
}

// Files written before the settings were kept show what the project runs at; stored values
// snap as the new project panel snaps them.
TEST (SessionCoreBucketReader, ProjectSettingsOfOlderFilesAndOddValues)
{
    // fps is what the settings show and editFps what the edit runs at. The first two cases have no
    // projectSettings, so the settings follow the top-level values. In the third, 96000 becomes
    // 48000, 20 bits become 24, and 1e40, too large for a float, becomes 24 fps; a timecode that
    // is none is kept as text. In the fourth, 22050 becomes 44100, and the edit's 31 fps becomes
    // 29.97 while the settings stay at 25.
    const struct
    {
        const char* members;
        ChannelsFormat format;
        ProjectSettings::SampleRate rate;
        ProjectSettings::BitDepth depth;
        const char* timecode;
        ProjectSettings::FrameRate fps;
        float editFps;
    } cases[] = {
        {R"("projectSampleRate": 44100, "projectOutputFormat": "Quad", "sessionStartTimecode": "00:59:58:00")",
         ChannelsFormat::Quad, ProjectSettings::SampleRate::Rate44100, ProjectSettings::BitDepth::Bits24, "00:59:58:00",
         ProjectSettings::FrameRate::Fps24, 24.0f},
        {R"("frameRate": 23.976, "sessionStartTimecode": "00:00:01:23")", ChannelsFormat::Stereo,
         ProjectSettings::SampleRate::Rate48000, ProjectSettings::BitDepth::Bits24, "00:00:01:23",
         ProjectSettings::FrameRate::Fps23976, 23.976f},
        {R"("frameRate": "fast", "projectSettings": {"sessionFormat": "Surround", "sampleRate": 96000, "bitDepth": 20,
            "sessionStartTimecode": "not a timecode", "frameRate": 1e40})",
         ChannelsFormat::Stereo, ProjectSettings::SampleRate::Rate48000, ProjectSettings::BitDepth::Bits24,
         "not a timecode", ProjectSettings::FrameRate::Fps24, 24.0f},
        {R"("frameRate": 31, "projectSettings": {"sampleRate": 22050, "bitDepth": 64, "frameRate": 25})",
         ChannelsFormat::Stereo, ProjectSettings::SampleRate::Rate44100, ProjectSettings::BitDepth::Bits64,
         "00:00:00:00", ProjectSettings::FrameRate::Fps25, 29.97f},
    };
    for (const auto& c : cases)
    {
        const auto edit = load (bucket (c.members));
        ASSERT_NE (edit, nullptr) << c.members;
        const auto& shown = edit->getEditState().getProjectSettings();
        EXPECT_EQ (shown.getSessionFormat(), c.format) << c.members;
        EXPECT_EQ (shown.getSampleRate(), c.rate) << c.members;
        EXPECT_EQ (shown.getBitDepth(), c.depth) << c.members;
        EXPECT_EQ (shown.getSessionStartTimecode(), c.timecode) << c.members;
        EXPECT_EQ (shown.getFrameRate(), c.fps) << c.members;
        EXPECT_EQ (edit->getEditState().getFrameRate(), c.editFps) << c.members;
        // The transport holds its frame rate as a double, so the float is widened before
        // comparing: the double nearest to 29.97 is not the same number as the float 29.97f.
        EXPECT_EQ (edit->getTransport()->frameRate.load(), (double) c.editFps) << c.members;
    }

    juce::String error;
    // Odd values inside projectSettings are put right, but an array in its place refuses the load,
    // as for the other members of the wrong shape.
    EXPECT_EQ (load (bucket (R"("projectSettings": [1])"), &error), nullptr);
    EXPECT_EQ (error, "SessionCore bucket projectSettings must be an object");
}

// The cursor and the view start come from the project's own rate, which the transport then
// runs at: a 44.1 kHz project opens with its cursor on its start timecode.
TEST (SessionCoreBucketReader, PlacesTheCursorAtTheStartTimecodeWithTheProjectsRate)
{
    // No case gives a frame rate, so frames count at the default of 24 per second. 00:00:01:12 is
    // one second and 12/24 of the next, 44100 + 22050 = 66150 samples. 00:10:00:06 is 600 seconds
    // and 6/24, 57600000 + 24000. The stored rate of 0 is ignored, so two seconds are 96000
    // samples.
    const struct
    {
        const char* members;
        int64_t start;
    } cases[] = {
        {R"("projectSampleRate": 44100, "sessionStartTimecode": "01:00:00:00")", 3600 * 44100},
        {R"("projectSampleRate": 44100, "sessionStartTimecode": "00:00:01:12")", 44100 + 22050},
        {R"("projectSampleRate": 96000, "sessionStartTimecode": "00:10:00:06")", 600 * 96000 + 24000},
        {R"("projectSampleRate": 0, "sessionStartTimecode": "00:00:02:00")", 2 * 48000},
    };
    for (const auto& c : cases)
    {
        const auto edit = load (bucket (c.members));
        ASSERT_NE (edit, nullptr) << c.members;
        // The transport's sample rate is an int and the edit's a double, hence the cast. Both must
        // agree, or the cursor would be placed at one rate and played at another.
        EXPECT_EQ (edit->getTransport()->sampleRate.load(), (int) edit->getEditState().getProjectSampleRate())
            << c.members;
        EXPECT_EQ (edit->getEditState().getCursorSample(), c.start) << c.members;
        // The view starts where the cursor is, so the project opens with its start timecode in
        // sight and not at sample 0.
        EXPECT_EQ (edit->getEditState().getViewStartSample(), c.start) << c.members;
    }
}

TEST (SessionCoreBucketReader, ReadsPluginParametersWithDefaults)
{
    // Two of the four survive: "lost" belongs to no plug-in instance, and "flat" has a range that
    // starts and ends at 3. "gain" gives just its identity and takes the defaults, with its key as
    // display name and the range 0 to 1.
    const auto edit = load (bucket (R"("registeredPluginParameters": [
        {"trackPluginInstanceId": "e1", "key": "gain"},
        {"trackPluginInstanceId": "e1", "key": "mix", "displayName": "Mix", "rangeStart": -1, "rangeEnd": 2,
         "defaultValue": 0.5, "isDiscrete": true},
        {"trackPluginInstanceId": "", "key": "lost"},
        {"trackPluginInstanceId": "e1", "key": "flat", "rangeStart": 3, "rangeEnd": 3}])"));
    ASSERT_NE (edit, nullptr);
    const auto registrations = edit->getPluginParameterRegistry().getAllRegistrations();
    ASSERT_EQ (registrations.size(), 2u);
    // The registry's order is not relied on: with two registrations, each is picked by its key,
    // whichever comes first.
    const auto& gain = registrations[0].definition.key == "gain" ? registrations[0] : registrations[1];
    const auto& mix = registrations[0].definition.key == "mix" ? registrations[0] : registrations[1];
    EXPECT_EQ (gain.definition.displayName, "gain");
    EXPECT_EQ (gain.definition.range.start, 0.0f);
    EXPECT_EQ (gain.definition.range.end, 1.0f);
    EXPECT_EQ (mix.definition.displayName, "Mix");
    EXPECT_EQ (mix.definition.range.start, -1.0f);
    EXPECT_EQ (mix.definition.range.end, 2.0f);
    EXPECT_EQ (mix.definition.defaultValue, 0.5f);
    EXPECT_TRUE (mix.definition.isDiscrete);
    // Reading a parameter must do more than register it: its automation lane has to exist too,
    // under the id made from the plug-in instance and the key.
    EXPECT_TRUE (edit->getAutomationManager().hasAutomationLane (ParameterId::fromPluginId ("e1", "mix")));
}

TEST (SessionCoreBucketReader, LoadingPublishesTheHierarchyInfosAsOftenForManyTracksAsForFew)
{
    // Each published rebuild covers every track so far: one per loaded track made loading
    // quadratic. The revision counts the publications.
    const auto revisionAfterLoading = [] (int trackCount)
    {
        juce::StringArray folderChildren, records;
        records.add (R"({"type": "GroupFolder", "id": "ff", "groupFolderKey": "DIR"})");
        for (int i = 0; i < trackCount; ++i)
        {
            // The raw string pieces join around the number, so i = 0 gives {"type": "Audio", "id":
            // "a0", "name": "T0"}. The same number goes into the child list below; if the two
            // drifted apart, the hierarchy would be repaired and the load would take another path.
            records.add (R"({"type": "Audio", "id": "a)" + juce::String (i) + R"(", "name": "T)" + juce::String (i) + "\"}");
            folderChildren.add ("\"a" + juce::String (i) + "\"");
        }
        const auto edit = load (bucket (R"("tracks": [)" + records.joinIntoString (", ") +
                                        R"(], "rootOrderTrackIds": ["ff"], "childrenOrderByFolderId": {"ff": [)" +
                                        folderChildren.joinIntoString (", ") + "]}"));
        // An ASSERT cannot be used in a lambda that returns a value, so a failed load is reported
        // as -1, which no successful count can equal.
        if (edit == nullptr)
            return -1;

        // The one extra track is the group folder that holds the others.
        EXPECT_EQ ((int) edit->getTracks().size(), trackCount + 1);
        // Publishing less often must not leave tracks out: after the last publication each track
        // needs its info.
        for (const auto& track : edit->getTracks())
            EXPECT_NE (edit->getTrackHierarchyController().getTrackInfo (track->getId()), nullptr) << track->getName();
        return (int) edit->getEditState().getRoot().getChildWithName ("GLOBALS")[EditState::kTrackHierarchyRevisionId];
    };

    const auto few = revisionAfterLoading (2);
    // Guards the comparison below: two failed loads would both give -1 and would otherwise count
    // as equal, as would a revision that was never set.
    EXPECT_GT (few, 0);
    // Six times as many tracks, the same number of publications. One publication per track would
    // make the second count larger by ten.
    EXPECT_EQ (revisionAfterLoading (12), few);
}

//==============================================================================
// An insert's settings: the "state" member of its plug-in record.

juce::MemoryBlock stateBytes (size_t size, int seed)
{
    // The generator is seeded, so the same size and seed give the same bytes again; a test can
    // rebuild the expected state instead of keeping it. The first 256 bytes count up from the seed
    // and wrap round: seed 3 gives 3, 4 and so on to 255, then 0, 1, 2.
    juce::MemoryBlock bytes (size);
    juce::Random random (seed);
    for (size_t i = 0; i < size; ++i) // every byte value first
        bytes[i] = (char) (i < 256 ? (i + (size_t) seed) % 256 : (size_t) random.nextInt (256));
    return bytes;
}

// Each part gets its own seed, so a reader that mixed up two parts would be noticed. The
// parameters are fixed at 60 bytes, which makes the total componentBytes + controllerBytes + 60.
std::shared_ptr<const PluginState> makeSettings (size_t componentBytes, size_t controllerBytes, int seed = 1)
{
    auto state = std::make_shared<PluginState>();
    state->component = stateBytes (componentBytes, seed);
    state->controller = stateBytes (controllerBytes, seed + 1);
    state->parameters = stateBytes (60, seed + 2);
    return state;
}

// Keeps the order in which the members were set, so joining the names checks key order as well. A
// value that is not an object gives an empty list.
juce::StringArray memberNamesOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& property : o->getProperties())
            keys.add (property.name.toString());
    return keys;
}

// Neither the track id nor the index is checked, so the track has to exist and have that many
// inserts.
const TrackPluginInstance& storedInsert (const Edit& edit, const juce::String& trackId, int index)
{
    return TrackLookup::findTrackById (edit, trackId)->getPlugins().getInstances()[(size_t) index];
}

TEST (SessionCoreBucketInsertSettings, AreWrittenAfterTheInsertsOtherKeysAndReadBackByteForByte)
{
    const auto original = makeEveryKindEdit();
    // 4000 and 300 bytes are both above 256, so each of these two parts contains every byte value
    // and has to come through the encoding unchanged.
    const auto stored = makeSettings (4000, 300);
    ASSERT_TRUE (TrackLookup::findTrackById (*original, "b1")->getPlugins().setState ("e1", stored));

    juce::String error;
    const auto value = SessionCorePersistenceRepository().serialize (*original, &error);
    EXPECT_TRUE (error.isEmpty()) << error;
    // A reader that knows only an insert's identity finds every key of it where it was.
    const auto plugin = value["tracks"][0]["plugins"][0];
    EXPECT_EQ (memberNamesOf (plugin).joinIntoString (","),
               "instanceId,catalogEntryId,name,manufacturer,path,format,state");
    EXPECT_EQ (memberNamesOf (plugin["state"]).joinIntoString (","), "component,controller,parameters,checksum");
    // Compares with the encoder's own result instead of just reading the state back. That pins the
    // stored form: a change made to writer and reader alike would still pass a round trip, but
    // could no longer open projects saved earlier.
    EXPECT_EQ (plugin["state"]["component"].toString(), juce::Base64::toBase64 (stored->component.getData(), 4000));
    EXPECT_EQ (plugin["state"]["checksum"].toString().length(), 16);

    // As a save writes it and an open reads it: through the text.
    const auto loaded = load (parse (PersistedJsonWriter::toText (value)));
    ASSERT_NE (loaded, nullptr);
    expectEditsEqual (*original, *loaded);
    EXPECT_EQ (storedInsert (*loaded, "b1", 0).getStateProblem(), PluginStateProblem::none);
}

TEST (SessionCoreBucketInsertSettings, AProjectSavedWithoutThemOpensAndSavesAsItWas)
{
    const auto loaded = load (parse (everyKindGolden));
    ASSERT_NE (loaded, nullptr);
    // An insert without a state member has no settings and no problem. Absence must stay distinct
    // from damage, which also leaves the settings null.
    EXPECT_EQ (storedInsert (*loaded, "b1", 0).getState(), nullptr);
    EXPECT_EQ (storedInsert (*loaded, "b1", 0).getStateProblem(), PluginStateProblem::none);

    juce::String error;
    // load uses unresolvedResolver, so the text has to come back unchanged even though none of the
    // clips found its audio. No empty state member may appear for the insert either.
    EXPECT_EQ (lf (PersistedJsonWriter::toText (SessionCorePersistenceRepository().serialize (*loaded, &error))),
               juce::String (everyKindGolden));
    EXPECT_TRUE (error.isEmpty()) << error;
}

TEST (SessionCoreBucketInsertSettings, UnusableOnesLeaveTheInsertWithoutThemAndSayWhy)
{
    // Two inserts on one track: the first one's settings are spoilt, the second's are fine.
    const auto good = pluginStateRecord::write (*makeSettings (600, 40, 7));
    // The same sizes as the good state, with another seed. Parts can therefore be swapped between
    // the two without a change in length, which leaves the checksum alone to tell them apart.
    const auto spoilt = pluginStateRecord::write (*makeSettings (600, 40, 3));
    const auto component = spoilt["component"].toString();
    // Clones first, because copies of a juce::var share the same object: without it, each case
    // would spoil the record that the next one starts from. A void value removes the key instead
    // of setting it, which is how the case without a checksum is made.
    const auto with = [&] (const juce::Identifier& key, const juce::var& value)
    {
        auto copy = spoilt.clone();
        if (value.isVoid())
            copy.getDynamicObject()->removeProperty (key);
        else
            copy.getDynamicObject()->setProperty (key, value);
        return copy;
    };
    juce::Random random (5);
    juce::String randomText;
    // Characters from 1 to 0x2ff, so most lie outside the Base64 alphabet and many outside ASCII.
    // Zero is avoided because it would end the string early. The length stays that of the real
    // text, so length alone does not give it away.
    for (int i = 0; i < component.length(); ++i)
        randomText << juce::String::charToString ((juce::juce_wchar) (1 + random.nextInt (0x2ff)));

    const struct
    {
        // 600 bytes are 800 Base64 characters. Dropping 8 leaves whole groups of four, which
        // decode cleanly to 594 bytes, so the checksum has to catch it; dropping 3 breaks a group.
        // Each "AAAA" decodes to three bytes, so maxBytes / 3 + 1 groups just pass the bound: for
        // a bound of 16 it would be 6 groups, 18 bytes. That case also has a wrong checksum, yet
        // it must be reported as tooLarge, so size takes precedence over damage.
        const char* what;
        juce::var state;
        PluginStateProblem problem;
    } cases[] = {
        {"not an object", juce::var ("abc"), PluginStateProblem::damaged},
        {"an array", juce::var (juce::Array<juce::var> {1, 2}), PluginStateProblem::damaged},
        {"a part that is no text", with ("component", 12), PluginStateProblem::damaged},
        {"cut short", with ("component", component.dropLastCharacters (8)), PluginStateProblem::damaged},
        {"cut mid-character", with ("component", component.dropLastCharacters (3)), PluginStateProblem::damaged},
        {"random bytes", with ("component", randomText), PluginStateProblem::damaged},
        {"another state's bytes", with ("component", good["component"]), PluginStateProblem::damaged},
        {"parameters from another state", with ("parameters", good["parameters"]), PluginStateProblem::damaged},
        {"no checksum", with ("checksum", {}), PluginStateProblem::damaged},
        {"a part longer than a state",
         with ("controller", juce::String::repeatedString ("AAAA", (int) (PluginState::maxBytes / 3 + 1))),
         PluginStateProblem::tooLarge},
    };
    for (const auto& c : cases)
    {
        // Built afresh for each case and as values rather than as JSON text, so the state reaches
        // the reader exactly as the case holds it. The raw pointers are not leaked: the juce::var
        // each one is wrapped in shares its ownership by reference count.
        auto* first = new juce::DynamicObject();
        first->setProperty ("instanceId", "e1");
        first->setProperty ("name", "Comp");
        first->setProperty ("state", c.state);
        auto* second = new juce::DynamicObject();
        second->setProperty ("instanceId", "e2");
        second->setProperty ("name", "EQ");
        second->setProperty ("state", good);
        auto* track = new juce::DynamicObject();
        track->setProperty ("type", "Audio");
        track->setProperty ("id", "b1");
        track->setProperty ("plugins", juce::Array<juce::var> {juce::var (first), juce::var (second)});
        auto* root = new juce::DynamicObject();
        root->setProperty ("schemaVersion", 3);
        root->setProperty ("tracks", juce::Array<juce::var> {juce::var (track)});

        juce::String error;
        const auto edit = load (juce::var (root), &error);
        // Spoilt settings must not refuse the load, in contrast to a member of the wrong shape
        // elsewhere in a track. The insert keeps its identity and carries the reason in its state
        // problem.
        ASSERT_NE (edit, nullptr) << c.what << ": " << error;
        const auto& spoiltInsert = storedInsert (*edit, "b1", 0);
        EXPECT_EQ (spoiltInsert.getInstanceId(), "e1") << c.what;
        EXPECT_EQ (spoiltInsert.getState(), nullptr) << c.what;
        EXPECT_EQ (spoiltInsert.getStateProblem(), c.problem) << c.what;
        const auto& goodInsert = storedInsert (*edit, "b1", 1);
        ASSERT_NE (goodInsert.getState(), nullptr) << c.what;
        // The second insert is compared with a state rebuilt from the same sizes and seed, which
        // shows that trouble with the first one does not spread to its neighbour.
        EXPECT_TRUE (*goodInsert.getState() == *makeSettings (600, 40, 7)) << c.what;
    }
}

TEST (SessionCoreBucketInsertSettings, ThePartsTogetherAreBoundedAndAnEmptyStateIsNone)
{
    // Writes a state as a plug-in record, puts in the given checksum and reads it into a fresh
    // insert, without an edit or a repository. Since the callers pass the matching checksum, the
    // size or the emptiness decides the result and not damage.
    const auto read = [] (const PluginState& state, const juce::String& checksum)
    {
        auto record = pluginStateRecord::write (state);
        record.getDynamicObject()->setProperty ("checksum", checksum);
        auto* plugin = new juce::DynamicObject();
        plugin->setProperty ("state", record);
        TrackPluginInstance insert ("e1", pluginEntry ("/plugins/Comp.vst3"), ChannelsFormat::Stereo,
                                    ChannelsFormat::Stereo);
        pluginStateRecord::read (juce::var (plugin), insert);
        return insert;
    };

    // Each part within the bound, the parts together beyond it.
    PluginState large;
    // With h for half of maxBytes, the parts are h + 1, h - 8 and 8 bytes, which is one byte more
    // than the bound. No part comes near the bound by itself, so checking them one at a time would
    // let this through.
    large.component = stateBytes (PluginState::maxBytes / 2 + 1, 1);
    large.controller = stateBytes (PluginState::maxBytes / 2 - 8, 2);
    large.parameters = stateBytes (8, 3);
    const auto tooLarge = read (large, pluginStateRecord::checksumOf (large));
    EXPECT_EQ (tooLarge.getState(), nullptr);
    EXPECT_EQ (tooLarge.getStateProblem(), PluginStateProblem::tooLarge);

    // One byte less brings the total to exactly maxBytes, which is still accepted. The checksum
    // has to be worked out again, as the shortened component would otherwise count as damaged.
    large.component.setSize (PluginState::maxBytes / 2);
    const auto atTheBound = read (large, pluginStateRecord::checksumOf (large));
    ASSERT_NE (atTheBound.getState(), nullptr);
    EXPECT_EQ (atTheBound.getState()->getTotalSize(), PluginState::maxBytes);

    // A state with three empty parts and a correct checksum reads as no settings at all, and
    // without a problem, so callers have just one form of "nothing stored" to deal with.
    const auto empty = read (PluginState {}, pluginStateRecord::checksumOf (PluginState {}));
    EXPECT_EQ (empty.getState(), nullptr);
    EXPECT_EQ (empty.getStateProblem(), PluginStateProblem::none);
}

TEST (SessionCoreBucketInsertSettings, OnesLargerThanAProjectKeepsFailTheSaveNamingTheInsert)
{
    const auto edit = makeEveryKindEdit();
    auto& inserts = TrackLookup::findTrackById (*edit, "b1")->getPlugins();
    // The total is maxBytes + 1 + 60, so 61 bytes over. The insert accepts the state; the limit
    // applies when the project is saved.
    ASSERT_TRUE (inserts.setState ("e1", makeSettings (PluginState::maxBytes, 1)));

    juce::String error;
    const auto value = SessionCorePersistenceRepository().serialize (*edit, &error);
    // The message gives the insert's name and the track's, not their ids, so a user can find the
    // plug-in. Reading is milder: there, settings that are too large are left out and the project
    // still opens.
    EXPECT_EQ (error, "Plug-in settings are larger than 16 MB, the most a project keeps of a plug-in: Comp on Dialog");
    // The value comes back with the insert but without its state, so the error string is the only
    // sign that something is missing. A caller that wrote this value out regardless would lose the
    // settings.
    EXPECT_FALSE (value["tracks"][0]["plugins"][0].hasProperty ("state"));
}
} // namespace
