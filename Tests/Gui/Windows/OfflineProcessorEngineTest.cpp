/*
 * Runs the offline processing window with real plug-ins and compares its output with a reference
 * rendered directly in the test. The fixture builds an edit with a stereo and a mono track, an
 * engine without a device and the editor manager; each test then creates the window, selects a
 * track and a range, and adds plug-ins to the chain. Apply is judged by the WAV file it writes and
 * the clips it leaves, preview by what a JACK client records. The reference has to be rendered
 * before Apply, which replaces the clips it reads. Teardown runs from the window back to the
 * engine.
 */
#include "../../Audio/EngineTestSupport.h"
#include "../../Audio/OfflineRenderTestSupport.h"
#include "../../Audio/SharedCatalogueSupport.h"
#include "../../Model/EditTestSupport.h"

#include "Audio/AudioEngine.h"
#include "Audio/JackTestSupport.h"
#include "Audio/PluginCatalog.h"
#include "Audio/PluginRuntimeFactory.h"
#include "Audio/TrackChainRenderer.h"
#include "Automation/VolumeDbCurve.h"
#include "Editing/PluginEditorWindowsManager.h"
#include "Editing/SelectionManager.h"
#include "Gui/Windows/OfflineProcessorWindowContent.h"
#include "Persistence/PersistenceService.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/ClipGainEnvelope.h"
#include "Model/Edit.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <set>

// The "Offline Processor" window with real plug-ins (zam-plugins' ZamCompX2 and ZamComp and
// the in-tree test VST3) made by the runtime factory and registered with a real engine: a
// grouped Apply read back from its 24-bit WAV against the chain renderer run directly, undo,
// a rebuild with 2.5 s handles, and a mono preview captured from the run's JACK server.
// Writes offline-processor.png (and -2x) to the screenshot folder.

namespace offlineprocessorenginetest
{
using Buffer = juce::AudioBuffer<float>;
using namespace std::chrono_literals;

// Paths are compared as File objects, so a trailing slash makes no difference. The result points
// at the entry itself, not a copy, and holds only as long as that entry does; it is null when no
// entry matches.
const PluginCatalogEntry* findByPath (const PluginCatalog& catalog, const juce::File& bundle)
{
    for (const auto& entry : catalog.getEntries())
        if (juce::File (entry.path) == bundle)
            return &entry;
    return nullptr;
}

/** What the chain renderer makes of [start, end) of the track through fresh processors of
    the chain's inserts, in blocks of blockSize from start. */
Buffer renderDirectly (const AudioTrack& track, const TrackPluginList& chain, int64_t start, int64_t end, int channels,
                       int blockSize)
{
    PluginRuntimeFactory factory;
    // Keeps the processors alive for the whole render, because the renderer is given raw pointers.
    std::vector<PluginProcessorHandle> owned;
    std::vector<juce::AudioProcessor*> processors;
    for (const auto& instance : chain.getInstances())
    {
        // A function that returns a value cannot use ASSERT, so a plug-in that could not be made
        // is reported here and the render carries on.
        auto made = factory.createProcessor (instance, 48000.0, blockSize);
        EXPECT_TRUE (made.wasSuccessful()) << made.errorMessage;
        // The pointer is taken before the handle is moved into owned, as the moved-from handle can
        // no longer be relied on to give it.
        processors.push_back (made.processor.get());
        owned.push_back (std::move (made.processor));
    }

    // Constructed before prepare() and alive until the return, so the processors are in offline
    // mode for the whole render. Being declared after owned, it is destroyed while the processors
    // still exist.
    const NonRealtimeProcessingScope offline (processors);
    TrackChainRenderer renderer;
    renderer.prepare (&track, start, true, processors);
    Buffer out (channels, (int) (end - start)), block;
    for (auto position = start; position < end; position += blockSize)
    {
        // The last block is cut to what remains. For 24000 to 132000 with blocks of 512, that is
        // 108000 samples: 210 full blocks and a final one of 480.
        const auto n = (int) std::min<int64_t> (blockSize, end - position);
        block.setSize (channels, n);
        renderer.renderBlock (block, position);
        // Positions count from the session's start while the output begins at the range's start,
        // hence the subtraction.
        for (int c = 0; c < channels; ++c)
            out.copyFrom (c, (int) (position - start), block, c, 0, n);
    }
    return out;
}

Buffer readWav (const juce::File& file, int& bitsPerSample)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the true flag has the stream deleted if no
    // reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    // An empty buffer comes back and bitsPerSample keeps the caller's value, so a caller starting
    // from 0 sees the failure in its bit depth check.
    if (reader == nullptr)
        return {};
    bitsPerSample = (int) reader->bitsPerSample;
    Buffer out ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&out, 0, out.getNumSamples(), 0, true, true);
    return out;
}

