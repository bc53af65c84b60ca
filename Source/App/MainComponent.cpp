/*
 * Builds the content of the main window around one project session, lays it out, routes its input
 * and takes it down again. The constructor opens or creates the session first, then makes the
 * managers, the command center, the audio engine and the views in an order where each finds what
 * it takes by reference; shutdown() releases them in an order of its own. Keys, wheel turns and
 * commands end in the command center, and failures come back as alerts through postAlert().
 * Changes in the edit state return through valueTreePropertyChanged() and one asynchronous update,
 * which rebuilds the graph when needed and ends in resized(). Callbacks given away early in the
 * constructor use parts made later, so they test their pointers when they run.
 */
#include "App/MainComponent.h"

#include "App/ImportConversionHost.h"
#include "App/ModalPanelsManager.h"
#include "App/PanelsManager.h"
#include "App/StandaloneModifierKeyController.h"
#include "App/WheelCommandForwarder.h"
#include "App/WindowPanelsManager.h"
#include "Audio/AudioEngine.h"
#include "Audio/AudioOutputEngine.h"
#include "Audio/DeviceDifferences.h"
#include "Audio/GraphInstance.h"
#include "Audio/InsertStateProblems.h"
#include "Audio/RecordSession.h"
#include "Audio/RenderGraph.h"
#include "Audio/Transport.h"
#include "Debug/DebugEditStateLogger.h"
#include "Debug/DebugTimerBinding.h"
#include "Debug/DebugWatchRegistry.h"
#include "Debug/DiagnosticLog.h"
#include "Debug/HotspotPaint.h"
#include "Debug/Tools/AudioGraphMermaidExporter.h"
#include "Debug/Tools/DebugHotspotPaintFlushController.h"
#include "Debug/Tools/DebugHotspotPaintWindow.h"
#include "Debug/Tools/DebugTimersWindow.h"
#include "Debug/Tools/DebugWatchWindow.h"
#include "Editing/ClipSelectionManager.h"
#include "Editing/CommandCenter.h"
#include "Editing/CursorController.h"
#include "Editing/DeleteTracksCommand.h"
#include "Editing/PluginEditorWindowsManager.h"
#include "Editing/SelectionManager.h"
#include "Editing/TrackCommandManager.h"
#include "Editing/TrackLifecycleCommands.h"
#include "Editing/VideoCommands.h"
#include "Editing/WheelCommandManager.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/KeyboardFocusReturn.h"
#include "Gui/Components/Common/ui/PrimaryContainer.h"
#include "Gui/Components/Common/ui/TextEditTooltip.h"
#include "Gui/Components/Common/ui/TextInputPolicies.h"
#include "Gui/Components/Track/Automation/EditAutomationGestureInputAdapter.h"
#include "Gui/Components/Track/Automation/EditAutomationValueProviderAdapter.h"
#include "Gui/Components/Track/Automation/PluginEditorAutomationController.h"
#include "Gui/Components/Track/CursorTimeline.h"
#include "Gui/Components/Track/EditToolsToolbar.h"
#include "Gui/Components/Track/PlaybackUiRefreshController.h"
#include "Gui/Components/Track/PlayheadLineComponent.h"
#include "Gui/Components/Track/TimelineRuler.h"
#include "Gui/Components/Track/TrackContentPanel.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"
#include "Gui/Components/Track/TrackHorizontalScrollBar.h"
#include "Gui/Components/Track/TrackSelectionVisibilityController.h"
#include "Gui/Panels/ContextualSection.h"
#include "Gui/Panels/Header.h"
#include "Gui/Windows/ExportTemplateCallOut.h"
#include "Gui/Windows/ImportClipsWindowContent.h"
#include "Gui/Windows/WindowPanel.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackHierarchyController.h"
#include "Model/Video.h"
#include "Model/VideoTrackState.h"
#include "Platform/ViewModifiers.h"
#include "Platform/Windows/WindowStacking.h"
#include "Video/VideoTimecode.h"
#include "Video/Views/ShotPanel.h"
#include "Video/Views/VideoView.h"

#include <cmath>
#include <set>

namespace
{
// Pixels kept free at each window edge; resized() takes them twice from the width and twice from
// the height.
constexpr int outerMargin = 8;
// saveProjectThen() invokes the save by this number and perform() recognises it by the same one,
// so it has to equal the id under which the command center saves.
constexpr int saveSessionCommandId = 0x2400;
// perform() compares with these two ids to decide whether a refusal is told, and under which
// title.
constexpr int undoCommandId = 0x2207;
constexpr int redoCommandId = 0x2208;
const juce::Colour sunkenBase {0xff0d0b0e};

// Rounds to the nearest integer with halves going away from zero: 2.5 gives 3 and -2.5 gives -3,
// while a bare cast would cut 2.9 down to 2.
int roundHalfAway (double value)
{
    return (int) std::round (value);
}

} // namespace

