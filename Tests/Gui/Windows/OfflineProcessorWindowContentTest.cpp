#include "../../Audio/InProcessTestProcessor.h"
#include "../../Audio/LayoutTestProcessor.h"
#include "../../Audio/OfflineRenderTestSupport.h"
#include "../../Model/EditTestSupport.h"
#include "../Components/Track/Automation/PluginEditorTestSupport.h"
#include "../Panels/PluginChain/PluginChainTestSupport.h"

#include "Audio/PluginCatalog.h"
#include "Audio/PluginInsertChannels.h"
#include "Audio/TrackChainRenderer.h"
#include "Automation/VolumeDbCurve.h"
#include "Editing/SelectionManager.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Windows/OfflineProcessorWindowContent.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/ClipGainEnvelope.h"
#include "Model/DeleteTracksRequest.h"
#include "Model/Edit.h"
#include "Model/TrackLifecycleService.h"
#include "Persistence/AudioPersistenceRepository.h"
#include "Persistence/PersistenceService.h"
#include "Persistence/ProjectAudioService.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The "Offline Processor" window over a real edit, with its chain's processors made
// in-process: when Preview and Apply start, the controls each mode shows, what a grouped or
// rebuilt render writes back, the chain locked while its processors are in use, cancel that
// never waits nor kills, reports of a job that is no longer current, the track deleted under
// a preview or a render, and what the preview plays.

namespace offlineprocessorwindowtest
{
using Buffer = juce::AudioBuffer<float>;
using namespace std::chrono_literals;

class OfflineProcessorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.setWorkingDirectory (folder.getFolder().getFullPathName());
        source = offlinetest::makeSourceFile (folder, "source.wav", 2, 48000 * 12);
        ASSERT_NE (source, nullptr);
        track = std::dynamic_pointer_cast<AudioTrack> (
            edittest::addTrack (edit, TrackType::Audio, "Dialogue", edittest::groupFolder (edit)));
        ASSERT_NE (track, nullptr);
        track->setFormat (ChannelsFormat::Stereo);

        // Two clips: the first 6 dB down, both with room for 2.5 s handles in their source.
        auto first = AudioClip::create (source, 48000 * 3, 48000, 48000 * 2);
        ClipGainEnvelope quieter;
        const auto minus6 = VolumeDbCurve::dbToNormalized (-6.0f);
        quieter.setInternalPoints ({{0, minus6}, {47999, minus6}});
        first->setClipGainEnvelope (quieter);
        auto second = AudioClip::create (source, 48000 * 7, 48000 * 2, 48000 * 3);
        track->replaceClips ({first, second});

        selection.setSelection ({track->getId()});
        edit.getEditState().setSelectionRange (48000, 48000 * 3);
        makeContent();
    }

    void TearDown() override
    {
        for (auto& s : states)
            s->release();
        content.reset();
    }

    void makeContent()
    {
        content = std::make_unique<OfflineProcessorWindowContent> (edit, persistence.getProjectAudioService(), windows,
                                                                   selection, nullptr, &catalog);
        content->getChainController().setProcessorMaker (
            [this] (const TrackPluginInstance& instance, double sampleRate, int blockSize)
            {
                // Plug-ins of one layout, as the runtime factory makes them: "MonoOnly" is
                // refused for any other format (as ZamAutoSat is), "StereoOnly" keeps its
                // stereo layout on any track (as ZamVerb does).
                const auto& name = instance.getEntry().name;
                if (name == "MonoOnly" || name == "StereoOnly")
                {
                    const int channels = name == "MonoOnly" ? 1 : 2;
                    if (channels == 1 && instance.getInputFormat() != ChannelsFormat::Mono)
                        return PluginCreationResult::failure (PluginInsertChannels::makeUnsupportedFormatMessage (
                            name, ChannelsFormatToToken (instance.getInputFormat())));
                    auto processor = std::make_unique<test::LayoutTestProcessor> (name, channels, channels);
                    processor->prepareToPlay (sampleRate, blockSize);
                    return PluginCreationResult::success (std::move (processor));
                }
                states.push_back (std::make_shared<test::InProcessProcessorState>());
                auto processor = std::make_unique<test::InProcessTestProcessor> (states.back(), 0.5f);
                processor->prepareToPlay (sampleRate, blockSize); // as the runtime factory does
                return PluginCreationResult::success (std::move (processor));
            });
    }

    /** A new window, as at start-up, and no render folder. */
    void renewContent()
    {
        for (auto& state : states)
            state->release();
        content.reset();
        renderFolder().deleteRecursively();
        makeContent();
    }

    /** The message the window shows in its own layer, if one shows. */
    MessageCallOut* shownMessage() const
    {
        return dynamic_cast<MessageCallOut*> (content->getModalLayer().getActivePanel());
    }

    /** A halving insert in the chain; its state. */
    std::shared_ptr<test::InProcessProcessorState> addHalving()
    {
        EXPECT_TRUE (content->getChainController().addPlugin (chaintest::entry ("Halve")));
        return states.back();
    }

    void click (RoundedButton& button)
    {
        button.mouseDown (guitest::mouseEvent (button, {2.0f, 2.0f}, guitest::left));
        button.mouseUp (guitest::mouseEvent (button, {2.0f, 2.0f}, guitest::left));
    }

    /** As a click does: the toggle flips and the box's click callback runs. */
    void tick (Checkbox& box) { box.setToggleState (! box.getToggleState(), juce::sendNotificationSync); }

    bool waitUntilIdle() { return test::pumpMessagesUntil ([this] { return ! content->isBusy(); }, 60s); }

    juce::File renderFolder() const { return OfflineProcessorWindowContent::renderFolderFor (edit); }
    juce::Array<juce::File> renderedFiles() const
    {
        return renderFolder().findChildFiles (juce::File::findFiles, false, "*.wav");
    }

    std::string clipLayout() const
    {
        std::string layout;
        for (const auto& clip : track->getClips())
            layout += std::to_string (clip->getSessionStartSample()) + "-" + std::to_string (clip->getSessionEndSample())
                      + ":" + juce::File (clip->getAudioFilePath()).getFileName().toStdString() + " ";
        return layout;
    }

    /** Every clip plays a render registered with the project under the clip's id: it
        resolves after a save and reopen. */
    void expectRendersResolveInTheProject()
    {
        for (const auto& clip : track->getClips())
        {
            const auto resolved = persistence.getProjectAudioService().resolveById (clip->getAudioFileId());
            EXPECT_EQ (resolved.status, 0) << clip->getName() << ": " << resolved.message;
            if (resolved.audioFile != nullptr)
                EXPECT_EQ (resolved.audioFile->getFilePath(), clip->getAudioFilePath());
        }
    }

    test::TemporaryFolder folder;
    PersistenceService persistence;
    Edit edit;
    SelectionManager selection {edit};
    plugineditortest::TestPluginEditorAccess access;
    PluginEditorWindowsManager windows {access};
    const PluginCatalog catalog {PluginFileFormat::VST3, {chaintest::entry ("Halve", "Test")}};
    std::shared_ptr<AudioFile> source;
    std::shared_ptr<AudioTrack> track;
    std::vector<std::shared_ptr<test::InProcessProcessorState>> states;
    std::unique_ptr<OfflineProcessorWindowContent> content;
};