class OfflineProcessorEngineTest : public ::testing::Test
{
protected:
    // Done once for the suite, before the first SetUp looks up its entries in the shared
    // catalogue.
    static void SetUpTestSuite() { test::scanSharedPluginCatalogue(); }

    void SetUp() override
    {
        const auto& catalog = PluginCatalog::getShared();
        zamStereo = findByPath (catalog, juce::File ("/usr/lib/vst3/ZamCompX2.vst3"));
        zamMono = findByPath (catalog, juce::File ("/usr/lib/vst3/ZamComp.vst3"));
        own = findByPath (catalog, test::getTestPluginBundle());
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, with
        // no engine made yet.
        ASSERT_TRUE (zamStereo != nullptr && zamMono != nullptr) << "zam-plugins is not installed";
        ASSERT_NE (own, nullptr);

        edit->setWorkingDirectory (folder.getFolder().getFullPathName());
        source = offlinetest::makeSourceFile (folder, "source.wav", 2, 48000 * 12);
        monoSource = offlinetest::makeSourceFile (folder, "mono.wav", 1, 48000 * 4);

        stereo = addTrack ("Dialogue", ChannelsFormat::Stereo);
        // Starts 3 s into a 12 s source, and the second clip 7 s in, so handles of 2.5 s find
        // audio on both sides of either clip.
        auto first = AudioClip::create (source, 48000 * 3, 48000, 48000 * 2);
        ClipGainEnvelope quieter;
        const auto minus6 = VolumeDbCurve::dbToNormalized (-6.0f);
        // A constant -6 dB over samples 0 to 47999, the whole of this one-second clip. It makes
        // clip gain part of what the window and the reference must agree on.
        quieter.setInternalPoints ({{0, minus6}, {47999, minus6}});
        first->setClipGainEnvelope (quieter);
        stereo->replaceClips ({first, AudioClip::create (source, 48000 * 7, 48000 * 2, 48000 * 3)});
        mono = addTrack ("Voice", ChannelsFormat::Mono);
        mono->replaceClips ({AudioClip::create (monoSource, 0, 0, 48000 * 4)});

        // The engine keeps the processors (ad hoc) and shows their editors; no device of its own.
        const enginetest::ScopedDeviceChoice noDevice ("none");
        engine = std::make_unique<AudioEngine> (edit);
        editors = std::make_unique<PluginEditorWindowsManager> (*engine);
    }

    void TearDown() override
    {
        // The window uses the editor manager, and that uses the engine, so they are destroyed in
        // this order. The null check covers a SetUp that stopped before the engine was made.
        content.reset();
        editors.reset();
        if (engine != nullptr)
            engine->shutdown();
        engine.reset();
    }

    std::shared_ptr<AudioTrack> addTrack (const juce::String& name, ChannelsFormat format)
    {
        auto track = std::dynamic_pointer_cast<AudioTrack> (
            edittest::addTrack (*edit, TrackType::Audio, name, edittest::groupFolder (*edit)));
        track->setFormat (format);
        return track;
    }

    // Kept out of SetUp because the preview test must open its device first. The Apply test passes
    // null, as it plays nothing.
    void makeContent (juce::AudioDeviceManager* deviceManager)
    {
        content = std::make_unique<OfflineProcessorWindowContent> (*edit, persistence.getProjectAudioService(), *editors,
                                                                   selection, deviceManager);
    }

    // Flips the box and does not set it: the Apply test calls this once to group and again to stop
    // grouping.
    void tick (Checkbox& box) { box.setToggleState (! box.getToggleState(), juce::sendNotificationSync); }

    // Rendering must have begun right after apply(), otherwise a refused request would look
    // finished at once. The status text is checked last because a failed render also stops being
    // busy.
    bool applyAndWait()
    {
        content->apply();
        return content->isRendering()
               && test::pumpMessagesUntil ([this] { return ! content->isBusy(); }, 120s)
               && content->getStatusLabel().getText() == "Rendered successfully";
    }

    // Writes the stereo track's clips as one string, such as "48000-96000:source.wav ", so that a
    // single comparison covers positions, files and the number of clips.
    std::string clipLayout() const
    {
        std::string layout;
        for (const auto& clip : stereo->getClips())
            layout += std::to_string (clip->getSessionStartSample()) + "-" + std::to_string (clip->getSessionEndSample())
                      + ":" + juce::File (clip->getAudioFilePath()).getFileName().toStdString() + " ";
        return layout;
    }

    juce::Array<juce::File> renders() const
    {
        return OfflineProcessorWindowContent::renderFolderFor (*edit).findChildFiles (juce::File::findFiles, false,
                                                                                        "*.wav");
    }