//==============================================================================
MainComponent::MainComponent (UserPreferences& preferencesIn, DeviceSettings& deviceSettingsIn,
                              ProjectSettingsDto dtoIn, std::optional<juce::File> projectFile,
                              std::function<void()> openProjectManagerIn)
    : preferences (preferencesIn), deviceSettings (deviceSettingsIn), dto (std::move (dtoIn)),
      openProjectManager (std::move (openProjectManagerIn))
{
    // A provisional size; the one taken from the display follows near the end of the constructor.
    // It already runs resized(), with the owned parts still null and the session not yet
    // initialised, so resized() has to test its pointers and session.getEdit() has to work from
    // the start.
    setSize (600, 400);

    // An opened project brings its own settings, so the dto counts only in the other branch, where
    // a project is created.
    if (projectFile.has_value())
    {
        if (session.initFromFile (*projectFile))
            sayWhichAudioFilesAreMissing();
        else
        {
            // The rest of the constructor needs an edit to build on, so a failed opening goes on
            // with an empty one. The diagnostic is read after this call, which therefore must
            // leave it in place.
            session.initEmpty();
            MessageCallOut::Config alert;
            alert.title = "Could not open project";
            alert.message = session.getLastLoadDiagnostic();
            alert.severity = 2;
            // There is no call-out host yet: postAlert() keeps this in postedBeforeHost until
            // modalPanelsManager exists.
            postAlert (std::move (alert));
        }
    }
    else
    {
        // The template comes first and the dto is applied over it below, so what the dto sets is
        // what stays.
        if (dto.templateFile.has_value())
            session.initFromTemplate (*dto.templateFile, dto);
        else
            session.initEmpty();
        session.setProjectDirectory (dto.projectDirectory);
        session.getEdit().getEditState().getProjectSettings().applyDto (dto);
        // Has to follow applyDto(): before it, the edit would adopt the settings from before the
        // dto.
        session.getEdit().adoptProjectSettings();
    }

    // Taken only after the session has been initialised, because the objects made below keep
    // references to this edit and its state for as long as they live.
    auto& edit = session.getEdit();
    auto& editState = edit.getEditState();

    if (DebugEditStateLogger::isEnabled())
        editStateLogger = std::make_unique<DebugEditStateLogger> (editState.getRoot());

    logChannelTopology();

    selectionManager = std::make_unique<SelectionManager> (edit);
    clipSelectionManager = std::make_unique<ClipSelectionManager> (edit);
    cursorController = std::make_unique<CursorController> (edit, *selectionManager);
    // The two know each other: the cursor controller took the selection manager by reference, and
    // this gives the way back as a plain pointer. The pointer callbacks of cursorTimeline reach
    // the cursor controller by this route.
    selectionManager->setCursorController (cursorController.get());

    trackCommandManager = std::make_unique<TrackCommandManager> (edit);

    // The three callbacks run the commands behind the add, rename and add-video call-outs. The
    // commands are made further down, and shutdown() drops them while this manager still lives, so
    // each callback tests for null and then does nothing.
    modalPanelsManager = std::make_unique<ModalPanelsManager> (
        [this] (const std::vector<AddTracksCommand::Request>& requests)
        {
            if (addTracksCommand != nullptr)
                onTracksAdded (addTracksCommand->run (requests));
        },
        [this] (const std::vector<RenameTracksCommand::Request>& requests)
        {
            if (renameTracksCommand == nullptr)
                return;
            renameTracksCommand->run (requests);
            // The headers take the new names before the layout pass that follows.
            if (trackHeaderPanel != nullptr)
                trackHeaderPanel->refreshTrackNames();
            resized();
        },
        [this] (const AddVideoToProjectCommand::Request& request)
        {
            // False tells the call-out that no video was added; the video window is then left as
            // it is.
            if (addVideoCommand == nullptr || ! addVideoCommand->run (request))
                return false;
            // The picture of the video just added, in front; the keys stay here.
            setVideoWindowVisible (true, true);
            return true;
        });
    addAndMakeVisible (*modalPanelsManager);
    // The queue is moved out before the loop. modalPanelsManager is set by now, so each
    // postAlert() goes to the host, in the order in which the alerts were raised, and nothing is
    // added to the list being walked.
    for (auto& alert : std::exchange (postedBeforeHost, {}))
        postAlert (std::move (alert));

    windowPanelsManager = std::make_unique<WindowPanelsManager>();
    windowPanelsManager->setKeyboardReturnTarget (this);

    // The device manager is asked for through a function because the engine is made later in this
    // constructor and goes before the window does; the answer is null while there is no engine or
    // no output. The last function lets the panels offer their keys to the command mappings.
    panelsManager = std::make_unique<PanelsManager> (
        edit, preferences, deviceSettings, *selectionManager, *modalPanelsManager, *windowPanelsManager,
        [this]() -> juce::AudioDeviceManager*
        {
            if (engine == nullptr || engine->getOutputEngine() == nullptr)
                return nullptr;
            return &engine->getOutputEngine()->getDeviceManager();
        },
        [this] (const juce::KeyPress& key) { return handleKeyWithMappings (key); });

    trackCommandManager->setOnTrackHeightsChanged (
        [this]
        {
            // The layout comes first: the height of the scrolled content derives from the track
            // heights, and the visibility controller needs that new height to scroll within.
            resized();
            if (trackSelectionVisibility != nullptr)
                trackSelectionVisibility->requestEnsureVisible();
        });
    // The horizontal scroll bar lies over the bottom of the viewport, so its height is not
    // available to tracks. With a viewport lower than the bar the answer is 0, not a negative
    // height.
    trackCommandManager->setFitTracksAvailableHeightProvider (
        [this] { return std::max (viewport.getHeight() - getScrollBarHeight(), 0); });

    // What the command center asks of the window. The functions look their targets up when they
    // run, since several of those, such as pluginEditorWindowsManager, do not exist yet at this
    // point.
    CommandCenter::ShellCallbacks callbacks;
    callbacks.toggleDebugWatch = [this]
    {
        if (debugWatchWindow == nullptr)
            return;
        // Hidden only while the user sees it: under another window it comes to the front.
        if (debugWatchWindow->isVisible() && platform::isSeen (*debugWatchWindow))
        {
            debugWatchWindow->setVisible (false);
            return;
        }
        // Reached when the window is hidden and also when it shows but is covered; in the second
        // case setVisible() changes nothing and the next call does the work.
        debugWatchWindow->setVisible (true);
        platform::bringUpForTheUser (*debugWatchWindow);
    };
    callbacks.logAudioGraph = [this] { logAudioGraph(); };
    callbacks.showCreateNewTrack = [this]
    {
        if (panelsManager != nullptr)
            panelsManager->showCreateNewTrackCallOut();
    };
    callbacks.showAddVideo = [this]
    {
        if (panelsManager != nullptr)
            panelsManager->showAddVideoCallOut();
    };
    callbacks.toggleVideoWindow = [this] { toggleVideoWindowVisibility(); };
    callbacks.toggleFileManager = [this]
    {
        if (panelsManager != nullptr)
            panelsManager->toggleImportClipsWindow();
    };
    callbacks.showRenameTracks = [this]
    {
        if (panelsManager != nullptr)
            panelsManager->showRenameTracksCallOut();
    };
    callbacks.toggleOfflineProcessor = [this]
    {
        // Both are needed: the offline processor window is handed the plug-in editor windows,
        // which exist only once the engine does.
        if (panelsManager != nullptr && pluginEditorWindowsManager != nullptr)
            panelsManager->toggleOfflineProcessorWindow (*pluginEditorWindowsManager, session.getProjectAudioService());
    };
    callbacks.toggleUserPreferences = [this]
    {
        if (panelsManager != nullptr)
            panelsManager->toggleUserPreferencesWindow();
    };
    callbacks.toggleProjectSettings = [this]
    {
        if (panelsManager != nullptr)
            panelsManager->toggleProjectSettingsWindow();
    };
    callbacks.toggleDeviceConfiguration = [this]
    {
        if (panelsManager != nullptr)
            panelsManager->toggleDeviceConfigurationWindow();
    };
    callbacks.showProjectManager = openProjectManager;
    callbacks.showExportTemplate = [this]
    {
        if (modalPanelsManager != nullptr)
            modalPanelsManager->showModalPanel (std::make_unique<ExportTemplateCallOut> (session.getEdit()));
    };
    callbacks.confirmDestructiveImport = [this] (std::function<void()> onConfirm)
    {
        if (panelsManager != nullptr)
            panelsManager->requestDestructiveImportConfirmation (std::move (onConfirm));
    };
    // Has to exist before makeCommandHost(), whose functions are bound to it. Its alerts pass
    // through postAlert(), so they are dropped after shutdown like the window's own.
    importConversions = std::make_unique<ImportConversionHost> (
        *modalPanelsManager, [this] (MessageCallOut::Config alert) { postAlert (std::move (alert)); });
    callbacks.importHost = importConversions->makeCommandHost();
    // Why there is no clip to import is the open File manager's to say.
    callbacks.importHost.explainMissingDraft = [this]
    {
        // An answer needs the File manager to exist, to be visible and to hold the expected
        // content. If one of these fails the string is empty, which stands for no explanation.
        auto* window = windowPanelsManager != nullptr ? windowPanelsManager->getImportClipsWindow() : nullptr;
        auto* content = window != nullptr && window->isVisible()
                            ? dynamic_cast<ImportClipsWindowContent*> (window->getContentComponent())
                            : nullptr;
        return content != nullptr ? content->explainMissingDraft() : juce::String();
    };
    // The policy travels as an int and deleteTracks() casts it back to the same enum, so the two
    // casts belong together.
    callbacks.deleteTracks =
        [this] (const std::vector<juce::String>& ids, DeleteTracksRequest::FolderChildrenPolicy policy)
    { deleteTracks (ids, (int) policy); };
    callbacks.confirmDeleteTracksWithClips = [this] (std::function<void()> onConfirm)
    {
        if (panelsManager != nullptr)
            panelsManager->requestDeleteTracksClipConfirmation (std::move (onConfirm));
    };
    callbacks.confirmDeleteFolders = [this] (std::function<void()> onKeep, std::function<void()> onDeleteAll)
    {
        if (panelsManager != nullptr)
            panelsManager->requestDeleteTracksFolderConfirmation (std::move (onKeep), std::move (onDeleteAll));
    };

    // The callbacks are moved away here: one set on the local object after this line would reach
    // nobody.
    commandCenter = std::make_unique<CommandCenter> (edit, session, session.getProjectAudioService(), *cursorController,
                                                     *selectionManager, *trackCommandManager, std::move (callbacks));
    // Commands invoked through the manager now arrive at perform() of this component first, which
    // passes them on to the command center and shows why one failed. Without it a refused undo
    // would stay silent.
    commandCenter->getCommandManager().setFirstCommandTarget (this);

    wheelCommandManager =
        std::make_unique<WheelCommandManager> (commandCenter->getCommandManager(), commandCenter.get());
    wheelForwarder = std::make_unique<WheelCommandForwarder> (wheelCommandManager.get());
    // The viewport keeps a plain pointer to the forwarder, so shutdown() has to take it away
    // again.
    viewport.setWheelHandler (wheelForwarder.get());

    // Without this flag the grabKeyboardFocus() below would have no effect, and the window would
    // get no shortcuts.
    setWantsKeyboardFocus (true);
    // The window that shows this component is made visible only after construction: take
    // the focus once it is on screen.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<MainComponent> (this)]
        {
            // The message may arrive after this component was deleted or shut down, or while its
            // window is still hidden. JUCE gives focus only to a component that is showing, so the
            // last test belongs to the rule too.
            if (safe != nullptr && ! safe->isShutDown && safe->isShowing())
                safe->grabKeyboardFocus();
        });

    // The function passed in makes JUCE work out the mouse cursor anew, so a cursor that depends
    // on a modifier key can change while the mouse stands still.
    modifierKeyController = std::make_unique<StandaloneModifierKeyController> (
        editState, *this, [] { juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate(); });

    registerDebugWatches();

    // timerCallback() looks for the change from playing to stopped. Starting from the real state
    // lets the first tick notice a stop that came before it, which a plain false would hide.
    if (const auto& transport = edit.getTransport())
        wasPlaying = transport->playing.load();

    // Set on the default look-and-feel that components share, so it reaches the other windows of
    // the process as well, wherever no other look is set.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (
        Fonts::p (14.0f, Fonts::regular).getTypefacePtr());

    // Comes after the project settings are in the edit, and before the commands, plug-in windows
    // and meters below, which take the engine or parts of it.
    engine = std::make_unique<AudioEngine> (session.getEditShared());
    // Two cases share one alert: with an output engine but no open device the reason is the
    // device's own error; with no output engine there is nobody to ask, so a fixed text stands in.
    // The window opens either way.
    if (auto* output = engine->getOutputEngine();
        output == nullptr || output->getDeviceManager().getCurrentAudioDevice() == nullptr)
    {
        MessageCallOut::Config alert;
        alert.title = "No audio device";
        alert.message = output != nullptr ? output->getDeviceError() : juce::String ("No audio output");
        alert.severity = 2;
        postAlert (std::move (alert));
    }
    // The function is called at device starts after this point. It captures no device, because
    // sayHowTheDeviceDiffers() looks the current one up each time.
    if (auto* output = engine->getOutputEngine())
        output->getOutputManager().setOnDeviceStarted ([this] { sayHowTheDeviceDiffers(); });
    // The engine made every insert's plug-in with its settings: what it could not give back
    // is known now.
    sayWhichInsertsRunAtDefaults();

    // Takes go beside the project's saves; with no project there is nowhere to record.
    if (auto* graph = engine->getGraphInstance(); graph != nullptr && graph->getRecordSession() != nullptr)
    {
        const auto projectFolder = session.getBaseWorkingDirectory();
        graph->getRecordSession()->setRecordingsDirectory (
            projectFolder != juce::File() ? projectFolder.getChildFile ("Recordings") : juce::File());
    }

    renameTracksCommand = std::make_unique<RenameTracksCommand> (edit);
    // Has to follow the engine, whose graph it writes out.
    logAudioGraph();
    addTracksCommand = std::make_unique<AddTracksCommand> (edit, engine.get());
    addVideoCommand = std::make_unique<AddVideoToProjectCommand> (edit);
    removeVideoCommand = std::make_unique<RemoveVideoAtCursorCommand> (edit);
    setVideoStartTimecodeCommand = std::make_unique<SetVideoStartTimecodeCommand> (edit);

    // The two adapters are handed by reference to the automation controller and the contextual
    // section, so they are made before both.
    gestureInputAdapter = std::make_unique<EditAutomationGestureInputAdapter> (edit);
    valueProviderAdapter = std::make_unique<EditAutomationValueProviderAdapter> (edit);

    pluginEditorWindowsManager = std::make_unique<PluginEditorWindowsManager> (*engine);
    // Returns whether a mapping took the key, so the plug-in window can tell a handled key from a
    // free one.
    pluginEditorWindowsManager->setUnhandledKeyPressForwarder (
        [this] (const juce::KeyPress& key) { return forwardCommandKeyFromHostedPluginWindow (key); });
    // Looked up on each request rather than stored, so a renamed track gives its present name. An
    // id that is not in the map, or that maps to null, gives an empty string.
    pluginEditorWindowsManager->setTrackNameLookup ([this] (const juce::String& trackId)
    {
        const auto& tracks = session.getEdit().getTrackMap();
        const auto found = tracks.find (trackId);
        return found != tracks.end() && found->second != nullptr ? found->second->getName() : juce::String();
    });
    pluginEditorWindowsManager->setKeyboardReturn ([this]
    {
        // Giving the keyboard back makes sense only while this component is on screen; during
        // shutdown its editors close one after the other, and none of them should pull the focus
        // here.
        if (! isShutDown && isShowing())
            KeyboardFocusReturn::giveKeyboardTo (*this);
    });
    deleteTracksCommand = std::make_unique<DeleteTracksCommand> (edit, *engine, *pluginEditorWindowsManager);

    // Needs both the value accessor and the drive registry. If the engine lacks either, the
    // controller stays null and the window works without it.
    if (auto* accessor = engine->getPluginParameterValueAccessor())
        if (auto* registry = engine->getPluginExternalDriveRegistry())
            pluginEditorAutomationController = std::make_unique<PluginEditorAutomationController> (
                edit, *pluginEditorWindowsManager, *registry, *accessor, *gestureInputAdapter);

    // Shared by reference among the header, both track panels and the cursor timeline; therefore
    // made before them and released after them in shutdown().
    refreshController = std::make_unique<PlaybackUiRefreshController> (editState, 30);

    header = std::make_unique<Header> (edit, commandCenter->getCommandManager(), engine->getMeteringProvider(),
                                       *refreshController);
    addAndMakeVisible (headerArea);
    headerContainer = std::make_unique<PrimaryContainer> (&edit);
    // Three layers: the area is placed by resized(), the container lies 4 px inside it, and the
    // header fills the container's own inner bounds.
    headerArea.addAndMakeVisible (*headerContainer);
    headerContainer->addAndMakeVisible (*header);

    contextualSection =
        std::make_unique<ContextualSection> (edit, *engine, *pluginEditorWindowsManager, *modalPanelsManager,
                                             *selectionManager, *gestureInputAdapter, *valueProviderAdapter);
    addAndMakeVisible (sideArea);
    sideArea.addAndMakeVisible (*contextualSection);

    addAndMakeVisible (timelineArea);
    timelineContainer = std::make_unique<PrimaryContainer> (&edit);
    timelineArea.addAndMakeVisible (*timelineContainer);

    trackHeaderPanel = std::make_unique<TrackHeaderPanel> (edit, *selectionManager, *trackCommandManager,
                                                           engine->getMeteringProvider(), *refreshController);
    // The same answer as to a height change made by a command: lay out first, then bring the
    // selected track back into view.
    trackHeaderPanel->setOnTrackHeightsChanged (
        [this]
        {
            resized();
            if (trackSelectionVisibility != nullptr)
                trackSelectionVisibility->requestEnsureVisible();
        });
    // The ruler and its title belong to timelineContainer, outside the viewport, so they stay in
    // place while the tracks scroll. The content panel below leaves out its own ruler row for the
    // same reason.
    trackHeaderPanel->setShowsEmbeddedRulerTitle (false);
    // Headers and lanes are children of the one component that the viewport scrolls, which keeps
    // each header level with its lane.
    trackAreaContent.addAndMakeVisible (*trackHeaderPanel);

    trackContentPanel =
        std::make_unique<TrackContentPanel> (edit, *selectionManager, *clipSelectionManager, *refreshController);
    trackContentPanel->setShowsEmbeddedRulerRow (false);
    trackAreaContent.addAndMakeVisible (*trackContentPanel);

    // Asks the preferences at each call, so a rebuild or repaint after a change gets the new
    // colour without this function being replaced.
    const auto stemColour = [this] (StemType stem) { return preferences.getStemColor (stem); };
    edit.getTrackHierarchyController().setGroupFolderColourProvider (stemColour);
    // The header bar's stem toggles show the stem colours as the group folders do.
    header->getStemToggles().setStemColours (stemColour);
    // A single slot that belongs to the preferences, which outlive this window: shutdown() empties
    // it, or a later change would call into a destroyed component. The rebuild comes before the
    // repaints, so the panels draw folders that already have the new colours.
    preferences.onChange = [this, stemColour]
    {
        session.getEdit().getTrackHierarchyController().rebuild();
        if (header != nullptr)
            header->getStemToggles().setStemColours (stemColour);
        if (trackHeaderPanel != nullptr)
            trackHeaderPanel->repaint();
        if (trackContentPanel != nullptr)
            trackContentPanel->repaint();
    };
    editState.getProjectSettings().onChange = [this]
    {
        if (header != nullptr)
            header->repaint();
    };
    // The command center knows no component: it hands over a title and a continuation, and the
    // track panel shows the field and later calls back with the value.
    commandCenter->setRequestMoveSelectedClipsInput (
        [this] (const juce::String& title, std::function<void (long long)> onValue)
        {
            if (trackContentPanel != nullptr)
                trackContentPanel->showMoveSelectedClipsInputPopup (title, std::move (onValue));
        });

    horizontalScrollBar = std::make_unique<TrackHorizontalScrollBar> (edit);
    timelineContainer->addAndMakeVisible (*horizontalScrollBar);
    // False leaves the ownership here: trackAreaContent is a member, and the viewport must not
    // delete it.
    viewport.setViewedComponent (&trackAreaContent, false);
    // Vertical bar only, and no scrolling without a bar. Horizontal movement goes through
    // horizontalScrollBar, which works on the edit and not on the viewport.
    viewport.setScrollBarsShown (true, false, false, false);
    // JUCE requires a look-and-feel to outlive the components that use it, hence the
    // setLookAndFeel (nullptr) in shutdown().
    viewport.setLookAndFeel (&scrollBarLook);
    timelineContainer->addAndMakeVisible (viewport);
    trackSelectionVisibility =
        std::make_unique<TrackSelectionVisibilityController> (edit, *selectionManager, viewport, trackAreaContent);

    // The panel carries out nothing itself: its three functions open the add-video call-out,
    // remove the video at the cursor and open the start timecode editor at the given place on
    // screen.
    shotPanel = std::make_unique<VideoComponents::ShotPanel> (
        edit, *selectionManager, 0,
        [this]
        {
            if (panelsManager != nullptr)
                panelsManager->showAddVideoCallOut();
        },
        [this]
        {
            if (removeVideoCommand != nullptr)
                removeVideoCommand->run();
        },
        [this] (const juce::Rectangle<int>& screenBounds) { showStartTimecodeEditor (screenBounds); });
    timelineContainer->addAndMakeVisible (*shotPanel);

    rulerTitle = std::make_unique<juce::Label>();
    rulerTitle->setText ("Ruler", juce::dontSendNotification);
    rulerTitle->setJustificationType (juce::Justification::centredLeft);
    rulerTitle->setColour (juce::Label::textColourId, juce::Colour (0xff8e8694));
    rulerTitle->setColour (juce::Label::backgroundColourId, sunkenBase);
    rulerTitle->setFont (Fonts::h3 (Fonts::regular));
    timelineContainer->addAndMakeVisible (*rulerTitle);

    timelineRuler = std::make_unique<TimelineRuler> (edit, editState.getTimelineHeight());
    timelineContainer->addAndMakeVisible (*timelineRuler);
    playheadLine = std::make_unique<PlayheadLineComponent>();
    // The line's component covers the full area of the lanes, not just the line it draws. If it
    // took clicks, no clip beneath it could be reached.
    playheadLine->setInterceptsMouseClicks (false, false);
    playheadLine->setOpaque (false);
    trackAreaContent.addAndMakeVisible (*playheadLine);
    cursorTimeline = std::make_unique<CursorTimeline> (edit, *refreshController, editState.getTimelineHeight());
    // The three functions follow one gesture: press, drag, release. The press and the release also
    // carry the position held at the press, and the release says whether the pointer was dragged
    // in between. The cursor controller is fetched anew for each step, so a gesture that outlasts
    // it does nothing.
    cursorTimeline->setCallbacks (
        {[this] (int64_t positionAtPress, int64_t sample)
         {
             if (auto* cursor = selectionManager != nullptr ? selectionManager->getCursorController() : nullptr)
                 cursor->onPointerDown (positionAtPress, sample);
         },
         [this] (int64_t sample)
         {
             if (auto* cursor = selectionManager != nullptr ? selectionManager->getCursorController() : nullptr)
                 cursor->onPointerDrag (sample);
         },
         [this] (int64_t positionAtPress, int64_t sample, bool dragged)
         {
             if (auto* cursor = selectionManager != nullptr ? selectionManager->getCursorController() : nullptr)
                 cursor->onPointerUp (positionAtPress, sample, dragged);
         }});
    timelineContainer->addAndMakeVisible (*cursorTimeline);

    // At most one of the two is made: the area window wins, and the flush controller needs both
    // time measuring and its log to be on.
    if (debug::hotspotPaint::isAreaEnabled())
        hotspotPaintWindow = std::make_unique<DebugHotspotPaintWindow> (editState);
    else if (debug::hotspotPaint::isTimeEnabled() && debug::hotspotPaint::isFlushLogEnabled())
        hotspotFlushController = std::make_unique<DebugHotspotPaintFlushController> (editState);

    editToolsToolbar = std::make_unique<EditToolsToolbar> (edit);
    timelineContainer->addAndMakeVisible (*editToolsToolbar);

    buildVideoWindow();

    debugWatchWindow = std::make_unique<DebugWatchWindow> (editState);
    if (DebugTimerBinding::shouldShowDebugTimersWindow())
        debugTimersWindow = std::make_unique<DebugTimersWindow> (editState);

    // The working size is the primary display without its task bars. The tool windows are set off
    // from its corner: with the user area at (0, 40) the watch window goes to (20, 60) and the
    // timers window to (360, 60).
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        const auto origin = display->userArea.getPosition();
        debugWatchWindow->setTopLeftPosition (origin + juce::Point<int> (20, 20));
        if (debugTimersWindow != nullptr)
            debugTimersWindow->setTopLeftPosition (origin + juce::Point<int> (360, 20));
        setSize (display->userArea.getWidth(), display->userArea.getHeight());
    }
    else
    {
        setSize (1280, 800);
    }

    // The binding switches the window's timer on and off. The isShutDown test keeps a late "on"
    // from starting again what shutdown() has stopped; 30 Hz means a tick about every 33 ms.
    timerBinding = std::make_unique<DebugTimerBinding> (
        editState, "MainComponent",
        [this] (bool on)
        {
            if (on && ! isShutDown)
                startTimerHz (30);
            else
                stopTimer();
        },
        true);

    // True includes nested children, so a press on a clip or a header reaches mouseDown() here and
    // is reported to the wheel session.
    addMouseListener (this, true);

    // JUCE ties a listener to the ValueTree object it was added to, not to the data behind it. A
    // temporary from getRoot() would take the listener with it, so the tree is kept as a member.
    // Registering this late also keeps changes made during construction from asking for an update.
    editStateTree = editState.getRoot();
    editStateTree.addListener (this);

    // What a save would keep starts to count only now that the project is opened or created.
    session.markUnchanged();
}

