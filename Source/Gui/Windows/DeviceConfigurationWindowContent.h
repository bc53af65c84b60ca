#pragma once

#include "Gui/Windows/TabbedSettingsContent.h"

#include <cstdint>
#include <vector>

namespace juce
{
class AudioDeviceManager;
}
class DeviceSettings;

/** The tabs of the "Device Configuration" window. */
enum class DeviceConfigTab : int32_t
{
    AudioEngine = 0,   ///< "Audio Engine"
    Video = 1,         ///< "Video"
    SessionHistory = 2 ///< "Session History"
};

/** Content of the "Device Configuration" window: the audio interface, buffer size, output
    and disk cache, the video quality, and the backup and undo settings. Every row writes the
    device settings at once; nothing else reads them, so the window never opens, switches or
    reconfigures a device. It reads the device manager only to list the output names of its
    device types, once, when it is built. Message thread only. */
class DeviceConfigurationWindowContent : public TabbedSettingsContent
{
public:
    /** The manager may be null; the settings must outlive the window. */
    DeviceConfigurationWindowContent (DeviceSettings& settings, juce::AudioDeviceManager* deviceManager);
    ~DeviceConfigurationWindowContent() override;

    int getPreferredWidth() const noexcept { return 480; }
    int getPreferredHeight() const noexcept { return 480; }
    juce::String getWindowTitle() const { return "Device Configuration"; }

    void onTabClicked (DeviceConfigTab tab) { updateTabVisibility (tab); }
    void updateTabVisibility (DeviceConfigTab tab) { showTab ((int) tab); }
    DeviceConfigTab getCurrentTab() const noexcept { return (DeviceConfigTab) getCurrentTabId(); }

    /** Every output name of every device type of the manager, in order, as {name, name};
        empty without a manager. A name two types report is listed twice (the dropdown
        offers it once). */
    static std::vector<SelectableList::Item> listOutputDevices (juce::AudioDeviceManager* deviceManager);

    /** The items, with {value, value} first when the value is not empty and no key equals it. */
    static std::vector<SelectableList::Item> ensureValuePresent (std::vector<SelectableList::Item> items,
                                                                 const juce::String& value);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceConfigurationWindowContent)
};
