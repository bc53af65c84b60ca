/*
 * Drives a drag controller by hand and paints the overlay attached to it after chosen steps, so
 * each image shows what the controller's preview holds at that moment. The first test follows a
 * drag from below the threshold to the release and probes the ghost's edges, its body and its
 * surroundings. The second changes the edit in the middle of a drag and checks that the controller
 * and the overlay carry on with the clip object they started with.
 */
#include "ClipEditingFixture.h"

#include "Editing/MoveSelectedClipsAction.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipDragController.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipDragOverlay.h"

// The drag overlay painted into software images and probed by pixel, and a drag that an
// undo interrupts: the ghosts keep painting the clips they were made from.

namespace clipdragoverlaytest
{
using namespace clipeditingtest;

// The image starts fully transparent, so any pixel with alpha was drawn by the overlay. Calling
// paint directly needs no window or repaint.
juce::Image paintOverlay (ClipDragOverlay& overlay)
{
    juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    overlay.paint (g);
    return image;
}

bool isTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

/** The outline colour at half opacity. */
void expectHalfOutline (const juce::Image& image, int x, int y)
{
    // Half of 255 rounds to 128. The colour channels are compared separately from the alpha, with
    // a wider tolerance because 8-bit rounding costs more precision at half opacity.
    const auto pixel = image.getPixelAt (x, y);
    EXPECT_NEAR (pixel.getAlpha(), 128, 6) << x << ", " << y;
    const auto opaque = juce::Colour (pixel.getRed(), pixel.getGreen(), pixel.getBlue(), (juce::uint8) 255);
    EXPECT_NEAR (opaque.getRed(), 0xd7, 8) << x << ", " << y;
    EXPECT_NEAR (opaque.getGreen(), 0xa2, 8) << x << ", " << y;
    EXPECT_NEAR (opaque.getBlue(), 0x56, 8) << x << ", " << y;
}

TEST (ClipDragOverlay, PaintsHalfTransparentGhostsOnTheTargetRowsOnlyWhileThePreviewShows)
{
    ClipScene scene ({TrackType::Audio, TrackType::Audio});
    const auto id = scene.createClip (0, 1000, 2000);
    scene.selection.addSelectedClip ({id, scene.trackId (0)});
    ClipDragController controller (scene.edit, scene.selection);
    ClipDragOverlay overlay (scene.edit, controller);
    overlay.setBounds (scene.panel.getLocalBounds());
    // Both start as true, so the false values must come from the overlay. It lies over the whole
    // panel and has to let the mouse through.
    bool self = true, children = true;
    overlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    const juce::Point<float> press {150, 40};
    ASSERT_TRUE (controller.beginDrag (*scene.findClip (id, 0), scene.trackId (0), scene.event (press, press),
                                       scene.panel));
    // A move of (1, 1) is about 1.4 px, below the 3 px at which a preview starts.
    controller.updateDrag (scene.event ({151, 41}, press), scene.panel);
    EXPECT_TRUE (isTransparent (paintOverlay (overlay))) << "within 3 px: no preview";

    // Onto track 1, 800 samples later: the ghost spans x [225, 350) of row [80, 160).
    controller.updateDrag (scene.event ({250, 120}, press), scene.panel);
    const auto image = paintOverlay (overlay);
    // The top of track 1 in panel pixels. The x of 287 used below is the middle of the ghost,
    // between 225 and 350.
    const auto row = (int) scene.top + rowHeight;
    expectHalfOutline (image, 287, row + 1);         // top edge of the outline
    expectHalfOutline (image, 287, row + rowHeight - 2); // bottom edge
    EXPECT_GT (image.getPixelAt (287, row + 50).getAlpha(), 0) << "the body";
    EXPECT_LE (image.getPixelAt (287, row + 50).getAlpha(), 128) << "at half opacity at most";
    EXPECT_EQ (image.getPixelAt (287, row - 40).getAlpha(), 0) << "the source row shows no ghost";
    // The side probes stand 3 px outside the ghost, at 222 and 353, to stay clear of any softened
    // edge.
    EXPECT_EQ (image.getPixelAt (222, row + 40).getAlpha(), 0) << "left of the ghost";
    EXPECT_EQ (image.getPixelAt (353, row + 40).getAlpha(), 0) << "right of the ghost";

    controller.endDrag (scene.event ({250, 120}, press), scene.panel);
    EXPECT_TRUE (isTransparent (paintOverlay (overlay))) << "after the release";
}

// An undo during a drag restores the track with new clip objects and drops the old ones;
// the ghosts hold theirs until the drag ends, so the next step and paint stay valid.
TEST (ClipDragOverlay, AnUndoDuringTheDragLeavesTheGhostsValid)
{
    ClipScene scene ({TrackType::Audio, TrackType::Audio});
    const auto id = scene.createClip (0, 1000, 2000);
    auto& undo = scene.edit.getUndoManager();
    // The move gets its own transaction, so the undo during the drag takes the clip from 1400 back
    // to 1000 and does not remove it.
    undo.beginNewTransaction ("Move Clips");
    ASSERT_TRUE (undo.perform (new MoveSelectedClipsAction (scene.edit, {scene.trackId (0)},
                                                            {{id, scene.trackId (0), scene.trackId (0), 1400}})));
    scene.selection.addSelectedClip ({id, scene.trackId (0)});

    ClipDragController controller (scene.edit, scene.selection);
    ClipDragOverlay overlay (scene.edit, controller);
    overlay.setBounds (scene.panel.getLocalBounds());
    const juce::Point<float> press {200, 40};
    ASSERT_TRUE (controller.beginDrag (*scene.findClip (id, 0), scene.trackId (0), scene.event (press, press),
                                       scene.panel));
    controller.updateDrag (scene.event ({250, 120}, press), scene.panel);
    ASSERT_EQ (controller.getPreviewMoves().size(), 1u);
    // Kept only to compare identity. The preview's move still holds the object, so the restored
    // clip can't turn up at the same address.
    const auto* dragged = controller.getPreviewMoves().front().clip.get();

    ASSERT_TRUE (undo.undo());
    const auto restored = scene.findClip (id, 0);
    ASSERT_NE (restored, nullptr);
    ASSERT_NE (restored.get(), dragged) << "the undo made a new clip object";
    EXPECT_EQ (restored->getSessionStartSample(), 1000);

    // The pointer is now 100 px from the press, or 800 samples. They are added to the 1400 the
    // clip had when the drag began, not to the 1000 the undo restored.
    controller.updateDrag (scene.event ({300, 120}, press), scene.panel);
    ASSERT_EQ (controller.getPreviewMoves().size(), 1u);
    const auto& move = controller.getPreviewMoves().front();
    EXPECT_EQ (move.clip.get(), dragged);
    EXPECT_EQ (move.newStart, 1400 + 800);
    const auto image = paintOverlay (overlay);
    // The ghost now starts at 2200 and ends at 3200, which is x 275 to 400, so 350 lies on its top
    // edge.
    expectHalfOutline (image, 350, (int) scene.top + rowHeight + 1);

    const auto result = controller.endDrag (scene.event ({300, 120}, press), scene.panel);
    EXPECT_TRUE (result.changed);
    ASSERT_EQ (result.moves.size(), 1u);
    // The release also reports the clip object from the start of the drag, not the restored one.
    EXPECT_EQ (result.moves.front().clip.get(), dragged);
}
} // namespace clipdragoverlaytest
