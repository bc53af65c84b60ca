#include "PluginEditorTestSupport.h"

#include "../../../../../Benchmarks/AllocationCounting.h"
#include "../../../../Audio/EngineTestSupport.h"
#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputBufferController.h"
#include "Audio/AudioOutputEngine.h"
#include "Audio/AudioOutputManager.h"
#include "Audio/GraphInstance.h"
#include "Audio/GraphManager.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Audio/JackTestSupport.h"
#include "Audio/PluginParameterDescriptor.h"
#include "Automation/AutomationCommands.h"
#include "Audio/PluginSearchLocations.h"
#include "Editing/DeleteTracksCommand.h"
#include "Editing/PluginChainCommands.h"
#include "Editing/PluginEditorWindow.h"
#include "Gui/Components/Common/ui/KeyboardFocusReturn.h"
#include "Gui/Components/Track/Automation/EditAutomationGestureInputAdapter.h"
#include "Gui/Components/Track/Automation/PluginEditorAutomationController.h"
#include "Model/EditTestSupport.h"
#include "Model/TrackPluginList.h"

#include "../../../ScreenCapture_linux.h"
#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #include <sanitizer/lsan_interface.h>
  #define BRINDLEMOOR_LSAN_DISABLE() __lsan_disable()
  #define BRINDLEMOOR_LSAN_ENABLE() __lsan_enable()
 #endif
#endif
#ifndef BRINDLEMOOR_LSAN_DISABLE
 #define BRINDLEMOOR_LSAN_DISABLE()
 #define BRINDLEMOOR_LSAN_ENABLE()
#endif

// The plug-in editor window, its automation controller and the engine together, as the
// main component wires them: the real editors of the in-tree test plug-in and of a
// zam-plugins equaliser, and what happens to an open editor when its plug-in goes.
// AddressSanitizer sees any use of an editor or processor after it went.

namespace plugineditorenginewindowtest
{
class PluginEditorEngineWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { PluginSearchLocations::addSearchLocation (test::getTestPluginFolder()); }

    void SetUp() override
    {
        auto dir = edittest::groupFolder (*edit);
        a = edittest::addTrack (*edit, TrackType::Audio, "A", dir);
        b = edittest::addTrack (*edit, TrackType::Audio, "B", dir);
        {
            // No device unless the test chose one: the machine's default is the run's JACK
            // server, which only a test holding the run's JACK lock may open.
            std::optional<enginetest::ScopedDeviceChoice> noDevice;
            if (std::getenv ("BRINDLEMOOR_AUDIO_DEVICE_TYPE") == nullptr)
                noDevice.emplace ("none");
            engine = std::make_unique<AudioEngine> (edit);
        }
        windows = std::make_unique<PluginEditorWindowsManager> (*engine);
        gestureInput = std::make_unique<EditAutomationGestureInputAdapter> (*edit);
        controller = std::make_unique<PluginEditorAutomationController> (
            *edit, *windows, *engine->getPluginExternalDriveRegistry(), *engine->getPluginParameterValueAccessor(), *gestureInput);

        AppendPluginToTracksCommand append (*edit, *engine);
        ASSERT_TRUE (append.run ({a->getId(), b->getId()}, entryFor (test::getTestPluginBundle())));
        pluginA = a->getPlugins().getInstances().front().getInstanceId();
        pluginB = b->getPlugins().getInstances().front().getInstanceId();
    }

    void TearDown() override
    {
        // The order the main component goes in.
        controller.reset();
        windows.reset();
        gestureInput.reset();
        engine.reset();
    }

    static PluginCatalogEntry entryFor (const juce::File& bundle)
    {
        const auto path = bundle.getFullPathName();
        return {"VST3:" + path, bundle.getFileNameWithoutExtension(), "Maker", path};
    }

    void showBoth()
    {
        windows->togglePluginDisplay (PluginEditorDisplaySessionBuilder::build ({{a->getId(), pluginA}, {b->getId(), pluginB}}));
        ASSERT_NE (windows->getWindow(), nullptr);
        ASSERT_TRUE (controller->getAttachedSession().has_value());
    }