// shutdown() may have been called before; its first test then makes this second call do nothing.
MainComponent::~MainComponent()
{
    shutdown();
}

//==============================================================================
juce::ApplicationCommandManager& MainComponent::getCommandManager()
{
    // Holds from the end of the constructor until shutdown(), which destroys the command center; a
    // caller must not keep the reference beyond that.
    jassert (commandCenter != nullptr);
    return commandCenter->getCommandManager();
}

Edit& MainComponent::getEdit() const
{
    return session.getEdit();
}

// Null without an engine or an output, so also after shutdown().
const AudioOutputManager* MainComponent::getAudioOutputManager() const
{
    auto* output = engine != nullptr ? engine->getOutputEngine() : nullptr;
    return output != nullptr ? &output->getOutputManager() : nullptr;
}

bool MainComponent::hasUnsavedChanges() const
{
    return session.hasUnsavedChanges();
}

bool MainComponent::saveProject()
{
    return saveProjectThen ({});
}

// Saves and then runs onSaved. The command goes straight to the command center, past perform() of
// this class, which would answer a failure without the continuation. True means that the save
// succeeded and onSaved has run. False may still be followed by onSaved: when another save is in
// the way, it runs after the user chooses "Replace".
bool MainComponent::saveProjectThen (std::function<void()> onSaved)
{
    if (commandCenter == nullptr)
        return false;
    // As the command runs from its key, but with what follows a save the user agrees to.
    commandCenter->perform (juce::ApplicationCommandTarget::InvocationInfo (saveSessionCommandId));
    // Success is read from the diagnostic, not from what perform() returns: an empty text means
    // the project was saved.
    if (commandCenter->getLastSaveDiagnostic().isNotEmpty())
    {
        answerFailedSave (std::move (onSaved));
        return false;
    }
    // saveProject() passes an empty function, and calling one would throw.
    if (onSaved)
        onSaved();
    return true;
}

