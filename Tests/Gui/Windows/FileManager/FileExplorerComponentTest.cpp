#include "Gui/Windows/FileManager/FileExplorerComponent.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/FileManager/FileManagerTestMedia.h"
#include "Gui/Windows/ImportClipsWindowContent.h"
#include "Model/AudioMetadataReader.h"
#include "TestSupport.h"
#include "Video/TestMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

/** Calls the table callbacks as the framework would on a click or a key. */
class FileExplorerComponentTestAccess
{
public:
    static void click (FileExplorerComponent& explorer, int row, const juce::String& key, juce::Point<float> at,
                       juce::ModifierKeys mods = {})
    {
        auto& table = explorer.getTable();
        explorer.cellClicked (row, idOf (explorer, key), guitest::mouseEvent (table, at, mods));
    }

    static void doubleClick (FileExplorerComponent& explorer, int row)
    {
        explorer.cellDoubleClicked (row, 1, guitest::mouseEvent (explorer.getTable(), {100.0f, 12.0f}, {}));
    }

    static bool key (FileExplorerComponent& explorer, int keyCode)
    {
        return explorer.keyPressed (juce::KeyPress (keyCode), &explorer.getTable());
    }

    static int idOf (FileExplorerComponent& explorer, const juce::String& key)
    {
        for (const auto& column : explorer.getRuntimeColumns())
            if (column.config.key == key)
                return column.id;
        return 0;
    }
};

namespace
{
using Access = FileExplorerComponentTestAccess;

FileExplorerComponent::Config driveConfig (const juce::File& root)
{
    return ImportClipsWindowContent::makeDriveExplorerConfig (root);
}

juce::StringArray names (const FileExplorerComponent& explorer)
{
    juce::StringArray result;
    for (const auto& row : explorer.getVisibleRows())
        result.add (juce::String::repeatedString (" ", row.depth * 2) + row.file.getFileName());
    return result;
}

int rowOf (const FileExplorerComponent& explorer, const juce::String& name)
{
    const auto& rows = explorer.getVisibleRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].file.getFileName() == name)
            return (int) i;
    return -1;
}

juce::String cell (const FileExplorerComponent& explorer, const juce::String& name, const juce::String& key)
{
    const auto row = rowOf (explorer, name);
    return row < 0 ? "<not listed>" : explorer.getCellText (explorer.getVisibleRows()[(size_t) row], key);
}

bool waitForMetadata (const FileExplorerComponent& explorer)
{
    return test::pumpMessagesUntil ([&] { return ! explorer.isReadingMetadata(); }, std::chrono::seconds (60));
}

/** Clicks a header column as the user does; the header reports the new order asynchronously. */
void clickHeader (FileExplorerComponent& explorer, const juce::String& key, bool forwards)
{
    explorer.getTable().getHeader().setSortColumnId (Access::idOf (explorer, key), forwards);
    test::pumpMessagesUntil ([&] { return explorer.getSortKey() == key && explorer.isSortedForwards() == forwards; });
}

