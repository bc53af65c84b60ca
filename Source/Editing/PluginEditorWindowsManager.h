#pragma once

#include "Editing/PluginEditorDisplaySession.h"
#include "Model/PluginProcessorHandle.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class IPluginEditorAccess;

namespace juce
{
class AudioPluginInstance;
class AudioProcessorEditor;
class KeyPress;
} // namespace juce

/** The single plug-in editor window as the session rules see it, for callers that show
    sessions without hosting editors. Message thread only. */
class IPluginEditorWindow
{
public:
    virtual ~IPluginEditorWindow() = default;

    /** Shows the session's editor, replacing whatever the window showed. */
    virtual void showSession (const PluginEditorDisplaySession& session, bool bringToFront) = 0;
    /** Closes the window. */
    virtual void closeWindow() = 0;
};

/** The one reusable plug-in editor window: which session it shows, how toggles and track
    deletions change it, the size it remembers per session key and its last position. It
    never owns an editor: the engine does, and the window releases the editor before it
    closes or shows another one.

    The window's title names the plug-in and the tracks of the shown inserts ("ZamComp -
    Dialogue 1"). Until the window has had a place of its own it opens centred on the
    screen of the main window and never above the bottom of a window's menu bar: always on
    top, it would otherwise hide the menu for good.

    Message thread only.
*/
class PluginEditorWindowsManager
{
public:
    /** Told when the shown session changes and when an editor is hosted or released. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The session the window now shows; empty once it closed. */
        virtual void displayedPluginSessionChanged (const std::optional<PluginEditorDisplaySession>& session) = 0;
        /** The window shows this session's editor; the editor stays valid until released. */
        virtual void pluginEditorHosted (const PluginEditorDisplaySession&, juce::AudioProcessorEditor&) {}
        /** The window no longer shows this session's editor. */
        virtual void pluginEditorReleased (const PluginEditorDisplaySession&) {}
    };

    /** The window that hosts the editors. Defined beside the manager. */
    class PluginEditorWindow;

    /** Editors come from the engine through the access; the window is made on first show. */
    explicit PluginEditorWindowsManager (IPluginEditorAccess& editorAccess);

    /** Sessions go to the given window without any editor lookup (no editor is hosted). */
    explicit PluginEditorWindowsManager (IPluginEditorWindow& window);

    /** Closes the window first when it shows something (listeners are told). */
    ~PluginEditorWindowsManager();

    /** Nothing for an empty key; closes the window when it shows an equal session;
        otherwise shows this one, brought to the front. */
    void togglePluginDisplay (PluginEditorDisplaySession session);

    /** Shows the session without bringing the window to the front (opens it when closed);
        nothing for an empty key. */
    void updateDisplayedPluginSession (PluginEditorDisplaySession session);

    /** Releases the editor, remembers size and position, deletes the window and tells the
        listeners released (the old session) and then changed (empty). */
    void closeCurrentWindow();

    /** closeCurrentWindow when a window or a session exists. */
    void closeAll();

    /** Drops the deleted tracks' members from the shown session; closes the window when
        nothing of it is left, and otherwise shows the reduced session (without bringing
        it to the front) when it changed. A reduced session is keyed by its first
        remaining member unless its key member remains. Call it before the deleted tracks'
        plug-ins go: their editors are released here. */
    void handleTracksDeleted (const std::vector<juce::String>& deletedTrackIds);

    /** The same for removed inserts: their members leave the shown session. Call it before
        the plug-ins go. */
    void handlePluginsRemoved (const std::vector<juce::String>& removedPluginIds);

    /** Listeners are called in the order they were added; adding twice adds once. */
    void addListener (Listener& listener);
    void removeListener (Listener& listener);

    /** Gets Space, Tab, Shift+S and Shift+M pressed in the editor window; returns whether
        the key was used. */
    void setUnhandledKeyPressForwarder (std::function<bool (const juce::KeyPress&)> forwarder);

    /** How the title finds a track's name from its id (empty when there is none); without
        it the title names the plug-in only. */
    void setTrackNameLookup (std::function<juce::String (const juce::String& trackId)> lookup);

    /** Called after the editor window closed while it held the keyboard, so that the keys go
        somewhere again (without a window manager that refocuses the window below, nothing
        else would give it back). */
    void setKeyboardReturn (std::function<void()> giveKeyboardBack);

    /** Hands a processor made elsewhere to the engine under the id, so its editor opens
        like an insert's. False when the engine cannot take it (no graph or no plug-in
        store, or no engine behind this manager): the processor is then destroyed. */
    bool registerAdHocProcessor (const juce::String& pluginInstanceId, PluginProcessorHandle processor);

    /** Releases the window's editor when it shows that processor, then removes it from the
        engine. */
    void unregisterAdHocProcessor (const juce::String& pluginInstanceId);

    /** The session the window shows, if any. */
    const std::optional<PluginEditorDisplaySession>& getShownSession() const noexcept { return shown; }

    /** The window, while one exists (for the composition root and tests). */
    PluginEditorWindow* getWindow() const noexcept { return window.get(); }

private:
    //==============================================================================
    struct Size
    {
        int width = 0;
        int height = 0;
    };

    void showPluginInCurrentWindow (PluginEditorDisplaySession session, bool bringToFront);
    juce::Rectangle<int> makeBoundsForPlugin (const juce::String& key, int width, int height) const;
    /** Where a window of that size goes when it has had no place yet. */
    juce::Rectangle<int> makeFirstBounds (int width, int height) const;
    juce::String makeWindowTitle (juce::AudioProcessorEditor& editor, const PluginEditorDisplaySession& session) const;
    void updateCurrentWindowBounds (juce::Rectangle<int> bounds);
    static PluginEditorDisplaySession makeSessionWithoutDeletedTracks (const PluginEditorDisplaySession& session,
                                                                       const std::vector<juce::String>& deletedTrackIds);
    static PluginEditorDisplaySession makeSessionWithout (const PluginEditorDisplaySession& session,
                                                          const std::function<bool (const PluginEditorDisplayMember&)>& leaves);
    /** Shows the reduced session, or closes when nothing of it is left. */
    void showReducedSession (PluginEditorDisplaySession reduced);
    void notifyDisplayedPluginSessionChanged();
    void notifyPluginEditorHosted (juce::AudioProcessorEditor& editor);
    void notifyPluginEditorReleased (const PluginEditorDisplaySession& session);

    IPluginEditorAccess* editorAccess = nullptr;
    IPluginEditorWindow* sessionWindow = nullptr;
    std::unique_ptr<PluginEditorWindow> window;
    std::optional<PluginEditorDisplaySession> shown;
    std::optional<juce::Point<int>> lastWindowPosition; ///< empty until a window was placed
    std::function<juce::String (const juce::String&)> trackNameLookup;
    std::map<juce::String, Size> rememberedSizes;
    std::vector<Listener*> listeners;
    std::function<bool (const juce::KeyPress&)> unhandledKeyPressForwarder;
    std::function<void()> keyboardReturn;

    JUCE_DECLARE_NON_COPYABLE (PluginEditorWindowsManager)
};
