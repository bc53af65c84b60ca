/*
 * Checks the page on which a new project is set up, and the separate test of whether a name and
 * location can become a project folder. Panel tests change a row through its dropdown or text
 * editor, or hand over a chosen folder, and then compare the rows with the record that buildDto()
 * returns. Text edits arrive through the message loop and need pumping, while dropdown choices are
 * notified synchronously. The folder check is run over a small directory tree built on disk, and
 * its result is a message that is empty when the folder is accepted.
 */
#include "Gui/Windows/NewProjectPanel.h"
#include "Gui/Windows/NewProjectFolderCheck.h"
#include "ProjectManagerTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The new-project page: first values, each row's effect on the record, the template list,
// the location and the layout; and the check that refuses a project folder that cannot be
// used. Rows are driven through their controls' change callbacks.

using projectmanagertest::typeName;

namespace
{
// The synchronous notification runs the row's callback before this returns, so buildDto() can be
// called straight afterwards. The last check catches a key that the row did not take. A failed
// ASSERT leaves this helper only, and the calling test goes on.
void chooseKey (BasicSettingComponent& row, const juce::String& key)
{
    ASSERT_NE (row.getDropdown(), nullptr);
    row.getDropdown()->setSelectedKey (key, juce::sendNotificationSync);
    ASSERT_EQ (row.getValue(), key);
}

// Reads the visible texts in list order, by index and not by item id. The row must have a
// dropdown, since the pointer is used unchecked.
std::vector<juce::String> dropdownLabels (BasicSettingComponent& row)
{
    std::vector<juce::String> labels;
    auto& box = row.getDropdown()->comboBox;
    for (int i = 0; i < box.getNumItems(); ++i)
        labels.push_back (box.getItemText (i));
    return labels;
}
} // namespace

TEST (NewProjectPanel, FirstShowAndItsRecordHoldTheDefaults)
{
    NewProjectPanel panel;
    // Both the location row and the record are compared with this one folder, so the test holds
    // whichever directory the machine provides.
    const auto documents = defaultProjectSaveDirectory();
    EXPECT_TRUE (documents.isDirectory());

    EXPECT_EQ (panel.getRow (NewProjectPanel::projectNameRow).getValue(), "");
    EXPECT_EQ (panel.getRow (NewProjectPanel::projectNameRow).getPreferredControlWidth(), 150);
    EXPECT_EQ (panel.getRow (NewProjectPanel::locationRow).getValue(), documents.getFullPathName());
    EXPECT_EQ (panel.getRow (NewProjectPanel::sessionFormatRow).getValue(), "Stereo");
    // Rows hold their values as strings, while the record holds numbers: "48000" here has to come
    // out as 48000.0 below.
    EXPECT_EQ (panel.getRow (NewProjectPanel::sampleRateRow).getValue(), "48000");
    EXPECT_EQ (panel.getRow (NewProjectPanel::bitDepthRow).getValue(), "24");
    EXPECT_EQ (panel.getRow (NewProjectPanel::frameRateRow).getValue(), "24");
    EXPECT_EQ (panel.getRow (NewProjectPanel::templateRow).getValue(), NewProjectPanel::noTemplateKey);
    EXPECT_EQ (panel.getRow (NewProjectPanel::templateRow).getDropdown()->comboBox.getText(), "No template");

    const auto dto = panel.buildDto();
    EXPECT_EQ (dto.projectName, "");
    EXPECT_EQ (dto.sessionFormat, ChannelsFormat::Stereo);
    EXPECT_EQ (dto.sampleRate, 48000.0);
    EXPECT_EQ (dto.bitDepth, 24);
    EXPECT_EQ (dto.sessionStartTimecode, "00:00:00:00");
    EXPECT_EQ (dto.frameRate, 24.0f);
    EXPECT_FALSE (dto.templateFile.has_value());
    // With an empty name nothing is joined on, so the project directory is the location itself.
    EXPECT_EQ (dto.projectDirectory, documents);

    // These are the labels, which can differ from the keys: "5.1" is chosen by the key "FiveOne",
    // and "29.97 fps" by "2997".
    EXPECT_EQ (dropdownLabels (panel.getRow (NewProjectPanel::sessionFormatRow)),
               (std::vector<juce::String> {"Mono", "Stereo", "LCR", "Quad", "5.1"}));
    EXPECT_EQ (dropdownLabels (panel.getRow (NewProjectPanel::frameRateRow)),
               (std::vector<juce::String> {"23.976 fps", "24 fps", "25 fps", "29.97 fps"}));
}