// Tells the user why a save failed. If the obstacle is another save that may be replaced, it asks
// whether to do so; otherwise it posts a plain alert and drops onSaved, since no save will follow
// from it.
void MainComponent::answerFailedSave (std::function<void()> onSaved)
{
    MessageCallOut::Config message;
    message.severity = 2;
    if (! session.canReplaceOtherSave())
    {
        message.title = "Could not save project";
        message.message = session.getLastSaveDiagnostic();
        postAlert (std::move (message));
        return;
    }

    // The other save is lost only when the user says so, having been told which it is.
    message.title = "Project saved elsewhere";
    message.message = "Another copy of Brindlemoor, or another program, saved this project after this window opened it "
                      "or last saved it:\n"
                      + session.getBaseWorkingDirectory().getFullPathName()
                      + "\n\n\"Replace\" saves the work of this window over that save, which is then lost. \"Cancel\" "
                        "saves nothing: the work stays here, unsaved.";
    message.primaryLabel = "Replace";
    message.primaryIsDestructive = true;
    // The continuation travels with the question and runs only after a successful replacement. If
    // that fails as well, the method calls itself and judges the new state afresh, which may end
    // in the plain alert instead of a second question. The lambda's copy is const, so the next
    // round gets a copy of its own.
    message.primaryCallback = [this, onSaved = std::move (onSaved)]
    {
        if (! session.saveReplacingOtherSave())
        {
            // Saved again elsewhere meanwhile, or held by a copy now: said, or asked anew.
            answerFailedSave (onSaved);
            return;
        }
        if (onSaved)
            onSaved();
    };
    // The answer to the user's own save, over any message waiting its turn; shown from the
    // message loop, as a posted message is: once the question whose "Save" this answers has
    // gone, so that this window comes to the front over the one the user was in.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<MainComponent> (this), message]
        {
            if (safe != nullptr && ! safe->isShutDown && safe->modalPanelsManager != nullptr)
                safe->modalPanelsManager->showConfirmationCallOut (message);
        });
}

// Once shutdown() has destroyed the command center, the session's own text answers instead.
juce::String MainComponent::getLastSaveDiagnostic() const
{
    return commandCenter != nullptr ? commandCenter->getLastSaveDiagnostic() : session.getLastSaveDiagnostic();
}

// Runs inside the change itself, so it only notes what is due and leaves the work to
// handleAsyncUpdate(). Several changes within one message are thus answered together: three tracks
// taking a new format cause one graph rebuild and one layout. Other properties are ignored here.
void MainComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == EditState::kTrackHierarchyRevisionId)
    {
        // Folding, showing and hiding change which tracks the track area stacks.
        triggerAsyncUpdate();
        return;
    }
    if (property == EditState::kTrackFormatRevisionId)
    {
        // A track took other channels (a stereo file laid on a mono track): the graph gives
        // it as many, as it will after the project is reopened. Once, after the change.
        graphRebuildPending = true;
        triggerAsyncUpdate();
        return;
    }
}