// Each refusal says why in the status line; the next start clears it.
TEST_F (OfflineProcessorWindowTest, NothingStartsWithoutAFirstSelectedAudioTrackATimeSelectionOrAProjectFolder)
{
    const auto folderTrack = edittest::addTrack (edit, TrackType::Folder, "Folder", edittest::groupFolder (edit));
    edittest::lifecycle (edit).moveTracksToContainer ({folderTrack->getId()}, edittest::groupFolder (edit)->getId(), 0);
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        bool previewStarts;
        const char* says;
    };
    const char* noTrack = "Select an audio track to process";
    const char* noRange = "Select a time range on the track to process";
    const std::vector<Case> cases {
        {"a folder selected first", [&] { selection.setSelection ({folderTrack->getId(), track->getId()}); }, false,
         "\"Folder\" is not an audio track: select one to process"},
        {"nothing selected", [&] { selection.setSelection ({}); }, false, noTrack},
        {"no time selection", [&] { edit.getEditState().clearSelectionRange(); }, false, noRange},
        {"an empty time selection", [&] { edit.getEditState().setSelectionRange (96000, 96000); }, false, noRange},
        {"no working directory", [&] { edit.setWorkingDirectory ({}); }, true,
         "No project is open: there is no folder to render into"},
    };

    for (const auto& c : cases)
    {
        selection.setSelection ({track->getId()});
        edit.getEditState().setSelectionRange (48000, 48000 * 3);
        edit.setWorkingDirectory (folder.getFolder().getFullPathName());
        c.arrange();

        click (content->getPreviewButton());
        EXPECT_EQ (content->isPreviewing(), c.previewStarts) << c.what;
        EXPECT_EQ (content->getPreviewButton().getLabel(), c.previewStarts ? "Stop" : "Preview") << c.what;
        EXPECT_EQ (content->getStatusLabel().getText(), c.previewStarts ? "" : c.says) << c.what;
        content->stopPreview();

        click (content->getApplyButton());
        EXPECT_FALSE (content->isRendering()) << c.what;
        EXPECT_EQ (content->getPreviewButton().getLabel(), "Preview") << c.what;
        EXPECT_EQ (content->getStatusLabel().getText(), c.says) << c.what;
        EXPECT_EQ (content->getStatusKind(), OfflineProcessorWindowContent::StatusKind::error) << c.what;
        content->cancelRender();
        ASSERT_TRUE (waitUntilIdle());

        // Once the selection is right again, a preview starts and the refusal goes.
        selection.setSelection ({track->getId()});
        edit.getEditState().setSelectionRange (48000, 48000 * 3);
        click (content->getPreviewButton());
        EXPECT_TRUE (content->isPreviewing()) << c.what;
        EXPECT_EQ (content->getStatusLabel().getText(), "") << c.what;
        content->stopPreview();
    }
    EXPECT_FALSE (renderFolder().exists());
}

// A rebuild over a range without a clip with audio would write nothing back: Apply says
// so, starts no job and makes no folder. A grouped Apply over such a range still renders:
// it flattens what the track plays there.
TEST_F (OfflineProcessorWindowTest, ARebuildWithNoClipToRenderSaysWhyAndMakesNoFolder)
{
    const char* noClip = "\"Dialogue\" has no clip with audio in the time selection";
    const struct
    {
        const char* what;
        std::function<void()> arrange;
        const char* says;
    } cases[] = {
        {"no clip in the time selection", [&] { edit.getEditState().setSelectionRange (48000 * 4, 48000 * 5); },
         noClip},
        {"no clip in the time selection, whole file",
         [&]
         {
             tick (content->getWholeFileCheckbox());
             edit.getEditState().setSelectionRange (0, 48000);
         },
         noClip},
        {"only a clip whose file is missing",
         [&]
         {
             track->replaceClips ({track->getClips()[0], track->getClips()[1],
                                   AudioClip::createUnresolved ("0123456789abcdef0123456789abcdef", 0, 48000 * 4,
                                                                48000 * 5)});
             edit.getEditState().setSelectionRange (48000 * 4, 48000 * 5);
         },
         noClip},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        renewContent();
        addHalving();
        c.arrange();
        const auto before = clipLayout();

        click (content->getApplyButton());
        EXPECT_FALSE (content->isRendering());
        EXPECT_EQ (content->getStatusLabel().getText(), c.says);
        EXPECT_EQ (content->getStatusKind(), OfflineProcessorWindowContent::StatusKind::error);
        EXPECT_EQ (content->getPreviewButton().getLabel(), "Preview");
        ASSERT_TRUE (waitUntilIdle());
        EXPECT_FALSE (renderFolder().exists());
        EXPECT_EQ (clipLayout(), before);
        EXPECT_FALSE (edit.getUndoManager().canUndo());
    }

    // Grouped, the empty range becomes one clip of what the chain makes of it.
    edit.getEditState().setSelectionRange (0, 48000);
    const auto before = clipLayout();
    tick (content->getGroupCheckbox());
    click (content->getApplyButton());
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (content->getStatusLabel().getText(), "Rendered successfully");
    ASSERT_EQ (renderedFiles().size(), 1);
    EXPECT_EQ (clipLayout(), before + "0-48000:" + renderedFiles()[0].getFileName().toStdString() + " ");
}

