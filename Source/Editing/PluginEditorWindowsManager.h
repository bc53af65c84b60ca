#pragma once

#include "Editing/PluginEditorDisplaySession.h"

#include <optional>
#include <vector>

/** The single plug-in editor window as the session rules see it; the side panels
    implement it with a real window. Message thread only. */
class IPluginEditorWindow
{
public:
    virtual ~IPluginEditorWindow() = default;

    /** Shows the session's editor, replacing whatever the window showed. */
    virtual void showSession (const PluginEditorDisplaySession& session, bool bringToFront) = 0;
    /** Closes the window. */
    virtual void closeWindow() = 0;
};

/** Which plug-in editor session the window shows, and how toggles and track deletions
    change it. Message thread only. */
class PluginEditorWindowsManager
{
public:
    explicit PluginEditorWindowsManager (IPluginEditorWindow& window);

    /** Nothing for an empty key; closes the window when it shows an equal session;
        otherwise shows this one, brought to the front. */
    void togglePluginDisplay (PluginEditorDisplaySession session);

    /** Drops the deleted tracks' members from the shown session; closes the window when
        nothing of it is left, and otherwise shows the reduced session (without bringing
        it to the front) when it changed. A reduced session is keyed by its first
        remaining member, as the builder keys a session by its first insert. */
    void handleTracksDeleted (const std::vector<juce::String>& deletedTrackIds);

    /** The session the window shows, if any. */
    const std::optional<PluginEditorDisplaySession>& getShownSession() const noexcept { return shown; }

private:
    //==============================================================================
    IPluginEditorWindow& window;
    std::optional<PluginEditorDisplaySession> shown;

    JUCE_DECLARE_NON_COPYABLE (PluginEditorWindowsManager)
};
