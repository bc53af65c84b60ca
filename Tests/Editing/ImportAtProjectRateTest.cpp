#include "Audio/RateConvertedCopy.h"
#include "Audio/SampleRateConversionJob.h"
#include "Editing/ImportClipFromDraftCommand.h"
#include "Editing/SelectionManager.h"
#include "EditingTestSupport.h"
#include "Model/EditState.h"
#include "Model/ImportClipAction.h"
#include "Model/PeakCacheManager.h"
#include "Persistence/AudioPersistenceRepository.h"
#include "Persistence/PersistenceService.h"
#include "Persistence/ProjectAudioService.h"
#include "Platform/FileTimes.h"
#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** Renders [start, start + length) of the track at the project's rate and checks that every
    channel plays the tone file from its first sample: the 1 kHz sine of that channel, in time
    with the clip's start, with everything else more than 90 dB below it. */
void expectTrackPlaysTone (const AudioTrack& track, int64_t start, int64_t length, double rate, int channels)
{
    juce::AudioBuffer<float> output (channels, (int) length);
    track.renderInto (output, start, false);
    const auto edge = (int64_t) (0.05 * rate); // the conversion filter's run-in and run-out
    for (int c = 0; c < channels; ++c)
    {
        SCOPED_TRACE ("channel " + juce::String (c));
        const auto tone = tonefit::fit (output.getReadPointer (c), edge, length - edge, tonefit::toneFrequency, rate);
        EXPECT_LT (tone.residualDb, -90.0);
        EXPECT_NEAR (tone.amplitude, tonefit::toneAmplitude (c), 1.0e-3);
        EXPECT_NEAR (tonefit::phaseDifference (tone.phase, tonefit::tonePhase (c)), 0.0, 0.01);
    }
}

/** A project folder "Project" (its saves in "Project/exports") holding the audio track A; the
    import command's conversions run here, to their end, as the application's host runs them
    on a thread. */
class ImportAtProjectRateTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        a = addAudioTrack ("A");
        edit.setWorkingDirectory (folder.getChildFile ("Project").getFullPathName());
        ASSERT_TRUE (folder.getChildFile ("Sources").createDirectory().wasOk());
    }

    void TearDown() override { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    std::unique_ptr<ImportClipFromDraftCommand> makeCommand (bool withConfirmation = false)
    {
        ImportClipFromDraftCommand::ConfirmationCallback confirm;
        if (withConfirmation)
            confirm = [this] (std::function<void()> continuation)
            {
                ++confirmations;
                pending = std::move (continuation);
            };
        ImportClipFromDraftCommand::Host host;
        host.convert = [this] (const ImportClipFromDraftCommand::RateConversion& request, std::function<void()> done)
        {
            requests.push_back (request);
            const auto outcome = SampleRateConversionJob::convert (request.source, request.copy, request.sampleRate, {},
                                                                   request.beforeMakingFile);
            // The copy is the project's own before it is placed: a first save takes it over
            // even when the import goes no further.
            EXPECT_TRUE (audio().isMediaOfThisSession (request.copy));
            if (outcome.kind == SampleRateConversionJob::Outcome::Kind::written)
                done();
            else
                failures.add (outcome.message);
            return true;
        };
        host.showFailure = [this] (const juce::String& reason) { failures.add (reason); };
        return std::make_unique<ImportClipFromDraftCommand> (edit, audio(), selection, confirm, host);
    }

    bool importAt (ImportClipFromDraftCommand& command, int64_t cursor,
                   std::optional<std::pair<int64_t, int64_t>> range = std::nullopt)
    {
        selection.setSelection ({a->getId()});
        if (range.has_value())
            edit.getEditState().setSelectionRange (range->first, range->second);
        else
            edit.getEditState().clearSelectionRange();
        edit.getEditState().setCursorSample (cursor);
        return command.perform (
            juce::ApplicationCommandTarget::InvocationInfo (ImportClipFromDraftCommand::importClipFromDraftId));
    }

    juce::File tone (double rate, int channels, double seconds)
    {
        const auto file = folder.getChildFile ("Sources/tone " + juce::String (rate) + " " + juce::String (channels) +
                                               "ch " + juce::String (seconds) + "s.wav");
        if (! file.existsAsFile())
        {
            EXPECT_TRUE (tonefit::writeToneFile (file, rate, channels, seconds));
        }
        return file;
    }

    /** Saves the edit into the project and opens it again with a service of its own: track A
        as it came back, or null (with a failure) when either step fails. */
    std::shared_ptr<AudioTrack> saveAndReopenA()
    {
        juce::String error;
        if (! persistence.saveEdit (edit, projectRoot(), &error))
        {
            ADD_FAILURE() << "save: " << error;
            return {};
        }
        reopening = std::make_unique<PersistenceService>();
        reopened = reopening->loadEdit (projectRoot(), &error);
        if (reopened == nullptr)
        {
            ADD_FAILURE() << "reopen: " << error;
            return {};
        }
        const auto track = reopened->getTrackMap().find (a->getId());
        return track == reopened->getTrackMap().end() ? nullptr : std::dynamic_pointer_cast<AudioTrack> (track->second);
    }

    ProjectAudioService& audio() { return persistence.getProjectAudioService(); }
    juce::File projectRoot() const { return folder.getChildFile ("Project/exports"); }
    juce::File media() const { return projectRoot().getChildFile ("Media/Audio Files"); }

    PersistenceService persistence;
    std::unique_ptr<PersistenceService> reopening;
    std::shared_ptr<Edit> reopened;
    SelectionManager selection {edit};
    std::shared_ptr<AudioTrack> a;
    std::vector<ImportClipFromDraftCommand::RateConversion> requests;
    juce::StringArray failures;
    int confirmations = 0;
    std::function<void()> pending;
};