void MainComponent::handleAsyncUpdate()
{
    if (isShutDown)
        return;
    // The flag is cleared before the rebuild starts, so a format change made during the rebuild
    // sets it again and gets a rebuild of its own. The layout runs in either case.
    if (std::exchange (graphRebuildPending, false) && engine != nullptr)
        engine->rebuildFromEdit();
    resized();
}

//==============================================================================
void MainComponent::shutdown()
{
    // Takes the window apart while its members still exist, instead of leaving that to the order
    // of their declaration. The rule below: what holds a reference or a callback goes before what
    // it points to. A second call returns here.
    if (isShutDown)
        return;

    removeMouseListener (this);
    stopTimer();
    // Set before anything is destroyed: posted functions, alerts and the timer binding test it,
    // and the teardown can trigger some of them.
    isShutDown = true;
    // The listener goes before the pending update is cancelled; the other way round, a change in
    // between could queue a new one.
    editStateTree.removeListener (this);
    cancelPendingUpdate();
    // The preferences outlive this window (the application lends them to the next one).
    preferences.onChange = nullptr;

    // Refers to the viewport, the scrolled content and the selection manager, so it goes while
    // they are whole.
    trackSelectionVisibility.reset();
    if (modifierKeyController != nullptr)
        modifierKeyController->stop();
    viewport.setLookAndFeel (nullptr);

    if (videoWindow != nullptr)
        videoWindow->setVisible (false);
    // Destroys the video view too, which the window has owned since buildVideoWindow().
    videoWindow.reset();
    if (debugWatchWindow != nullptr)
        debugWatchWindow->setVisible (false);
    debugWatchWindow.reset();
    if (debugTimersWindow != nullptr)
        debugTimersWindow->setVisible (false);
    debugTimersWindow.reset();
    if (hotspotPaintWindow != nullptr)
        hotspotPaintWindow->setVisible (false);
    hotspotPaintWindow.reset();
    hotspotFlushController.reset();
    videoView.reset();

    // The registry outlives this component: its watches must not point into the edit.
    for (const auto& name : debugWatchNames)
        DebugWatchRegistry::get().clearWatch (name);
    debugWatchNames.clear();

    // The call-outs of modalPanelsManager can still be open. Their callbacks find these pointers
    // null and do nothing.
    addTracksCommand.reset();
    addVideoCommand.reset();
    removeVideoCommand.reset();
    setVideoStartTimecodeCommand.reset();
    renameTracksCommand.reset();

    // A conversion's continuation calls into the command center.
    importConversions.reset();
    // The manager holds this component as a plain pointer. Cleared here, a command invoked during
    // the rest of the teardown no longer arrives at it.
    if (commandCenter != nullptr)
        commandCenter->getCommandManager().setFirstCommandTarget (nullptr);
    wheelForwarder.reset();
    viewport.setWheelHandler (nullptr);
    // Holds the command manager and the command center, so it goes before them.
    wheelCommandManager.reset();
    commandCenter.reset();

    header.reset();
    trackHeaderPanel.reset();
    trackContentPanel.reset();
    cursorTimeline.reset();
    // Follows the four views that hold a reference to it: the header, both track panels and the
    // cursor timeline.
    refreshController.reset();
    // Its insert chains listen to the engine's graph rebuilds until they go.
    contextualSection.reset();

    // The tool windows preview and render through the engine's device and plug-in processors.
    panelsManager.reset();
    // Goes second because the panels manager was given a reference to it.
    windowPanelsManager.reset();

    // A plug-in editor still open would outlive the graph its editor belongs to.
    if (pluginEditorWindowsManager != nullptr)
        pluginEditorWindowsManager->closeAll();
    // The engine is stopped explicitly before it is released, once the views and tool windows that
    // use it are gone.
    if (engine != nullptr)
        engine->shutdown();
    engine.reset();

    // A window that goes says nothing more.
    if (modalPanelsManager != nullptr)
        modalPanelsManager->discardPostedMessages();

    // Lets the messages that the closing windows have queued be handled, for up to 50 ms. The
    // first call only asks whether a message manager exists, since getInstance() would create a
    // new one late in the life of the process.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

//==============================================================================
MainComponent::LayoutSizes MainComponent::computeLayoutSizes (int width, int height) noexcept
{
    // Shares of the window size with lower limits, so small windows keep usable bars. For 1920 x
    // 1080: topBand is 86.4 rounded to 86, the header 86, the ruler 22, the shot strip 86 - 22 =
    // 64, the side column 307 and the track headers 269. For 600 x 400 the limits decide: header
    // 85, shot strip 60, side column 240, track headers 220. A size of 0 counts as 1.
    const auto h = (double) std::max (height, 1);
    const auto w = (double) std::max (width, 1);
    const int topBand = std::max (roundHalfAway (h * 0.08), 1);
    LayoutSizes sizes;
    sizes.headerHeight = std::max (roundHalfAway (h * 0.08), 85);
    // Ruler and shot strip share the top band, not the header's height. Once the strip's limit of
    // 60 applies, the two together are higher than the band: a band of 32 gives 8 + 60.
    sizes.rulerHeight = std::max (roundHalfAway (topBand * 0.2558139534883721), 1);
    sizes.shotStripHeight = std::max (topBand - sizes.rulerHeight, 60);
    sizes.sideColumnWidth = std::max (roundHalfAway (w * 0.16), 240);
    sizes.trackHeaderWidth = std::max (roundHalfAway (w * 0.14), 220);
    return sizes;
}

// Zero until the constructor has made the bar, so earlier layout passes reserve nothing for it.
int MainComponent::getScrollBarHeight() const
{
    return horizontalScrollBar != nullptr ? TrackHorizontalScrollBar::getPreferredHeight() : 0;
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (sunkenBase);
}

void MainComponent::resized()
{
    // Runs from the first setSize() in the constructor onward, which is why the parts are tested
    // for null one by one. The two heights are written to the edit state only when they differ, so
    // a layout that changes nothing there writes nothing.
    auto& editState = session.getEdit().getEditState();
    const auto sizes = computeLayoutSizes (getWidth(), getHeight());
    if (editState.getHeaderHeight() != sizes.headerHeight)
        editState.setHeaderHeight (sizes.headerHeight);
    if (editState.getTimelineHeight() != sizes.rulerHeight)
        editState.setTimelineHeight (sizes.rulerHeight);

    // At 1920 x 1080 the margins leave 1904 x 1064. The side column takes 307, which leaves 1597
    // for the header and the timeline. In a window 200 px wide, side shrinks to the 184 there are
    // and mainWidth becomes 0, not negative.
    const int innerWidth = std::max (getWidth() - 2 * outerMargin, 0);
    const int innerHeight = std::max (getHeight() - 2 * outerMargin, 0);
    const int side = std::min (innerWidth, sizes.sideColumnWidth);
    const int mainWidth = innerWidth - side;
    const int headerHeight = std::min (innerHeight, sizes.headerHeight);

    // Right-aligned over the full inner height: in the example above it starts at 8 + 1904 - 307 =
    // 1605.
    sideArea.setBounds (outerMargin + innerWidth - side, outerMargin, side, innerHeight);
    if (contextualSection != nullptr)
        contextualSection->setBounds (sideArea.getLocalBounds().reduced (4));

    headerArea.setBounds (outerMargin, outerMargin, mainWidth, headerHeight);
    if (headerContainer != nullptr)
    {
        headerContainer->setBounds (headerArea.getLocalBounds().reduced (4));
        if (header != nullptr)
            header->setBounds (headerContainer->getContainerBounds());
    }

    // Directly below the header, with the rest of the height: 1064 - 86 = 978 in the same example.
    timelineArea.setBounds (outerMargin, outerMargin + headerHeight, mainWidth, innerHeight - headerHeight);
    if (timelineContainer != nullptr)
        timelineContainer->setBounds (timelineArea.getLocalBounds().reduced (4));

    // Without a container the rectangle is empty, and the sums below come out as 0 or are clamped.
    const auto r =
        timelineContainer != nullptr ? timelineContainer->getLocalBounds().reduced (1) : juce::Rectangle<int>();
    const int trackHeaderWidth = sizes.trackHeaderWidth;

    // isShowing() needs the whole chain of parents to be on screen. While the window is hidden,
    // the pass takes the other branch and leaves the timeline parts invisible instead of placing
    // them.
    if (viewport.isShowing())
    {
        const int bar = getScrollBarHeight();
        // The height is handed out from the top: shot strip, ruler, then rows. Each takes no more
        // than is left, so rows cannot be negative. In the example r is 968 high, which gives 64,
        // 22 and 882.
        const int shot = std::min (r.getHeight(), sizes.shotStripHeight);
        const int ruler = std::min (r.getHeight() - shot, sizes.rulerHeight);
        const int rows = r.getHeight() - shot - ruler;
        viewport.setBounds (r.getX(), r.getY() + shot + ruler, r.getWidth(), rows);

        // May be negative in a narrow window. lanePlus is the clamped value for sizes; the scroll
        // bar below applies a clamp of its own.
        const int laneWidth = viewport.getWidth() - viewport.getScrollBarThickness() - trackHeaderWidth;
        const int lanePlus = std::max (laneWidth, 0);
        const auto tracksHeight = session.getEdit().getTrackDisplayController().getTotalBandHeight();
        // The content is higher than the tracks by the scroll bar and 110 px more, so the last
        // track can be scrolled clear of the bar that lies over the bottom. The sum is limited as
        // a 64-bit number before it is narrowed to int.
        const int contentHeight = (int) std::min<int64_t> (bar + tracksHeight + 110, std::numeric_limits<int>::max());

        trackAreaContent.setSize (lanePlus + trackHeaderWidth, contentHeight);
        if (trackHeaderPanel != nullptr)
            trackHeaderPanel->setBounds (0, 0, trackHeaderWidth, contentHeight);
        if (trackContentPanel != nullptr)
            trackContentPanel->setBounds (trackHeaderWidth, 0, lanePlus, contentHeight);

        if (shotPanel != nullptr)
        {
            // Gives the shot strip the same title column as the track headers, so its pictures
            // begin where the lanes do.
            shotPanel->setTitleColumnWidth (trackHeaderWidth);
            shotPanel->setBounds (r.getX(), r.getY(), r.getWidth(), shot);
            shotPanel->setVisible (true);
        }
        if (rulerTitle != nullptr)
        {
            rulerTitle->setBounds (r.getX(), r.getY() + shot, trackHeaderWidth, ruler);
            rulerTitle->setVisible (true);
        }
        // The ruler starts at the left edge of the lanes. In a container narrower than the
        // headers, t is the full width and the ruler gets width 0.
        const int t = std::min (r.getWidth(), trackHeaderWidth);
        const juce::Rectangle<int> rulerBounds (r.getX() + t, r.getY() + shot, r.getWidth() - t, ruler);
        if (timelineRuler != nullptr)
        {
            timelineRuler->setRulerHeight (sizes.rulerHeight);
            timelineRuler->setBounds (rulerBounds);
            timelineRuler->setVisible (true);
        }
        if (cursorTimeline != nullptr)
        {
            // The wanted height is passed apart from the bounds, which can be lower when the
            // container runs out of room.
            cursorTimeline->setRulerHeight (sizes.rulerHeight);
            cursorTimeline->setBounds (rulerBounds);
            // The line lives in the scrolled content while the cursor timeline stays above it, so
            // the timeline needs the pointer to reach its line.
            cursorTimeline->setLineComponent (playheadLine.get());
            cursorTimeline->setVisible (true);
        }
        if (playheadLine != nullptr)
        {
            // In the coordinates of the scrolled content and over its full height, so the line
            // crosses tracks that are scrolled out of view as well.
            playheadLine->setBounds (trackHeaderWidth, 0, lanePlus, contentHeight);
            playheadLine->setVisible (true);
        }
        if (horizontalScrollBar != nullptr)
        {
            const int b = std::min (rows, bar);
            // Laid over the last rows of the viewport, from the left edge of the lanes and 8 px
            // shorter than they are: a lane width of 1300 gives 1292, and one of 5 gives 0 because
            // of the inner maximum.
            horizontalScrollBar->setBounds (r.getX() + t, r.getY() + r.getHeight() - b,
                                            std::min (std::max (laneWidth, 8) - 8, r.getWidth() - t), b);
            horizontalScrollBar->toFront (false);
        }
        if (editToolsToolbar != nullptr)
        {
            const int w = EditToolsToolbar::getPreferredWidth();
            const int h = EditToolsToolbar::getPreferredHeight();
            const int tv = std::min (viewport.getWidth(), trackHeaderWidth);
            // Centred over the lanes, not over the whole viewport: the header column is skipped
            // first, then half the toolbar is taken from the middle of the rest. It floats 24 px
            // above the viewport's lower edge.
            const int x = viewport.getX() + tv + (viewport.getWidth() - tv) / 2 - w / 2;
            const int y = viewport.getBottom() - h - 24;
            editToolsToolbar->setBounds (x, y, w, h);
            editToolsToolbar->toFront (false);
        }
        // The order matters: each one raised goes above those before it. The cursor timeline and
        // the ruler have the same bounds, so the cursor timeline has to come later to be on top
        // and receive the pointer.
        for (auto* c : std::initializer_list<juce::Component*> {shotPanel.get(), rulerTitle.get(), timelineRuler.get(),
                                                                playheadLine.get(), cursorTimeline.get()})
            if (c != nullptr)
                c->toFront (false);
    }
    else
    {
        // Parts that were not placed in this pass must not show at their old bounds.
        for (auto* c : std::initializer_list<juce::Component*> {shotPanel.get(), rulerTitle.get(), timelineRuler.get(),
                                                                cursorTimeline.get(), playheadLine.get()})
            if (c != nullptr)
                c->setVisible (false);
    }

    if (hotspotPaintWindow != nullptr)
        hotspotPaintWindow->setSourceBounds (getLocalBounds(), getScreenBounds());
    if (modalPanelsManager != nullptr)
    {
        // Covers the whole component and is raised after the timeline parts, so an open call-out
        // lies above them; false keeps the keyboard focus where it is.
        modalPanelsManager->setBounds (getLocalBounds());
        modalPanelsManager->toFront (false);
    }
    if (hotspotPaintWindow != nullptr)
        hotspotPaintWindow->setSourceBounds (getLocalBounds(), getScreenBounds());
}

//==============================================================================
bool MainComponent::hasActiveCallOut() const
{
    return panelsManager != nullptr && panelsManager->hasActiveCallOut();
}

bool MainComponent::isTextEditorFocused() const
{
    // The focus may sit in an editor or in something inside one, so the search climbs through the
    // parents, starting with the focused component itself. The focus counts for the whole process,
    // so an editor in another window of the program is found too.
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return true;
    return false;
}

// Runs the command mapped to the key, if there is one, and returns whether the mappings took it.
bool MainComponent::handleKeyWithMappings (const juce::KeyPress& key)
{
    if (commandCenter == nullptr)
        return false;
    auto* mappings = commandCenter->getKeyMappings();
    return mappings != nullptr && mappings->keyPressed (key, this);
}

// Tells the modifier controller that the held command key is part of a shortcut and not pressed
// alone. Both callers do so before the mapping runs, so the controller knows before the command
// acts.
void MainComponent::noteCommandKey (const juce::KeyPress& key)
{
    if (key.getModifiers().isCommandDown() && modifierKeyController != nullptr)
        modifierKeyController->shortcutPressed();
}

void MainComponent::runCommandKeyTransition()
{
    // The key state callback carries no modifiers, so the present state is read from the platform.
    if (modifierKeyController != nullptr)
        modifierKeyController->commandStateChanged (platform::realtimeModifierKeys().isCommandDown());
}

// The order decides who gets a key. The wheel session hears of it in each case; an open call-out
// blocks the shortcuts; a focused text editor keeps its typing, since false leaves the key free;
// then a curve gesture, and last the mappings. An unmapped key still returns true, so it does not
// travel on to a parent.
bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    if (commandCenter != nullptr)
        commandCenter->notifyWheelSessionKeyboardEvent();
    if (hasActiveCallOut())
        return true;
    if (isTextEditorFocused())
        return false;
    // A curve gesture on the lanes holds no keyboard focus: it sees the key first.
    if (trackContentPanel != nullptr && trackContentPanel->offerKeyToCurveGesture (key))
        return true;
    noteCommandKey (key);
    handleKeyWithMappings (key);
    return true;
}

