/*
 * Drives the rename call-out through its rows, its primary action, its keys and its Cancel button,
 * with callbacks that record what is submitted and how often closing is asked for. A submission
 * passes the whole list of requests to the callback, and the first test feeds that list to the
 * real RenameTracksCommand to see what becomes of the raw text. The remaining tests lay out or
 * paint rows without a callback and check icons, bounds, label pixels and scrolling.
 */
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/RenameTracksCallOut.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The rename-tracks call-out: one request per row exactly as typed, the command deciding what
// an empty or untrimmed name means; the rows' icons and texts.

namespace rename_tracks_test
{
using CallOut = RenameTracksCallOut;
using Entry = CallOut::RowEntry;

TEST (RenameTracksCallOut, EveryRowIsRequestedAsTypedAndAnEmptyRowKeepsItsName)
{
    Edit edit;
    const auto dir = edittest::groupFolder (edit);
    std::vector<std::shared_ptr<Track>> tracks;
    for (const auto* name : { "Dialogue", "Music", "Birds" })
        tracks.push_back (edittest::addTrack (edit, TrackType::Audio, name, dir));

    std::vector<Entry> entries;
    for (const auto& track : tracks)
        entries.push_back ({ track->getId(), track->getName(), track->getType(), 1, "DIR" });
    // One inner list per submission, so the test can tell a single call with three requests from
    // three calls with one each.
    std::vector<std::vector<RenameTracksCommand::Request>> calls;
    int closes = 0;
    // Keeps a copy of the requests before running the command, so the text as typed and the
    // resulting track names can be checked separately.
    CallOut callOut (entries,
                     [&] (const std::vector<RenameTracksCommand::Request>& requests)
                     {
                         calls.push_back (requests);
                         RenameTracksCommand (edit).run (requests);
                     });
    callOut.setOnCloseRequested ([&] { ++closes; });
    // The false suppresses the field's change message, so the name has to be read from the field
    // when the action is triggered. Row 1 is left untouched on purpose and must still be
    // submitted, with an empty name.
    callOut.getRow (0)->getNewNameField().setText ("  Dialog  ", false);
    callOut.getRow (2)->getNewNameField().setText ("Birdsong", false);
    callOut.triggerPrimaryAction();

    ASSERT_EQ (calls.size(), 1u);
    ASSERT_EQ (calls[0].size(), 3u);
    EXPECT_EQ (calls[0][0].newName, "  Dialog  ") << "sent untrimmed";
    EXPECT_EQ (calls[0][1].trackId, tracks[1]->getId());
    EXPECT_EQ (calls[0][1].newName, "");
    EXPECT_EQ (closes, 1);
    // The request carried "  Dialog  ", so the trimming happens in the command and not in the
    // call-out.
    EXPECT_EQ (tracks[0]->getName(), "Dialog");
    EXPECT_EQ (tracks[1]->getName(), "Music") << "an empty row keeps the name";
    EXPECT_EQ (tracks[2]->getName(), "Birdsong");
}

TEST (RenameTracksCallOut, ReturnRenamesEscapeAndCancelOnlyClose)
{
    const std::vector<Entry> entries { { "a", "A", TrackType::Audio, 0, {} }, { "b", "B", TrackType::Audio, 0, {} } };
    // The last column is the number of submissions expected; closing is expected exactly once in
    // each case, whether or not anything is submitted.
    const struct
    {
        const char* what;
        std::function<void (CallOut&)> act;
        size_t calls;
    } cases[] = {
        { "Return in a field", [] (CallOut& c) { c.getRow (1)->getNewNameField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }, 1 },
        { "Escape in a field", [] (CallOut& c) { c.getRow (0)->getNewNameField().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, 0 },
        { "Cancel", [] (CallOut& c) { c.getCancelButton().onClick(); }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        size_t calls = 0;
        int closes = 0;
        CallOut callOut (entries, [&] (const std::vector<RenameTracksCommand::Request>&) { ++calls; });
        callOut.setOnCloseRequested ([&] { ++closes; });
        c.act (callOut);
        // Messages are pumped until the close has been counted, so the number of submissions is
        // compared once the call-out has finished. This covers a close that arrives through the
        // message loop as well as an immediate one.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return closes == 1; }));
        EXPECT_EQ (calls, c.calls);
    }
}

TEST (RenameTracksCallOut, RowsShowTheTypeIconTheNameAndTheFolderPath)
{
    // Record and Unknown are the two types here without an icon. The comparison runs both ways, so
    // an icon that appears for them fails just as a missing one does.
    const struct
    {
        TrackType type;
        bool hasIcon;
    } icons[] = {
        { TrackType::Audio, true },   { TrackType::Record, false }, { TrackType::Aux, true },
        { TrackType::AuxBus, true },  { TrackType::Folder, true },  { TrackType::GroupFolder, true },
        { TrackType::Unknown, false },
    };
    for (const auto& c : icons)
    {
        CallOut callOut ({ { "t", "Track", c.type, 0, {} } }, nullptr);
        EXPECT_EQ (callOut.getRow (0)->getIcon() != nullptr, c.hasIcon) << (int) c.type;
    }

    CallOut callOut ({ { "a", "Dialogue", TrackType::Audio, 2, "DIR / Scenes" } }, nullptr);
    auto& row = *callOut.getRow (0);
    // Across the 596 px: the icon ends at 22 and the name starts 4 px later, the name ends at 268
    // and the label starts 8 px later, the label ends at 348 and the field runs from 356 to 588,
    // leaving 8 px at the right. The 14 px icon is centred in the height, (52 - 14) / 2 = 19.
    row.setBounds (0, 0, 596, 52);
    EXPECT_EQ (row.getIconBounds(), juce::Rectangle<int> (8, 19, 14, 14));
    EXPECT_EQ (row.getNameBounds(), juce::Rectangle<int> (26, 14, 242, 24));
    EXPECT_EQ (row.getPathBounds(), juce::Rectangle<int> (26, 32, 242, 14));
    EXPECT_EQ (row.getLabelBounds(), juce::Rectangle<int> (276, 14, 72, 24));
    EXPECT_EQ (row.getNewNameField().getBounds(), juce::Rectangle<int> (356, 14, 232, 24));
}

TEST (RenameTracksCallOut, NewNameIsDrawnAtOneSizeWithOrWithoutAFolderPath)
{
    // The label used to take the font drawn last: 11 px after a folder path, 12 px without.
    const auto labelPixels = [] (const juce::String& path)
    {
        CallOut callOut ({ { "a", "Dialogue", TrackType::Audio, 0, path } }, nullptr);
        auto& row = *callOut.getRow (0);
        row.setBounds (0, 0, 596, 52);
        // Hidden so that the image holds the row's own drawing without the text field.
        row.getNewNameField().setVisible (false);
        const auto image = guitest::paintIntoImage (row, juce::Colours::black);
        return image.getClippedImage (row.getLabelBounds());
    };
    const auto withPath = labelPixels ("DIR / Scenes");
    const auto atRoot = labelPixels ({});
    // Both images come from rows of equal size, so one pair of loops covers them. Counting the
    // bright pixels guards the comparison: two blank images would also be equal, and the label has
    // to light more than 20 pixels on the black background.
    bool same = true;
    int lit = 0;
    for (int y = 0; y < withPath.getHeight(); ++y)
        for (int x = 0; x < withPath.getWidth(); ++x)
        {
            same = same && withPath.getPixelAt (x, y) == atRoot.getPixelAt (x, y);
            lit += atRoot.getPixelAt (x, y).getBrightness() > 0.2f ? 1 : 0;
        }
    EXPECT_GT (lit, 20) << "the label is drawn";
    EXPECT_TRUE (same);
}

TEST (RenameTracksCallOut, TwentyRowsScrollInsideHalfTheHost)
{
    std::vector<Entry> entries;
    for (int i = 0; i < 20; ++i)
        entries.push_back ({ juce::String (i), "Track " + juce::String (i), TrackType::Audio, 0, {} });
    CallOut callOut (entries, nullptr);
    // The full content is 20 * 52 + 28 = 1068 px, more than half of a 900 px host, so the height
    // is capped at 450 and the rows must scroll.
    EXPECT_EQ (callOut.getPreferredContentHeight(), 20 * 52 + 28);
    callOut.refreshSizeFromContract (900);
    EXPECT_EQ (callOut.getHeight(), 450);
    EXPECT_EQ (callOut.getWidth(), 620);
    auto& viewport = callOut.getViewport();
    EXPECT_EQ (viewport.getViewedComponent()->getHeight(), 20 * 52 + 12);
    EXPECT_LT (viewport.getViewHeight(), 20 * 52 + 12);
    // The list has 6 px above its first row and below its last: row 19 starts at 994 and ends at
    // 1046, inside a viewed component of 1052.
    EXPECT_EQ (callOut.getRow (19)->getY(), 6 + 19 * 52);
}
} // namespace rename_tracks_test
