#pragma once

// The plug-in editor window as the editing commands see it, remembering what it was asked.

#include "Editing/PluginEditorWindowsManager.h"

#include <optional>

namespace editingtest
{
class RecordingEditorWindow : public IPluginEditorWindow
{
public:
    void showSession (const PluginEditorDisplaySession& session, bool toFront) override
    {
        shown = session;
        broughtToFront = toFront;
        ++shows;
    }
    void closeWindow() override
    {
        shown.reset();
        ++closes;
    }

    std::optional<PluginEditorDisplaySession> shown;
    bool broughtToFront = false;
    int shows = 0, closes = 0;
};
} // namespace editingtest