TEST (NewProjectPanel, ResourceFoldersLieBesideTheProgramAndProjectsDefaultToDocuments)
{
    // The running test executable is the program here, so the expected folders lie beside the test
    // binary.
    const auto programFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    EXPECT_EQ (getResourcesDirectory(), programFolder.getChildFile ("Resources"));
    EXPECT_EQ (getInstalledTemplatesDirectory(), programFolder.getChildFile ("Resources/Templates"));
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // Not every system has a documents directory; where it is missing the home directory is
    // expected instead.
    EXPECT_EQ (defaultProjectSaveDirectory(),
               documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

TEST (NewProjectPanel, EachChoiceReachesTheRecord)
{
    // One choice in one row and a check of the field it should reach. The check is a function
    // because the fields have different types.
    struct Case
    {
        NewProjectPanel::Row row;
        const char* key;
        std::function<void (const ProjectSettingsDto&)> expect;
    };
    // Frame rate keys carry no decimal point, so "23976" must be mapped to 23.976f and not parsed
    // as a number. The comparison is exact, which works because both sides are the same float
    // literal value. A default such as 48000 is included as well: choosing it again must leave it
    // in place.
    const std::vector<Case> cases {
        {NewProjectPanel::sessionFormatRow, "FiveOne", [] (auto& d) { EXPECT_EQ ((int) d.sessionFormat, 5); }},
        {NewProjectPanel::sessionFormatRow, "Mono",
         [] (auto& d) { EXPECT_EQ (d.sessionFormat, ChannelsFormat::Mono); }},
        {NewProjectPanel::sessionFormatRow, "LCR", [] (auto& d) { EXPECT_EQ (d.sessionFormat, ChannelsFormat::LCR); }},
        {NewProjectPanel::sessionFormatRow, "Quad",
         [] (auto& d) { EXPECT_EQ (d.sessionFormat, ChannelsFormat::Quad); }},
        {NewProjectPanel::sampleRateRow, "44100", [] (auto& d) { EXPECT_EQ (d.sampleRate, 44100.0); }},
        {NewProjectPanel::sampleRateRow, "48000", [] (auto& d) { EXPECT_EQ (d.sampleRate, 48000.0); }},
        {NewProjectPanel::bitDepthRow, "16", [] (auto& d) { EXPECT_EQ (d.bitDepth, 16); }},
        {NewProjectPanel::bitDepthRow, "32", [] (auto& d) { EXPECT_EQ (d.bitDepth, 32); }},
        {NewProjectPanel::bitDepthRow, "64", [] (auto& d) { EXPECT_EQ (d.bitDepth, 64); }},
        {NewProjectPanel::frameRateRow, "2997", [] (auto& d) { EXPECT_EQ (d.frameRate, 29.97f); }},
        {NewProjectPanel::frameRateRow, "23976", [] (auto& d) { EXPECT_EQ (d.frameRate, 23.976f); }},
        {NewProjectPanel::frameRateRow, "25", [] (auto& d) { EXPECT_EQ (d.frameRate, 25.0f); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.row) + " " + c.key);
        // A new panel for every case, so no choice carries over into the next record.
        NewProjectPanel panel;
        chooseKey (panel.getRow (c.row), c.key);
        const auto dto = panel.buildDto();
        c.expect (dto);
        // The start timecode has no row: it stays the default.
        EXPECT_EQ (dto.sessionStartTimecode, "00:00:00:00");
    }
}

TEST (NewProjectPanel, TheLocationRowFollowsTheNameAndTheChosenFolder)
{
    test::TemporaryFolder temp;
    NewProjectPanel panel;
    auto& locationRow = panel.getRow (NewProjectPanel::locationRow);

    // Typed through the editor: every change shows the location joined with the name.
    auto* editor = panel.getRow (NewProjectPanel::projectNameRow).getTextEditor();
    // The text editor reports a change through a posted message, so the record follows only once
    // messages are pumped. That is why the wait is on buildDto() and the location row is read
    // after it.
    editor->insertTextAtCaret ("Reel");
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return panel.buildDto().projectName == "Reel"; }));
    EXPECT_EQ (locationRow.getValue(), defaultProjectSaveDirectory().getChildFile ("Reel").getFullPathName());

    // Stands in for the folder chooser's result. The name typed earlier is kept, and the row joins
    // it to the new folder at once.
    panel.locationChosen (temp.getFolder());
    EXPECT_EQ (panel.getLocation(), temp.getFolder());
    EXPECT_EQ (locationRow.getValue(), temp.getChildFile ("Reel").getFullPathName());

    // Inserted at the caret, which stands after "Reel", giving "Reel 2".
    editor->insertTextAtCaret (" 2");
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return panel.buildDto().projectName == "Reel 2"; }));
    EXPECT_EQ (locationRow.getValue(), temp.getChildFile ("Reel 2").getFullPathName());
    EXPECT_EQ (panel.buildDto().projectDirectory, temp.getChildFile ("Reel 2"));

    // A cancel (empty result), a missing folder or a file leave the location as it was.
    ASSERT_TRUE (temp.getChildFile ("file.txt").replaceWithText ("x"));
    // All three results must be ignored: the empty File is no path at all, the second does not
    // exist, and the third exists but is not a directory.
    for (const auto& result : {juce::File(), temp.getChildFile ("missing"), temp.getChildFile ("file.txt")})
    {
        panel.locationChosen (result);
        EXPECT_EQ (panel.getLocation(), temp.getFolder());
    }

    // The row shows what was typed, not a path it resolves to; a leading "~" is no home folder.
    typeName (panel, "../x");
    // The expected text is joined by hand because getChildFile would resolve "../x" to a sibling
    // of the folder and hide the difference.
    EXPECT_EQ (locationRow.getValue(), temp.getFolder().getFullPathName() + "/../x");
    typeName (panel, "~");
    EXPECT_EQ (locationRow.getValue(), temp.getFolder().getFullPathName() + "/~");
    // JUCE treats a path beginning with "~" as absolute, so a plain getChildFile would leave the
    // location. The record must still name a direct child of it.
    EXPECT_EQ (panel.buildDto().projectDirectory.getParentDirectory(), temp.getFolder());
}

