/*
 * Adds plug-ins to tracks through the inspector and checks that the tracks, the engine's graph and
 * the inspector's rows agree. The first test goes the whole way with a visible window, a running
 * device and synthetic pointer and key input. The other two open no device and swap the picker for
 * a function that answers at once, to test plug-ins the graph cannot run on a track's channel
 * format. In all of them the engine is built before the interface that refers to it, and the
 * interface is destroyed before the engine shuts down. Waits pump the message loop, because window
 * events and row updates arrive as messages.
 */
#include "../../../Audio/EngineTestSupport.h"
#include "../../../Audio/SharedCatalogueSupport.h"
#include "../../../Model/EditTestSupport.h"
#include "../../Components/Track/Automation/PluginEditorTestSupport.h"

#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputEngine.h"
#include "Audio/GraphInstance.h"
#include "Audio/GraphManager.h"
#include "Audio/JackTestSupport.h"
#include "Audio/PluginCatalog.h"
#include "Audio/PluginRuntimeInstanceStore.h"
#include "Editing/SelectionManager.h"
#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Panels/Inspector/InspectorSection.h"
#include "Gui/Panels/PluginChain/PluginPickerModal.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Platform/Windows/WindowEventQueueDrain.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The inspector in a real window over a real engine on the run's JACK server: zam-plugins
// and the in-tree test VST3 chosen in the real "Select plugin" picker with the real pointer
// and keys (xdotool), joining both selected tracks and the live graph. Writes
// inspector.png and plugin-picker.png (and their -2x forms) to the screenshot folder.

namespace insertchainenginewindowtest
{
using namespace std::chrono_literals;

/** The inspector with its modal layer over it, as the side panel will hold them. */
class InspectorHost : public juce::Component
{
public:
    // The inspector is made from the layer while the members are still being initialised. That
    // works because the layer is declared first; it also makes the inspector go first on
    // destruction, while the layer it was given still exists.
    explicit InspectorHost (const std::function<std::unique_ptr<InspectorSection> (IModalPanelHost&)>& makeInspector)
        : inspector (makeInspector (layer))
    {
        addAndMakeVisible (*inspector);
        // Added after the inspector, which places it in front.
        addAndMakeVisible (layer);
        inspector->onLayoutChanged = [this] { resized(); };
        // Comes last because it calls resized, which needs the inspector to exist.
        setSize (420, 760);
    }

    void resized() override
    {
        // The inspector gets its preferred height when that exceeds the host's: with 760 px of
        // host and 900 px preferred it is 900 px tall and its lower end is clipped. The layer
        // keeps to the host's bounds, so panels stay within the visible part.
        inspector->setBounds (getLocalBounds().withHeight (std::max (getHeight(), inspector->getPreferredHeight())));
        layer.setBounds (getLocalBounds());
    }

    LocalModalLayer layer;
    std::unique_ptr<InspectorSection> inspector;
};

// A failed assertion here returns from this function only; the calling test is marked as failed
// but runs on.
void writeSnapshots (juce::Component& component, const juce::String& fileName)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    ASSERT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile (fileName)));
    const auto doubled = component.createComponentSnapshot (component.getLocalBounds(), true, 2.0f);
    // Turns "inspector.png" into "inspector-2x.png". The name is only a relative one, which the
    // ordinary File constructor objects to, hence the unchecked variant.
    ASSERT_TRUE (guitest::writePng (doubled, guitest::screenshotFolder().getChildFile (
                                                 juce::File::createFileWithoutCheckingPath (fileName)
                                                     .getFileNameWithoutExtension()
                                                 + "-2x.png")));
}

/** An engine on the edit that opens no device, and an inspector over its tracks, showing the
    one track selected; the inspector goes before the engine shuts down. */
struct InspectorOnEngine
{
    InspectorOnEngine (const std::shared_ptr<Edit>& edit, const Track& selected, const PluginCatalog& catalog)
        : engine (makeEngine (edit))
    {
        ui = std::make_unique<Ui> (*edit, *engine, catalog);
        // Selected once the inspector exists, so the selection reaches it as a change, the way a
        // user's click would.
        ui->selection.setSelection ({selected.getId()});
    }

    ~InspectorOnEngine()
    {
        ui.reset();
        engine->shutdown();
    }

