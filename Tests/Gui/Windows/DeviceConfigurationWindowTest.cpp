#include "Gui/Windows/DeviceConfigurationWindowContent.h"
#include "Model/DeviceSettings.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <juce_audio_devices/juce_audio_devices.h>

// The "Device Configuration" window over real device settings, with device types that report
// chosen output names: what each row shows and writes, and how the device names are offered.

namespace device_configuration_test
{
/** A device type that only reports names. */
class NamedOutputs final : public juce::AudioIODeviceType
{
public:
    NamedOutputs (const juce::String& typeName, juce::StringArray outputNames)
        : juce::AudioIODeviceType (typeName), names (std::move (outputNames))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        // The input name works as a marker: a list of outputs built from input names would contain
        // it, and the comparisons below would fail.
        return wantInputNames ? juce::StringArray {"Input only"} : names;
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // No device can be opened through this type; the window needs only the names.
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }

private:
    juce::StringArray names;
};

/** A manager whose device types report A, B and B, C. */
struct TwoTypes
{
    // Both types report "B", which gives the tests a name that must be offered only once. The
    // manager takes ownership of the types.
    TwoTypes()
    {
        manager.addAudioDeviceType (std::make_unique<NamedOutputs> ("First", juce::StringArray {"A", "B"}));
        manager.addAudioDeviceType (std::make_unique<NamedOutputs> ("Second", juce::StringArray {"B", "C"}));
    }
    juce::AudioDeviceManager manager;
};

// Reads the texts in the drop-down in the order shown, so comparisons cover order and duplicates
// as well as content. The row must be one that has a drop-down, since the pointer is not checked.
std::vector<juce::String> offered (const BasicSettingComponent& row)
{
    std::vector<juce::String> items;
    auto& box = row.getDropdown()->comboBox;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.push_back (box.getItemText (i));
    return items;
}

TEST (DeviceConfigurationWindow, DefaultsShowOnThreeTabsAndEveryRowWrites)
{
    DeviceSettings settings;
    // Taken before the content exists, so that a write made while building the rows would show up
    // as a difference.
    const auto before = settingstest::snapshot (settings.getState());
    TwoTypes devices;
    DeviceConfigurationWindowContent content (settings, &devices.manager);
    EXPECT_EQ (settingstest::snapshot (settings.getState()), before) << "building writes nothing";
    EXPECT_EQ (content.getWindowTitle(), "Device Configuration");
    EXPECT_EQ (content.getCurrentTab(), DeviceConfigTab::AudioEngine);

    auto& s = settings;
    const auto& engine = content.getTabRows (0);
    EXPECT_EQ (settingstest::findRow (engine, "Buffer Size")->getDropdown()->comboBox.getText(), "512 samples");
    EXPECT_EQ (settingstest::findRow (engine, "Disk Cache Size")->getSuffixLabel()->getText(), "MB");
    // Each entry gives the row's label, the value shown at first, the value entered, a getter for
    // the setting, and the text that getter must return afterwards.
    settingstest::checkRows (
        engine,
        {
            { "Hardware Audio Interface", "", "C", [&] { return s.getHardwareAudioInterface(); }, "C" },
            { "Buffer Size", "512", "1024", [&] { return juce::String (s.getBufferSize()); }, "1024" },
            { "Audio Output", "", "A", [&] { return s.getAudioOutput(); }, "A" },
            { "Disk Cache Size", "3000", "500", [&] { return juce::String (s.getDiskCacheSize()); }, "500" },
        });
    // The getter returns the enum's number, so entering "high" must read back as 2.
    settingstest::checkRows (content.getTabRows (1),
                             { { "Quality", "medium", "high", [&] { return juce::String ((int) s.getVideoQuality()); }, "2" } });
    // An interval of 0 is not stored as entered but raised to 1; the other rows here keep the
    // value given.
    settingstest::checkRows (
        content.getTabRows (2),
        {
            { "Auto Backup", "true", "false", [&] { return juce::String (s.getAutoBackup() ? "true" : "false"); }, "false" },
            { "Auto Backup Interval", "5", "0", [&] { return juce::String (s.getAutoBackupIntervalMinutes()); }, "1" },
            { "Auto Backup Keep Count", "10", "20", [&] { return juce::String (s.getAutoBackupKeepCount()); }, "20" },
            { "Levels of Undo", "64", "128", [&] { return juce::String (s.getLevelsOfUndo()); }, "128" },
        });
    EXPECT_EQ (settingstest::findRow (content.getTabRows (2), "Auto Backup Interval")->getSuffixLabel()->getText(), "min");
    // "high" was stored just above, so "low" and then "medium" are both real changes and neither
    // can pass on a value left over.
    for (const auto* key : { "low", "medium" })
    {
        settingstest::enter (*settingstest::findRow (content.getTabRows (1), "Quality"), key);
        EXPECT_EQ (s.getVideoQuality(), juce::String (key) == "low" ? DeviceSettings::VideoQuality::Low
                                                                    : DeviceSettings::VideoQuality::Medium);
    }

    // Each tab's first row at y 45; only the current tab shows.
    content.setSize (480, 480);
    // Every tab is opened in turn and all three are checked each time, so a tab that stays visible
    // after another is chosen is caught. The row width is 480 less 16 px on either side, 448.
    for (size_t tab = 0; tab < 3; ++tab)
    {
        content.onTabClicked ((DeviceConfigTab) tab);
        for (size_t other = 0; other < 3; ++other)
            EXPECT_EQ (content.getTabRows (other).getRows().front()->isVisible(), other == tab);
        EXPECT_EQ (content.getTabRows (tab).getRows().front()->getBounds(), juce::Rectangle<int> (16, 45, 448, 32));
        EXPECT_EQ (content.getTabRows (tab).getRows().front()->getLabelWidth(), 220);
    }
    // Separators stand between rows: four rows have three, and the single Quality row has none.
    EXPECT_EQ (content.getTabRows (0).getSeparators().size(), 3u);
    EXPECT_EQ (content.getTabRows (1).getSeparators().size(), 0u);
    EXPECT_EQ (content.getTabRows (2).getSeparators().size(), 3u);
}