TEST (NewProjectPanel, ListsInstalledTemplatesAndTheChoiceReachesTheRecord)
{
    test::TemporaryFolder temp;
    const auto named = temp.getChildFile ("dialogue.bmtemplate");
    const auto unreadable = temp.getChildFile ("Broken One.bmtemplate");
    // The label comes from templateName inside the file, which is unlike the file's own name. The
    // second file cannot be parsed and falls back to its name without the extension.
    ASSERT_TRUE (named.replaceWithText (R"({"schemaVersion": 1, "templateName": "Dialogue Edit"})"));
    ASSERT_TRUE (unreadable.replaceWithText ("not json"));
    // Neither this file nor the one in the subfolder may be listed: the first has another
    // extension, and the search does not descend into folders.
    ASSERT_TRUE (temp.getChildFile ("notes.txt").replaceWithText ("ignored"));
    ASSERT_TRUE (temp.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (temp.getChildFile ("sub/deep.bmtemplate").replaceWithText ("{}"));

    NewProjectPanel panel (temp.getFolder());
    auto& row = panel.getRow (NewProjectPanel::templateRow);
    // The order in which a directory is listed is not fixed, so the test makes the same search and
    // expects the labels in that order.
    const auto listed = temp.getFolder().findChildFiles (juce::File::findFiles, false, "*.bmtemplate");
    ASSERT_EQ (listed.size(), 2);
    auto labels = dropdownLabels (row);
    // The two templates plus the "No template" entry, which comes first and shifts every
    // template's label by one.
    ASSERT_EQ (labels.size(), 3u);
    EXPECT_EQ (labels[0], "No template");
    for (int i = 0; i < listed.size(); ++i)
        EXPECT_EQ (labels[(size_t) i + 1], listed[i] == named ? "Dialogue Edit" : "Broken One");

    for (int i = 0; i < listed.size(); ++i)
    {
        // A template's key is its index in the listing, so "0" picks listed[0] even though its
        // label is the second.
        chooseKey (row, juce::String (i));
        ASSERT_TRUE (panel.buildDto().templateFile.has_value());
        EXPECT_EQ (*panel.buildDto().templateFile, listed[i]);
    }
    // Going back to no template must empty the optional again, not leave the last file in it.
    chooseKey (row, NewProjectPanel::noTemplateKey);
    EXPECT_FALSE (panel.buildDto().templateFile.has_value());

    // No templates folder: only "No template".
    NewProjectPanel without (temp.getChildFile ("missing"));
    EXPECT_EQ (dropdownLabels (without.getRow (NewProjectPanel::templateRow)),
               (std::vector<juce::String> {"No template"}));
}

TEST (NewProjectPanel, LaysOutRowsSeparatorsAndCreate)
{
    NewProjectPanel panel;
    panel.setSize (599, 500);
    ASSERT_EQ (panel.getNumSeparators(), 6);
    // Seven rows of 32 and six separators of 1 between them, starting at 24. The first row ends at
    // 56, its separator is there, and the next row starts at 57. After the loop y is 24 + 224 + 6
    // = 254.
    int y = 24;
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (panel.getRow ((NewProjectPanel::Row) i).getBounds(), juce::Rectangle<int> (24, y, 551, 32)) << i;
        y += 32;
        if (i < 6)
        {
            EXPECT_EQ (panel.getSeparator (i).getBounds(), juce::Rectangle<int> (24, y, 551, 1)) << i;
            y += 1;
        }
    }
    // The right edge is 455 + 120 = 575, in line with the rows at 24 + 551, and the top is 254 +
    // 16 = 270.
    EXPECT_EQ (panel.getCreateButton().getBounds(), juce::Rectangle<int> (455, y + 16, 120, 36));
    EXPECT_EQ (panel.getCreateButton().getButtonType(), RoundedButton::ButtonType::primary);
}