// A render that cannot be written back says why, leaves the track as the user left it and
// adds no undo step.
TEST_F (OfflineProcessorWindowTest, AWriteBackThatCannotBeDoneSaysWhy)
{
    const struct
    {
        const char* what;
        bool grouped;
        std::function<void()> whileRendering; ///< the chain's plug-in is inside its block
        std::function<void()> beforeWriteBack; ///< a grouped render's file is written; its report waits
        juce::String says;                     ///< how the status starts
    } cases[] = {
        {"the clips moved during a rebuild", false,
         [&]
         {
             auto moved = track->getClips();
             for (auto& clip : moved)
                 clip = AudioClip::create (source, clip->getFileStartSample(), clip->getSessionStartSample() + 100,
                                           clip->getSessionEndSample() + 100);
             track->replaceClips (moved);
         },
         nullptr,
         "Could not apply the render: the track's clips changed since the render (none starts at sample 48000 now)"},
        {"the rendered file spoiled before the write-back", true, [] {},
         [&] { ASSERT_TRUE (renderedFiles()[0].replaceWithText ("not audio")); },
         "Could not apply the render: the rendered file \""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        renewContent();
        const auto halve = addHalving();
        if (c.grouped)
            tick (content->getGroupCheckbox());

        halve->hold();
        click (content->getApplyButton());
        ASSERT_TRUE (halve->waitUntilInside());
        c.whileRendering();
        const auto before = clipLayout();
        halve->release();
        if (c.beforeWriteBack != nullptr)
        {
            // The job moves its file into place, then posts its finish: handled only afterwards.
            ASSERT_TRUE (test::waitWithoutMessages ([this] { return renderedFiles().size() == 1; }, 60s));
            c.beforeWriteBack();
        }
        ASSERT_TRUE (waitUntilIdle());

        EXPECT_TRUE (content->getStatusLabel().getText().startsWith (c.says)) << content->getStatusLabel().getText();
        EXPECT_EQ (content->getStatusKind(), OfflineProcessorWindowContent::StatusKind::error);
        EXPECT_EQ (clipLayout(), before);
        EXPECT_FALSE (edit.getUndoManager().canUndo());
        track->replaceClips ({});
        track->replaceClips ({AudioClip::create (source, 48000 * 3, 48000, 48000 * 2),
                              AudioClip::create (source, 48000 * 7, 48000 * 2, 48000 * 3)});
    }
}

// A render writes as many channels as the track has. Where a clip it would replace has more
// (a stereo clip on a track an import made Mono, a Quad clip on a Stereo track), Apply asks
// first, in the window: declined, nothing is made and nothing changes; agreed, the new file
// carries the clip's first channels through the chain. A clip no wider than its track renders
// without a question.
TEST_F (OfflineProcessorWindowTest, ARenderNarrowerThanAClipItReplacesAsksFirstAndWritesNothingUnlessAgreed)
{
    // Channel 0 silent, each other channel a 440 Hz sine of its own level: "rightonly.wav" in
    // its stereo form.
    const auto value = [] (int channel, juce::int64 i)
    { return 0.1f * (float) channel * std::sin ((float) i * juce::MathConstants<float>::twoPi * 440.0f / 48000.0f); };
    const auto sourceOf = [&] (int channels)
    {
        const auto file = folder.getChildFile ("wide" + juce::String (channels) + ".wav");
        if (! file.existsAsFile())
            EXPECT_TRUE (test::writeFloatWavFile (file, channels, 48000 * 10, 48000.0, value));
        return AudioFile::get (file);
    };
    const auto widthOf = [&] (const std::shared_ptr<AudioFile>& source)
    { return juce::String ((int) source->getChannelCount()) + " channels"; };

    const struct
    {
        const char* what;
        ChannelsFormat trackFormat;
        int clipChannels;
        bool grouped;
        juce::String question; ///< empty: none is asked
        juce::String status;   ///< while asked, and once declined
    } cases[] = {
        {"a stereo clip on a Mono track, rebuilt", ChannelsFormat::Mono, 2, false,
         "\"Dialogue\" is Mono, so the render writes 1 channel. \"wide2.wav\" (2 channels) would keep its first "
         "channel only: only Undo could bring its other channels back. Apply anyway?",
         "Nothing rendered: \"wide2.wav\" (2 channels) has more channels than \"Dialogue\" (Mono)"},
        {"a stereo clip on a Mono track, grouped", ChannelsFormat::Mono, 2, true,
         "\"Dialogue\" is Mono, so the render writes 1 channel. \"wide2.wav\" (2 channels) would keep its first "
         "channel only: only Undo could bring its other channels back. Apply anyway?",
         "Nothing rendered: \"wide2.wav\" (2 channels) has more channels than \"Dialogue\" (Mono)"},
        {"a Quad clip on a Stereo track, rebuilt", ChannelsFormat::Stereo, 4, false,
         "\"Dialogue\" is Stereo, so the render writes 2 channels. \"wide4.wav\" (4 channels) would keep its first "
         "2 channels only: only Undo could bring its other channels back. Apply anyway?",
         "Nothing rendered: \"wide4.wav\" (4 channels) has more channels than \"Dialogue\" (Stereo)"},
        {"a Quad clip on a Stereo track, grouped", ChannelsFormat::Stereo, 4, true,
         "\"Dialogue\" is Stereo, so the render writes 2 channels. \"wide4.wav\" (4 channels) would keep its first "
         "2 channels only: only Undo could bring its other channels back. Apply anyway?",
         "Nothing rendered: \"wide4.wav\" (4 channels) has more channels than \"Dialogue\" (Stereo)"},
        {"a stereo clip on a Stereo track", ChannelsFormat::Stereo, 2, false, {}, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        renewContent();
        edit.getUndoManager().clearUndoHistory();
        addHalving();
        if (c.grouped)
            tick (content->getGroupCheckbox());

        // The clip covers the time selection, its source 2 s further on.
        const auto source = sourceOf (c.clipChannels);
        auto clip = AudioClip::create (source, 96000, 48000, 144000);
        clip->setName (juce::File (source->getFilePath()).getFileName());
        track->replaceClips ({clip});
        track->setFormat (c.trackFormat);
        edit.getEditState().setSelectionRange (48000, 144000);
        const auto before = clipLayout();

        if (c.question.isNotEmpty())
        {
            click (content->getApplyButton());
            ASSERT_NE (shownMessage(), nullptr) << "no question";
            EXPECT_EQ (shownMessage()->getTitle(), "Channels would be lost");
            EXPECT_EQ (shownMessage()->getMessage(), c.question);
            EXPECT_FALSE (content->isRendering());
            EXPECT_EQ (content->getStatusLabel().getText(), c.status);

            // Declined: nothing made, nothing changed, and the status line says why.
            click (shownMessage()->getSecondaryButton());
            EXPECT_EQ (shownMessage(), nullptr);
            ASSERT_TRUE (waitUntilIdle());
            EXPECT_FALSE (renderFolder().exists());
            EXPECT_EQ (clipLayout(), before);
            EXPECT_FALSE (edit.getUndoManager().canUndo());
            EXPECT_EQ (content->getStatusLabel().getText(), c.status);
        }

        click (content->getApplyButton());
        if (c.question.isNotEmpty())
        {
            ASSERT_NE (shownMessage(), nullptr) << "asked again";
            click (shownMessage()->getPrimaryButton());
        }
        EXPECT_EQ (shownMessage(), nullptr);
        ASSERT_TRUE (waitUntilIdle());
        EXPECT_EQ (content->getStatusLabel().getText(), "Rendered successfully");
        ASSERT_EQ (renderedFiles().size(), 1);
        ASSERT_EQ (track->getClips().size(), 1u);

        // The clip plays the new file: the track's channels, each the clip's own through the
        // halving insert.
        const auto& rendered = *track->getClips()[0];
        EXPECT_EQ (rendered.getAudioFilePath(), renderedFiles()[0].getFullPathName());
        const auto channels = getChannelCount (c.trackFormat);
        ASSERT_EQ ((int) rendered.getAudioFile()->getChannelCount(), channels) << widthOf (rendered.getAudioFile());
        const auto written = rendered.getAudioFile()->read (rendered.getFileStartSample(), 96000);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 96000; ++i)
                if (std::abs (written.getSample (ch, i) - 0.5f * value (ch, 96000 + i)) > 1.0e-5f)
                    FAIL() << "channel " << ch << " sample " << i << ": " << written.getSample (ch, i) << " instead of "
                           << 0.5f * value (ch, 96000 + i);
    }
}

// What the user agreed to covers the clips asked about: a clip that widens the loss while the
// question is open is asked about again.
TEST_F (OfflineProcessorWindowTest, AnAgreementCoversOnlyTheClipsAskedAbout)
{
    addHalving();
    track->setFormat (ChannelsFormat::Mono);
    edit.getEditState().setSelectionRange (48000, 48000 * 4);
    click (content->getApplyButton());
    ASSERT_NE (shownMessage(), nullptr);
    EXPECT_TRUE (shownMessage()->getMessage().startsWith ("\"Dialogue\" is Mono, so the render writes 1 channel. "
                                                      "\"source.wav\" (2 channels) would keep"))
        << shownMessage()->getMessage();

    // Meanwhile a Quad clip comes into the time selection.
    const auto quad = offlinetest::makeSourceFile (folder, "quad.wav", 4, 48000 * 4);
    auto clips = track->getClips();
    auto added = AudioClip::create (quad, 0, 48000 * 3, 48000 * 3 + 1000);
    added->setName ("quad.wav");
    clips.push_back (added);
    track->replaceClips (clips);
    const auto before = clipLayout();

    click (shownMessage()->getPrimaryButton());
    ASSERT_NE (shownMessage(), nullptr) << "asked again";
    EXPECT_TRUE (shownMessage()->getMessage().contains ("\"source.wav\" (2 channels) and \"quad.wav\" (4 channels) would "
                                                    "keep their first channel only"))
        << shownMessage()->getMessage();
    EXPECT_FALSE (content->isRendering());
    click (shownMessage()->getSecondaryButton());
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_FALSE (renderFolder().exists());
    EXPECT_EQ (clipLayout(), before);
}

/** The first sample that differs from gain × the mono source, or none: the file a clip of the
    track plays, from its first file sample on, for length samples. */
::testing::AssertionResult playsProcessedMono (const AudioClip& clip, float gain, int length)
{
    const auto written = clip.getAudioFile()->read (clip.getFileStartSample(), length);
    if (written.getNumChannels() != 1)
        return ::testing::AssertionFailure() << written.getNumChannels() << " channels";
    for (int i = 0; i < length; ++i)
    {
        const auto expected = gain * offlinetest::sourceValue (0, clip.getFileStartSample() + i);
        if (std::abs (written.getSample (0, i) - expected) > 1.0e-5f)
            return ::testing::AssertionFailure()
                   << "sample " << i << ": " << written.getSample (0, i) << " instead of " << expected
                   << " (the source: " << offlinetest::sourceValue (0, clip.getFileStartSample() + i) << ")";
    }
    return ::testing::AssertionSuccess();
}

// The chain is judged against the track it processes when Preview or Apply is clicked, not
// the one chosen when a plug-in was added, and its rows follow the selection. A plug-in of
// one layout runs on a track of other channels as the live insert chain runs it, or nothing
// starts and the status line names it.
TEST_F (OfflineProcessorWindowTest, AChainBuiltOnOneTrackIsJudgedAgainstTheTrackItIsAppliedTo)
{
    // A Mono track beside the Stereo one, its clip over the time selection from file sample 0.
    const auto voiceSource = offlinetest::makeSourceFile (folder, "voice.wav", 1, 48000 * 4);
    auto voice = std::dynamic_pointer_cast<AudioTrack> (
        edittest::addTrack (edit, TrackType::Audio, "Voice", edittest::groupFolder (edit)));
    voice->setFormat (ChannelsFormat::Mono);
    voice->replaceClips ({AudioClip::create (voiceSource, 0, 48000, 48000 * 3)});
    const juce::String monoOnStereo = "Plug-in does not support this track's channel format: MonoOnly (Stereo)";
    auto& chain = content->getChainController();
    const auto reasons = [this]
    {
        std::vector<juce::String> shown;
        for (const auto& row : content->getChainList().getRows())
            shown.push_back (row.unavailableReason);
        return shown;
    };
    const auto expectNothingStartsOnTheStereoTrack = [&] (const juce::String& why)
    {
        for (const bool grouped : {false, true})
        {
            SCOPED_TRACE (grouped ? "grouped" : "rebuilt");
            content->getGroupCheckbox().setToggleState (grouped, juce::sendNotificationSync);
            click (content->getApplyButton());
            EXPECT_FALSE (content->isRendering());
            EXPECT_EQ (content->getStatusLabel().getText(), "Nothing rendered: " + why);
        }
        click (content->getPreviewButton());
        EXPECT_FALSE (content->isPreviewing());
        EXPECT_EQ (content->getStatusLabel().getText(), why);
        ASSERT_TRUE (waitUntilIdle());
        EXPECT_FALSE (renderFolder().exists());
        EXPECT_FALSE (edit.getUndoManager().canUndo());
    };
    // Applied on the Mono track in both modes, each undone after: what its clip plays.
    const auto expectAppliedOnVoice = [&] (float gain)
    {
        selection.setSelection ({voice->getId()});
        EXPECT_EQ (reasons(), std::vector<juce::String> (chain.getRows().size()));
        for (const bool grouped : {false, true})
        {
            SCOPED_TRACE (grouped ? "grouped" : "rebuilt");
            content->getGroupCheckbox().setToggleState (grouped, juce::sendNotificationSync);
            click (content->getApplyButton());
            ASSERT_TRUE (waitUntilIdle());
            EXPECT_EQ (content->getStatusLabel().getText(), "Rendered successfully");
            ASSERT_EQ (voice->getClips().size(), 1u);
            EXPECT_TRUE (playsProcessedMono (*voice->getClips()[0], gain, 48000 * 2));
            ASSERT_TRUE (edit.getUndoManager().undo());
        }
        edit.getUndoManager().clearUndoHistory();
    };

    // A mono-only plug-in added on the Mono track cannot take the Stereo one (as ZamAutoSat).
    selection.setSelection ({voice->getId()});
    ASSERT_TRUE (chain.addPlugin (chaintest::entry ("MonoOnly")));
    EXPECT_EQ (reasons(), std::vector<juce::String> {""});
    selection.setSelection ({track->getId()});
    EXPECT_EQ (reasons(), std::vector<juce::String> {monoOnStereo});
    expectNothingStartsOnTheStereoTrack (monoOnStereo);

    // A stereo-only one added on the Stereo track runs on the Mono one, its outputs heard as
    // their mean (as ZamVerb): 0.5 then (0.5 + 0.75) / 2.
    ASSERT_TRUE (chain.addPlugin (chaintest::entry ("StereoOnly")));
    EXPECT_EQ (content->getStatusLabel().getText(), "") << "the refusal spoke of the chain as it was";
    expectAppliedOnVoice (0.5f * 0.625f);

    // One refused when added on the Stereo track is made again for the Mono one.
    selection.setSelection ({track->getId()});
    ASSERT_TRUE (chain.addPlugin (chaintest::entry ("MonoOnly")));
    EXPECT_EQ (reasons(), (std::vector<juce::String> {monoOnStereo, "", monoOnStereo}));
    EXPECT_EQ (chain.getOrderedProcessors().size(), 2u);
    expectAppliedOnVoice (0.5f * 0.625f * 0.5f);
    EXPECT_EQ (chain.getOrderedProcessors().size(), 3u);
}

// "Rendered successfully" says what the track holds: an Undo of the write-back clears it; an
// Undo of a later edit does not.
TEST_F (OfflineProcessorWindowTest, AnUndoOfTheWriteBackClearsRenderedSuccessfully)
{
    struct Nothing final : juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
    };
    addHalving();
    for (const bool grouped : {true, false})
    {
        SCOPED_TRACE (grouped ? "grouped" : "rebuilt");
        content->getGroupCheckbox().setToggleState (grouped, juce::sendNotificationSync);
        click (content->getApplyButton());
        ASSERT_TRUE (waitUntilIdle());
        ASSERT_EQ (content->getStatusLabel().getText(), "Rendered successfully");

        auto& undoManager = edit.getUndoManager();
        undoManager.beginNewTransaction ("Later Edit");
        ASSERT_TRUE (undoManager.perform (new Nothing()));
        ASSERT_TRUE (undoManager.undo());
        ASSERT_TRUE (test::runPostedMessages());
        EXPECT_EQ (content->getStatusLabel().getText(), "Rendered successfully");

        ASSERT_TRUE (undoManager.undo());
        EXPECT_TRUE (test::pumpMessagesUntil ([this] { return content->getStatusLabel().getText().isEmpty(); }, 20s))
            << content->getStatusLabel().getText();
        EXPECT_EQ (content->getStatusKind(), OfflineProcessorWindowContent::StatusKind::none);
        ASSERT_TRUE (undoManager.redo());
        ASSERT_TRUE (test::runPostedMessages());
        EXPECT_EQ (content->getStatusLabel().getText(), "");
        ASSERT_TRUE (undoManager.undo());
        undoManager.clearUndoHistory();
    }
}

