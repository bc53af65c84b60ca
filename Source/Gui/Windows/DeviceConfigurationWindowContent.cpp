/*
 * Fills three tabs with setting rows over one DeviceSettings object. The constructor takes the
 * device names once from listOutputDevices and passes them through ensureValuePresent for each of
 * the two device dropdowns. Each row gets its control, the current setting as text and a callback
 * that turns the row's value back into the setting's type and calls the setter. The callbacks
 * capture the settings by reference, so values flow straight from a row into the settings with no
 * apply step here. The tabs are finished, and the size set, only after the last row is in.
 */
#include "Gui/Windows/DeviceConfigurationWindowContent.h"

#include "Model/DeviceSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>

std::vector<SelectableList::Item> DeviceConfigurationWindowContent::listOutputDevices (juce::AudioDeviceManager* manager)
{
    std::vector<SelectableList::Item> items;
    // Without a manager the device dropdowns still work: ensureValuePresent then leaves just the
    // stored name, if there is one.
    if (manager == nullptr)
        return items;
    // The false argument asks JUCE for output names, so a device that only has inputs is not
    // listed.
    for (auto* type : manager->getAvailableDeviceTypes())
        for (const auto& name : type->getDeviceNames (false))
            items.push_back ({ name, name });
    return items;
}

// Keeps a stored device selectable while it is unplugged. The list is taken by value, so the
// caller's copy stays unchanged for the next dropdown. With items A and B, the value C gives C, A,
// B, while B gives A, B. The comparison is case-sensitive.
std::vector<SelectableList::Item> DeviceConfigurationWindowContent::ensureValuePresent (std::vector<SelectableList::Item> items,
                                                                                         const juce::String& value)
{
    if (value.isEmpty())
        return items;
    for (const auto& item : items)
        if (item.key == value)
            return items;
    items.insert (items.begin(), { value, value });
    return items;
}

// Tabs are added in the order of the DeviceConfigTab values, 0 to 2. That enum is cast directly to
// a tab id, so keep the two in step when adding or moving a tab.
DeviceConfigurationWindowContent::DeviceConfigurationWindowContent (DeviceSettings& settings,
                                                                    juce::AudioDeviceManager* deviceManager)
{
    using Quality = DeviceSettings::VideoQuality;
    const auto devices = listOutputDevices (deviceManager);

    auto& engine = addTab ("Audio Engine", 220);
    engine.add (BasicSettingComponent::dropdown ("Hardware Audio Interface",
                                                 ensureValuePresent (devices, settings.getHardwareAudioInterface())),
                settings.getHardwareAudioInterface(),
                [&settings] (const BasicSettingComponent& row) { settings.setHardwareAudioInterface (row.getValue()); });
    // The keys are bare digits so that getIntValue restores the number: 512 is matched as "512"
    // and read back as 512, while the unit stays in the label.
    engine.add (BasicSettingComponent::dropdown ("Buffer Size", { { "128", "128 samples" },
                                                                 { "256", "256 samples" },
                                                                 { "512", "512 samples" },
                                                                 { "1024", "1024 samples" },
                                                                 { "2048", "2048 samples" } }),
                juce::String (settings.getBufferSize()),
                [&settings] (const BasicSettingComponent& row) { settings.setBufferSize (row.getValue().getIntValue()); });
    engine.add (BasicSettingComponent::dropdown ("Audio Output", ensureValuePresent (devices, settings.getAudioOutput())),
                settings.getAudioOutput(),
                [&settings] (const BasicSettingComponent& row) { settings.setAudioOutput (row.getValue()); });
    engine.add (BasicSettingComponent::textInputWithSuffix ("Disk Cache Size", "MB"),
                juce::String (settings.getDiskCacheSize()),
                [&settings] (const BasicSettingComponent& row) { settings.setDiskCacheSize (row.getValue().getIntValue()); },
                std::make_shared<IntegerInputPolicy> (0));

    auto& video = addTab ("Video", 220);
    const auto quality = settings.getVideoQuality();
    video.add (BasicSettingComponent::dropdown ("Quality", { { "low", "Low" }, { "medium", "Medium" }, { "high", "High" } }),
               quality == Quality::Low ? "low" : quality == Quality::High ? "high" : "medium",
               [&settings] (const BasicSettingComponent& row)
               {
                   const auto key = row.getValue();
                   // Medium is the fallback in both directions: any key other than "low" or "high"
                   // stores Medium.
                   settings.setVideoQuality (key == "low" ? Quality::Low : key == "high" ? Quality::High : Quality::Medium);
               });

    auto& history = addTab ("Session History", 220);
    // The starting state goes in as the text "true" or "false", but the callback reads it back as
    // a bool through getChecked.
    history.add (BasicSettingComponent::checkbox ("Auto Backup"), settings.getAutoBackup() ? "true" : "false",
                 [&settings] (const BasicSettingComponent& row) { settings.setAutoBackup (row.getChecked()); });
    history.add (BasicSettingComponent::textInputWithSuffix ("Auto Backup Interval", "min"),
                 juce::String (settings.getAutoBackupIntervalMinutes()),
                 [&settings] (const BasicSettingComponent& row)
                 { settings.setAutoBackupIntervalMinutes (row.getValue().getIntValue()); },
                 std::make_shared<IntegerInputPolicy> (1));
    history.add (BasicSettingComponent::textInput ("Auto Backup Keep Count"), juce::String (settings.getAutoBackupKeepCount()),
                 [&settings] (const BasicSettingComponent& row) { settings.setAutoBackupKeepCount (row.getValue().getIntValue()); },
                 std::make_shared<IntegerInputPolicy> (1));
    history.add (BasicSettingComponent::textInput ("Levels of Undo"), juce::String (settings.getLevelsOfUndo()),
                 [&settings] (const BasicSettingComponent& row) { settings.setLevelsOfUndo (row.getValue().getIntValue()); },
                 std::make_shared<IntegerInputPolicy> (1));

    finishTabs();
    // setSize can call resized at once, so it comes after the tabs are complete.
    setSize (getPreferredWidth(), getPreferredHeight());
}

DeviceConfigurationWindowContent::~DeviceConfigurationWindowContent() = default;
