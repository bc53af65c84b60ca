/*
 * Builds the settings content over the ProjectSettings of a fresh Edit, works its rows through the
 * settingstest helpers and reads the outcome back from the settings tree or the typed getters. The
 * content holds on to the same settings object as the test, so a value entered in a row can be
 * checked at once, with no save step between. Values that must be there when the window opens,
 * such as the project name or an unusual format, are set before the content is built. The tests
 * cover the two tabs in turn, then what they have in common: separators, focusable controls and
 * row bounds.
 */
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/ProjectSettingsWindowContent.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

// The "Project Settings" window over a real edit's project settings: what each row shows and
// writes into the settings tree, and what it leaves alone (the edit state's own rate).

namespace project_settings_test
{
// Reads the raw property instead of a typed getter, so the text also shows the type held in the
// tree: the key "44100" comes back as "44100.0" because the rate is stored as a floating-point
// number, while the bit depth "64" stays "64". A child or property that does not exist reads as an
// empty string, so a wrong name fails the comparison and does not crash.
juce::String stored (const ProjectSettings& settings, const char* child, const char* property)
{
    return settings.getRoot().getChildWithName (child).getProperty (property).toString();
}

TEST (ProjectSettingsWindow, ShowsTheProjectAndWritesOnlyTheSettingsTree)
{
    Edit edit;
    auto& settings = edit.getEditState().getProjectSettings();
    settings.setProjectName ("Reel 1");
    // Taken after the name is set and before the content exists, so any difference found later can
    // come from building the window alone.
    const auto before = settingstest::snapshot (settings.getRoot());
    const auto projectRate = edit.getEditState().getProjectSampleRate();
    ProjectSettingsWindowContent content (settings);
    EXPECT_EQ (settingstest::snapshot (settings.getRoot()), before) << "building writes nothing";
    EXPECT_EQ (content.getWindowTitle(), "Project Settings");
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 480, 480));

    const auto& session = content.getTabRows (0);
    EXPECT_EQ (settingstest::labelsOf (session), (std::vector<juce::String> { "Session Format", "Sample Rate", "Bit Depth",
                                                                              "Session Start Timecode", "Frame Rate" }));
    // A project at 48 kHz, 24 bits and 24 fps shows just that.
    EXPECT_EQ (settingstest::findRow (session, "Sample Rate")->getDropdown()->comboBox.getText(), "48 kHz");
    EXPECT_EQ (settingstest::findRow (session, "Bit Depth")->getDropdown()->comboBox.getText(), "24 bits");
    EXPECT_EQ (settingstest::findRow (session, "Frame Rate")->getDropdown()->comboBox.getText(), "24 fps");

    // The dropdown rows are driven by key, not by the text on screen: the rate row displays "48
    // kHz" but its value is "48000". Timecode digits fill from the right, so the seven digits
    // 1000000 become 01:00:00:00. The frame rate is compared as the number of its enum value,
    // hence key "2997" and result "3".
    settingstest::checkRows (
        session,
        {
            { "Session Format", "Stereo", "FiveOne", [&] { return stored (settings, "SESSION_CONFIG", "sessionFormat"); }, "FiveOne" },
            { "Sample Rate", "48000", "44100", [&] { return stored (settings, "SESSION_CONFIG", "sampleRate"); }, "44100.0" },
            { "Bit Depth", "24", "64", [&] { return stored (settings, "SESSION_CONFIG", "bitDepth"); }, "64" },
            { "Session Start Timecode", "00:00:00:00", "1000000",
              [&] { return settings.getSessionStartTimecode(); }, "01:00:00:00" },
            { "Frame Rate", "24", "2997", [&] { return juce::String ((int) settings.getFrameRate()); }, "3" },
        });
    // The session's sample rate in the tree is 44100 by now, so this shows that the row did not
    // reach through to the rate the edit state reports.
    EXPECT_EQ (edit.getEditState().getProjectSampleRate(), projectRate) << "the edit's own rate stays";

    // Every other choice of the tables.
    const struct
    {
        const char* label;
        const char* key;
        std::function<juce::String()> read;
        const char* expected;
    } choices[] = {
        { "Session Format", "Mono", [&] { return stored (settings, "SESSION_CONFIG", "sessionFormat"); }, "Mono" },
        { "Sample Rate", "48000", [&] { return stored (settings, "SESSION_CONFIG", "sampleRate"); }, "48000.0" },
        { "Bit Depth", "16", [&] { return stored (settings, "SESSION_CONFIG", "bitDepth"); }, "16" },
        { "Bit Depth", "32", [&] { return stored (settings, "SESSION_CONFIG", "bitDepth"); }, "32" },
        { "Frame Rate", "23976", [&] { return juce::String ((int) settings.getFrameRate()); }, "0" },
        { "Frame Rate", "25", [&] { return juce::String ((int) settings.getFrameRate()); }, "2" },
        { "Frame Rate", "24", [&] { return juce::String ((int) settings.getFrameRate()); }, "1" },
    };
    // Carries on from the values checkRows left behind, so each entry is a real change: Mono
    // replaces FiveOne, 48000 replaces 44100, and the bit depth goes from 64 to 16 to 32.
    // Reordering the table could turn an entry into a choice of the value already selected, which
    // would prove nothing.
    for (const auto& c : choices)
    {
        settingstest::enter (*settingstest::findRow (session, c.label), c.key);
        EXPECT_EQ (c.read(), c.expected) << c.label << " " << c.key;
    }
}