bool writeBytes (const juce::File& file, int count)
{
    juce::MemoryBlock bytes ((size_t) count, true);
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

//==============================================================================
TEST (FileExplorer, EveryColumnTitleShowsWholeAtOneAndTwoTimes)
{
    // The drive explorer's "Search in Folder" column was given 67 px: its title showed
    // squeezed and cut ("Search in F...").
    test::TemporaryFolder folder;
    FileExplorerComponent explorer (driveConfig (folder.getFolder()));
    explorer.setSize (621, 364);
    auto& header = explorer.getTable().getHeader();
    const auto font = Fonts::p (14.0f, Fonts::regular);
    const juce::Colour background (0xff332e38), text (0xff8e8694);

    for (int index = 0; index < header.getNumColumns (true); ++index)
    {
        const auto id = header.getColumnIdOfIndex (index, true);
        const auto title = header.getColumnName (id);
        if (id == header.getSortColumnId())
            continue; // its sort mark takes room of its own
        SCOPED_TRACE (title);
        const auto titleWidth = font.getStringWidthFloat (title);
        const auto cell = header.getColumnPosition (index);
        EXPECT_GE ((float) cell.getWidth(), titleWidth + 12.0f) << "the column is narrower than its title";

        for (const int scale : {1, 2})
        {
            SCOPED_TRACE (scale);
            // The cell as painted against the title drawn whole, unsqueezed, where it belongs.
            const auto painted = header.createComponentSnapshot (cell, true, (float) scale);
            juce::Image whole (juce::Image::ARGB, painted.getWidth(), painted.getHeight(), true);
            {
                juce::Graphics g (whole);
                g.fillAll (background);
                g.addTransform (juce::AffineTransform::scale ((float) scale));
                g.setColour (text);
                g.setFont (font);
                g.drawText (title, 6, 0, cell.getWidth() - 12, cell.getHeight(), juce::Justification::centredLeft,
                            false);
            }
            int differing = 0;
            for (int y = 2 * scale; y < painted.getHeight() - 2 * scale; ++y)
                for (int x = 6 * scale; x < (int) std::ceil ((6.0f + titleWidth) * (float) scale); ++x)
                    differing += guitest::pixelNear (painted, x, y, whole.getPixelAt (x, y), 16) ? 0 : 1;
            EXPECT_EQ (differing, 0) << "the title is not shown whole";
            if (title == "Search in Folder")
                EXPECT_TRUE (guitest::writePng (
                    painted, guitest::screenshotFolder().getChildFile (juce::String ("file-explorer-search-column") +
                                                                       (scale == 2 ? "-2x.png" : ".png"))));
        }
    }
}

TEST (FileExplorer, FoldersComeFirstInBothDirectionsAndEqualSizesSortByName)
{
    test::TemporaryFolder folder;
    ASSERT_TRUE (folder.getChildFile ("zeta").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Alpha").createDirectory());
    ASSERT_TRUE (writeBytes (folder.getChildFile ("b.txt"), 100));
    ASSERT_TRUE (writeBytes (folder.getChildFile ("a.txt"), 100));
    ASSERT_TRUE (writeBytes (folder.getChildFile ("C.txt"), 50));
    ASSERT_TRUE (writeBytes (folder.getChildFile ("d.txt"), 300));

    FileExplorerComponent::Config config;
    config.rootDirectory = folder.getFolder();
    FileExplorerComponent explorer (config);
    EXPECT_EQ (names (explorer).joinIntoString (","), "Alpha,zeta,a.txt,b.txt,C.txt,d.txt") << "by name";

    clickHeader (explorer, "size", true);
    EXPECT_EQ (names (explorer).joinIntoString (","), "Alpha,zeta,C.txt,a.txt,b.txt,d.txt");
    clickHeader (explorer, "size", false);
    EXPECT_EQ (names (explorer).joinIntoString (","), "zeta,Alpha,d.txt,b.txt,a.txt,C.txt");
    clickHeader (explorer, "type", true);
    EXPECT_EQ (names (explorer).joinIntoString (","), "Alpha,zeta,a.txt,b.txt,C.txt,d.txt");
}

TEST (FileExplorer, ListsAudioExtensionsInAnyCaseHiddenFilesAndLinksButNoFileWithoutAnExtension)
{
    test::TemporaryFolder folder;
    const auto target = folder.getChildFile ("elsewhere");
    ASSERT_TRUE (target.createDirectory());
    const auto media = folder.getChildFile ("media");
    ASSERT_TRUE (media.createDirectory());
    for (const auto* name : {"TAKE1.WAV", "README", "notes.txt", ".hidden.wav", "b.Bwf"})
        ASSERT_TRUE (writeBytes (media.getChildFile (name), 10));
    ASSERT_TRUE (media.getChildFile ("x.wav").createDirectory());
    ASSERT_TRUE (target.createSymbolicLink (media.getChildFile ("linked"), true));

    FileExplorerComponent explorer (driveConfig (media));
    EXPECT_EQ (names (explorer).joinIntoString (","), "linked,x.wav,.hidden.wav,b.Bwf,TAKE1.WAV");
    const auto& rows = explorer.getVisibleRows();
    ASSERT_EQ (rows.size(), 5u);
    EXPECT_TRUE (rows[0].isDirectory) << "a link to a folder is a folder";
    EXPECT_TRUE (rows[1].isDirectory) << "a folder named x.wav is a folder";
    EXPECT_FALSE (rows[1].isAudio);
    EXPECT_TRUE (rows[4].isAudio);
    EXPECT_EQ (explorer.getCellText (rows[1], "duration"), "");

    FileExplorerComponent::Config everything;
    everything.rootDirectory = media;
    everything.showFolders = false;
    FileExplorerComponent all (everything);
    EXPECT_EQ (names (all).joinIntoString (","), ".hidden.wav,b.Bwf,notes.txt,README,TAKE1.WAV");
    EXPECT_EQ (cell (all, "README", "type"), "File");
    EXPECT_EQ (cell (all, "b.Bwf", "type"), "Audio");

    everything.allowedExtensions = {" .BWF ", "Txt"};
    FileExplorerComponent some (everything);
    EXPECT_EQ (names (some).joinIntoString (","), "b.Bwf,notes.txt") << "extensions are normalised";
}

TEST (FileExplorer, RowsAppearAtOnceAndTheirDurationsAndChannelsFillInForEveryFormat)
{
    test::TemporaryFolder folder;
    struct Case
    {
        const char* name;
        int channels;
        double seconds;
        int rate;
        const char* duration;
        const char* channelText;
    };
    const Case cases[] = {
        {"tone.wav", 2, 3.0, 48000, "00:03", "2"},
        {"tone.bwf", 1, 3.0, 48000, "00:03", "1"},
        {"tone.aiff", 2, 3.0, 44100, "00:03", "2"},
        {"tone.flac", 1, 3.0, 48000, "00:03", "1"},
        {"tone.ogg", 2, 3.0, 44100, "00:03", "2"},
        {"tone.mp3", 1, 3.0, 44100, "00:03", "1"},
        {"tone.m4a", 2, 3.0, 48000, "00:03", "2"},
        {"tone.aac", 2, 3.0, 48000, "00:03", "2"},
        {"tone.caf", 1, 3.0, 48000, "00:03", "1"},
        {"short.wav", 1, 0.4, 48000, "00:00", "1"},
        {"long.wav", 1, 3725.0, 100, "62:05", "1"},
    };
    for (const auto& c : cases)
        ASSERT_TRUE (filemanagertest::writeTone (folder.getChildFile (c.name), c.channels, c.seconds, c.rate)) << c.name;
    ASSERT_TRUE (filemanagertest::writeWavWithRateZero (folder.getChildFile ("rate0.wav")));
    ASSERT_TRUE (filemanagertest::writeWavClaimingFourGigabytes (folder.getChildFile ("claims.wav")));
    ASSERT_TRUE (folder.getChildFile ("fake.m4a").replaceWithText ("not a movie"));
    testmedia::Spec pictureOnly;
    pictureOnly.format = "mov";
    ASSERT_TRUE (testmedia::writeVideo (folder.getChildFile ("picture.m4a"), pictureOnly));
    ASSERT_TRUE (folder.getChildFile ("nowhere").createSymbolicLink (folder.getChildFile ("dangling.wav"), true));
    test::FifoTrap fifo (folder.getChildFile ("y.wav"), std::chrono::seconds (20));
    ASSERT_TRUE (fifo.isReady());

    FileExplorerComponent explorer (driveConfig (folder.getFolder()));
    ASSERT_EQ (explorer.getVisibleRows().size(), std::size (cases) + 6);
    for (const auto& row : explorer.getVisibleRows())
        EXPECT_EQ (explorer.getCellText (row, "duration"), "") << "not read yet: " << row.file.getFileName();

    ASSERT_TRUE (waitForMetadata (explorer));
    for (const auto& c : cases)
    {
        EXPECT_EQ (cell (explorer, c.name, "duration"), c.duration) << c.name;
        EXPECT_EQ (cell (explorer, c.name, "channels"), c.channelText) << c.name;
    }
    for (const auto* unreadable : {"rate0.wav", "claims.wav", "fake.m4a", "picture.m4a", "y.wav", "dangling.wav"})
    {
        EXPECT_EQ (cell (explorer, unreadable, "duration"), "") << unreadable;
        EXPECT_EQ (cell (explorer, unreadable, "channels"), "") << unreadable;
    }
    EXPECT_FALSE (fifo.blockedAReader()) << "the FIFO was opened and waited on";
}

TEST (FileExplorer, TwoDurationClicksSortLongestFirstCollapsingAndDeselectingWithoutOpeningAFile)
{
    test::TemporaryFolder folder;
    const auto sub = folder.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory());
    ASSERT_TRUE (filemanagertest::writeTone (sub.getChildFile ("inner.wav"), 1, 1.0, 8000));
    for (const auto& [name, seconds] : std::map<juce::String, double> {{"a.wav", 2.0}, {"b.wav", 7.0}, {"c.wav", 4.0}})
        ASSERT_TRUE (filemanagertest::writeTone (folder.getChildFile (name), 1, seconds, 8000));

    FileExplorerComponent explorer (driveConfig (folder.getFolder()));
    ASSERT_TRUE (waitForMetadata (explorer));
    Access::doubleClick (explorer, rowOf (explorer, "sub"));
    ASSERT_TRUE (waitForMetadata (explorer));
    EXPECT_EQ (names (explorer).joinIntoString (","), "sub,  inner.wav,a.wav,b.wav,c.wav");

    std::vector<std::vector<FileExplorerComponent::SelectionEntry>> reported;
    explorer.setOnSelectionChanged ([&] (const auto& selection) { reported.push_back (selection); });
    explorer.getTable().selectRow (rowOf (explorer, "c.wav"));
    ASSERT_EQ (reported.size(), 1u);

    const auto opened = AudioMetadataReader::getFilesOpenedCount();
    const auto listings = explorer.getFolderListingCount();
    clickHeader (explorer, "duration", true);
    EXPECT_EQ (names (explorer).joinIntoString (","), "sub,a.wav,c.wav,b.wav") << "collapsed, shortest first";
    clickHeader (explorer, "duration", false);
    EXPECT_EQ (names (explorer).joinIntoString (","), "sub,b.wav,c.wav,a.wav") << "longest first";
    EXPECT_EQ (cell (explorer, "b.wav", "duration"), "00:07") << "taken from the cache at once";

    EXPECT_EQ (explorer.getTable().getNumSelectedRows(), 0);
    ASSERT_EQ (reported.size(), 3u) << "each click reports the cleared selection once";
    EXPECT_TRUE (reported.back().empty());
    EXPECT_EQ (AudioMetadataReader::getFilesOpenedCount(), opened) << "no file opened by a sort";
    EXPECT_EQ (explorer.getFolderListingCount(), listings + 2) << "each sort lists the root again";
    EXPECT_FALSE (explorer.isReadingMetadata());

    // A file rewritten since is read again: what is kept belongs to its size and time.
    ASSERT_TRUE (filemanagertest::writeTone (folder.getChildFile ("b.wav"), 2, 9.0, 8000));
    explorer.reloadEntries();
    ASSERT_TRUE (waitForMetadata (explorer));
    EXPECT_EQ (cell (explorer, "b.wav", "duration"), "00:09");
    EXPECT_EQ (cell (explorer, "b.wav", "channels"), "2");
    EXPECT_EQ (AudioMetadataReader::getFilesOpenedCount(), opened + 1);
}

TEST (FileExplorer, AKeptFolderExpandsAgainWithoutReadingTheDiskAndKeysWorkOnFoldersOnly)
{
    test::TemporaryFolder folder;
    const auto sub = folder.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory());
    ASSERT_TRUE (filemanagertest::writeTone (sub.getChildFile ("inner.wav"), 1, 1.0, 8000));
    ASSERT_TRUE (filemanagertest::writeTone (folder.getChildFile ("top.wav"), 1, 1.0, 8000));
    FileExplorerComponent explorer (driveConfig (folder.getFolder()));

    auto& table = explorer.getTable();
    table.selectRow (rowOf (explorer, "top.wav"));
    EXPECT_FALSE (Access::key (explorer, juce::KeyPress::rightKey)) << "Right on a file is not consumed";

    table.selectRow (rowOf (explorer, "sub"));
    EXPECT_TRUE (Access::key (explorer, juce::KeyPress::rightKey));
    EXPECT_EQ (names (explorer).joinIntoString (","), "sub,  inner.wav,top.wav");
    const auto listings = explorer.getFolderListingCount();
    EXPECT_TRUE (Access::key (explorer, juce::KeyPress::rightKey)) << "consumed when already expanded";
    EXPECT_EQ (names (explorer).size(), 3);
    EXPECT_EQ (table.getSelectedRow (0), rowOf (explorer, "sub")) << "the selection stays on the folder";

    EXPECT_TRUE (Access::key (explorer, juce::KeyPress::leftKey));
    EXPECT_EQ (names (explorer).joinIntoString (","), "sub,top.wav");
    EXPECT_TRUE (Access::key (explorer, juce::KeyPress::leftKey)) << "consumed when already collapsed";
    EXPECT_FALSE (Access::key (explorer, 'a'));

    // The disclosure triangle: 8 px at the name column's left, rows 8 to 16.
    Access::click (explorer, rowOf (explorer, "sub"), "name", {5.0f, 12.0f});
    EXPECT_EQ (names (explorer).size(), 3);
    Access::click (explorer, rowOf (explorer, "sub"), "name", {5.0f, 12.0f});
    EXPECT_EQ (names (explorer).size(), 2);
    EXPECT_EQ (explorer.getFolderListingCount(), listings) << "expanding again read nothing from disk";
}

