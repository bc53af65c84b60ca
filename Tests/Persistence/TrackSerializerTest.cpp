/*
 * Checks a clip list's trip through its text file, and what the importer makes of untidy lines and
 * of paths it cannot read. Each test works in a temporary folder of its own. The first compares
 * the list read back with the list written; the second feeds hand-written text straight to the
 * importer.
 */
#include "Persistence/TrackSerializer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST (TrackSerializer, ExportedListsImportBack)
{
    test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("clips.txt");
    juce::Array<TrackSerializer::ClipsWithMilliseconds> clips;
    clips.add ({folder.getChildFile ("a b.wav"), 0, 1500, -20});
    // The two escaped bytes are one accented letter in UTF-8, so the name must go through
    // fromUTF8. The numbers are the 32-bit extremes, which have to survive as text.
    clips.add ({folder.getChildFile (juce::String::fromUTF8 ("caf\xc3\xa9.wav")), INT32_MAX, INT32_MIN, 7});

    ASSERT_TRUE (TrackSerializer::exportToFile (clips, file));
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("# Session export - created: "));
    EXPECT_TRUE (text.contains (folder.getChildFile ("a b.wav").getFullPathName() + "|0|1500|-20\r\n"));
    EXPECT_EQ (TrackSerializer::importFromFile (file), clips);

    EXPECT_FALSE (TrackSerializer::exportToFile (clips, folder.getChildFile ("missing/folder/clips.txt")));
    EXPECT_TRUE (TrackSerializer::importFromFile (folder.getChildFile ("none.txt")).isEmpty());
    EXPECT_TRUE (TrackSerializer::importFromFile (folder.getFolder()).isEmpty());

    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // hang the import here.
    test::FifoTrap fifo (folder.getChildFile ("fifo.txt"));
    ASSERT_TRUE (fifo.isReady());
    EXPECT_TRUE (TrackSerializer::importFromFile (folder.getChildFile ("fifo.txt")).isEmpty());
    EXPECT_FALSE (fifo.blockedAReader()) << "the import waited on a FIFO";
}

TEST (TrackSerializer, ReadsLinesLeniently)
{
    test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("clips.txt");
    ASSERT_TRUE (file.replaceWithText ("  # a comment\n"
                                       "\n"
                                       "   /media/only path.wav   \n"
                                       "/media/x.wav|1|2|3|4|5\r\n"
                                       "/media/y.wav|12ms|x|99999999999\n"
                                       "relative.wav|1\n"));
    const auto clips = TrackSerializer::importFromFile (file);
    // Six lines go in; the comment and the blank line yield no clip.
    ASSERT_EQ (clips.size(), 4);
    EXPECT_EQ (clips[0], (TrackSerializer::ClipsWithMilliseconds {juce::File ("/media/only path.wav"), 0, 0, 0}));
    EXPECT_EQ (clips[1], (TrackSerializer::ClipsWithMilliseconds {juce::File ("/media/x.wav"), 1, 2, 3}));
    // Digits before a letter count, text without digits gives 0, and a number above 2147483647
    // stops there.
    EXPECT_EQ (clips[2], (TrackSerializer::ClipsWithMilliseconds {juce::File ("/media/y.wav"), 12, 0, INT32_MAX}));
    EXPECT_EQ (clips[3].file, juce::File()); // a relative path names no file
    EXPECT_EQ (clips[3].firstMs, 1);
}