TEST (NewProjectFolderCheck, RefusesNamesAndFoldersThatCannotBeTheProject)
{
    test::TemporaryFolder temp;
    const auto location = temp.getFolder();
    // The plain cases: a folder holding a manifest, an empty folder that may be used, and an
    // ordinary file sitting where the project folder would go.
    ASSERT_TRUE (location.getChildFile ("Taken").createDirectory());
    ASSERT_TRUE (location.getChildFile ("Taken/brindlemoor.manifest.json").replaceWithText ("{}"));
    ASSERT_TRUE (location.getChildFile ("Empty").createDirectory());
    ASSERT_TRUE (location.getChildFile ("A File").replaceWithText ("x"));
    // What a project left that was never saved: its caches, a failed save's transactions, and
    // perhaps audio of the user's, which keeps the folder taken.
    for (const auto* left :
         {"Peaks Only/.bm/peak/k.peak", "Abandoned/.bm/peak/k.peak", "Abandoned/exports/cache/peak/id.peak",
          "Abandoned/exports/.bm/draft-1/x", "Abandoned/exports/Media/Audio Files/", "Rendered/exports/cache/",
          "Rendered/exports/Media/Audio Files/r.wav", "Saved/exports/brindlemoor.manifest.json", "Recorded/.bm/",
          "Recorded/Recordings/take.wav", "Noted/exports/notes.txt", "Exports File/exports"})
    {
        const auto file = location.getChildFile (left);
        // A trailing slash in the list asks for a directory, anything else for an empty file;
        // either call makes the parent folders it needs. "Exports File/exports" therefore turns
        // exports into a file, which counts as content.
        ASSERT_TRUE (juce::String (left).endsWith ("/") ? file.createDirectory().wasOk() : file.create().wasOk())
            << left;
    }

    // Name and location go into the check, and the whole message is compared, not just whether
    // there is one.
    struct Case
    {
        juce::String name;
        juce::File where;
        juce::String message; ///< empty: accepted
    };
    // The letter takes two bytes in UTF-8, so 128 of them make 256 bytes. The accepted name of 255
    // letters "a" has far more characters, which shows that the limit counts bytes.
    const auto tooLong = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 128); // 256 bytes
    const auto taken = [&location] (const char* name)
    { return "\"" + location.getChildFile (name).getFullPathName() + "\" already exists and is not an empty folder."; };
    // Dots are refused only when they are the whole name, so "a..b" passes, and "../x" is refused
    // for its slash. "Abandoned" is accepted since its Media folder holds no file, while
    // "Rendered" has a similar tree with r.wav in it and is taken. An empty location gives the
    // message with nothing after the colon.
    const std::vector<Case> cases {
        {"Reel 1", location, ""},
        {"Empty", location, ""},
        {juce::String::repeatedString ("a", 255), location, ""},
        {"~", location, ""},
        {"a..b", location, ""},
        {"", location, "Enter a project name."},
        {"   ", location, "Enter a project name."},
        {"\t", location, "Enter a project name."},
        {".", location, "\".\" cannot name a project: choose another name."},
        {"..", location, "\"..\" cannot name a project: choose another name."},
        {"../x", location, "A project name cannot contain \"/\"."},
        {"a/b", location, "A project name cannot contain \"/\"."},
        {"/", location, "A project name cannot contain \"/\"."},
        {"a\nb", location, "A project name cannot contain control characters."},
        {juce::String ("a") + juce::String::charToString (0x7f), location,
         "A project name cannot contain control characters."},
        {tooLong, location, "The project name is too long: at most 255 bytes."},
        {"Reel", location.getChildFile ("missing"),
         "The location is not a writable folder: " + location.getChildFile ("missing").getFullPathName()},
        {"Reel", location.getChildFile ("A File"),
         "The location is not a writable folder: " + location.getChildFile ("A File").getFullPathName()},
        {"Reel", juce::File(), "The location is not a writable folder: "},
        {"Taken", location, taken ("Taken")},
        {"Peaks Only", location, ""},
        {"Abandoned", location, ""},
        {"Rendered", location, taken ("Rendered")},
        {"Saved", location, taken ("Saved")},
        {"Recorded", location, taken ("Recorded")},
        {"Noted", location, taken ("Noted")},
        {"Exports File", location, taken ("Exports File")},
        {"A File", location, taken ("A File")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("name [" + c.name + "] in " + c.where.getFullPathName());
        EXPECT_EQ (NewProjectFolderCheck::check (c.where, c.name), c.message);
        // An accepted name must also resolve to a direct child of the location, which matters most
        // for "~" and "a..b".
        if (c.message.isEmpty())
            EXPECT_EQ (NewProjectFolderCheck::projectFolder (c.where, c.name).getParentDirectory(), c.where);
    }
    // Nothing was made on disk, and nothing left there was removed.
    EXPECT_FALSE (location.getChildFile ("Reel 1").exists());
    // The leftovers of an accepted folder are still there: the check judges them but does not
    // clear them away.
    EXPECT_TRUE (location.getChildFile ("Abandoned/exports/.bm/draft-1/x").existsAsFile());
}
