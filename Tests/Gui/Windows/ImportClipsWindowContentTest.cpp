/*
 * Exercises the import window's content against a temporary folder holding two generated WAV files
 * and an empty directory. A fixture owns the folder and the edit and builds the window on request;
 * a test then selects table rows, presses keys or clicks buttons, and reads the result from the
 * extractor, its overlay and the draft kept in the edit state. Preview preparation finishes while
 * messages are pumped, so tests wait for it before they read anything derived from the audio. The
 * layout test needs no window, since the geometry comes from a static function of the bounds.
 */
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/FileManager/FileManagerTestMedia.h"
#include "Gui/Windows/ImportClipsWindowContent.h"
#include "Model/AudioClip.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Layout = ImportClipsWindowContent::Layout;

// Declare the fixture before the window in a test: locals are destroyed in reverse order, so the
// window then goes before the edit it was built on.
struct WindowFixture
{
    WindowFixture()
    {
        // The explorers are expected to open at the edit's working directory, so it has to be set
        // before open() builds the window.
        edit.setWorkingDirectory (folder.getFolder().getFullPathName());
        // Two channels of 96000 samples at 48 kHz, which is 2 s. The sine's step per sample
        // depends on the channel (0.01 for channel 0, 0.015 for channel 1), so the two channels
        // differ.
        test::writeWavFile (folder.getChildFile ("a.wav"), 2, 96000, 48000.0,
                            [] (int c, juce::int64 i) { return 0.3f * std::sin ((float) i * (0.01f + 0.005f * (float) c)); });
        test::writeWavFile (folder.getChildFile ("b.wav"), 1, 48000, 48000.0, [] (int, juce::int64) { return 0.1f; });
        folder.getChildFile ("media").createDirectory();
    }

    std::unique_ptr<ImportClipsWindowContent> open()
    {
        auto content = std::make_unique<ImportClipsWindowContent> (edit, nullptr);
        return content;
    }

    // Gives the index among the rows visible now, or -1 when the name is not shown. Rows depend on
    // the listing order, so tests look them up by name instead of fixing numbers.
    int rowOf (ImportClipsWindowContent& content, const juce::String& name)
    {
        const auto& rows = content.getDriveExplorer().getVisibleRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].file.getFileName() == name)
                return (int) i;
        return -1;
    }

    // Pumps the message loop until the extractor has finished its preview. The callers assert the
    // result, because later checks would otherwise read a half-prepared state.
    bool waitForPreview (ImportClipsWindowContent& content)
    {
        return test::pumpMessagesUntil ([&] { return ! content.getExtractor().isPreparingPreview(); });
    }

    // Declared before the edit, so the directory is removed after the edit has been destroyed.
    test::TemporaryFolder folder;
    Edit edit;
};

TEST (ImportClipsWindowContent, LaysOutItsPanelsFromItsSizeWithoutNegativeSizes)
{
    // The 4 pixel margin leaves 1242 by 592. Across, 621 + 8 + 373 + 8 + 232 = 1242; down, 434 + 8
    // + 150 = 592, so panels and gaps fill the area exactly.
    const auto l = ImportClipsWindowContent::computeLayout ({0, 0, 1250, 600});
    // Content area (4, 4, 1242, 592): B 150, T 442, P 434, A 621, G 8, M 373.
    EXPECT_EQ (l.driveExplorerPanel, juce::Rectangle<int> (4, 4, 621, 434));
    EXPECT_EQ (l.projectMediaPanel, juce::Rectangle<int> (4 + 621 + 8, 4, 373, 434));
    EXPECT_EQ (l.fileInspectorPanel, juce::Rectangle<int> (4 + 1010, 4, 232, 434));
    EXPECT_EQ (l.selectedFilePanel, juce::Rectangle<int> (4, 4 + 442, 1242, 150));
    // The list starts 32 below the panel's top and ends at 36 + 364 = 400. That leaves a gap of 8
    // above the buttons, which run from 408 to the panel's bottom at 438.
    EXPECT_EQ (l.driveExplorer, juce::Rectangle<int> (4, 36, 621, 364));
    // The two buttons and their gap take 96 + 8 + 96 = 200 pixels. Centred in 621 that leaves
    // 210.5 on the left, cut to 210, and the second button starts 104 further on at 314.
    EXPECT_EQ (l.copyButton, juce::Rectangle<int> (4 + 210, 4 + 404, 96, 30));
    EXPECT_EQ (l.moveButton, juce::Rectangle<int> (4 + 314, 4 + 404, 96, 30));
    // There are no buttons beneath this list, so it reaches the panel's bottom: 36 + 402 = 438.
    EXPECT_EQ (l.projectMediaExplorer, juce::Rectangle<int> (633, 36, 373, 402));
    EXPECT_EQ (l.extractor, l.selectedFilePanel);

    // Sizes at which plain subtraction would go below zero. At 0 by 0 the margins alone give -8;
    // at 300 by 170 the height left above a 150 strip and its gap is 162 - 158 = 4, less than the
    // 32 above a list.
    for (const auto size : {juce::Point<int> (0, 0), juce::Point<int> (20, 30), juce::Point<int> (300, 170)})
    {
        const auto tiny = ImportClipsWindowContent::computeLayout ({0, 0, size.x, size.y});
        for (const auto& r : {tiny.driveExplorerPanel, tiny.projectMediaPanel, tiny.fileInspectorPanel,
                              tiny.selectedFilePanel, tiny.driveExplorer, tiny.projectMediaExplorer, tiny.extractor})
        {
            EXPECT_GE (r.getWidth(), 0) << size.toString();
            EXPECT_GE (r.getHeight(), 0) << size.toString();
        }
    }
}

