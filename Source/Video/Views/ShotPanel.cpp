/*
 * Keeps the callbacks and the title column width of the strip, and paints a plain background over
 * its whole area.
 */
#include "Video/Views/ShotPanel.h"

#include <algorithm>

namespace VideoComponents
{
// The edit and the selection manager are held by reference and must outlive the panel.
ShotPanel::ShotPanel (Edit& editToUse, SelectionManager& selectionManagerToUse, int titleWidth,
                      std::function<void()> addVideo, std::function<void()> removeVideo,
                      std::function<void (const juce::Rectangle<int>&)> setVideoStartTimecode)
    : edit (editToUse),
      selectionManager (selectionManagerToUse),
      onAddVideo (std::move (addVideo)),
      onRemoveVideo (std::move (removeVideo)),
      onSetVideoStartTimecode (std::move (setVideoStartTimecode)),
      titleColumnWidth (std::max (0, titleWidth))
{
}

ShotPanel::~ShotPanel() = default;

void ShotPanel::setTitleColumnWidth (int width)
{
    // Clamped before the comparison, so that -5 on a width of 0 counts as no change.
    width = std::max (0, width);
    if (width == titleColumnWidth)
        return;
    titleColumnWidth = width;
    repaint();
}

void ShotPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a171c));
}
} // namespace VideoComponents