TEST (FileExplorer, CommandClickAndCommandReturnReRootAndTheBreadcrumbNavigates)
{
    test::TemporaryFolder folder;
    const auto sub = folder.getChildFile ("sub");
    ASSERT_TRUE (sub.getChildFile ("deeper").createDirectory());
    FileExplorerComponent explorer (driveConfig (folder.getFolder()));

    Access::click (explorer, 0, "name", {100.0f, 12.0f});
    EXPECT_EQ (explorer.getRootDirectory(), folder.getFolder()) << "a plain click does not re-root";
    Access::click (explorer, 0, "name", {100.0f, 12.0f}, guitest::command);
    EXPECT_EQ (explorer.getRootDirectory(), sub);
    EXPECT_EQ (names (explorer).joinIntoString (","), "deeper");

    explorer.getTable().selectRow (0);
    EXPECT_FALSE (explorer.enterSelectedDirectory (true)) << "Command is not held";
    EXPECT_TRUE (explorer.enterSelectedDirectory (false));
    EXPECT_EQ (explorer.getRootDirectory(), sub.getChildFile ("deeper"));

    // The breadcrumb: "/" alone is one segment; a click on a segment goes there.
    FileExplorerComponent::BreadcrumbBar bar ({});
    bar.setPath (juce::File ("/"));
    ASSERT_EQ (bar.getSegments().size(), 1u);
    EXPECT_EQ (bar.getSegments()[0].label, "/");

    explorer.setSize (1600, 300);
    auto& crumbs = explorer.getBreadcrumbBar();
    guitest::paintIntoImage (explorer);
    const auto& segments = crumbs.getSegments();
    ASSERT_GE (segments.size(), 3u);
    EXPECT_EQ (segments.back().label, "deeper");
    EXPECT_EQ (segments[segments.size() - 2].target, sub);
    crumbs.mouseUp (guitest::mouseEvent (crumbs, segments[segments.size() - 2].bounds.getCentre().toFloat(), {}));
    EXPECT_EQ (explorer.getRootDirectory(), sub);
}

