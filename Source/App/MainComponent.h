#pragma once

#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Components/Common/ui/ScrollBarLook.h"
#include "Gui/Components/Track/WheelForwardingViewport.h"
#include "Model/DeviceSettings.h"
#include "Model/ProjectSettingsDto.h"
#include "Model/UserPreferences.h"
#include "Persistence/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class AddTracksCommand;
class AddVideoToProjectCommand;
class AudioEngine;
class AudioOutputManager;
class ClipSelectionManager;
class CommandCenter;
class ContextualSection;
class CursorController;
class CursorTimeline;
class DebugEditStateLogger;
class DebugHotspotPaintFlushController;
class DebugHotspotPaintWindow;
class DebugTimerBinding;
class DebugTimersWindow;
class DebugWatchWindow;
class DeleteTracksCommand;
class Edit;
class EditToolsToolbar;
class Header;
class ImportConversionHost;
class EditAutomationGestureInputAdapter;
class EditAutomationValueProviderAdapter;
class PluginEditorAutomationController;
class ModalPanelsManager;
class PanelsManager;
class PlaybackUiRefreshController;
class PlayheadLineComponent;
class PluginEditorWindowsManager;
class PrimaryContainer;
class RemoveVideoAtCursorCommand;
class RenameTracksCommand;
class SelectionManager;
class SetVideoStartTimecodeCommand;
class StandaloneModifierKeyController;
class TimelineRuler;
class TrackCommandManager;
class TrackContentPanel;
class TrackHeaderPanel;
class TrackHorizontalScrollBar;
class TrackSelectionVisibilityController;
class VideoView;
class WheelCommandForwarder;
class WheelCommandManager;
class WindowPanel;
class WindowPanelsManager;
namespace VideoComponents
{
class ShotPanel;
}