// Follows the modifier key going down or up. Returning false leaves the event to others, since
// this method only watches; an open call-out stops it first.
bool MainComponent::keyStateChanged (bool)
{
    if (commandCenter != nullptr)
        commandCenter->notifyWheelSessionKeyboardEvent();
    if (hasActiveCallOut())
        return true;
    runCommandKeyTransition();
    return false;
}

// The path for keys from plug-in windows and the video window. Unlike keyPressed() it returns what
// the mappings say, so a key without a command stays available to the window it came from.
bool MainComponent::forwardCommandKeyFromHostedPluginWindow (const juce::KeyPress& key)
{
    if (hasActiveCallOut())
        return true;
    if (isTextEditorFocused())
        return false;
    noteCommandKey (key);
    return handleKeyWithMappings (key);
}

// The counterpart of keyStateChanged() for other windows, without the notice to the wheel session.
bool MainComponent::forwardCommandKeyStateFromAuxWindow (bool)
{
    if (hasActiveCallOut())
        return true;
    runCommandKeyTransition();
    return false;
}

// Also called for presses on nested children, because the constructor registered this component as
// its own mouse listener.
void MainComponent::mouseDown (const juce::MouseEvent&)
{
    if (commandCenter != nullptr)
        commandCenter->notifyWheelSessionMouseDown();
}

void MainComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // While a call-out is open the wheel must not change the project behind it. The two null tests
    // cover turns that arrive after shutdown().
    if (hasActiveCallOut() || commandCenter == nullptr || wheelCommandManager == nullptr)
        return;
    wheelCommandManager->handleWheel (event, wheel);
}

//==============================================================================
juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    // This component is the last in its chain of targets; the command center is called directly
    // and is not a target in that chain.
    return nullptr;
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    if (commandCenter != nullptr)
        commandCenter->getAllCommands (commands);
}

void MainComponent::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result)
{
    // Without a command center the command is reported as inactive, so menus and keys do not offer
    // it.
    if (commandCenter != nullptr)
        commandCenter->getCommandInfo (commandId, result);
    else
        result.setActive (false);
}

// The first target for commands from keys and menus: the command center does the work, and this
// adds the message when a save, an undo or a redo fails. The result is the command center's in
// each case, whether or not an alert was posted.
bool MainComponent::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (commandCenter == nullptr)
        return false;
    const bool done = commandCenter->perform (info);
    // A command that ran and failed says why on screen.
    if (info.commandID == saveSessionCommandId)
    {
        if (commandCenter->getLastSaveDiagnostic().isNotEmpty())
            answerFailedSave ({});
        return done;
    }
    // Evaluated on the spot to a title and a reason. For other commands both are empty, and after
    // an undo that worked the reason is, so the test below lets those pass without an alert.
    const auto failure = [&]() -> std::pair<juce::String, juce::String>
    {
        if (info.commandID == undoCommandId || info.commandID == redoCommandId)
            return {info.commandID == undoCommandId ? "Could not undo" : "Could not redo",
                    commandCenter->getLastUndoRefusal()};
        return {};
    }();
    if (failure.second.isNotEmpty())
    {
        MessageCallOut::Config alert;
        alert.title = failure.first;
        alert.message = failure.second;
        alert.severity = 2;
        postAlert (std::move (alert));
    }
    return done;
}

//==============================================================================
void MainComponent::timerCallback()
{
    // Polls the transport, whose playing flag is atomic. The command center hears of a stop once,
    // on the tick where the flag went from true to false, so up to about 33 ms after the fact.
    // wasPlaying has to be updated last, after the comparison.
    const auto transport = session.getEdit().getTransport();
    if (transport == nullptr)
        return;
    const bool playing = transport->playing.load();
    if (header != nullptr)
        header->setTransportPlayingState (playing);
    if (wasPlaying && ! playing && commandCenter != nullptr)
        commandCenter->playbackStopped();
    wasPlaying = playing;
}

//==============================================================================
void MainComponent::onTracksAdded (const std::vector<juce::String>& ids)
{
    // The layout gives the new tracks their place before they are selected. With an empty list the
    // selection stays as it was.
    resized();
    if (! ids.empty() && selectionManager != nullptr)
        selectionManager->setSelection (ids);
}

void MainComponent::deleteTracks (const std::vector<juce::String>& trackIds, int folderChildrenPolicy)
{
    if (deleteTracksCommand == nullptr)
        return;
    // Nothing below runs if the command refused, so the selection survives. After a deletion both
    // selections are cleared, because they could still name tracks and clips that are gone.
    if (! deleteTracksCommand->run (trackIds, (DeleteTracksRequest::FolderChildrenPolicy) folderChildrenPolicy,
                                    DeleteTracksCommand::GraphRebuildPolicy::RebuildNow))
        return;
    if (selectionManager != nullptr)
        selectionManager->setSelection ({});
    if (clipSelectionManager != nullptr)
        clipSelectionManager->clearSelectedClips ({});
    resized();
}

void MainComponent::setVideoWindowVisible (bool visible, bool bringToFront)
{
    // Null before buildVideoWindow() and after shutdown(). bringToFront counts only when the
    // window is being shown.
    if (videoWindow == nullptr)
        return;
    // A window takes the keyboard as it shows: the keys stay where they were.
    const KeyboardFocusReturn keys;
    videoWindow->setVisible (visible);
    if (visible && bringToFront)
        platform::bringToFront (*videoWindow, false);
    if (visible)
        keys.giveBack();
}

void MainComponent::toggleVideoWindowVisibility()
{
    if (videoWindow == nullptr)
        return;
    // The window shows but lies under another one: its key brings it up for the user, with
    // the keys, rather than hiding what the user cannot see.
    if (videoWindow->isVisible() && ! platform::isSeen (*videoWindow))
    {
        platform::bringUpForTheUser (*videoWindow);
        return;
    }
    // Reached when the window is hidden or plainly in view, so a simple inversion is right here.
    setVideoWindowVisible (! videoWindow->isVisible(), true);
}

void MainComponent::buildVideoWindow()
{
    auto& edit = session.getEdit();
    videoView = std::make_unique<VideoView> (edit, *selectionManager);
    // Native title bar and corner resizer come with the panel: setting them again would
    // re-create its native window, which the X server then shows, picture or not.
    videoWindow = std::make_unique<WindowPanel> ("Video", sunkenBase);
    // Closing only hides the window: it and the view it owns stay ready for the next toggle.
    videoWindow->setOnCloseRequested ([this] { setVideoWindowVisible (false, false); });
    videoWindow->setKeyboardReturnTarget (this);
    videoWindow->setOnUnhandledKeyPress ([this] (const juce::KeyPress& key)
                                         { return forwardCommandKeyFromHostedPluginWindow (key); });
    videoWindow->setOnRawKeyStateChanged (
        [this] (bool)
        {
            // Repeats the rule of the key path: with a call-out open in the main window, keys
            // typed here act on nothing.
            if (hasActiveCallOut())
                return true;
            runCommandKeyTransition();
            return false;
        });
    videoView->onActiveVideoChanged (
        [this] (const juce::String& name)
        {
            // The window's name follows the active video. A change can come while the window is
            // being destroyed; the pointer is already null by then.
            if (videoWindow != nullptr)
                videoWindow->setName (name);
        });
    // The window becomes the owner of the view and videoView is null from here on. False keeps the
    // window from resizing itself to the size of its content.
    videoWindow->setContentOwned (videoView.release(), false);

    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    // The last display in the list, so a second screen gets the picture and a single one serves
    // for both. Without displays a fixed area stands in.
    const auto area = displays.isEmpty() ? juce::Rectangle<int> (0, 0, 1280, 800) : displays.getLast().userArea;
    videoWindow->setBounds (area);
    // The area takes the window with its frame: a window manager's title bar stays on screen.
    videoWindow->setFillArea (area);
    // Hidden until there is a picture to show: a project that has a video opens with it, a
    // new one waits for a video to be added or for the video window command.
    if (! edit.getVideoTrackState().getVideos().empty())
        setVideoWindowVisible (true, true);
}

void MainComponent::showStartTimecodeEditor (const juce::Rectangle<int>& screenBounds)
{
    // Opens a small editor for the start timecode of the video under the cursor; without a video
    // there, nothing opens. The cursor is converted from samples to the nearest frame: at 25
    // frames per second and 48000 Hz, sample 96000 gives 25 * 96000 / 48000 = 50. If either rate
    // is not positive, frame 0 is used and the division is avoided.
    const auto& edit = session.getEdit();
    const auto& editState = edit.getEditState();
    const double frameRate = editState.getFrameRate();
    const double sampleRate = editState.getProjectSampleRate();
    const int64_t cursorFrame =
        frameRate > 0.0 && sampleRate > 0.0
            ? (int64_t) std::llround (frameRate * (double) editState.getCursorSample() / sampleRate)
            : 0;
    const auto* video = edit.getVideoTrackState().findVideoForTimelineFrame (cursorFrame);
    if (video == nullptr)
        return;

    TextEditTooltipCallout::Config config;
    config.value = formatFrameTimecode (video->getTimelineInFrame(), frameRate);
    config.inputPolicy = std::make_shared<TimecodeInputPolicy>();
    config.selectAllOnOpen = true;
    // Leaving the field does not apply a half-typed timecode; it has to be committed.
    config.commitOnFocusLost = false;
    // The editor can outlive this component or its commands, so both are tested when the text
    // arrives.
    config.onCommit = [safe = juce::Component::SafePointer<MainComponent> (this)] (const juce::String& text)
    {
        if (safe != nullptr && safe->setVideoStartTimecodeCommand != nullptr)
            safe->setVideoStartTimecodeCommand->run (text);
    };
    TextEditTooltipCallout::showAtScreenBounds (screenBounds, this, std::move (config));
}

//==============================================================================
void MainComponent::postAlert (MessageCallOut::Config config)
{
    // The way for the window's own alerts, with three cases: dropped once the window is shut down,
    // kept in postedBeforeHost while the constructor has not made the host, otherwise posted to
    // the host.
    if (isShutDown)
        return;
    if (modalPanelsManager == nullptr)
        postedBeforeHost.push_back (std::move (config));
    else
        modalPanelsManager->postMessage (std::move (config));
}

