#include "Video/Views/VideoView.h"

VideoView::VideoView (Edit& editToUse, SelectionManager& selectionManagerToUse)
    : edit (editToUse), selectionManager (selectionManagerToUse)
{
    setOpaque (true);
}

VideoView::~VideoView() = default;

void VideoView::onActiveVideoChanged (std::function<void (const juce::String&)> callback)
{
    activeVideoChanged = std::move (callback);
}

void VideoView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}