TEST (FileExplorer, ATickSurvivesNavigationAndTheExplorerWritesNothing)
{
    test::TemporaryFolder folder;
    const auto sub = folder.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory());
    ASSERT_TRUE (filemanagertest::writeTone (folder.getChildFile ("take.wav"), 2, 1.0, 8000));
    const auto before = folder.getFolder().findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                           juce::File::FollowSymlinks::no);
    const auto modified = folder.getChildFile ("take.wav").getLastModificationTime();

    FileExplorerComponent explorer (driveConfig (folder.getFolder()));
    ASSERT_TRUE (waitForMetadata (explorer));
    Access::click (explorer, rowOf (explorer, "take.wav"), "searchInFolder", {300.0f, 12.0f});
    EXPECT_TRUE (explorer.isCheckboxChecked (folder.getChildFile ("take.wav"), "searchInFolder"));

    explorer.setRootDirectory (sub);
    explorer.setRootDirectory (folder.getFolder());
    EXPECT_TRUE (explorer.isCheckboxChecked (folder.getChildFile ("take.wav"), "searchInFolder"));
    const auto checked = explorer.getCheckedEntries ("searchInFolder");
    ASSERT_EQ (checked.size(), 1u);
    EXPECT_EQ (checked[0].file, folder.getChildFile ("take.wav"));

    const auto after = folder.getFolder().findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                          juce::File::FollowSymlinks::no);
    EXPECT_EQ (after.size(), before.size()) << "nothing was made in the folder";
    EXPECT_EQ (folder.getChildFile ("take.wav").getLastModificationTime(), modified);
}
} // namespace