// The user agreed that the clips asked about may lose channels on the track as it was. What
// changes while the render runs is not covered: a wider clip pasted into the range, or the
// track's format undone. The write-back is refused naming the clip, the track stays as the
// user left it, and no rendered file is left in the project's audio records.
TEST_F (OfflineProcessorWindowTest, AnAgreementDoesNotCoverWhatChangesDuringTheRender)
{
    const auto clips = track->getClips();
    const auto quad = offlinetest::makeSourceFile (folder, "quad.wav", 4, 48000 * 4);
    const auto pasteQuad = [&]
    {
        auto withQuad = track->getClips();
        auto pasted = AudioClip::create (quad, 0, 100000, 101000);
        pasted->setName ("quad.wav");
        withQuad.push_back (pasted);
        track->replaceClips (withQuad);
    };
    const auto undoFormat = [&] { track->setFormat (ChannelsFormat::Stereo); };
    const struct
    {
        const char* what;
        bool grouped;
        std::function<void()> meanwhile;
        const char* named;
    } cases[] = {
        {"a quad clip pasted, rebuilt", false, pasteQuad, "\"quad.wav\" (4 channels)"},
        {"a quad clip pasted, grouped", true, pasteQuad, "\"quad.wav\" (4 channels)"},
        {"the format undone, rebuilt", false, undoFormat, "\"source.wav\" (2 channels)"},
        {"the format undone, grouped", true, undoFormat, "\"source.wav\" (2 channels)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        renewContent();
        track->replaceClips (clips);
        track->setFormat (ChannelsFormat::Mono); // as a narrowing import leaves it
        const auto halve = addHalving();
        content->getGroupCheckbox().setToggleState (c.grouped, juce::sendNotificationSync);
        const auto records = persistence.getAudioRepository().createSnapshot();

        click (content->getApplyButton());
        ASSERT_NE (shownMessage(), nullptr) << "no question";
        halve->hold();
        click (shownMessage()->getPrimaryButton());
        ASSERT_TRUE (halve->waitUntilInside());
        c.meanwhile();
        const auto before = clipLayout();
        halve->release();
        ASSERT_TRUE (waitUntilIdle());

        const auto status = content->getStatusLabel().getText();
        EXPECT_TRUE (status.startsWith ("Could not apply the render: the rendered file \"")) << status;
        EXPECT_TRUE (status.contains (juce::String ("it would replace ") + c.named)) << status;
        EXPECT_EQ (content->getStatusKind(), OfflineProcessorWindowContent::StatusKind::error);
        EXPECT_EQ (clipLayout(), before);
        EXPECT_FALSE (edit.getUndoManager().canUndo());
        EXPECT_EQ (persistence.getAudioRepository().createSnapshot(), records);
        EXPECT_FALSE (renderedFiles().isEmpty());
        for (const auto& file : renderedFiles())
            EXPECT_NE (persistence.getProjectAudioService().resolveById (file.getFileNameWithoutExtension()).status, 0)
                << file.getFileName();
    }
}

// The chain's controller goes before the layer that hosts its panels: the window may go
// with the plug-in picker open and a message of the chain waiting behind it.
TEST_F (OfflineProcessorWindowTest, TheWindowGoesWithThePickerOpenAndAMessageWaiting)
{
    juce::Component window;
    window.setSize (480, 500);
    window.addAndMakeVisible (*content);
    window.addToDesktop (0);
    window.setVisible (true);

    content->getChainList().onAddPluginRequested ({});
    auto* picker = content->getModalLayer().getActivePanel();
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getTitle(), "Select plugin");
    content->getModalLayer().postMessage ({});
    test::runPostedMessages();
    EXPECT_EQ (content->getModalLayer().getActivePanel(), picker) << "the message waits behind the picker";

    content.reset();
    test::runPostedMessages();
    window.removeFromDesktop();
}