    /** Waits until the X server shows the editor window, fitted to its editor, with the
        plug-in's interface drawn in it: the plug-in draws into a window of its own, on its
        own time, and only then can the pointer reach its controls. */
    bool waitForTheEditorOnScreen()
    {
        test::runPostedMessages(); // the window's fit to its editor
        return test::pumpMessagesUntil (
            [this]
            {
                auto* window = windows->getWindow();
                if (window == nullptr || ! screencapture::isViewable (window->getWindowHandle()))
                    return false;
                const auto bounds = window->getScreenBounds();
                return screencapture::showsADrawing (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
            },
            std::chrono::seconds (20));
    }

    std::shared_ptr<Edit> edit = std::make_shared<Edit>();
    std::shared_ptr<Track> a, b;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<PluginEditorWindowsManager> windows;
    std::unique_ptr<EditAutomationGestureInputAdapter> gestureInput;
    std::unique_ptr<PluginEditorAutomationController> controller;
    juce::String pluginA, pluginB;
};

TEST_F (PluginEditorEngineWindowTest, DeletingTheTrackWhoseEditorIsOpenReleasesItFirst)
{
    showBoth();
    DeleteTracksCommand deleteTracks (*edit, *engine, *windows);
    ASSERT_TRUE (deleteTracks.run ({a->getId()}, DeleteTracksRequest::FolderChildrenPolicy {}, DeleteTracksCommand::GraphRebuildPolicy::RebuildNow));

    ASSERT_TRUE (windows->getShownSession().has_value());
    EXPECT_EQ (windows->getShownSession()->key, pluginB);
    EXPECT_EQ (controller->getAttachedSession()->key, pluginB);
    test::runPostedMessages();

    ASSERT_TRUE (deleteTracks.run ({b->getId()}, DeleteTracksRequest::FolderChildrenPolicy {}, DeleteTracksCommand::GraphRebuildPolicy::RebuildNow));
    EXPECT_EQ (windows->getWindow(), nullptr);
    EXPECT_FALSE (controller->getAttachedSession().has_value());
    test::runPostedMessages();
}

TEST_F (PluginEditorEngineWindowTest, RemovingTheShownInsertReleasesItsEditorFirst)
{
    showBoth();
    RemovePluginsFromTracksCommand remove (*edit, *engine, *windows);
    ASSERT_TRUE (remove.run ({{a->getId(), pluginA}, {b->getId(), pluginB}}));
    EXPECT_EQ (windows->getWindow(), nullptr);
    test::runPostedMessages();
}

// Without a window manager nothing refocuses the window below a closed one: the keys would
// go nowhere until a click.
TEST_F (PluginEditorEngineWindowTest, ClosingTheEditorWindowThatHeldTheKeyboardHandsItBack)
{
    juce::Component main;
    main.setWantsKeyboardFocus (true);
    main.setSize (200, 100);
    juce::DocumentWindow mainWindow ("Main", juce::Colours::black, 0);
    mainWindow.setContentNonOwned (&main, true);
    mainWindow.setVisible (true);
    int returns = 0;
    windows->setKeyboardReturn ([&]
    {
        ++returns;
        KeyboardFocusReturn::giveKeyboardTo (main);
    });
    const auto focused = [] (juce::Component& c)
    { return test::pumpMessagesUntil ([&] { return c.getPeer() != nullptr && c.getPeer()->isFocused(); }, std::chrono::seconds (10)); };

    // Closed while the main window holds the keyboard: nothing to hand back.
    showBoth();
    KeyboardFocusReturn::giveKeyboardTo (main);
    ASSERT_TRUE (focused (mainWindow));
    windows->closeCurrentWindow();
    EXPECT_EQ (returns, 0);

    // Closed by its close button while it holds the keyboard.
    showBoth();
    auto* editorWindow = windows->getWindow();
    editorWindow->toFront (true);
    ASSERT_TRUE (focused (*editorWindow));
    editorWindow->closeButtonPressed();
    EXPECT_EQ (windows->getWindow(), nullptr);
    EXPECT_EQ (returns, 1);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return main.hasKeyboardFocus (false); }, std::chrono::seconds (10)));
    EXPECT_TRUE (mainWindow.getPeer()->isFocused());
    mainWindow.clearContentComponent();
}