TEST (ImportClipsWindowContent, OpeningClearsTheStoredDraftAndTheFirstSelectedFileBecomesTheNextOne)
{
    WindowFixture f;
    // A leftover draft with values unlike what a fresh selection of either file would give, so
    // that its removal can be told from a replacement.
    ImportClipDraft old;
    old.sourceFile = f.folder.getChildFile ("b.wav");
    old.sampleOut = 10;
    old.sampleRate = 48000.0;
    f.edit.getEditState().setImportClipDraft (old);

    auto content = f.open();
    EXPECT_FALSE (f.edit.getEditState().getImportClipDraft().has_value()) << "opening clears it";
    EXPECT_EQ (content->getSelectionSummary(), "No item selected");
    EXPECT_EQ (content->getDriveExplorer().getRootDirectory(), f.folder.getFolder());
    EXPECT_EQ (content->getProjectMediaExplorer().getRootDirectory(), f.folder.getFolder());

    // Several rows: the first file in row order, folders skipped.
    auto& table = content->getDriveExplorer().getTable();
    // The names are added out of order on purpose. The sparse set keeps its ranges sorted, so the
    // outcome rests on row order and not on the order of adding. Ranges are half-open, hence row n
    // is {n, n + 1}.
    juce::SparseSet<int> rows;
    for (const auto* name : {"media", "b.wav", "a.wav"})
        rows.addRange ({f.rowOf (*content, name), f.rowOf (*content, name) + 1});
    table.setSelectedRows (rows);
    // The summary counts the folder too, although the extractor skips it when it picks a file.
    EXPECT_EQ (content->getSelectionSummary(), "3 items selected");
    EXPECT_EQ (content->getExtractor().getSelectedFile(), f.folder.getChildFile ("a.wav"));
    ASSERT_TRUE (f.waitForPreview (*content));
    auto draft = f.edit.getEditState().getImportClipDraft();
    ASSERT_TRUE (draft.has_value());
    EXPECT_EQ (draft->sourceFile, f.folder.getChildFile ("a.wav"));
    // With no boundary set, the draft's end is the whole length of a.wav, 96000 samples.
    EXPECT_EQ (draft->sampleOut, 96000);

    // Only a folder: the extractor empties and the draft goes.
    table.selectRow (f.rowOf (*content, "media"));
    EXPECT_EQ (content->getSelectionSummary(), "1 item selected");
    // A default-constructed File stands for no selection; the preview clip must go with it, or the
    // extractor would still show audio of a file that is no longer selected.
    EXPECT_EQ (content->getExtractor().getSelectedFile(), juce::File());
    EXPECT_EQ (content->getExtractor().getPreviewClip(), nullptr);
    EXPECT_FALSE (f.edit.getEditState().getImportClipDraft().has_value());

    // Closing keeps the draft that was stored.
    table.selectRow (f.rowOf (*content, "b.wav"));
    ASSERT_TRUE (f.waitForPreview (*content));
    // Destroys the window while the edit lives on, so what is read next comes from the edit state
    // alone.
    content.reset();
    draft = f.edit.getEditState().getImportClipDraft();
    ASSERT_TRUE (draft.has_value());
    EXPECT_EQ (draft->sourceFile, f.folder.getChildFile ("b.wav"));
}