TEST_F (OfflineProcessorWindowTest, GroupedModeHidesThreeControlsAndTheChainGrowsBy32)
{
    content->setSize (480, 500);
    const auto rebuildContainer = content->getChainContainerBounds();
    EXPECT_EQ (rebuildContainer, juce::Rectangle<int> (12, 12, 456, 476 - 104));
    EXPECT_TRUE (content->getWholeFileCheckbox().isVisible());
    EXPECT_TRUE (content->getHandleField().isVisible());
    EXPECT_TRUE (content->getClipGainCheckbox().isVisible());
    EXPECT_EQ (content->getChainList().getBounds(), juce::Rectangle<int> (24, 56, 432, 372 - 56));
    EXPECT_EQ (content->getApplyButton().getBounds(), juce::Rectangle<int> (372, 456, 96, 32));
    EXPECT_EQ (content->getPreviewButton().getBounds(), juce::Rectangle<int> (268, 456, 96, 32));
    EXPECT_EQ (content->getGroupCheckbox().getBounds(), juce::Rectangle<int> (12, 395, 18, 18));
    EXPECT_EQ (content->getClipGainCheckbox().getBounds(), juce::Rectangle<int> (12, 427, 18, 18));
    EXPECT_EQ (content->getHandleField().getBounds(), juce::Rectangle<int> (420, 424, 48, 24));

    tick (content->getGroupCheckbox());
    EXPECT_FALSE (content->getWholeFileCheckbox().isVisible());
    EXPECT_FALSE (content->getHandleField().isVisible());
    EXPECT_FALSE (content->getClipGainCheckbox().isVisible());
    EXPECT_EQ (content->getChainContainerBounds().getHeight(), rebuildContainer.getHeight() + 32);

    tick (content->getGroupCheckbox());
    EXPECT_TRUE (content->getClipGainCheckbox().isVisible());
    tick (content->getWholeFileCheckbox());
    EXPECT_FALSE (content->getHandleField().isVisible()) << "whole file hides only the handle";
    EXPECT_TRUE (content->getClipGainCheckbox().isVisible());
    EXPECT_EQ (content->getChainContainerBounds(), rebuildContainer);
}

