#include "Gui/Components/Common/ui/FolderChooserStart.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// Where a folder chooser opens: a folder that exists, so that the framework's chooser shows
// it with an empty file field and Open takes it as shown.

TEST (FolderChooserStart, AFolderThatIsGoneStartsAtItsNearestExistingParent)
{
    test::TemporaryFolder folder;
    const auto projects = folder.getChildFile ("Projects");
    ASSERT_TRUE (projects.createDirectory());
    const auto notes = projects.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("a file, not a folder"));
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    const struct
    {
        const char* what;
        juce::File wanted, start;
    } cases[] = {
        {"an existing folder", projects, projects},
        {"a missing folder", projects.getChildFile ("Documents"), projects},
        {"a missing folder inside a missing one", projects.getChildFile ("Reel 1/Dialogue"), projects},
        {"a file", notes, projects},
        {"no folder at all", juce::File(), home},
    };
    for (const auto& c : cases)
        EXPECT_EQ (ui::folderChooserStart (c.wanted), c.start) << c.what;
}