    static std::unique_ptr<AudioEngine> makeEngine (const std::shared_ptr<Edit>& edit)
    {
        // The choice holds only while this object lives, so it has to span the engine's
        // constructor. The return value is built before the object is destroyed.
        const enginetest::ScopedDeviceChoice noDevice ("none");
        return std::make_unique<AudioEngine> (edit);
    }

    // The host's factory runs while the host is being constructed and passes on the editors, the
    // selection and the gestures. They must stay declared above the host, so that they are ready
    // by then and outlive the inspector that refers to them.
    struct Ui
    {
        Ui (Edit& edit, AudioEngine& engine, const PluginCatalog& catalog)
            : editors (engine), selection (edit),
              host ([&] (IModalPanelHost& layer)
                    { return std::make_unique<InspectorSection> (edit, engine, editors, layer, selection, gestures,
                                                                 &catalog); })
        {
        }

        PluginEditorWindowsManager editors;
        SelectionManager selection;
        plugineditortest::RecordingGestureInput gestures;
        InspectorHost host;
    };

    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<Ui> ui;
};

// Matches on the bundle's path, so a plug-in's display name doesn't matter. The result points into
// the catalogue's own entries and is null when the bundle was not found by the scan.
const PluginCatalogEntry* findByPath (const PluginCatalog& catalog, const juce::File& bundle)
{
    for (const auto& entry : catalog.getEntries())
        if (juce::File (entry.path) == bundle)
            return &entry;
    return nullptr;
}

// Zero times sends nothing, which the picker test relies on when the wanted vendor is already the
// first item.
void pressKey (const char* key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        test::runXdotool ({"key", key});
}

