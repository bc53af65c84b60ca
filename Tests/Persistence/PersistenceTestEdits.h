/*
 * Builds in-memory edits whose ids and values are fixed, and compares two edits with gtest
 * expectations. The steps share those ids: makeEveryKindEdit creates track "b1" and plug-in
 * instance "e1", and addAutomationAndVideo then adds automation points under the same two ids, so
 * it expects an edit from the former. The comparisons take the edit as built first and the edit as
 * read back second, an order that matters for custom colours. A full comparison needs both
 * expectEditsEqual, for tracks, aux families and plug-in parameters, and expectProjectDataEqual,
 * for settings, automation and videos.
 */
#pragma once

#include "Automation/AutomationManager.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/AuxTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/FolderTrack.h"
#include "Model/GroupFolder.h"
#include "Model/RecordTrack.h"
#include "Model/Shot.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackHierarchy.h"
#include "Model/TrackLifecycleService.h"
#include "Model/TransportState.h"
#include "Model/Video.h"
#include "Model/VideoFile.h"
#include "Model/VideoTrackState.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Edits with fixed ids built straight from the model, so that written texts are stable,
// and a field-by-field comparison of two edits for round trips.

namespace persistencetest
{
/** A mono WAV of two seconds at 48 kHz, written once per process. */
inline juce::File fixtureAudio()
{
    // A function-local static: the first call creates the folder, and later calls in the same
    // process get the same path from it.
    static const test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("fixture.wav");
    // The existence check is what limits writing to one time. 96000 frames at 48000 Hz make the
    // two seconds, and i % 5 steps the samples through -0.5, -0.25, 0, 0.25 and 0.5. The check is
    // an EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    if (! file.existsAsFile())
        EXPECT_TRUE (test::writeFloatWavFile (file, 1, 96000, 48000.0,
                                              [] (int, juce::int64 i) { return 0.25f * (float) (i % 5) - 0.5f; }));
    return file;
}

/** Attaches the tracks with their stored ids and commits the hierarchy. */
inline void attach (Edit& edit, const std::vector<std::pair<std::shared_ptr<Track>, juce::String>>& tracks,
                    const TrackHierarchy::TrackIdList& rootOrder, const TrackHierarchy::FolderChildrenMap& children)
{
    // A failing ASSERT leaves only attach, not its caller, so the rest of the build still runs on
    // a partly filled edit and may report further failures.
    for (const auto& [track, id] : tracks)
    {
        // The stored id is set before the track joins the edit, so the edit takes it in under the
        // id that rootOrder and children use.
        ASSERT_TRUE (track->setIdForImport (id)) << id;
        ASSERT_TRUE (edit.getTrackLifecycleService().addImportedTrack (track)) << id;
    }
    // The hierarchy refers to tracks by id alone, so it is applied once every track is in the
    // edit.
    ASSERT_TRUE (edit.getTrackLifecycleService().applyHierarchy (TrackHierarchy (rootOrder, children)));
}

/** A clip on the file (unresolved without one) with the audio id, a fixed id and a name. */
inline std::shared_ptr<AudioClip> clip (const juce::String& id, const juce::String& audioFileId, int64_t fileStart,
                                        int64_t start, int64_t end, const std::shared_ptr<AudioFile>& file = nullptr)
{
    // With a file, the factory gets no audio id; without one, the id is all that links the clip to
    // its audio.
    auto c = file != nullptr ? AudioClip::create (file, fileStart, start, end)
                             : AudioClip::createUnresolved (audioFileId, fileStart, start, end);
    // Gives a clip made from a file its audio id; for an unresolved clip this repeats the id
    // already passed to the factory. An empty id skips the call.
    if (audioFileId.isNotEmpty())
        EXPECT_TRUE (c->setAudioFileId (audioFileId));
    // Sets the given id on the clip, because texts written from the edit and the crossfade that
    // names its two clips both depend on it. The name follows from it: "d1" gives "Take d1".
    EXPECT_TRUE (c->setIdForRestore (id));
    c->setName ("Take " + id);
    c->setSampleRate (48000.0);
    return c;
}

// Describes a plug-in by its path, with a constant name and maker. The identifier is derived from
// the path, so "/plugins/Comp.vst3" gives "VST3:/plugins/Comp.vst3", and two entries from here
// differ exactly when their paths do.
inline PluginCatalogEntry pluginEntry (const juce::String& path)
{
    return {"VST3:" + path, "Comp", "Maker", path, PluginFileFormat::VST3};
}

/** One track of every kind: group folder DIR ("a1") holding audio "b1" (two clips with
    fades, gain points and a crossfade, an insert, a send to the bus), record "b2" (armed,
    custom colour) and the aux bus "b5" of family "fa"; folder "c1" holding aux "c2" (output
    to "b1") and a plain track of the unset type "c3". The clips' audio id is given; their
    file is opened from the path when there is one (the clips are unresolved without). */
inline std::shared_ptr<Edit> makeEveryKindEdit (const juce::String& audioFileId = "f1",
                                                const juce::File& media = fixtureAudio())
{
    // A default-constructed juce::File as media stands for "no file" and leaves this null, which
    // makes clip() create unresolved clips. Otherwise both clips share this one AudioFile.
    const auto file = media != juce::File() ? AudioFile::get (media) : nullptr;
    auto edit = std::make_shared<Edit>();
    // The family goes in first under the fixed id "fa", which the bus track created below names.
    EXPECT_TRUE (edit->getAuxBuses().appendRestoredFamily ({"fa", "Verb"}));

    // The lookup result is dereferenced at once, so "DIR" must be a key that the model defines.
    auto dir = TrackGroupFolder::create (*findGroupFolderByKey ("DIR"), nullptr);
    dir->setActive (false);
    auto audio = std::make_shared<AudioTrack> ("Dialog");
    audio->setFormat (ChannelsFormat::Mono);
    auto record = std::make_shared<RecordTrack> ("Booth");
    // The alpha here is 0x80, not opaque. expectEditsEqual raises the first edit's alpha to 255
    // before comparing, so a reloaded track matches with 0xff1a2b3c.
    record->setCustomColour (juce::Colour (0x801a2b3c));
    // 120.5 has an exact float representation, so the strict equality in expectEditsEqual is not
    // upset by rounding.
    record->setHeight (120.5f);
    auto bus = std::make_shared<AuxBusTrack> ("Verb DIR", "fa", "DIR");
    auto folder = std::make_shared<FolderTrack> (nullptr, "Stems");
    auto aux = std::make_shared<AuxTrack> ("Aux");
    aux->setFormat (ChannelsFormat::FiveOne);
    auto plain = std::make_shared<Track> ("Plain");

    // Gives the tracks their ids and puts them under the two root folders. The steps below address
    // tracks as "b1", "b2" and "b5" through the edit, so they have to come after this.
    attach (*edit,
            {{dir, "a1"}, {audio, "b1"}, {record, "b2"}, {bus, "b5"}, {folder, "c1"}, {aux, "c2"}, {plain, "c3"}},
            {"a1", "c1"}, {{"a1", {"b1", "b2", "b5"}}, {"c1", {"c2", "c3"}}});

    // The arm state is written through the edit state by track id, whereas expectEditsEqual reads
    // it from the track itself.
    edit->getEditState().setTrackArmState ("b2", (int) TrackArmState::Armed);
    aux->setOutput (audio);
    audio->addSend (Send::create (bus, {}));
    // Registers the level control of the send from "b1" to "b5" as a separate step after adding
    // the send. trackControls lists the keys of such controls, so an edit that comes back without
    // this one fails the comparison.
    edit->registerTrackSendVolumeParameter ("b1", "b5", bus->getName());
    // The instance id "e1" links three things: this insert, the threshold parameter registered
    // below, and the automation lane that addAutomationAndVideo fills.
    TrackPluginInstance insert ("e1", pluginEntry ("/plugins/Comp.vst3"), ChannelsFormat::Mono, ChannelsFormat::Mono);
    EXPECT_TRUE (audio->getPlugins().appendRestored (insert));
    // The definition is written by hand, with a range of -60 to 0 and a default of -12, so the
    // registration does not depend on a plug-in supplying its parameters.
    ParameterDefinition threshold;
    threshold.key = "threshold";
    threshold.displayName = "Threshold";
    threshold.range = juce::NormalisableRange<float> (-60.0f, 0.0f);
    threshold.defaultValue = -12.0f;
    edit->registerPluginParameter ("e1", threshold);

    // The clip reads from file frame 100 for 48000 frames, up to frame 48100. The second one reads
    // from 1000 to 49000. Both stay within the 96000 frames of fixtureAudio.
    auto first = clip ("d1", audioFileId, 100, 0, 48000, file);
    first->setFadeInLength (480, FadeCurveType::Linear, 2.0f);
    first->setFadeOutLength (960, FadeCurveType::ConstantPower, 1.5f);
    ClipGainEnvelope envelope;
    // The clip covers samples 0 up to but not including 48000, so the last point, at 47999, sits
    // on its final sample. The gains 0.5, 0.25 and 0.75 are exact in binary.
    envelope.setInternalPoints ({{0, 0.5f}, {24000, 0.25f}, {47999, 0.75f}});
    first->setClipGainEnvelope (envelope);
    auto second = clip ("d2", audioFileId, 1000, 48000, 96000, file);
    second->setFadeOutLength (100, FadeCurveType::ExponentialIn, 3.0f);
    // The clips meet at sample 48000 without gap or overlap, and that is the cut sample of the
    // crossfade below.
    audio->replaceClips ({first, second});
    // A half length of 240 around the cut at 48000 makes the crossfade run from 47760 to 48240.
    // The second clip starts at file frame 1000, so there is source material for the 240 samples
    // before its start.
    TrackCrossfade crossfade ("d1", "d2", 48000, 240, FadeCurveType::ExponentialOut, 2.0f);
    EXPECT_TRUE (crossfade.setIdForRestore ("d9"));
    // The crossfade names its clips by id, so the clips are put on the track first. The size check
    // below shows that the track kept it.
    audio->replaceCrossfades ({crossfade});
    EXPECT_EQ (audio->getCrossfades().size(), 1u);

    edit->getEditState().getProjectSettings().setProjectName ("Reel 1");
    edit->setWorkingDirectory ("/projects/reel1");
    return edit;
}

/** Mounts source frames 10 .. 110 of the file at frame 0 as video "71", with the shots "Wide"
    (id "81", frames 0 .. 40) and "Close" (id "82", 40 .. 100). */
inline void mountVideoWithTwoShots (Edit& edit, const juce::File& file)
{
    // Source frames 10 to 110 and timeline frames 0 to 100 both span 100 frames, so picture and
    // timeline run at the same length. The last argument is the source's full duration, which the
    // out frame 110 just reaches.
    Video video ("71", std::make_shared<VideoFile> ("v0", file, file.getFileNameWithoutExtension()), 10, 110, 0, 100,
                 110);
    // Each shot is created with the id of the video it belongs to, "71". The two meet at frame 40
    // and together fill the video's 100 timeline frames.
    auto a = std::make_shared<Shot> ("71", 0, 40, "Wide");
    auto b = std::make_shared<Shot> ("71", 40, 100, "Close");
    EXPECT_TRUE (a->setIdForRestore ("81"));
    EXPECT_TRUE (b->setIdForRestore ("82"));
    EXPECT_TRUE (video.setShotsForRestore ({a, b}));
    EXPECT_TRUE (edit.getVideoTrackState().setVideos ({std::move (video)}));
}

/** Adds automation points to the audio track's volume and a mounted video with two shots. */
inline void addAutomationAndVideo (Edit& edit)
{
    const auto volume = ParameterId::fromTrackId ("b1", "native.volume");
    // The points lie at the start and one second in at 48 kHz. Their values 0.25 and 0.75 are
    // exact floats, which suits the strict comparison in expectAutomationEqual.
    EXPECT_TRUE (edit.getAutomationManager().restoreCommittedPoints (volume, {{0, 0.25f}, {48000, 0.75f}}));
    const auto threshold = ParameterId::fromPluginId ("e1", "threshold");
    EXPECT_TRUE (edit.getAutomationManager().restoreCommittedPoints (threshold, {{10, 1.0f}}));
    // A literal path, unlike the temporary folder of fixtureAudio, is the same on each run. The
    // video file's name derived from it is "picture".
    mountVideoWithTwoShots (edit, juce::File ("/media/picture.mov"));
}

//==============================================================================
inline void expectClipsEqual (const AudioClip& a, const AudioClip& b)
{
    // Numbers are compared exactly, without tolerance, and every difference is reported because
    // none of the checks is fatal. The audio is compared by its id only, so a resolved and an
    // unresolved clip with the same id and fields count as equal.
    EXPECT_EQ (a.getId(), b.getId());
    EXPECT_EQ (a.getAudioFileId(), b.getAudioFileId());
    EXPECT_EQ (a.getName(), b.getName());
    EXPECT_EQ (a.getFileStartSample(), b.getFileStartSample());
    EXPECT_EQ (a.getSessionStartSample(), b.getSessionStartSample());
    EXPECT_EQ (a.getSessionEndSample(), b.getSessionEndSample());
    EXPECT_EQ (a.getSampleRate(), b.getSampleRate());
    EXPECT_EQ (a.getFadeIn().lengthSamples, b.getFadeIn().lengthSamples);
    EXPECT_EQ (a.getFadeIn().curveType, b.getFadeIn().curveType);
    EXPECT_EQ (a.getFadeIn().curveExponent, b.getFadeIn().curveExponent);
    EXPECT_EQ (a.getFadeOut().lengthSamples, b.getFadeOut().lengthSamples);
    EXPECT_EQ (a.getFadeOut().curveType, b.getFadeOut().curveType);
    EXPECT_EQ (a.getFadeOut().curveExponent, b.getFadeOut().curveExponent);
    EXPECT_TRUE (ClipGainEnvelope::arePointsEqual (a.getClipGainEnvelope().getInternalPoints(),
                                                   b.getClipGainEnvelope().getInternalPoints()))
        << a.getId();
}

/** The keys of the track's parameters (its native controls and send levels), in key order. */
inline std::vector<juce::String> trackControls (const Edit& edit, const juce::String& trackId)
{
    // The order is the one in which the store returns the definitions; nothing is sorted here, so
    // comparing two results also compares that order.
    std::vector<juce::String> keys;
    for (const auto& definition : edit.getParameterStore().getTrackParameters (trackId))
        keys.push_back (definition.key);
    return keys;
}

/** Every persisted field of two edits, ids and order included, and the controls each track
    has from them. */
inline void expectEditsEqual (const Edit& a, const Edit& b)
{
    // Tracks are paired by their position in the hierarchy order, not by id, so a moved track
    // shows up as a series of differences.
    const auto tracksA = a.getTracksInHierarchyOrder();
    const auto tracksB = b.getTracksInHierarchyOrder();
    // The loops index both sides with one counter, so unequal counts must stop the function. Any
    // ASSERT further down does the same and leaves the remaining tracks, families and
    // registrations uncompared.
    ASSERT_EQ (tracksA.size(), tracksB.size());
    EXPECT_EQ (a.getTrackHierarchy().getRootOrderTrackIds(), b.getTrackHierarchy().getRootOrderTrackIds());
    EXPECT_EQ (a.getTrackHierarchy().getChildrenOrderByFolderId(), b.getTrackHierarchy().getChildrenOrderByFolderId());

    for (size_t i = 0; i < tracksA.size(); ++i)
    {
        const auto& x = *tracksA[i];
        const auto& y = *tracksB[i];
        // Adds the track's name to each failure reported during this pass of the loop, including
        // those raised inside expectClipsEqual.
        SCOPED_TRACE (x.getName().toStdString());
        EXPECT_EQ (x.getId(), y.getId());
        EXPECT_EQ (x.getName(), y.getName());
        EXPECT_EQ (x.getType(), y.getType());
        EXPECT_EQ (x.getFormat(), y.getFormat());
        EXPECT_EQ (trackControls (a, x.getId()), trackControls (b, y.getId()));
        EXPECT_EQ (x.getHeight(), y.getHeight());
        EXPECT_EQ (x.getArmState(), y.getArmState());
        EXPECT_EQ (x.getCustomColour().has_value(), y.getCustomColour().has_value());
        if (x.getCustomColour() && y.getCustomColour())
        {
            // The comparison is one-sided: a's colour is made opaque and b's is taken as it is.
            // 0x801a2b3c in a therefore matches 0xff1a2b3c in b, and swapping the edits would
            // fail.
            EXPECT_EQ (x.getCustomColour()->withAlpha ((juce::uint8) 255), *y.getCustomColour());
        }
        // The output is held weakly and may be absent or gone; both cases compare as an empty id.
        // Ids are compared rather than pointers because each edit has its own track objects.
        const auto outX = x.getOutput().lock();
        const auto outY = y.getOutput().lock();
        EXPECT_EQ (outX != nullptr ? outX->getId() : "", outY != nullptr ? outY->getId() : "");
        // Sends are paired by position and compared by destination id, which needs every
        // destination track to be alive while this runs.
        ASSERT_EQ (x.getSends().size(), y.getSends().size());
        for (size_t s = 0; s < x.getSends().size(); ++s)
            EXPECT_EQ (x.getSends()[s]->getDestination().lock()->getId(),
                       y.getSends()[s]->getDestination().lock()->getId());
        ASSERT_EQ (x.getPlugins().size(), y.getPlugins().size());
        for (int p = 0; p < x.getPlugins().size(); ++p)
        {
            EXPECT_EQ (x.getPlugins().getInstances()[(size_t) p].getInstanceId(),
                       y.getPlugins().getInstances()[(size_t) p].getInstanceId());
            EXPECT_EQ (x.getPlugins().getInstances()[(size_t) p].getEntry(),
                       y.getPlugins().getInstances()[(size_t) p].getEntry());
            const auto& stateX = x.getPlugins().getInstances()[(size_t) p].getState();
            const auto& stateY = y.getPlugins().getInstances()[(size_t) p].getState();
            // Both states must be present or both absent. Stopping here on a mismatch keeps the
            // dereference below from meeting a null on one side, and the contents are compared,
            // not the pointers.
            ASSERT_EQ (stateX != nullptr, stateY != nullptr);
            if (stateX != nullptr)
                EXPECT_TRUE (*stateX == *stateY);
        }
        // The type of x decides which extra fields are compared. The ASSERT on the second cast
        // stops the function before a y of another type would be dereferenced.
        if (const auto* folder = dynamic_cast<const TrackGroupFolder*> (&x))
        {
            const auto* other = dynamic_cast<const TrackGroupFolder*> (&y);
            ASSERT_NE (other, nullptr);
            EXPECT_EQ (folder->getGroupFolder().key, other->getGroupFolder().key);
            EXPECT_EQ (folder->isActive(), other->isActive());
        }
        if (const auto* bus = dynamic_cast<const AuxBusTrack*> (&x))
        {
            const auto* other = dynamic_cast<const AuxBusTrack*> (&y);
            ASSERT_NE (other, nullptr);
            EXPECT_EQ (bus->getAuxBusFamilyId(), other->getAuxBusFamilyId());
            EXPECT_EQ (bus->getGroupFolderKey(), other->getGroupFolderKey());
        }
        EXPECT_EQ (x.isAudioTrack(), y.isAudioTrack());
        // The static_casts below rely on isAudioTrack being true for both tracks. A mismatch has
        // been reported by the line above and skips the block.
        if (x.isAudioTrack() && y.isAudioTrack())
        {
            const auto& clipsX = static_cast<const AudioTrack&> (x).getClips();
            const auto& clipsY = static_cast<const AudioTrack&> (y).getClips();
            ASSERT_EQ (clipsX.size(), clipsY.size());
            for (size_t c = 0; c < clipsX.size(); ++c)
                expectClipsEqual (*clipsX[c], *clipsY[c]);
            // The clip ids in a crossfade point at clips of the same track, whose own ids were
            // compared just before.
            const auto& fadesX = static_cast<const AudioTrack&> (x).getCrossfades();
            const auto& fadesY = static_cast<const AudioTrack&> (y).getCrossfades();
            ASSERT_EQ (fadesX.size(), fadesY.size());
            for (size_t c = 0; c < fadesX.size(); ++c)
            {
                EXPECT_EQ (fadesX[c].getId(), fadesY[c].getId());
                EXPECT_EQ (fadesX[c].getLeftClipId(), fadesY[c].getLeftClipId());
                EXPECT_EQ (fadesX[c].getRightClipId(), fadesY[c].getRightClipId());
                EXPECT_EQ (fadesX[c].getCutSample(), fadesY[c].getCutSample());
                EXPECT_EQ (fadesX[c].getHalfLengthSamples(), fadesY[c].getHalfLengthSamples());
                EXPECT_EQ (fadesX[c].getCurveType(), fadesY[c].getCurveType());
                EXPECT_EQ (fadesX[c].getCurveExponent(), fadesY[c].getCurveExponent());
            }
        }
    }

    ASSERT_EQ (a.getAuxBuses().getFamilies().size(), b.getAuxBuses().getFamilies().size());
    for (size_t f = 0; f < a.getAuxBuses().getFamilies().size(); ++f)
    {
        EXPECT_EQ (a.getAuxBuses().getFamilies()[f].id, b.getAuxBuses().getFamilies()[f].id);
        EXPECT_EQ (a.getAuxBuses().getFamilies()[f].name, b.getAuxBuses().getFamilies()[f].name);
    }

    // Registrations are paired by position, so both edits must list them in the same order.
    const auto registrationsA = a.getPluginParameterRegistry().getAllRegistrations();
    const auto registrationsB = b.getPluginParameterRegistry().getAllRegistrations();
    ASSERT_EQ (registrationsA.size(), registrationsB.size());
    for (size_t r = 0; r < registrationsA.size(); ++r)
    {
        EXPECT_EQ (registrationsA[r].pluginInstanceId, registrationsB[r].pluginInstanceId);
        EXPECT_EQ (registrationsA[r].definition.key, registrationsB[r].definition.key);
        EXPECT_EQ (registrationsA[r].definition.displayName, registrationsB[r].definition.displayName);
        // The range is compared by its two ends; the interval and skew that
        // juce::NormalisableRange also holds take no part.
        EXPECT_EQ (registrationsA[r].definition.range.start, registrationsB[r].definition.range.start);
        EXPECT_EQ (registrationsA[r].definition.range.end, registrationsB[r].definition.range.end);
        EXPECT_EQ (registrationsA[r].definition.defaultValue, registrationsB[r].definition.defaultValue);
        EXPECT_EQ (registrationsA[r].definition.isDiscrete, registrationsB[r].definition.isDiscrete);
    }
}

/** Project settings and working directory. */
inline void expectSettingsEqual (const Edit& a, const Edit& b)
{
    EXPECT_EQ (a.getEditState().getSessionStartTimecode(), b.getEditState().getSessionStartTimecode());
    EXPECT_EQ (a.getEditState().getProjectOutputFormat(), b.getEditState().getProjectOutputFormat());
    EXPECT_EQ (a.getEditState().getProjectSampleRate(), b.getEditState().getProjectSampleRate());
    EXPECT_EQ (a.getEditState().getFrameRate(), b.getEditState().getFrameRate());
    // The sample rate and frame rate are held in the transport as well as in the edit state.
    // Checking both catches a load that sets one and leaves the other behind.
    EXPECT_EQ (a.getTransport()->sampleRate.load(), b.getTransport()->sampleRate.load());
    EXPECT_EQ (a.getTransport()->frameRate.load(), b.getTransport()->frameRate.load());
    // Every project setting, as the settings window shows them.
    EXPECT_TRUE (a.getEditState().getProjectSettings().getRoot().isEquivalentTo (
        b.getEditState().getProjectSettings().getRoot()))
        << a.getEditState().getProjectSettings().getRoot().toXmlString() << "\n"
        << b.getEditState().getProjectSettings().getRoot().toXmlString();
    EXPECT_EQ (a.getWorkingDirectory(), b.getWorkingDirectory());
}

/** Every lane's committed points. */
inline void expectAutomationEqual (const Edit& a, const Edit& b)
{
    // Lanes are matched by parameter id, so the two edits may list them in different orders. The
    // count is compared first because the loop visits only a's ids and would not notice an
    // additional lane in b.
    const auto lanesA = a.getAutomationManager().getRegisteredParameterIds();
    ASSERT_EQ (lanesA.size(), b.getAutomationManager().getRegisteredParameterIds().size());
    for (const auto& id : lanesA)
    {
        const auto pointsA = a.getAutomationManager().getCommittedPoints (id);
        const auto pointsB = b.getAutomationManager().getCommittedPoints (id);
        ASSERT_EQ (pointsA.size(), pointsB.size()) << id.toString();
        for (size_t p = 0; p < pointsA.size(); ++p)
        {
            EXPECT_EQ (pointsA[p].sample, pointsB[p].sample);
            EXPECT_EQ (pointsA[p].value, pointsB[p].value);
        }
    }
}

/** The mounted videos and their shots. */
inline void expectVideosEqual (const Edit& a, const Edit& b)
{
    const auto& videosA = a.getVideoTrackState().getVideos();
    const auto& videosB = b.getVideoTrackState().getVideos();
    ASSERT_EQ (videosA.size(), videosB.size());
    for (size_t v = 0; v < videosA.size(); ++v)
    {
        EXPECT_EQ (videosA[v].getId(), videosB[v].getId());
        // The file behind the video is compared by its own id and by its location, separately from
        // the id of the video that uses it.
        EXPECT_EQ (videosA[v].getFile()->getId(), videosB[v].getFile()->getId());
        EXPECT_EQ (videosA[v].getFile()->getFile(), videosB[v].getFile()->getFile());
        EXPECT_EQ (videosA[v].getSourceInFrame(), videosB[v].getSourceInFrame());
        EXPECT_EQ (videosA[v].getSourceOutFrame(), videosB[v].getSourceOutFrame());
        EXPECT_EQ (videosA[v].getTimelineInFrame(), videosB[v].getTimelineInFrame());
        EXPECT_EQ (videosA[v].getTimelineOutFrame(), videosB[v].getTimelineOutFrame());
        EXPECT_EQ (videosA[v].getSourceDurationFrames(), videosB[v].getSourceDurationFrames());
        ASSERT_EQ (videosA[v].getShots().size(), videosB[v].getShots().size());
        for (size_t s = 0; s < videosA[v].getShots().size(); ++s)
        {
            EXPECT_EQ (videosA[v].getShots()[s]->getId(), videosB[v].getShots()[s]->getId());
            EXPECT_EQ (videosA[v].getShots()[s]->getName(), videosB[v].getShots()[s]->getName());
            EXPECT_EQ (videosA[v].getShots()[s]->getStartFrame(), videosB[v].getShots()[s]->getStartFrame());
            EXPECT_EQ (videosA[v].getShots()[s]->getEndFrame(), videosB[v].getShots()[s]->getEndFrame());
        }
    }
}
/** Settings, automation and videos. */
inline void expectProjectDataEqual (const Edit& a, const Edit& b)
{
    // A fatal failure in one of these calls ends that call only, so the other two comparisons
    // still run and report.
    expectSettingsEqual (a, b);
    expectAutomationEqual (a, b);
    expectVideosEqual (a, b);
}
} // namespace persistencetest
