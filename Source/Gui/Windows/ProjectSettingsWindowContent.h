#pragma once

#include "Gui/Windows/TabbedSettingsContent.h"

#include <cstdint>

class ProjectSettings;

/** The tabs of the "Project Settings" window. */
enum class ProjectSettingsTab : int32_t
{
    SessionConfiguration = 0, ///< "Session Configuration"
    ProjectInfo = 1           ///< "Project Info"
};

/** Content of the "Project Settings" window: the session format, sample rate, bit depth,
    start timecode and frame rate of the project settings, and the project name. Every row
    writes the settings tree at once and nothing else: no audio is converted, no engine rate
    changed and the edit state's own values stay as they are. The rows show the values read
    when the window was built. Message thread only. */
class ProjectSettingsWindowContent : public TabbedSettingsContent
{
public:
    /** The settings must outlive the window. */
    explicit ProjectSettingsWindowContent (ProjectSettings& settings);
    ~ProjectSettingsWindowContent() override;

    int getPreferredWidth() const noexcept { return 480; }
    int getPreferredHeight() const noexcept { return 480; }
    juce::String getWindowTitle() const { return "Project Settings"; }

    void onTabClicked (ProjectSettingsTab tab) { updateTabVisibility (tab); }
    void updateTabVisibility (ProjectSettingsTab tab) { showTab ((int) tab); }
    ProjectSettingsTab getCurrentTab() const noexcept { return (ProjectSettingsTab) getCurrentTabId(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectSettingsWindowContent)
};