TEST (InsertChainEngineWindow, PlugInsPickedInTheRealPickerJoinBothSelectedTracksAndTheLiveGraph)
{
    if (! test::jackServerAvailable())
        GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";
    ASSERT_TRUE (juce::File ("/usr/bin/xdotool").existsAsFile()) << "scripts/setup installs xdotool";

    test::scanSharedPluginCatalogue();
    const auto& catalog = PluginCatalog::getShared();
    const auto* zam = findByPath (catalog, juce::File ("/usr/lib/vst3/ZamCompX2.vst3"));
    const auto* own = findByPath (catalog, test::getTestPluginBundle());
    ASSERT_NE (zam, nullptr) << "zam-plugins is not installed";
    ASSERT_NE (own, nullptr);

    auto edit = std::make_shared<Edit>();
    std::vector<std::shared_ptr<Track>> tracks;
    for (const auto* name : {"Dialogue", "Effects"})
    {
        tracks.push_back (edittest::addTrack (*edit, TrackType::Audio, name, edittest::groupFolder (*edit)));
        tracks.back()->setFormat (ChannelsFormat::Stereo);
    }

    std::unique_ptr<AudioEngine> engine;
    {
        // Scoped to the engine's construction, so the device choice does not leak into later
        // tests.
        const enginetest::ScopedDeviceChoice jack ("JACK", "system");
        engine = std::make_unique<AudioEngine> (edit);
    }
    ASSERT_TRUE (engine->getOutputEngine()->hasRunningDevice()) << engine->getOutputEngine()->getDeviceError();

    {
        // Everything in this block refers to the engine, and the block closes before the engine is
        // shut down below.
        PluginEditorWindowsManager editors (*engine);
        SelectionManager selection (*edit);
        plugineditortest::RecordingGestureInput gestures;
        InspectorHost host ([&] (IModalPanelHost& layer)
                            { return std::make_unique<InspectorSection> (*edit, *engine, editors, layer, selection,
                                                                         gestures, &catalog); });
        // Declared ahead of the window so that it is in place before the native window exists and
        // is destroyed after it.
        const platform::WindowEventQueueDrain windowEvents;
        juce::DocumentWindow window ("Inspector", juce::Colours::black, 0);
        // The window does not take ownership, since the host lives on the stack; it does take on
        // the host's size.
        window.setContentNonOwned (&host, true);
        window.setUsingNativeTitleBar (true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        window.toFront (true);
        // Being visible is not enough: the key presses go to whichever window has the focus, so
        // the test also waits for this one to be active.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return window.isShowing() && window.isActiveWindow(); }, 20s))
            << "the window never showed";

        selection.setSelection ({tracks[0]->getId(), tracks[1]->getId()});
        auto& inspector = *host.inspector;
        ASSERT_TRUE (inspector.getInserts().isVisible());

        // Each plug-in: "+" with the pointer, then the vendor and the plug-in with the arrow
        // keys, Tab between the two dropdowns, and Return for OK.
        int pick = 0;
        for (const auto* entry : {zam, own})
        {
            // Button and position are looked up again in each round, since the first insert adds a
            // row to the list and may move the button.
            auto& plus = inspector.getInserts().getList().getAddButton();
            const auto centre = plus.getScreenBounds().getCentre();
            window.toFront (true);
            // The sync option makes xdotool wait until the pointer has arrived, so the click
            // cannot land at the old position.
            test::runXdotool ({"mousemove", "--sync", juce::String (centre.x), juce::String (centre.y)});
            test::runXdotool ({"click", "1"});
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return host.layer.getActivePanel() != nullptr; }, 10s))
                << "no picker for " << entry->name;
            // A cast to a reference throws if some other panel was opened, which ends the test
            // here instead of on a null pointer later.
            auto& picker = dynamic_cast<PluginPickerModal&> (*host.layer.getActivePanel());
            // Keys sent before the list has the focus would go elsewhere. The argument also
            // accepts focus on a child, such as the combo box inside the list.
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return picker.getGroupList().hasKeyboardFocus (true); }, 10s));

            const auto& groups = picker.getGroupList();
            int groupIndex = -1;
            for (int i = 0; i < groups.comboBox.getNumItems(); ++i)
                if (groups.comboBox.getItemText (i) == PluginPickerModal::vendorKeyOf (*entry))
                    groupIndex = i;
            ASSERT_GE (groupIndex, 0) << entry->manufacturer;
            // The index doubles as the number of presses from the first item, so index 2 takes
            // two. The wait that follows confirms that the picker really ended on the wanted
            // vendor.
            pressKey ("Down", groupIndex);
            ASSERT_TRUE (test::pumpMessagesUntil (
                [&] { return picker.getCurrentGroupKey() == PluginPickerModal::vendorKeyOf (*entry); }));
            pressKey ("Tab");
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return picker.getPluginList().hasKeyboardFocus (true); }));
            // The position within the vendor's list is not computed; the loop steps down until the
            // path matches. Waiting for the selection to change after each press keeps it from
            // running ahead of the picker, and the limit of 20 ends the search if the plug-in is
            // not there.
            for (int i = 0; i < 20 && picker.getSelectedPlugin()->path != entry->path; ++i)
            {
                const auto before = picker.getPluginList().getSelectedKey();
                pressKey ("Down");
                ASSERT_TRUE (test::pumpMessagesUntil (
                    [&] { return picker.getPluginList().getSelectedKey() != before; }, 10s))
                    << "Down left the selection on " << before;
            }
            ASSERT_EQ (picker.getSelectedPlugin()->path, entry->path);

            if (pick == 0)
                writeSnapshots (picker, "plugin-picker.png");
            pressKey ("Return");
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return host.layer.getActivePanel() == nullptr; }, 10s));

            // On both tracks, and each insert has its processor in the live graph.
            auto* store = engine->getGraphInstance()->getGraphManager()->getPluginRuntimeInstanceStore();
            for (const auto& track : tracks)
            {
                const auto& instances = track->getPlugins().getInstances();
                // The first round expects one insert on each track and the second expects two, so
                // a single OK must add exactly one to both.
                ASSERT_EQ ((int) instances.size(), pick + 1) << track->getName();
                EXPECT_EQ (instances.back().getEntry().path, entry->path) << track->getName();
                EXPECT_EQ (instances.back().getInputFormat(), ChannelsFormat::Stereo);
                // Each track's insert is looked up by its own instance id, so a processor on one
                // track cannot stand in for one missing on the other.
                auto* runtime = store->get (instances.back().getInstanceId());
                ASSERT_NE (runtime, nullptr) << entry->name << " on " << track->getName();
                EXPECT_NE (runtime->processor, nullptr);
            }
            ++pick;
        }

        // Two rows for two tracks with two inserts each: inserts the selected tracks have in
        // common are listed once, in the order they were added.
        const auto& rows = inspector.getInserts().getList().getRows();
        ASSERT_EQ (rows.size(), 2u);
        EXPECT_EQ (rows[0].name, zam->name);
        EXPECT_EQ (rows[1].name, own->name);
        // Lets updates that are still queued reach the rows before the picture is taken.
        test::runPostedMessages();
        writeSnapshots (inspector, "inspector.png");

        // Takes the host out of the window while both are still alive.
        window.clearContentComponent();
    }
    engine->shutdown();
}