void MainComponent::sayHowTheDeviceDiffers()
{
    auto* output = engine != nullptr ? engine->getOutputEngine() : nullptr;
    auto* device = output != nullptr ? output->getDeviceManager().getCurrentAudioDevice() : nullptr;
    if (isShutDown || device == nullptr)
        return;

    // Once each while the project is open: a device that restarts alike says nothing new.
    const auto say = [this] (bool& said, const juce::String& title, const juce::String& text)
    {
        // The flag is set only when there is something to say. If the first start gives an empty
        // text and the second a difference, the second is told; a third one stays silent.
        if (said || text.isEmpty())
            return;
        said = true;
        juce::Logger::writeToLog (text);
        MessageCallOut::Config alert;
        alert.title = title;
        alert.message = text;
        alert.severity = 1;
        postAlert (std::move (alert));
    };
    const auto& state = session.getEdit().getEditState();
    // Rate and outputs keep separate flags, so telling one difference does not silence the other.
    say (deviceRateDifferenceSaid, "Audio device rate",
         deviceDifferences::describeRate (device->getCurrentSampleRate(), state.getProjectSampleRate()));
    say (deviceOutputsDifferenceSaid, "Audio device outputs",
         deviceDifferences::describeOutputs (device->getOutputChannelNames().size(), state.getProjectOutputFormat()));
}

void MainComponent::sayWhichAudioFilesAreMissing()
{
    // Once, at open: the lanes draw the clips empty and the video window stays black, and
    // nothing else would tell why.
    const auto& missing = session.getMissingAudioFiles();
    if (missing.isEmpty())
        return;
    const auto text = missing.describe();
    juce::Logger::writeToLog (text);
    MessageCallOut::Config alert;
    alert.title = missing.getTitle();
    alert.message = text;
    // Severity 1 marks notices after which work goes on, as in the device and insert messages; the
    // failed openings, saves and undos above use 2.
    alert.severity = 1;
    postAlert (std::move (alert));
}

void MainComponent::sayWhichInsertsRunAtDefaults()
{
    // The plug-ins sound at their defaults, and nothing else would tell why.
    const auto problems = engine != nullptr ? engine->takeInsertStateProblems() : std::vector<InsertStateProblem> {};
    if (problems.empty())
        return;
    const auto text = insertStateProblems::describe (problems, session.getEdit());
    juce::Logger::writeToLog (text);
    MessageCallOut::Config alert;
    alert.title = insertStateProblems::getTitle (problems);
    alert.message = text;
    alert.severity = 1;
    postAlert (std::move (alert));
}

//==============================================================================
void MainComponent::logChannelTopology()
{
    const auto& edit = session.getEdit();
    const auto log = [] (const juce::String& line) { debug::writeDiagnostic (line); };
    log ("=== Channel topology at startup ===");
    int slot = 0;
    for (const auto& track : edit.getTracks())
    {
        // Counted before the null test, so the number in a fallback name is the track's position:
        // an unnamed track in third place is "Track 3" even if the second entry is null.
        ++slot;
        if (track == nullptr)
            continue;
        const auto name = track->getName().isNotEmpty() ? track->getName() : "Track " + juce::String (slot);
        const auto format = track->getFormat();
        log ("[Track] " + name + " | id=" + track->getId() + " | format=" + getChannelsFormatDisplayName (format) + " (" +
             juce::String (getChannelCount (format)) + "ch)");
    }

    // Holds the ids already written, so a file used by many clips, on whichever tracks, gets one
    // line.
    std::set<juce::String> logged;
    for (const auto& track : edit.getTracks())
    {
        const auto* audioTrack = dynamic_cast<const AudioTrack*> (track.get());
        if (audioTrack == nullptr)
            continue;
        for (const auto& clip : audioTrack->getClips())
        {
            const auto file = clip != nullptr ? clip->getAudioFile() : nullptr;
            // The insertion stands last in the condition: a clip that is skipped for another
            // reason does not mark its id as logged.
            if (file == nullptr || clip->getAudioFileId().isEmpty() || ! logged.insert (clip->getAudioFileId()).second)
                continue;
            // Reads one sample to see how many channels the reader really delivers, to be compared
            // with the stated count; an empty file gives 0 without a read.
            const auto detected = file->getLengthInSamples() > 0 ? file->read (0, 1).getNumChannels() : 0;
            // The file's own layout, from its channels (its stored format is always Mono).
            const auto channels = file->getChannelCount();
            // Only counts from 1 to 8 are turned into a layout name; 0 or 9 is written as
            // "Unknown".
            const auto layout = channels >= 1 && channels <= 8 ? getChannelsFormatDisplayName (formatForChannelCount (channels))
                                                               : juce::String ("Unknown");
            log ("[AudioFile] " + clip->getAudioFileId() + " | format=" + layout + " (" + juce::String ((int) channels) +
                 "ch) | detected=" + juce::String (detected) + "ch");
        }
    }
}

void MainComponent::logAudioGraph()
{
    // Written before the tests, so a heading with nothing below it shows that there was no engine
    // or no graph.
    debug::writeDiagnostic ("=== Audio graph at startup ===");
    if (engine == nullptr)
        return;
    auto* instance = engine->getGraphInstance();
    if (instance == nullptr || instance->getGraph() == nullptr)
        return;
    debug::writeDiagnostic ("[GraphInstance]");
    debug::writeDiagnostic (AudioGraphMermaidExporter::exportMermaid (*instance->getGraph()));
}

void MainComponent::registerDebugWatches()
{
    // Fills the debug window's list. For each watch the registry gets a name, a plain pointer and
    // a function that turns the object into text; the names are collected in debugWatchNames so
    // that shutdown() can withdraw them before the edit goes.
    auto& edit = session.getEdit();
    auto& registry = DebugWatchRegistry::get();
    const void* state = &edit.getEditState();
    // The cast trusts the pointer that was registered: a watch using asState has to pass state as
    // its object.
    auto asState = [] (const void* object) -> const EditState& { return *static_cast<const EditState*> (object); };
    auto setWatch =
        [this, &registry] (const juce::String& name, const void* object, DebugWatchRegistry::Formatter formatter)
    {
        registry.setWatch (name, object, std::move (formatter));
        debugWatchNames.add (name);
    };

    setWatch ("InsertionFollowsPlayback", state,
              [asState] (const void* o)
              { return juce::String (asState (o).getInsertionFollowsPlayback() ? "On" : "Off"); });
    setWatch ("kHasSelectionRangeId", state,
              [asState] (const void* o) { return juce::String (asState (o).hasSelectionRange() ? "true" : "false"); });
    setWatch ("kSelectionStartSampleId", state,
              [asState] (const void* o) { return juce::String (asState (o).getSelectionStartSample()); });
    setWatch ("kSelectionEndSampleId", state,
              [asState] (const void* o) { return juce::String (asState (o).getSelectionEndSample()); });
    setWatch ("kCursorSampleId", state,
              [asState] (const void* o) { return juce::String (asState (o).getCursorSample()); });
    setWatch ("SoloMode", state,
              [asState] (const void* o)
              {
                  const auto mode = (int) asState (o).getSoloMode();
                  return juce::String (mode == 0 ? "Latch" : mode == 1 ? "Xor" : "Unknown");
              });
    setWatch ("kIsLoopingId", state,
              [asState] (const void* o) { return juce::String (asState (o).getIsLooping() ? "true" : "false"); });
    // The object here is the transport and not the edit state, so the function casts for itself.
    // It also handles null, since an edit may have no transport.
    setWatch ("PlayheadSample", edit.getTransport().get(),
              [] (const void* o) {
                  return o != nullptr ? juce::String (static_cast<const Transport*> (o)->position.load())
                                      : juce::String ("n/a");
              });

    // Picks the word at the index of a state value: with {"Inactive", "Solo", "SoloSafe"}, 1 gives
    // "Solo" and 3 gives "Unknown". The word lists below therefore have to keep the order of the
    // numeric states.
    auto word = [] (int value, std::initializer_list<const char*> words)
    {
        return value >= 0 && value < (int) words.size() ? juce::String (*(words.begin() + value))
                                                        : juce::String ("Unknown");
    };
    for (const auto& track : edit.getTracks())
    {
        if (track == nullptr)
            continue;
        const auto id = track->getId();
        // The label is fixed when the watch is made, with the id standing in for an empty name.
        // The functions capture the id, so they still find the right state after a rename.
        const auto label = track->getName().isNotEmpty() ? track->getName() : id;
        setWatch (label + " Arm", state,
                  [asState, word, id] (const void* o) {
                      return word (asState (o).getTrackArmState (id), {"Inactive", "Active"});
                  });
        setWatch (label + " Input", state,
                  [asState, word, id] (const void* o) {
                      return word (asState (o).getTrackInputMonitoringState (id), {"Inactive", "Active"});
                  });
        setWatch (label + " Solo", state,
                  [asState, word, id] (const void* o) {
                      return word (asState (o).getTrackSoloState (id), {"Inactive", "Solo", "SoloSafe"});
                  });
        setWatch (label + " Mute", state,
                  [asState, word, id] (const void* o) {
                      return word (asState (o).getTrackMuteState (id), {"Active", "SoloMute", "Mute"});
                  });
    }
}