TEST_F (OfflineProcessorWindowTest, AGroupedApplyWritesOneNewFileAndFlattensTheRangeInOneUndoStep)
{
    addHalving();
    tick (content->getGroupCheckbox());
    click (content->getApplyButton());
    ASSERT_TRUE (content->isRendering());
    EXPECT_EQ (content->getPreviewButton().getLabel(), "Cancel");
    EXPECT_EQ (content->getApplyButton().getState(), RoundedButton::State::disabled);

    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (content->getStatusLabel().getText(), "Rendered successfully");
    const auto files = renderedFiles();
    ASSERT_EQ (files.size(), 1);
    EXPECT_TRUE (files[0].getFileName().matchesWildcard ("????????????????????????????????.wav", false))
        << files[0].getFileName();
    EXPECT_EQ (clipLayout(), "48000-144000:" + files[0].getFileName().toStdString() + " ");
    expectRendersResolveInTheProject();
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Flatten Track");
    EXPECT_EQ (content->getApplyButton().getState(), RoundedButton::State::normal);
    EXPECT_EQ (content->getPreviewButton().getLabel(), "Preview");
}

TEST_F (OfflineProcessorWindowTest, ARebuildWithHandlesOfTwoAndAHalfSecondsRendersOneFilePerClip)
{
    addHalving();
    content->getHandleField().setContent ("2.5");
    tick (content->getClipGainCheckbox());
    click (content->getApplyButton());
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (content->getStatusLabel().getText(), "Rendered successfully");
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Rebuild Clips");
    ASSERT_EQ (renderedFiles().size(), 2);
    expectRendersResolveInTheProject();

    // 2.5 s at 48 kHz: 120000 samples of the source before and after each clip.
    ASSERT_EQ (track->getClips().size(), 2u);
    for (const auto& clip : track->getClips())
    {
        EXPECT_EQ (clip->getFileStartSample(), 120000) << clip->getName();
        EXPECT_EQ (clip->getAudioFile()->getLengthInSamples(), 48000 + 2 * 120000) << clip->getName();
        EXPECT_EQ (clip->getClipGainLinearAtSessionSample (clip->getSessionStartSample() + 100), 1.0f)
            << "the render carries the gain";
    }
}