    // Declared first and so destroyed last, after the objects that work with files in it.
    test::TemporaryFolder folder;
    PersistenceService persistence;
    std::shared_ptr<Edit> edit = std::make_shared<Edit>();
    SelectionManager selection {*edit};
    std::shared_ptr<AudioFile> source, monoSource;
    std::shared_ptr<AudioTrack> stereo, mono;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<PluginEditorWindowsManager> editors;
    /** The device a preview plays on: before the window, whose preview player detaches from
        it, so that it outlives the window however the test ends. */
    juce::AudioDeviceManager previewDeviceManager;
    std::unique_ptr<OfflineProcessorWindowContent> content;
    const PluginCatalogEntry* zamStereo = nullptr;
    const PluginCatalogEntry* zamMono = nullptr;
    const PluginCatalogEntry* own = nullptr;
};

TEST_F (OfflineProcessorEngineTest, AGroupedApplyWritesWhatTheChainRendererRendersAndRebuildsKeepTheirHandles)
{
    makeContent (nullptr);
    selection.setSelection ({stereo->getId()});
    // From 24000 to 132000: half a second of silence before the first clip, that clip, and the
    // second up to 12000 samples before its end.
    edit->getEditState().setSelectionRange (24000, 48000 * 3 - 12000);
    auto& chain = content->getChainController();
    ASSERT_TRUE (chain.addPlugin (*zamStereo));
    ASSERT_TRUE (chain.addPlugin (*own));
    ASSERT_EQ (chain.getOrderedProcessors().size(), 2u) << "both plug-ins were made";

    content->setSize (480, 500);
    // Lets updates posted by adding the plug-ins and resizing run, so the pictures show the
    // settled window.
    test::runPostedMessages();
    const auto image = content->createComponentSnapshot (content->getLocalBounds());
    ASSERT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile ("offline-processor.png")));
    ASSERT_TRUE (guitest::writePng (content->createComponentSnapshot (content->getLocalBounds(), true, 2.0f),
                                    guitest::screenshotFolder().getChildFile ("offline-processor-2x.png")));

    const auto before = clipLayout();
    // Rendered now because Apply puts a new clip in place of the ones this reads. Afterwards the
    // chain would process its own output.
    const auto expected = renderDirectly (*stereo, chain.getPlugins(), 24000, 48000 * 3 - 12000, 2, 512);

    tick (content->getGroupCheckbox());
    ASSERT_TRUE (applyAndWait()) << content->getStatusLabel().getText();
    const auto files = renders();
    // Grouping yields one file for the whole range, although two clips lie in it.
    ASSERT_EQ (files.size(), 1);
    int bits = 0;
    const auto written = readWav (files[0], bits);
    EXPECT_EQ (bits, 24);
    ASSERT_EQ (written.getNumChannels(), 2);
    ASSERT_EQ (written.getNumSamples(), expected.getNumSamples());
    // Guards against a comparison of silence with silence, which would match and prove nothing.
    EXPECT_GT (expected.getMagnitude (0, 0, expected.getNumSamples()), 0.01f);
    // 8388608 is 2 to the power 23, the steps from 0 to full scale in 24 bits. The file is rounded
    // to such steps while the reference is float, so a difference of one step is accepted.
    constexpr float oneStep = 1.0f / 8388608.0f; // a 24-bit quantisation step
    for (int c = 0; c < 2; ++c)
    {
        int mismatches = 0;
        // The count goes up for every mismatch, but the message is added just for the first in a
        // channel, so a wholly wrong render does not flood the log.
        for (int i = 0; i < expected.getNumSamples(); ++i)
            if (std::abs (written.getSample (c, i) - expected.getSample (c, i)) > oneStep && mismatches++ == 0)
                ADD_FAILURE() << "channel " << c << " sample " << i << ": " << written.getSample (c, i) << " instead of "
                              << expected.getSample (c, i);
        EXPECT_EQ (mismatches, 0) << "channel " << c;
    }
    EXPECT_EQ (edit->getUndoManager().getUndoDescription(), "Flatten Track");
    EXPECT_NE (clipLayout(), before);

    // Undo brings back the clips but leaves the rendered file on disk, which the file count after
    // the rebuild includes.
    ASSERT_TRUE (edit->getUndoManager().undo());
    EXPECT_EQ (clipLayout(), before) << "undo restores the clips";

    // Rebuild with 2.5 s handles: one file per clip, each clip 120000 samples into its file.
    tick (content->getGroupCheckbox());
    content->getHandleField().setContent ("2.5");
    // Both clips lie wholly within 48000 to 144000, so each is rebuilt at full length.
    edit->getEditState().setSelectionRange (48000, 48000 * 3);
    ASSERT_TRUE (applyAndWait()) << content->getStatusLabel().getText();
    EXPECT_EQ (edit->getUndoManager().getUndoDescription(), "Rebuild Clips");
    // One file from the grouped Apply and two from the rebuild, one for each clip.
    EXPECT_EQ (renders().size(), 1 + 2);
    ASSERT_EQ (stereo->getClips().size(), 2u);
    std::set<juce::String> newFiles;
    for (const auto& clip : stereo->getClips())
    {
        // 2.5 s at 48000 samples a second is 120000, the handle that comes before the clip's own
        // audio in its new file.
        EXPECT_EQ (clip->getFileStartSample(), 120000);
        newFiles.insert (clip->getAudioFilePath());
    }
    EXPECT_EQ (newFiles.size(), 2u);
}