// Every file goes on the track at the project's rate: at another rate as a copy in the
// project's media folder, made once and placed again by a second import; at the same rate
// as it is. The clip lasts the file's duration and plays its tone on every channel; the
// original is never written; undo takes the clips back and leaves the copy; a save and a
// reopen keep the clips on the copy.
TEST_F (ImportAtProjectRateTest, AFileAtAnyRateGoesOnTheTrackAtTheProjectsRate)
{
    constexpr double seconds = 0.5;
    for (const auto fileRate : {44100.0, 48000.0, 96000.0})
        for (const auto channels : {1, 2})
            for (const auto projectRate : {44100.0, 48000.0})
            {
                SCOPED_TRACE (juce::String (channels) + " channels at " + juce::String (fileRate) +
                              " Hz in a project at " + juce::String (projectRate) + " Hz");
                a->replaceClips ({});
                edit.getUndoManager().clearUndoHistory();
                requests.clear();
                edit.getEditState().setProjectSampleRate (projectRate);
                const auto file = tone (fileRate, channels, seconds);
                const auto original = bytesOf (file);
                const auto fileLength = (int64_t) std::llround (seconds * fileRate);
                ImportClipAction::run (edit, {file, 0, fileLength, fileRate, {}, false});
                const bool converted = fileRate != projectRate;

                auto command = makeCommand();
                ASSERT_TRUE (importAt (*command, 1000));
                ASSERT_EQ (a->getClips().size(), 1u);
                const auto clip = a->getClips()[0];
                const auto length = clip->getSessionEndSample() - clip->getSessionStartSample();
                EXPECT_EQ (clip->getSessionStartSample(), 1000);
                EXPECT_NEAR ((double) length, seconds * projectRate, 1.0);
                EXPECT_EQ (clip->getFileStartSample(), 0);
                EXPECT_EQ (clip->getSampleRate(), projectRate);
                EXPECT_EQ (clip->getFormat(), channels == 2 ? ChannelsFormat::Stereo : ChannelsFormat::Mono);
                EXPECT_EQ (requests.size(), converted ? 1u : 0u);

                const juce::File placed (clip->getAudioFilePath());
                if (converted)
                {
                    EXPECT_EQ (placed.getParentDirectory(), media());
                    const auto format = rateConvertedCopy::readWavFormat (placed);
                    ASSERT_TRUE (format.has_value());
                    EXPECT_EQ (format->sampleRate, projectRate);
                }
                else
                {
                    EXPECT_EQ (placed, file);
                }
                EXPECT_EQ (audio().resolveById (clip->getAudioFileId()).audioFile->getFilePath(),
                           placed.getFullPathName());
                expectTrackPlaysTone (*a, 1000, length, projectRate, channels);
                EXPECT_EQ (bytesOf (file), original);

                // A second import places the same copy again without converting anew.
                const auto copyWritten = platform::getLastModificationTimeMs (placed);
                ASSERT_TRUE (importAt (*command, 1000 + length + 500));
                ASSERT_EQ (a->getClips().size(), 2u);
                EXPECT_EQ (a->getClips()[1]->getAudioFilePath(), placed.getFullPathName());
                EXPECT_EQ (requests.size(), converted ? 1u : 0u);
                EXPECT_EQ (platform::getLastModificationTimeMs (placed), copyWritten);
                expectTrackPlaysTone (*a, 1000 + length + 500, length, projectRate, channels);

                {
                    const auto track = saveAndReopenA();
                    ASSERT_NE (track, nullptr);
                    ASSERT_EQ (track->getClips().size(), 2u);
                    for (const auto& reopenedClip : track->getClips())
                    {
                        EXPECT_FALSE (reopenedClip->isUnresolvedAudioReference());
                        EXPECT_EQ (reopenedClip->getAudioFilePath(), placed.getFullPathName());
                    }
                    expectTrackPlaysTone (*track, 1000, length, projectRate, channels);
                }

                EXPECT_TRUE (edit.getUndoManager().undo());
                EXPECT_TRUE (edit.getUndoManager().undo());
                EXPECT_TRUE (a->getClips().empty());
                EXPECT_TRUE (placed.existsAsFile());
                EXPECT_EQ (bytesOf (file), original);
            }
}