TEST_F (OfflineProcessorWindowTest, CancelLeavesAThreadInsideAPlugInToFinishItsBlockAndWritesNothing)
{
    const auto halve = addHalving();
    halve->hold();
    const auto before = clipLayout();

    click (content->getApplyButton());
    ASSERT_TRUE (halve->waitUntilInside());
    const auto job = content->getCurrentJobSerial();
    click (content->getApplyButton());
    EXPECT_EQ (content->getCurrentJobSerial(), job) << "a second Apply while rendering does nothing";

    click (content->getPreviewButton()); // "Cancel": returns at once
    EXPECT_EQ (content->getStatusLabel().getText(), "Process cancelled");
    EXPECT_FALSE (content->isRendering());
    EXPECT_TRUE (halve->isInside()) << "the thread was neither waited for nor killed";
    EXPECT_TRUE (content->isBusy());
    EXPECT_FALSE (content->getChainList().canAddPlugin()) << "the processor is still in use";
    EXPECT_EQ (content->getApplyButton().getState(), RoundedButton::State::disabled);
    click (content->getPreviewButton());
    EXPECT_FALSE (content->isPreviewing());

    // A report of the cancelled job that was already on its way changes nothing.
    OfflineProcessorWindowContent::JobReports late (*content, job);
    late.onRenderProgress (0.5f);
    late.onRenderFinished();
    EXPECT_EQ (content->getStatusLabel().getText(), "Process cancelled");

    halve->release();
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (content->getChainList().canAddPlugin());
    EXPECT_EQ (content->getApplyButton().getState(), RoundedButton::State::normal);
    EXPECT_EQ (content->getStatusLabel().getText(), "Process cancelled");
    EXPECT_EQ (clipLayout(), before);
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    EXPECT_TRUE (renderedFiles().isEmpty()) << "the cancelled file is discarded";

    click (content->getPreviewButton());
    EXPECT_TRUE (content->isPreviewing()) << "previews again";
}

TEST_F (OfflineProcessorWindowTest, AFinishFromAnEarlierJobWritesNothingIntoTheCurrentOne)
{
    addHalving();
    // A grouped render finishes and stays behind.
    tick (content->getGroupCheckbox());
    click (content->getApplyButton());
    const auto grouped = content->getCurrentJobSerial();
    ASSERT_TRUE (waitUntilIdle());
    edit.getUndoManager().undo();
    const auto before = clipLayout();

    // Then a rebuild is cancelled, and the grouped job's finish arrives once more.
    tick (content->getGroupCheckbox());
    states.back()->hold();
    click (content->getApplyButton());
    ASSERT_TRUE (states.back()->waitUntilInside());
    const auto rebuild = content->getCurrentJobSerial();
    ASSERT_NE (rebuild, grouped);
    content->cancelRender();
    for (const auto job : {grouped, rebuild})
        OfflineProcessorWindowContent::JobReports (*content, job).onRenderFinished();

    EXPECT_EQ (content->getStatusLabel().getText(), "Process cancelled");
    EXPECT_EQ (clipLayout(), before);
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    states.back()->release();
    ASSERT_TRUE (waitUntilIdle());
}