// With Alt held, a keyboard layout may deliver a composed character as both key code and text, so
// the letter i or o appears nowhere in the key press. The table lists such presses beside the
// plain letter with Alt.
TEST (ImportClipsWindowContent, AltLettersClearBoundariesWhateverCharacterTheyCarry)
{
    WindowFixture f;
    auto content = f.open();
    auto& extractor = content->getExtractor();
    extractor.setSelectedAudioFile (f.folder.getChildFile ("a.wav"));
    ASSERT_TRUE (f.waitForPreview (*content));
    auto& overlay = extractor.getSelectionOverlay();
    const auto alt = juce::ModifierKeys::altModifier;

    // The boundary is taken from the cursor, so the cursor is placed first; the two plain letters
    // show that setting works before clearing is tried.
    overlay.setCursorSample (1000);
    EXPECT_TRUE (content->handleWindowShortcut (juce::KeyPress ('i', {}, 'i'))) << "a plain i sets the in boundary";
    EXPECT_EQ (overlay.getInBoundarySample(), 1000);
    overlay.setCursorSample (5000);
    EXPECT_TRUE (content->handleWindowShortcut (juce::KeyPress ('o', {}, 'o')));

    // A key press and which of the two boundaries it must remove; false means the boundary has to
    // survive.
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        bool inCleared, outCleared;
    };
    const Case cases[] = {
        {"Option+I as U+02C6", juce::KeyPress (0x02c6, alt, 0x02c6), true, false},
        {"Option+I as U+005E", juce::KeyPress ('^', alt, '^'), true, false},
        {"Option+I as U+0302", juce::KeyPress (0x0302, alt, 0x0302), true, false},
        {"Option+O as U+00F8", juce::KeyPress (0x00f8, alt, 0x00f8), false, true},
        {"Option+X as U+2248", juce::KeyPress (0x2248, alt, 0x2248), true, true},
        {"Alt+I as X11 sends it", juce::KeyPress ('i', alt, 'i'), true, false},
        {"U+02C6 without Alt is no shortcut", juce::KeyPress (0x02c6, {}, 0x02c6), false, false},
    };
    // Both boundaries are set anew for every case, at 1000 and 5000, because the case before may
    // have cleared either of them.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        overlay.setCursorSample (1000);
        overlay.setInBoundaryFromCursor();
        overlay.setCursorSample (5000);
        overlay.setOutBoundaryFromCursor();
        // The return value is left unread here: the boundaries themselves show the effect,
        // including for the last case, where both must stay.
        content->handleWindowShortcut (c.key);
        EXPECT_EQ (overlay.getInBoundarySample().has_value(), ! c.inCleared);
        EXPECT_EQ (overlay.getOutBoundarySample().has_value(), ! c.outCleared);
    }
}

TEST (ImportClipsWindowContent, CopyAndMoveDoNothingAndTheScreenshotShowsAPreviewedFile)
{
    WindowFixture f;
    // Listed before the window opens, so an entry added to the folder by opening or previewing
    // would also break the count compared after the clicks.
    const auto before = f.folder.getFolder().findChildFiles (juce::File::findFilesAndDirectories, true);
    auto content = f.open();
    content->setSize (1250, 600);
    auto& table = content->getDriveExplorer().getTable();
    table.selectRow (f.rowOf (*content, "a.wav"));
    ASSERT_TRUE (f.waitForPreview (*content));

    for (auto* button : {&content->getCopyButton(), &content->getMoveButton()})
    {
        // A click is a press with the left button followed by a release with no button held, both
        // inside the button at (10, 10).
        button->mouseDown (guitest::mouseEvent (*button, {10.0f, 10.0f}, guitest::left));
        button->mouseUp (guitest::mouseEvent (*button, {10.0f, 10.0f}, {}));
    }
    EXPECT_EQ (f.folder.getFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size(), before.size());
    EXPECT_EQ (content->getExtractor().getSelectedFile(), f.folder.getChildFile ("a.wav"));

    auto& extractor = content->getExtractor();
    auto& overlay = extractor.getSelectionOverlay();
    // Boundaries at a quarter and three quarters of the 96000 samples. The markers then fall
    // before, inside and after the selected part.
    overlay.setCursorSample (24000);
    overlay.setInBoundaryFromCursor();
    overlay.setCursorSample (72000);
    overlay.setOutBoundaryFromCursor();
    for (const auto sample : {12000, 48000, 84000})
        extractor.getMarkerController().addMarkerAtCurrentPosition ((uint64_t) sample);
    // Moves the cursor off the out boundary at 72000, to a place where neither a boundary nor a
    // marker lies, so its line covers none of them in the image.
    overlay.setCursorSample (60000);

    const auto image = guitest::paintIntoImage (*content);
    ASSERT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile ("file-manager.png")));
    // The same content drawn at twice the scale. The size checks further down concern the first
    // image, where one pixel is one unit of the component.
    const auto image2x = content->createComponentSnapshot (content->getLocalBounds(), true, 2.0f);
    ASSERT_TRUE (guitest::writePng (image2x, guitest::screenshotFolder().getChildFile ("file-manager-2x.png")));
    EXPECT_EQ (image.getWidth(), 1250);
    EXPECT_EQ (image.getHeight(), 600);

    // The in boundary's line in the waveform area, in the accent colour.
    const auto area = extractor.getWaveformArea() + extractor.getPosition();
    // The waveform area has been shifted by the extractor's position into the window's
    // coordinates, which are the image's. sampleToX counts from the area's left edge, so that edge
    // is added.
    const auto x = area.getX() + (int) overlay.sampleToX (24000);
    EXPECT_TRUE (guitest::pixelNear (image, x, area.getCentreY(), juce::Colour (0xffd7a256), 40));
}
} // namespace
