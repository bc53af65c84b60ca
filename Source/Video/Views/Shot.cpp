/*
 * Draws one shot as a band and keeps its still matched to the shot it holds. A new shot object is
 * resolved to a file, a source frame and a rate, which go to the store as a request; the image
 * returns through a callback and stays until the next request. Painting uses the stored image but
 * reads the name and timecode afresh from the model. Clicks end in the callbacks of the owner.
 */
#include "Video/Views/Shot.h"

#include "Gui/Components/Common/ui/Fonts.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Shot.h"
#include "Model/Video.h"
#include "Video/ShotThumbnailStore.h"
#include "Video/VideoTimecode.h"

namespace VideoComponents
{
namespace
{
const juce::Colour evenFill (0xff0d0b0e);
const juce::Colour oddFill = juce::Colour (0xff0d0b0e).interpolatedWith (juce::Colour (0xff252129), 0.3f);
} // namespace

Shot::Shot (Edit& editToUse, ShotThumbnailStore& storeToUse) : edit (editToUse), store (storeToUse)
{
    setInterceptsMouseClicks (true, false);
}

Shot::~Shot() = default;

void Shot::setShotModel (std::shared_ptr<::Shot> newShot, int newOrderIndex, bool last)
{
    // Must be read before the move below empties newShot. Pointers are compared, not contents.
    const bool changed = newShot != shot;
    shot = std::move (newShot);
    orderIndex = newOrderIndex;
    isLast = last;
    if (changed)
        updateThumbnail();
    repaint();
}

std::optional<Shot::ThumbnailTarget> Shot::resolveThumbnailTarget() const
{
    if (shot == nullptr || shot->getStartFrame() >= shot->getEndFrame())
        return std::nullopt;
    auto* video = edit.findMountedVideoById (shot->getVideoId());
    const double fps = edit.getEditState().getFrameRate();
    // The negated form refuses a NaN rate as well as zero and negative ones.
    if (video == nullptr || video->getFile() == nullptr || ! (fps > 0.0))
        return std::nullopt;
    return ThumbnailTarget {video->getFile(), video->mountedToSourceFrame (shot->getStartFrame()), fps};
}

void Shot::updateThumbnail()
{
    // The old still goes first, so that the band shows the plain box rather than the previous
    // shot's picture while the request runs.
    thumbnail = {};
    target = resolveThumbnailTarget();
    if (! target)
    {
        repaint();
        return;
    }
    // The band may be deleted before the image arrives, so the callback must not hold a plain
    // pointer to it.
    juce::WeakReference<Shot> weak (this);
    store.requestFrame (*target->file, target->sourceFrame, target->frameRate,
                        [weak, file = target->file->getFile(), frame = target->sourceFrame] (const juce::Image& image) {
                            // An answer for an earlier target is dropped: when the band has moved
                            // from source frame 100 to 250, the image of 100 fails the comparison.
                            auto* self = weak.get();
                            if (self == nullptr || ! self->target || self->target->file->getFile() != file
                                || self->target->sourceFrame != frame)
                                return;
                            self->thumbnail = image;
                            self->repaint();
                        });
}

juce::String Shot::getStartTimecodeText() const
{
    if (shot == nullptr)
        return {};
    auto* video = edit.findMountedVideoById (shot->getVideoId());
    if (video == nullptr)
        return {};
    // Shot frames count from the start of the mounted video: a video at timeline frame 1000 and a
    // shot starting at 50 give frame 1050.
    return formatFrameTimecode (video->getTimelineInFrame() + shot->getStartFrame(), edit.getEditState().getFrameRate());
}

void Shot::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll ((orderIndex % 2) == 0 ? evenFill : oddFill);
    g.setColour (juce::Colour (0xff2a262e));
    g.drawLine (0.5f, 0.0f, 0.5f, (float) h);
    if (isLast)
        g.drawLine ((float) w - 0.5f, 0.0f, (float) w - 0.5f, (float) h);
    // Below 9 pixels either way nothing is left inside the 4 pixel margins, so the band is just
    // fill and edge lines.
    if (w - 8 < 1 || h - 8 < 1)
        return;

    const int s = std::min (w - 8, 100);
    const juce::Rectangle<int> box (4, 4, s, h - 8);
    if (thumbnail.isValid())
        g.drawImage (thumbnail, box.toFloat(), juce::RectanglePlacement::centred);
    else
    {
        g.setColour (juce::Colour (0xff252129));
        g.fillRect (box);
    }
    if (shot == nullptr)
        return;

    const juce::Rectangle<int> text (s + 8, 4, w - 8, h - 8);
    const int upper = (h - 8) / 2;
    g.setColour (juce::Colour (0xffe0dde3));
    g.setFont (Fonts::p (14.0f, Fonts::regular));
    g.drawFittedText (shot->getName(), text.withHeight (upper), juce::Justification::centredLeft, 1);
    if (const auto timecode = getStartTimecodeText(); timecode.isNotEmpty())
    {
        g.setColour (juce::Colour (0xff8e8694));
        g.setFont (Fonts::p (12.0f, Fonts::regular));
        g.drawFittedText (timecode, text.withTrimmedTop (upper), juce::Justification::centredLeft, 1);
    }
}

void Shot::mouseUp (const juce::MouseEvent& event)
{
    // The end of a drag is not a click.
    if (event.mouseWasDraggedSinceMouseDown())
        return;
    if (event.mods.isRightButtonDown())
    {
        // Needs no shot, unlike the left click. The 2 by 2 rectangle surrounds the pointer in
        // screen coordinates, ready to anchor a menu.
        if (onRightClick)
            onRightClick (juce::Rectangle<int> (event.x - 1, event.y - 1, 2, 2) + getScreenPosition(), event.mods);
        return;
    }
    if (shot != nullptr && onLeftClick)
        onLeftClick (shot, event.mods);
}
} // namespace VideoComponents