TEST (DeviceConfigurationWindow, OutputNamesOfEveryTypeAreOfferedOnceEachWithAStoredNameFirst)
{
    TwoTypes devices;
    std::vector<juce::String> listed;
    for (const auto& item : DeviceConfigurationWindowContent::listOutputDevices (&devices.manager))
        listed.push_back (item.key);
    // The raw list keeps the second "B"; the repeat disappears only in the rows built from it, as
    // the checks below show.
    EXPECT_EQ (listed, (std::vector<juce::String> { "A", "B", "B", "C" }));

    DeviceSettings settings;
    // Stored before the content is built, because the list of names is put together at that point.
    // No device type reports "X".
    settings.setAudioOutput ("X");
    DeviceConfigurationWindowContent content (settings, &devices.manager);
    const auto& engine = content.getTabRows (0);
    auto* interface = settingstest::findRow (engine, "Hardware Audio Interface");
    auto* output = settingstest::findRow (engine, "Audio Output");
    EXPECT_EQ (offered (*interface), (std::vector<juce::String> { "A", "B", "C" }));
    // The stored name comes first and the reported names keep their order behind it. The interface
    // row has no stored name, so nothing is put in front there.
    EXPECT_EQ (offered (*output), (std::vector<juce::String> { "X", "A", "B", "C" })) << "the stored name stays selectable";
    EXPECT_EQ (output->getValue(), "X");
    EXPECT_EQ (interface->getValue(), "");

    // A stored buffer size that is no item shows no selection.
    settings.setBufferSize (333);
    DeviceConfigurationWindowContent odd (settings, &devices.manager);
    // Unlike a device name, an unlisted buffer size is not added to the items, so the row has
    // nothing to select.
    EXPECT_EQ (settingstest::findRow (odd.getTabRows (0), "Buffer Size")->getValue(), "");
}

TEST (DeviceConfigurationWindow, WithoutAManagerOnlyTheStoredNamesAreOffered)
{
    DeviceSettings settings;
    // With no manager to ask, the one name offered must come from this setting. Audio Output is
    // left unset, so its list has no items at all.
    settings.setHardwareAudioInterface ("Old card");
    DeviceConfigurationWindowContent content (settings, nullptr);
    const auto& engine = content.getTabRows (0);
    EXPECT_EQ (offered (*settingstest::findRow (engine, "Hardware Audio Interface")), (std::vector<juce::String> { "Old card" }));
    EXPECT_TRUE (offered (*settingstest::findRow (engine, "Audio Output")).empty());

    // Calls ensureValuePresent directly: a value already listed leaves the items as they are, and
    // a missing one goes in front, so "A", "B" with "X" becomes "X", "A", "B".
    const struct
    {
        std::vector<juce::String> keys;
        const char* value;
        std::vector<juce::String> expected;
    } cases[] = {
        { {}, "", {} },
        { { "A" }, "A", { "A" } },
        { { "A" }, "a", { "a", "A" } }, // exact comparison
        { { "A", "B" }, "X", { "X", "A", "B" } },
    };
    for (const auto& c : cases)
    {
        std::vector<SelectableList::Item> items;
        for (const auto& key : c.keys)
            items.push_back ({ key, key });
        std::vector<juce::String> keys;
        for (const auto& item : DeviceConfigurationWindowContent::ensureValuePresent (items, c.value))
            keys.push_back (item.key);
        EXPECT_EQ (keys, c.expected) << c.value;
    }
}
} // namespace device_configuration_test