TEST_F (OfflineProcessorEngineTest, AMonoPreviewSoundsOnOutputZeroOnlyOfTheJackDevice)
{
    if (! test::jackServerAvailable())
        GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";

    // Room for 20 s on two channels. The recording also takes in the silence around the preview,
    // so it is far longer than the one second played.
    test::JackCaptureClient capture (2, 48000 * 20);
    ASSERT_EQ (capture.getError(), "");
    // The device is opened before the capture connects, because the connection needs the client's
    // output ports to exist.
    ASSERT_EQ (test::openJackOutputDevice (previewDeviceManager, 2, 48000.0, 512), "");
    ASSERT_EQ (capture.connectToOutputsOf (test::juceJackClientName), "");

    makeContent (&previewDeviceManager);
    selection.setSelection ({mono->getId()});
    const int64_t start = 12000, end = 12000 + 48000;
    edit->getEditState().setSelectionRange (start, end);
    auto& chain = content->getChainController();
    ASSERT_TRUE (chain.addPlugin (*zamMono));
    ASSERT_TRUE (chain.addPlugin (*own));
    EXPECT_EQ (chain.getPlugins().getInstances()[0].getInputFormat(), ChannelsFormat::Mono);
    // Uses the block size the chain was prepared with, since the samples are compared exactly and
    // a plug-in's output can depend on how the audio is divided.
    const auto expected = renderDirectly (*mono, chain.getPlugins(), start, end, 1, chain.getPreparedBlockSize());
    // The start of the preview in the recording is found by its first non-zero sample. A reference
    // that began with zero would be compared out of step.
    ASSERT_NE (expected.getSample (0, 0), 0.0f) << "the capture finds the preview by its first sample";

    content->getPreviewButton().onClick();
    ASSERT_TRUE (content->isPreviewing());
    EXPECT_EQ (content->getPreviewButton().getLabel(), "Stop");
    // Nobody presses Stop: the preview has to end by itself when the range has been played.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! content->isPreviewing(); }, 30s));
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return content->getPreviewButton().getLabel() == "Preview"; }));
    // Waits for 4 * 512 = 2048 further samples, so the last blocks on their way through JACK are
    // in the recording before it stops.
    ASSERT_TRUE (capture.waitForRecordedSamples (capture.getNumRecordedSamples() + 4 * 512, 10s));

    content.reset(); // leaves the device manager
    previewDeviceManager.closeAudioDevice();
    capture.stop();
    // An overflow means samples were dropped, and the comparison below would then fail for a
    // reason unrelated to the preview.
    ASSERT_FALSE (capture.hasOverflowed());
    const auto heard = capture.getRecording();
    int first = -1;
    for (int i = 0; i < heard.getNumSamples() && first < 0; ++i)
        if (heard.getSample (0, i) != 0.0f)
            first = i;
    ASSERT_GE (first, 0) << "the capture heard nothing";
    // Ensures that the whole reference fits after the first sound, so the loop below cannot read
    // past the recording.
    ASSERT_LE (first + expected.getNumSamples(), heard.getNumSamples());

    int mismatches = 0;
    // No tolerance here, unlike the file comparison: this path stays in float from the renderer to
    // the capture. The count of xruns in the message helps tell a dropout from a wrong sample.
    for (int i = 0; i < expected.getNumSamples(); ++i)
        if (heard.getSample (0, first + i) != expected.getSample (0, i) && mismatches++ == 0)
            ADD_FAILURE() << "sample " << i << ": " << heard.getSample (0, first + i) << " instead of "
                          << expected.getSample (0, i) << " (xruns: " << capture.getXrunCount() << ")";
    EXPECT_EQ (mismatches, 0);
    // Taken over the entire recording, so a stray sound before or after the preview would be found
    // as well.
    EXPECT_EQ (heard.getMagnitude (1, 0, heard.getNumSamples()), 0.0f) << "output 1 stays silent";
}
} // namespace offlineprocessorenginetest