// The time selection that shortens an import, and the overlap question, count the project's
// samples: a range of a 96 kHz file is half as many samples in a 48 kHz project, and a
// second of a 44.1 kHz file reaches 48000 samples.
TEST_F (ImportAtProjectRateTest, TheSelectionAndTheOverlapCountTheProjectsSamples)
{
    edit.getEditState().setProjectSampleRate (48000.0);
    {
        // [0.1 s, 0.6 s) of the file: [4800, 28800) of its copy, 24000 samples.
        ImportClipAction::run (edit, {tone (96000.0, 2, 1.0), 9600, 57600, 96000.0, {}, false});
        const struct
        {
            const char* what;
            std::pair<int64_t, int64_t> selection;
            int64_t end;
        } cases[] = {
            {"a shorter selection shortens it", {2000, 14000}, 14000},
            {"a longer one does not lengthen it", {2000, 40000}, 26000},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            a->replaceClips ({});
            auto command = makeCommand();
            ASSERT_TRUE (importAt (*command, 0, c.selection));
            ASSERT_EQ (a->getClips().size(), 1u);
            const auto& clip = *a->getClips()[0];
            EXPECT_EQ (clip.getSessionStartSample(), 2000);
            EXPECT_EQ (clip.getSessionEndSample(), c.end);
            EXPECT_EQ (clip.getFileStartSample(), 4800);
            EXPECT_EQ (juce::File (clip.getAudioFilePath()).getParentDirectory(), media());
        }
    }

    // A clip at 47000 is past the file's 44100 samples but within the copy's 48000.
    ImportClipAction::run (edit, {tone (44100.0, 1, 1.0), 0, 44100, 44100.0, {}, false});
    for (const auto& [existingStart, asked] : {std::pair<int64_t, bool> {47000, true}, {48000, false}})
    {
        SCOPED_TRACE ("a clip at " + juce::String (existingStart));
        a->replaceClips ({});
        addClip (*a, existingStart, existingStart + 1000);
        confirmations = 0;
        pending = nullptr;
        auto command = makeCommand (true);
        ASSERT_TRUE (importAt (*command, 0));
        EXPECT_EQ (confirmations, asked ? 1 : 0);
        if (asked)
        {
            EXPECT_EQ (a->getClips().size(), 1u) << "nothing changes before the answer";
            ASSERT_NE (pending, nullptr);
            pending();
        }
        auto ranges = audiotracktest::rangesOf (*a);
        std::sort (ranges.begin(), ranges.end());
        const auto expected =
            asked ? audiotracktest::Ranges {{0, 48000}} : audiotracktest::Ranges {{0, 48000}, {48000, 49000}};
        EXPECT_EQ (ranges, expected);
    }
}