TEST_F (OfflineProcessorWindowTest, TheChainIsLockedWhileAPreviewPlays)
{
    addHalving();
    addHalving();
    click (content->getPreviewButton());
    ASSERT_TRUE (content->isPreviewing());

    auto& controller = content->getChainController();
    EXPECT_FALSE (content->getChainList().canAddPlugin());
    EXPECT_EQ (content->getChainList().getAddButton().getState(), RoundedButton::State::disabled);
    for (const auto& row : content->getChainList().getRows())
        EXPECT_FALSE (row.canRemove || row.canMoveUp || row.canMoveDown) << row.name;
    std::function<void (int)> choose;
    controller.setRowMenuPresenter ([&] (const ContextualMenuModel&, std::function<void (int)> c) { choose = std::move (c); });
    controller.requestShowRowMenu (controller.getRows()[0].rowId, {});
    ASSERT_TRUE (choose != nullptr);
    choose (1);
    EXPECT_EQ (controller.getOrderedProcessors().size(), 2u) << "nothing removed under the preview";

    click (content->getPreviewButton()); // "Stop"
    EXPECT_FALSE (content->isPreviewing());
    EXPECT_TRUE (content->getChainList().canAddPlugin());
    EXPECT_TRUE (content->getChainList().getRows()[0].canRemove);
}

TEST_F (OfflineProcessorWindowTest, TheGroupedPreviewPlaysClipGainAsTheGroupedRenderDoesInPiecesOfThePreparedSize)
{
    edit.getEditState().setBufferSize (256);
    const auto halve = addHalving();
    tick (content->getGroupCheckbox());
    click (content->getPreviewButton());
    ASSERT_TRUE (content->isPreviewing());

    // Played as a device with 2048-sample blocks.
    auto& player = content->getPreviewPlayer();
    Buffer heard (2, 0), block (2, 2048);
    while (player.isPlaying())
    {
        player.renderDeviceBlock (block.getArrayOfWritePointers(), 2, 2048);
        const int at = heard.getNumSamples();
        heard.setSize (2, at + 2048, true, false, false);
        for (int c = 0; c < 2; ++c)
            heard.copyFrom (c, at, block, c, 0, 2048);
    }
    EXPECT_LE (halve->longestBlock.load(), halve->preparedBlockSize.load());
    EXPECT_EQ (halve->preparedBlockSize.load(), 512) << "at least the renders' block";

    // What the grouped render renders: the clips with their gain, through the chain.
    auto referenceState = std::make_shared<test::InProcessProcessorState>();
    test::InProcessTestProcessor reference (referenceState, 0.5f);
    TrackChainRenderer renderer;
    renderer.prepare (track.get(), 48000, true, std::vector<juce::AudioProcessor*> {&reference});
    Buffer expected (2, 512);
    for (int64_t position = 48000; position < 48000 * 3; position += 512)
    {
        renderer.renderBlock (expected, position);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                if (heard.getSample (c, (int) (position - 48000) + i) != expected.getSample (c, i))
                    FAIL() << "channel " << c << " sample " << position + i << ": "
                           << heard.getSample (c, (int) (position - 48000) + i) << " instead of " << expected.getSample (c, i);
    }
}

TEST_F (OfflineProcessorWindowTest, DeletingTheTrackDuringAPreviewOrARenderIsSafe)
{
    const auto halve = addHalving();
    auto deleteTheTrack = [this]
    {
        DeleteTracksRequest request;
        request.trackIds = {track->getId()};
        ASSERT_FALSE (edittest::lifecycle (edit).deleteTracks (request).empty());
        edit.getUndoManager().clearUndoHistory();
    };

    click (content->getPreviewButton());
    ASSERT_TRUE (content->isPreviewing());
    std::weak_ptr<AudioTrack> previewed = track;
    deleteTheTrack();
    track.reset();
    ASSERT_FALSE (previewed.expired()) << "the preview holds the track";
    Buffer block (2, 1024);
    for (int i = 0; i < 8; ++i)
        content->getPreviewPlayer().renderDeviceBlock (block.getArrayOfWritePointers(), 2, 1024);
    content->stopPreview();
    EXPECT_TRUE (previewed.expired());

    // A render of a track deleted while the job runs ends without touching the edit.
    track = std::dynamic_pointer_cast<AudioTrack> (
        edittest::addTrack (edit, TrackType::Audio, "Second", edittest::groupFolder (edit)));
    track->setFormat (ChannelsFormat::Stereo);
    track->replaceClips ({AudioClip::create (source, 0, 48000, 96000)});
    selection.setSelection ({track->getId()});
    tick (content->getGroupCheckbox());
    halve->hold();
    click (content->getApplyButton());
    ASSERT_TRUE (halve->waitUntilInside());
    deleteTheTrack();
    track.reset();
    halve->release();
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (content->getStatusLabel().getText(), "Could not apply the render: the track is gone");
    EXPECT_FALSE (edit.getUndoManager().canUndo());

    // The render stays in the project's media, unused: still this session's, so the
    // project's first save goes into its folder.
    EXPECT_EQ (renderedFiles().size(), 1);
    ProjectClaim claim;
    juce::String error;
    EXPECT_TRUE (persistence.saveEdit (edit, folder.getChildFile ("exports"), claim, &error)) << error;
}

TEST_F (OfflineProcessorWindowTest, AReportStillQueuedWhenTheWindowGoesReachesNobody)
{
    addHalving();
    tick (content->getGroupCheckbox());
    const auto before = clipLayout();
    click (content->getApplyButton());
    // The job ends and posts its finish; the window goes before the message is handled.
    ASSERT_TRUE (test::waitWithoutMessages ([this] { return renderedFiles().size() == 1; }, 60s));
    content.reset();
    test::runPostedMessages();
    EXPECT_EQ (clipLayout(), before);
    EXPECT_FALSE (edit.getUndoManager().canUndo());
}
} // namespace offlineprocessorwindowtest
