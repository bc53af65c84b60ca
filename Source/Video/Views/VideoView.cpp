/*
 * Shows video by joining a renderer, a still cache and a controller that works on both. The
 * controller holds references to the renderer and the cache, so the destructor stops outstanding
 * work before members go.
 */
#include "Video/Views/VideoView.h"

#include "Model/Edit.h"
#include "Model/EditState.h"

VideoView::VideoView (Edit& editToUse, SelectionManager& selectionManager)
    : edit (editToUse), controller (editToUse, selectionManager, renderer, cache)
{
    setOpaque (true);
    addAndMakeVisible (renderer);
    timerBinding = std::make_unique<DebugTimerBinding> (
        edit.getEditState().getDebugTimersRoot(), "VideoView",
        DebugTimerBinding::switching (*this, 1000 / 60),
        true);
}

VideoView::~VideoView()
{
    cache.cancelPending();
    timerBinding.reset();
    stopTimer();
    controller.detachPendingResults();
}

void VideoView::onActiveVideoChanged (std::function<void (const juce::String&)> callback)
{
    controller.onActiveVideoChanged (std::move (callback));
}

void VideoView::resized()
{
    renderer.setBounds (getLocalBounds());
    const float scale = juce::Component::getApproximateScaleFactorForComponent (this);
    // Stills are sized in physical pixels: a 640 x 360 view at scale 2 asks for 1280 x 720.
    cache.setMaxStillSize (juce::roundToInt ((float) getWidth() * scale), juce::roundToInt ((float) getHeight() * scale));
}