TEST_F (PluginEditorEngineWindowTest, ADragInTheRealEditorInTouchWritesBothLanesOverTheSelection)
{
    edit->getEditState().setAutomationMode (AutomationMode::Touch);
    edit->getEditState().setSelectionRange (48000, 96000);
    showBoth();
    ASSERT_TRUE (waitForTheEditorOnScreen()) << "the X server never showed the plug-in's editor";

    // The test plug-in's generic editor: a slider per parameter, gain first. Drag the gain
    // slider's thumb to the right with the real pointer.
    const auto bounds = windows->getWindow()->getScreenBounds();
    const auto y = bounds.getY() + 12;
    test::runXdotool ({"mousemove", "--sync", juce::String (bounds.getX() + bounds.getWidth() / 2), juce::String (y)});
    test::runXdotool ({"mousedown", "1"});
    test::runXdotool ({"mousemove", "--sync", juce::String (bounds.getX() + bounds.getWidth() * 3 / 4), juce::String (y)});
    test::runXdotool ({"mousemove", "--sync", juce::String (bounds.getX() + bounds.getWidth() - 10), juce::String (y)});
    test::runXdotool ({"mouseup", "1"});

    const auto& undo = edit->getUndoManager();
    ASSERT_TRUE (test::pumpMessagesUntil ([&undo] { return undo.getUndoDescriptions().contains ("Write Constant Automation Value To Range"); },
                                          std::chrono::seconds (20)))
        << "steps: " << undo.getUndoDescriptions().joinIntoString (" | ");

    // Both plug-ins' lanes hold the value over the selection; the linked one follows it.
    // The parameter the drag wrote: the only registered one with a lane of several points.
    auto& manager = edit->getAutomationManager();
    juce::String key;
    for (const auto& id : engine->getPluginParameterValueAccessor()->getRegisteredParameterIds (pluginA))
        if (manager.getCommittedPoints (id).size() > 1)
            key = id.key;
    ASSERT_TRUE (key.isNotEmpty());
    const auto idA = ParameterId::fromPluginId (pluginA, key);
    const auto idB = ParameterId::fromPluginId (pluginB, key);

    // Both lanes hold the dragged value over the selection; the linked plug-in follows it.
    const auto valueA = manager.getEffectiveNormalizedValueAtSample (idA, 60000);
    ASSERT_TRUE (valueA.has_value());
    EXPECT_GT (*valueA, 0.3f); // dragged up from the default 0.25
    EXPECT_EQ (manager.getEffectiveNormalizedValueAtSample (idB, 60000), valueA);
    EXPECT_EQ (engine->getPluginParameterValueAccessor()->getValue (idB), engine->getPluginParameterValueAccessor()->getValue (idA));

    const auto written = manager.getCommittedPoints (idB).size();
    ASSERT_TRUE (edit->getUndoManager().undo());
    EXPECT_LT (manager.getCommittedPoints (idB).size(), written);
    windows->closeAll();
}

TEST_F (PluginEditorEngineWindowTest, AZamPluginsEditorOpensInTheWindow)
{
    const juce::File zam ("/usr/lib/vst3/ZamEQ2.vst3");
    if (! zam.exists())
        GTEST_SKIP() << "zam-plugins is not installed";

    // The equaliser's own interface keeps a little memory that nothing frees once its
    // module is unloaded; the leak checker is told to look away from this thread's
    // allocations meanwhile (the host's are checked by the other tests).
    BRINDLEMOOR_LSAN_DISABLE();
    AppendPluginToTracksCommand append (*edit, *engine);
    ASSERT_TRUE (append.run ({a->getId()}, entryFor (zam)));
    const auto zamId = a->getPlugins().getInstances()[1].getInstanceId();
    windows->togglePluginDisplay (PluginEditorDisplaySessionBuilder::build ({{a->getId(), zamId}}));
    ASSERT_NE (windows->getWindow(), nullptr);
    auto* editor = windows->getWindow()->getEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    waitForTheEditorOnScreen(); // for the screenshot, which nothing reads: taken as it is

    // The screen where the window is: the plug-in draws into its own embedded X window.
    const auto bounds = windows->getWindow()->getScreenBounds();
    const auto pixels = screencapture::captureScreen (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    ASSERT_EQ (pixels.size(), (size_t) bounds.getWidth() * (size_t) bounds.getHeight());
    juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    for (int row = 0; row < bounds.getHeight(); ++row)
        for (int column = 0; column < bounds.getWidth(); ++column)
            image.setPixelAt (column, row, juce::Colour (pixels[(size_t) row * (size_t) bounds.getWidth() + (size_t) column]));
    EXPECT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile ("plugin-editor-window.png")));
    windows->closeAll();
    RemovePluginsFromTracksCommand remove (*edit, *engine, *windows);
    EXPECT_TRUE (remove.run ({{a->getId(), zamId}}));
    BRINDLEMOOR_LSAN_ENABLE();
}