// The copy removed while the overwrite question was open: nothing is cleared, the history
// is as it was, and the import says why and how to make the copy again.
TEST_F (ImportAtProjectRateTest, ACopyGoneWhileTheQuestionWasOpenClearsNothingAndSaysWhy)
{
    edit.getEditState().setProjectSampleRate (48000.0);
    ImportClipAction::run (edit, {tone (44100.0, 2, 0.5), 0, 22050, 44100.0, {}, false});
    addClip (*a, 0, 30000);
    addClip (*a, 30000, 40000);
    const auto before = editingtest::TrackContent::of (*a);

    auto command = makeCommand (true);
    ASSERT_TRUE (importAt (*command, 1000));
    ASSERT_EQ (requests.size(), 1u);
    ASSERT_NE (pending, nullptr);
    ASSERT_TRUE (requests[0].copy.deleteFile());
    pending();

    EXPECT_EQ (editingtest::TrackContent::of (*a), before);
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    EXPECT_FALSE (edit.getUndoManager().canRedo());
    ASSERT_EQ (failures.size(), 1);
    EXPECT_EQ (failures[0], "Nothing was imported: the copy of \"tone 44100 2ch 0.5s.wav\" at the project's rate is "
                            "no longer there (it was moved or deleted after it was made). Import again to make it "
                            "anew.");
}

// Without a project folder the copy has nowhere to go: the import says why and places
// nothing, converts nothing and registers nothing.
TEST_F (ImportAtProjectRateTest, WithoutAProjectFolderTheImportSaysWhyAndPlacesNothing)
{
    edit.setWorkingDirectory ({});
    edit.getEditState().setProjectSampleRate (48000.0);
    ImportClipAction::run (edit, {tone (44100.0, 2, 0.5), 0, 22050, 44100.0, {}, false});

    auto command = makeCommand();
    EXPECT_FALSE (importAt (*command, 0));
    EXPECT_TRUE (a->getClips().empty());
    EXPECT_TRUE (requests.empty());
    EXPECT_TRUE (persistence.getAudioRepository().createSnapshot().empty());
    ASSERT_EQ (failures.size(), 1);
    EXPECT_EQ (failures[0], "\"tone 44100 2ch 0.5s.wav\" is at 44.1 kHz and the project at 48 kHz: it goes in as a "
                            "copy at the project's rate, which needs the project's folder. Open or create a project "
                            "to import it.");
}

// A clip that an older program placed on a file at another rate opens as it was saved: on
// that file, with its range; nothing is converted.
TEST_F (ImportAtProjectRateTest, AClipPlacedAtAnotherRateBeforeOpensAsItIs)
{
    edit.getEditState().setProjectSampleRate (48000.0);
    const auto file = tone (44100.0, 2, 0.5);
    const auto id = audio().promoteForProject (file, PromoteFailurePolicy::Fail).audioFileId;
    ASSERT_TRUE (id.isNotEmpty());
    auto clip = AudioClip::create (AudioFile::get (file), 100, 5000, 5000 + 20000);
    clip->setAudioFileId (id);
    clip->setSampleRate (44100.0);
    a->replaceClips ({clip});

    const auto track = saveAndReopenA();
    ASSERT_NE (track, nullptr);
    ASSERT_EQ (track->getClips().size(), 1u);
    const auto& kept = *track->getClips()[0];
    EXPECT_EQ (kept.getAudioFilePath(), file.getFullPathName());
    EXPECT_EQ (kept.getFileStartSample(), 100);
    EXPECT_EQ (kept.getSessionStartSample(), 5000);
    EXPECT_EQ (kept.getSessionEndSample(), 25000);
    EXPECT_FALSE (media().exists());
}
} // namespace