TEST (ProjectSettingsWindow, TheNameIsWrittenOnEveryKeystrokeOnTheSecondTab)
{
    Edit edit;
    auto& settings = edit.getEditState().getProjectSettings();
    settings.setProjectName ("Reel 1");
    std::vector<juce::String> names;
    // Attached after "Reel 1" is set, so the list starts empty, and before the content is built,
    // so a write during construction would show up as an extra name.
    settings.onChange = [&] { names.push_back (settings.getProjectName()); };
    ProjectSettingsWindowContent content (settings);

    const auto& info = content.getTabRows (1);
    auto* name = settingstest::findRow (info, "Project Name");
    ASSERT_NE (name, nullptr);
    EXPECT_EQ (name->getValue(), "Reel 1");
    EXPECT_EQ (name->getPreferredControlWidth(), 150);

    // The first tab shows; the name row shows only on "Project Info", at the same top.
    EXPECT_EQ (content.getCurrentTab(), ProjectSettingsTab::SessionConfiguration);
    EXPECT_FALSE (name->isVisible());
    EXPECT_TRUE (content.getTabRows (0).getRows().front()->isVisible());
    content.onTabClicked (ProjectSettingsTab::ProjectInfo);
    EXPECT_TRUE (name->isVisible());
    EXPECT_FALSE (content.getTabRows (0).getRows().front()->isVisible());
    EXPECT_FALSE (content.getTabRows (0).getSeparators().front()->isVisible());
    // The row is inset 16 px on both sides of the 480 px window, which leaves 448. The hidden
    // session row is held to the same rectangle, so switching tabs moves nothing.
    EXPECT_EQ (name->getBounds(), juce::Rectangle<int> (16, 45, 448, 32));
    EXPECT_EQ (content.getTabRows (0).getRows().front()->getBounds(), juce::Rectangle<int> (16, 45, 448, 32));

    // The helper selects the whole text first, so "M" replaces "Reel 1" and does not extend it.
    // Messages are delivered after each character, which gives three separate notifications and
    // not one for the finished word.
    settingstest::enter (*name, "Mix");
    EXPECT_EQ (names, (std::vector<juce::String> { "M", "Mi", "Mix" }));
    // For empty input the helper presses backspace over the selected text, so the empty name
    // arrives through the field like any other edit.
    settingstest::enter (*name, "");
    EXPECT_EQ (settings.getProjectName(), "") << "an empty name is stored";
}

TEST (ProjectSettingsWindow, AFormatThatIsNoItemShowsNoSelectionAndTheTabOrderSpansBothTabs)
{
    Edit edit;
    auto& settings = edit.getEditState().getProjectSettings();
    // Has to come before the content is built, because the row takes its selection from the
    // settings at that point. SevenOne has no item in the list, and the row then reports an empty
    // value.
    settings.setSessionFormat (ChannelsFormat::SevenOne);
    ProjectSettingsWindowContent content (settings);
    EXPECT_EQ (settingstest::findRow (content.getTabRows (0), "Session Format")->getValue(), "");
    // Separators stand between rows: five session rows have four gaps, and the second tab has
    // none.
    EXPECT_EQ (content.getTabRows (0).getSeparators().size(), 4u);
    EXPECT_TRUE (content.getTabRows (1).getSeparators().empty());
    EXPECT_EQ (content.getTabRows (0).getFocusableControls().size() + content.getTabRows (1).getFocusableControls().size(),
               6u);
}
} // namespace project_settings_test