// A mono-only compressor added to a stereo track: the live graph leaves it out of the chain,
// and the inspector's row says so with the graph's reason; a click on it shows the reason.
// Writes inspector-unavailable.png (and -2x).
TEST (InsertChainEngineWindow, AMonoOnlyPlugInOnAStereoTrackIsUnavailableInTheInspectorWithTheGraphsReason)
{
    test::scanSharedPluginCatalogue();
    const auto& catalog = PluginCatalog::getShared();
    const auto* zamMono = findByPath (catalog, juce::File ("/usr/lib/vst3/ZamComp.vst3"));
    const auto* zamStereo = findByPath (catalog, juce::File ("/usr/lib/vst3/ZamCompX2.vst3"));
    if (zamMono == nullptr || zamStereo == nullptr)
        GTEST_SKIP() << "zam-plugins is not installed";

    auto edit = std::make_shared<Edit>();
    auto track = edittest::addTrack (*edit, TrackType::Audio, "Dialogue", edittest::groupFolder (*edit));
    track->setFormat (ChannelsFormat::Stereo);
    InspectorOnEngine on (edit, *track, catalog);
    auto& host = on.ui->host;

    auto& inserts = host.inspector->getInserts();
    for (const auto* entry : {zamMono, zamStereo})
    {
        // Answers the request at once with this round's plug-in and ignores the rectangle, so the
        // insert is added without any panel being opened. The function is replaced in each round
        // because it captures the entry.
        inserts.setRequestPluginPickerFn ([entry] (const juce::Rectangle<int>&, auto chosen) { chosen (*entry); });
        inserts.getController().requestAddPlugin ({});
    }

    const auto& rows = inserts.getList().getRows();
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (rows[0].unavailableReason, "Plug-in does not support this track's channel format: ZamComp (Stereo)");
    // The stereo variant on the same track is the counter-check: the reason must belong to the one
    // insert and not to every row.
    EXPECT_EQ (rows[1].unavailableReason, "");
    writeSnapshots (*host.inspector, "inspector-unavailable.png");

    // Opening the unavailable row must bring up the message in the modal layer in place of an
    // editor, which is why no editor window may exist at the end.
    inserts.getController().requestOpenPlugin (rows[0].rowId);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return host.layer.getActivePanel() != nullptr; }));
    auto* message = dynamic_cast<MessageCallOut*> (host.layer.getActivePanel());
    ASSERT_NE (message, nullptr) << "the click says nothing";
    EXPECT_EQ (message->getMessage(), "Plug-in does not support this track's channel format: ZamComp (Stereo)");
    EXPECT_EQ (on.ui->editors.getWindow(), nullptr);
}
// The same compressor on a mono track, where it runs. A stereo file laid on the track makes it
// stereo; the main window then rebuilds the graph, and the row says at once that the insert
// does not run, while the track stays selected. Back to mono, the mark goes. Painted at 1x
// and 2x; writes inspector-format-stereo.png and inspector-format-mono.png (and -2x).
TEST (InsertChainEngineWindow, AMonoOnlyInsertsRowFollowsItsTracksFormatWithoutReselecting)
{
    test::scanSharedPluginCatalogue();
    const auto& catalog = PluginCatalog::getShared();
    const auto* zamMono = findByPath (catalog, juce::File ("/usr/lib/vst3/ZamComp.vst3"));
    if (zamMono == nullptr)
        GTEST_SKIP() << "zam-plugins is not installed";

    auto edit = std::make_shared<Edit>();
    auto track = edittest::addTrack (*edit, TrackType::Audio, "Dialogue", edittest::groupFolder (*edit));
    // The test depends on a new track being mono, both for the compressor to run at first and for
    // the first step to be a real change.
    ASSERT_EQ (track->getFormat(), ChannelsFormat::Mono);
    InspectorOnEngine on (edit, *track, catalog);
    auto& host = on.ui->host;
    auto& selection = on.ui->selection;
    auto& engine = on.engine;

    auto& inserts = host.inspector->getInserts();
    inserts.setRequestPluginPickerFn ([zamMono] (const juce::Rectangle<int>&, auto chosen) { chosen (*zamMono); });
    inserts.getController().requestAddPlugin ({});
    // A reference to the list's own rows, so later reads see the current state. The rows may be
    // rebuilt in between, which is why the wait below checks the size before it reads the first
    // one.
    const auto& rows = inserts.getList().getRows();
    ASSERT_EQ (rows.size(), 1u);
    ASSERT_EQ (rows[0].unavailableReason, "") << "a mono compressor runs on a mono track";

    // Whether the row on screen draws the reason (amber) on its second line, and its name
    // dimmed, at both scales.
    const auto paintedUnavailable = [&inserts] (float scale)
    {
        // Fetched on every call, so the snapshot shows the row as it is now and not a component
        // from before an update.
        auto& row = inserts.getList().getRowComponent (0);
        const auto image = row.createComponentSnapshot (row.getLocalBounds(), true, scale);
        // Looks for a colour in a horizontal band given in unscaled pixels. At 2x the band from 20
        // to 32 covers image rows 40 to 63, and the search starts at column 16 instead of 8. The
        // tolerance allows for the blended edges of drawn text.
        const auto holds = [&] (int top, int bottom, juce::Colour colour)
        {
            for (int y = juce::roundToInt ((float) top * scale); y < juce::roundToInt ((float) bottom * scale); ++y)
                for (int x = juce::roundToInt (8.0f * scale); x < image.getWidth(); ++x)
                    if (guitest::pixelNear (image, x, y, colour, 12))
                        return true;
            return false;
        };
        const bool amberReason = holds (20, 32, juce::Colour (0xffd7a256));
        const bool brightName = holds (4, 20, juce::Colour (0xffe0dde3));
        // A marked row has the amber line and no bright name, an unmarked one the reverse. Equal
        // answers mean that both or neither were found, so the row was only partly updated.
        EXPECT_NE (amberReason, brightName) << "a row half marked at " << scale << "x";
        return amberReason;
    };

    const juce::String reason = "Plug-in does not support this track's channel format: ZamComp (Stereo)";
    struct Step
    {
        ChannelsFormat format;
        const char* shot;
        bool unavailable;
    };
    // Starting from mono, each step really changes the format, and the second one shows that the
    // mark is taken away again.
    for (const auto& step : {Step {ChannelsFormat::Stereo, "inspector-format-stereo.png", true},
                             Step {ChannelsFormat::Mono, "inspector-format-mono.png", false}})
    {
        SCOPED_TRACE (step.shot);
        track->setFormat (step.format); // as a file of the other width laid on the track does
        // Whatever the format change has queued is handled before the rebuild, so the row is
        // tested against the new graph and not against leftover messages.
        test::runPostedMessages();
        engine->rebuildFromEdit(); // as the main window does once the format changed

        const auto expected = step.unavailable ? reason : juce::String();
        // The engine is asked first, so a wrong reason in the graph is told apart from a row that
        // failed to follow it.
        ASSERT_EQ (engine->getInsertUnavailableReason (track->getId(), rows[0].rowId), expected) << "the graph";
        // The row may follow later than the graph, so it gets time to catch up. Nothing here
        // selects the track again, and the check after this one confirms that the selection is
        // unchanged.
        EXPECT_TRUE (
            test::pumpMessagesUntil ([&] { return rows.size() == 1 && rows[0].unavailableReason == expected; }, 10s))
            << "the row still reads \"" << (rows.empty() ? juce::String() : rows[0].unavailableReason) << "\"";
        EXPECT_EQ (selection.getSelectedTrackIds(), std::vector<juce::String> {track->getId()});
        // The row's data is already known to be right at this point; these two look at the pixels,
        // which could still be out of date.
        EXPECT_EQ (paintedUnavailable (1.0f), step.unavailable);
        EXPECT_EQ (paintedUnavailable (2.0f), step.unavailable);
        writeSnapshots (*host.inspector, step.shot);
    }
}
} // namespace insertchainenginewindowtest