//==============================================================================
/** The same, playing on the JACK test server. */
class PluginEditorPlayingTest : public PluginEditorEngineWindowTest
{
protected:
    static constexpr juce::int64 oneSecond = 48000;

    void SetUp() override
    {
        if (! test::jackServerAvailable())
            GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";
        capture = std::make_unique<test::JackCaptureClient> (2, 60 * oneSecond);
        ASSERT_EQ (capture->getError(), "");
        {
            const enginetest::ScopedDeviceChoice jack ("JACK", "system");
            PluginEditorEngineWindowTest::SetUp();
        }
        ASSERT_FALSE (HasFatalFailure());
        auto& output = *engine->getOutputEngine();
        ASSERT_TRUE (output.hasRunningDevice()) << output.getDeviceError();
        ASSERT_EQ (test::waitForActiveOutputs (*output.getDeviceManager().getCurrentAudioDevice(), 2), "");
        ASSERT_EQ (capture->connectToOutputsOf (test::juceJackClientName), "");
    }

    void TearDown() override
    {
        if (windows != nullptr)
            windows->closeAll();
        PluginEditorEngineWindowTest::TearDown(); // the device closes before the capture stops
        if (capture != nullptr)
            capture->stop();
        capture.reset();
    }

    /** Registers the plug-in's gain, the first slider of its editor. */
    ParameterId registerGain (const juce::String& pluginId)
    {
        auto* runtime = engine->getGraphInstance()->getGraphManager()->getPluginRuntimeInstanceStore()->get (pluginId);
        if (runtime == nullptr)
            return {};
        PluginParameterDescriptor descriptor;
        descriptor.pluginInstanceId = pluginId;
        descriptor.displayName = "Gain";
        descriptor.defaultValue = 0.25f;
        for (auto* parameter : runtime->processor->getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                if (hosted->getName (64) == "Gain")
                    descriptor.parameterKey = hosted->getParameterID();
        return engine->getPluginParameterValueAccessor()->ensureRegistered (descriptor).value_or (ParameterId {});
    }

    std::unique_ptr<test::JackCaptureClient> capture;
};

// The editor open, both gains automated and playing: a drag of the gain slider in Touch
// records into both lanes, and the render worker neither allocates nor frees all the while
// (what the plug-in does inside its own processing is counted apart).
TEST_F (PluginEditorPlayingTest, ATouchDragWhilePlayingRecordsBothLanesAndTheRenderWorkerNeverAllocates)
{
    auto& manager = edit->getAutomationManager();
    const auto gainA = registerGain (pluginA);
    const auto gainB = registerGain (pluginB);
    ASSERT_TRUE (gainA.isValid() && gainB.isValid());
    for (const auto& id : {gainA, gainB})
        ASSERT_TRUE (manager.restoreCommittedPoints (id, {{0, 0.2f}, {30 * oneSecond, 0.3f}}));
    edit->getEditState().setAutomationMode (AutomationMode::Touch);
    showBoth();
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (waitForTheEditorOnScreen()) << "the X server never showed the plug-in's editor";

    const auto transport = edit->getTransport();
    engine->start();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return transport->position.load() >= oneSecond / 2; }, std::chrono::seconds (30)));

    const bool counting = benchsupport::isCountingAvailable();
    const auto allocationsBefore = benchsupport::allocationCount.load();
    const auto freesBefore = benchsupport::freeCount.load();
    const auto pluginAllocationsBefore = benchsupport::pluginCallAllocationCount.load();
    const auto pluginFreesBefore = benchsupport::pluginCallFreeCount.load();
    if (counting)
        ASSERT_TRUE (benchsupport::watchThread (engine->getOutputEngine()->getOutputManager().getBufferController()->getWorkerThreadId()));
    const auto countedFrom = transport->position.load();

    // The real pointer holds the gain slider's thumb and moves it right over a second of
    // playing, a tenth at a time.
    const auto bounds = windows->getWindow()->getScreenBounds();
    const auto y = bounds.getY() + 12;
    const auto playedATenth = [&transport]
    {
        const auto from = transport->position.load();
        return test::pumpMessagesUntil ([&] { return transport->position.load() >= from + oneSecond / 10; },
                                        std::chrono::seconds (10));
    };
    test::runXdotool ({"mousemove", "--sync", juce::String (bounds.getX() + bounds.getWidth() / 2), juce::String (y)});
    test::runXdotool ({"mousedown", "1"});
    for (int step = 1; step <= 10; ++step)
    {
        playedATenth();
        const auto x = bounds.getX() + bounds.getWidth() / 2 + (bounds.getWidth() / 2 - 10) * step / 10;
        test::runXdotool ({"mousemove", "--sync", juce::String (x), juce::String (y)});
    }
    playedATenth();
    test::pumpMessagesUntil ([&] { return manager.hasPreviewDataForLane (gainA) && manager.hasPreviewDataForLane (gainB); },
                             std::chrono::seconds (10));
    const bool bothPreviewed = manager.hasPreviewDataForLane (gainA) && manager.hasPreviewDataForLane (gainB);
    const auto held = transport->position.load() - oneSecond / 10;
    test::runXdotool ({"mouseup", "1"});
    for (int tenth = 0; tenth < 3; ++tenth) // the render worker plays on past the release, still counted
        playedATenth();

    benchsupport::unwatchAllThreads();
    const auto played = transport->position.load() - countedFrom;
    transport->stop();
    test::runPostedMessages();

    const auto pluginAllocations = benchsupport::pluginCallAllocationCount.load() - pluginAllocationsBefore;
    const auto pluginFrees = benchsupport::pluginCallFreeCount.load() - pluginFreesBefore;
    const auto allocations = benchsupport::allocationCount.load() - allocationsBefore - pluginAllocations;
    const auto frees = benchsupport::freeCount.load() - freesBefore - pluginFrees;
    std::cout << "[ figures  ] " << played << " samples played, render worker allocations " << allocations << ", frees "
              << frees << " (inside the plug-in's processing: " << pluginAllocations << ", " << pluginFrees << ")"
              << std::endl;
    EXPECT_GT (played, oneSecond);
    if (counting)
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0) << "the drained automation commands go back to the message thread";
    }

    // The stop commits what the drag recorded, on both lanes at once, above the old ramp.
    EXPECT_TRUE (bothPreviewed) << "the drag was not recorded while playing";
    AutomationCommands commands (*edit);
    ASSERT_TRUE (commands.playbackStopped());
    EXPECT_EQ (edit->getUndoManager().getUndoDescription(), "Commit Automation Preview");
    for (const auto& id : {gainA, gainB})
    {
        EXPECT_GT (manager.getCommittedPoints (id).size(), 2u) << id.toString();
        EXPECT_GT (manager.getEffectiveNormalizedValueAtSample (id, held).value_or (0.0f), 0.3f) << id.toString();
    }
    // The linked lane records the same curve at the same positions, however busy the machine.
    const auto pointsA = manager.getCommittedPoints (gainA);
    const auto pointsB = manager.getCommittedPoints (gainB);
    ASSERT_EQ (pointsA.size(), pointsB.size());
    for (size_t i = 0; i < pointsA.size(); ++i)
    {
        EXPECT_EQ (pointsA[i].sample, pointsB[i].sample) << i;
        EXPECT_NEAR (pointsA[i].value, pointsB[i].value, 1e-6f) << i;
    }
}
} // namespace plugineditorenginewindowtest