/** The content of the main window and the owner of everything an open project needs: it
    loads the session, builds the services and views in a fixed order, wires them together
    through callbacks, routes keys, the wheel and command invocations, and tears it all down
    in the reverse order.

    It also tells whether the project has changes that a save would keep (the session
    compares what a save would write with what the project held when it was opened, created
    or last saved), and shows every failed save in a call-out.

    Message thread only.
*/
class MainComponent : public juce::Component,
                      public juce::ApplicationCommandTarget,
                      private juce::Timer,
                      private juce::ValueTree::Listener,
                      private juce::AsyncUpdater
{
public:
    /** Opens the file when given (an empty project, and an alert, when it cannot be loaded);
        otherwise starts from the DTO's template or empty and applies the DTO's folder and
        settings. The callback opens the project manager. */
    MainComponent (UserPreferences& preferences, DeviceSettings& deviceSettings, ProjectSettingsDto dto,
                   std::optional<juce::File> projectFile, std::function<void()> openProjectManager);
    /** Runs shutdown first. */
    ~MainComponent() override;

    //==============================================================================
    /** The command manager the menu bar watches; valid until shutdown. */
    juce::ApplicationCommandManager& getCommandManager();
    Edit& getEdit() const;
    /** The engine's device callback, whose counters tell how playback kept up (blocks
        repeated or played silent, blocks rendered); null without an output engine and after
        shutdown. Message thread only; the counters themselves may be read from any thread. */
    const AudioOutputManager* getAudioOutputManager() const;
    /** The import's conversions to the project's rate (whether one runs, or waits to be
        placed); null after shutdown. */
    const ImportConversionHost* getImportConversions() const noexcept { return importConversions.get(); }

    /** True when what a save would write (or a project setting) differs from what the
        project held when it was opened, created or last saved successfully, whichever
        command or panel changed it; an undo back to that state makes it false again. Costs
        a serialisation of the edit. */
    bool hasUnsavedChanges() const;
    /** Runs "Save Session"; false on failure, with the reason in getLastSaveDiagnostic and
        on screen ("Could not save project", as for every failed save). A save refused because
        another program saved the project since it was opened here asks instead whether to
        replace that save ("Project saved elsewhere"); false meanwhile. */
    bool saveProject();
    /** saveProject, then onSaved once the project is saved: at once, or after the user
        chose to replace another program's save and that save succeeded. Never when the
        project stays unsaved. */
    bool saveProjectThen (std::function<void()> onSaved);
    /** Why the last save failed; empty after a successful one. */
    juce::String getLastSaveDiagnostic() const;

    /** Stops timers, closes the windows, deletes the command center, the views and the
        engine, then lets posted calls run for 50 ms. Runs once; later calls do nothing. */
    void shutdown();

    /** Shows or hides the video window; a shown window comes to the front without focus
        when asked. */
    void setVideoWindowVisible (bool visible, bool bringToFront);
    void toggleVideoWindowVisibility();

    //==============================================================================
    /** The sizes the layout derives from the component's width and height. */
    struct LayoutSizes
    {
        int headerHeight = 0;
        int rulerHeight = 0;
        int shotStripHeight = 0;
        int sideColumnWidth = 0;
        int trackHeaderWidth = 0;
    };
    static LayoutSizes computeLayoutSizes (int width, int height) noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** A key that a plug-in editor, the video window or another tool window did not use:
        swallowed while a call-out is open, left alone for a focused text editor, else what
        the key mappings make of it. */
    bool forwardCommandKeyFromHostedPluginWindow (const juce::KeyPress& key);
    /** Key state from an auxiliary window: true while a call-out is open, else false after
        the Command-key bookkeeping. */
    bool forwardCommandKeyStateFromAuxWindow (bool isKeyDown);

    //==============================================================================
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override;

private:
    //==============================================================================
    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void handleAsyncUpdate() override;

    bool hasActiveCallOut() const;
    bool isTextEditorFocused() const;
    bool handleKeyWithMappings (const juce::KeyPress& key);
    void noteCommandKey (const juce::KeyPress& key);
    void runCommandKeyTransition();
    void logChannelTopology();
    void logAudioGraph();
    void registerDebugWatches();
    void buildVideoWindow();
    void showStartTimecodeEditor (const juce::Rectangle<int>& screenBounds);
    /** Posts the message to the call-out host, which shows it once it is idle and every
        message before it has been answered; one posted before the host exists waits for it.
        Nothing after shutdown. */
    void postAlert (MessageCallOut::Config config);
    /** Says why the last save failed, or, when it can replace another program's save of the
        project, asks whether to ("Project saved elsewhere"): "Replace" saves over it, then
        runs onSaved when that worked. */
    void answerFailedSave (std::function<void()> onSaved);
    /** Says on screen and in the log how the running device differs from the project (its
        rate, too few outputs), each once. */
    void sayHowTheDeviceDiffers();
    /** Says on screen and in the log which audio files the opened project misses. */
    void sayWhichAudioFilesAreMissing();
    /** Once, when the project opens: the inserts whose saved settings could not be given
        back, which play at their defaults. */
    void sayWhichInsertsRunAtDefaults();
    void onTracksAdded (const std::vector<juce::String>& ids);
    void deleteTracks (const std::vector<juce::String>& trackIds, int folderChildrenPolicy);
    int getScrollBarHeight() const;

    //==============================================================================
    UserPreferences& preferences;
    DeviceSettings& deviceSettings;
    ProjectSettingsDto dto;
    Session session;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<EditAutomationGestureInputAdapter> gestureInputAdapter;
    std::unique_ptr<EditAutomationValueProviderAdapter> valueProviderAdapter;
    bool isShutDown = false;
    std::unique_ptr<ImportConversionHost> importConversions;
    std::unique_ptr<CommandCenter> commandCenter;
    std::unique_ptr<StandaloneModifierKeyController> modifierKeyController;
    std::unique_ptr<WheelCommandManager> wheelCommandManager;
    std::unique_ptr<TrackCommandManager> trackCommandManager;
    std::unique_ptr<DebugEditStateLogger> editStateLogger;
    std::unique_ptr<AddTracksCommand> addTracksCommand;
    std::unique_ptr<AddVideoToProjectCommand> addVideoCommand;
    std::unique_ptr<RemoveVideoAtCursorCommand> removeVideoCommand;
    std::unique_ptr<SetVideoStartTimecodeCommand> setVideoStartTimecodeCommand;
    std::unique_ptr<DeleteTracksCommand> deleteTracksCommand;
    std::unique_ptr<RenameTracksCommand> renameTracksCommand;
    std::unique_ptr<CursorController> cursorController;
    std::unique_ptr<SelectionManager> selectionManager;
    std::unique_ptr<ClipSelectionManager> clipSelectionManager;
    std::unique_ptr<TrackSelectionVisibilityController> trackSelectionVisibility;
    std::unique_ptr<PlaybackUiRefreshController> refreshController;
    std::unique_ptr<TrackHeaderPanel> trackHeaderPanel;
    std::unique_ptr<TrackContentPanel> trackContentPanel;
    std::unique_ptr<DebugHotspotPaintWindow> hotspotPaintWindow;
    std::unique_ptr<DebugHotspotPaintFlushController> hotspotFlushController;
    std::unique_ptr<juce::Label> rulerTitle;
    std::unique_ptr<VideoComponents::ShotPanel> shotPanel;
    std::unique_ptr<TimelineRuler> timelineRuler;
    std::unique_ptr<CursorTimeline> cursorTimeline;
    std::unique_ptr<PlayheadLineComponent> playheadLine;
    std::unique_ptr<EditToolsToolbar> editToolsToolbar;
    std::unique_ptr<TrackHorizontalScrollBar> horizontalScrollBar;
    std::unique_ptr<WheelCommandForwarder> wheelForwarder;
    WheelForwardingViewport viewport;
    juce::Component trackAreaContent;
    ScrollBarLook scrollBarLook;
    juce::Component headerArea;
    juce::Component timelineArea;
    juce::Component sideArea;
    std::unique_ptr<PrimaryContainer> headerContainer;
    std::unique_ptr<PrimaryContainer> timelineContainer;
    std::unique_ptr<Header> header;
    std::unique_ptr<PluginEditorWindowsManager> pluginEditorWindowsManager;
    std::unique_ptr<ContextualSection> contextualSection;
    std::unique_ptr<PluginEditorAutomationController> pluginEditorAutomationController;
    std::unique_ptr<VideoView> videoView;
    std::unique_ptr<WindowPanel> videoWindow;
    std::unique_ptr<ModalPanelsManager> modalPanelsManager;
    /** Messages posted while the constructor had no call-out host yet (the open's own). */
    std::vector<MessageCallOut::Config> postedBeforeHost;
    std::unique_ptr<WindowPanelsManager> windowPanelsManager;
    std::unique_ptr<PanelsManager> panelsManager;
    std::unique_ptr<DebugWatchWindow> debugWatchWindow;
    std::unique_ptr<DebugTimersWindow> debugTimersWindow;
    std::unique_ptr<DebugTimerBinding> timerBinding;
    bool wasPlaying = false;

    std::function<void()> openProjectManager;
    juce::ValueTree editStateTree;
    bool graphRebuildPending = false;
    bool deviceRateDifferenceSaid = false;
    bool deviceOutputsDifferenceSaid = false;
    juce::StringArray debugWatchNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
