#include "Video/Views/ShotPanel.h"

#include "Editing/SelectionManager.h"
#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Common/ui/ContextualMenuBuilder.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Model/CreateVideoCutAtCursorAction.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/MergeVideoShotWithPreviousAction.h"
#include "Model/VideoTrackState.h"
#include "Video/Views/ShotPanelContextualMenuProvider.h"

#include <algorithm>
#include <cmath>

namespace VideoComponents
{
namespace
{
const juce::Colour stripFill (0xff1a171c);
const juce::Colour borderLine (0xff2a262e);
} // namespace

ShotPanel::TitleArea::TitleArea()
{
    label.setText ("Video", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::topLeft);
    label.setBorderSize (juce::BorderSize<int> (4, 4, 0, 0));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffe0dde3));
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    label.setFont (Fonts::h3 (Fonts::regular));
    addAndMakeVisible (label);
}

void ShotPanel::TitleArea::resized()
{
    label.setBounds (getLocalBounds().withTrimmedBottom (1));
}

void ShotPanel::TitleArea::paint (juce::Graphics& g)
{
    g.fillAll (stripFill);
    g.setColour (borderLine);
    g.drawLine ((float) getWidth() - 0.5f, 0.0f, (float) getWidth() - 0.5f, (float) getHeight());
}

//==============================================================================
ShotPanel::ShotPanel (Edit& editToUse, SelectionManager& selectionManagerToUse, int titleWidth,
                      std::function<void()> addVideo, std::function<void()> removeVideo,
                      std::function<void (const juce::Rectangle<int>&)> setVideoStartTimecode)
    : edit (editToUse),
      selectionManager (selectionManagerToUse),
      onAddVideo (std::move (addVideo)),
      onRemoveVideo (std::move (removeVideo)),
      onSetVideoStartTimecode (std::move (setVideoStartTimecode)),
      titleColumnWidth (std::max (0, titleWidth)),
      titleArea (std::make_unique<TitleArea>())
{
    addAndMakeVisible (*titleArea);
    setInterceptsMouseClicks (true, true);
    edit.getEditState().getRoot().addListener (this);
}

ShotPanel::~ShotPanel()
{
    edit.getEditState().getRoot().removeListener (this);
    cancelPendingUpdate();
    bands.clear();
}

void ShotPanel::setTitleColumnWidth (int width)
{
    width = std::max (0, width);
    if (width == titleColumnWidth)
        return;
    titleColumnWidth = width;
    refreshShotLayout();
}

void ShotPanel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    triggerAsyncUpdate();
}

void ShotPanel::handleAsyncUpdate()
{
    refreshShotLayout();
}

void ShotPanel::resized()
{
    refreshShotLayout();
}

juce::Rectangle<int> ShotPanel::getShotsBounds() const
{
    const auto local = getLocalBounds();
    const int t = std::min (titleColumnWidth, local.getWidth());
    return {local.getX() + t, local.getY(), local.getWidth() - t, local.getHeight()};
}

void ShotPanel::refreshShotLayout()
{
    const auto local = getLocalBounds();
    const int x = local.getX(), y = local.getY(), w = local.getWidth(), h = local.getHeight();
    const int t = std::min (titleColumnWidth, w);
    titleArea->setBounds (x, y, t, h);

    layouts.clear();
    const ViewRangeMapper mapper (edit, (float) (w - t));
    if (w - t >= 1 && mapper.isValid() && h >= 1)
    {
        const double fps = edit.getEditState().getFrameRate();
        const double rate = edit.getEditState().getProjectSampleRate();
        const bool valid = fps > 0.0 && rate > 0.0;
        int64_t first = 0, last = 1;
        if (valid)
        {
            first = (int64_t) std::floor (fps * (double) mapper.getViewStartSample() / rate);
            last = std::max ((int64_t) std::ceil (fps * (double) mapper.getViewEndSample() / rate), first + 1);
        }
        for (const auto& entry : edit.getVideoTrackState().getOrderedVisibleShotsInTimelineRange (first, last))
        {
            if (entry.shot == nullptr)
                continue;
            const auto toSample = [&] (int64_t frame) { return valid ? (int64_t) std::llround (rate * (double) frame / fps) : (int64_t) 0; };
            const auto range = mapper.getClampedPixelRange (toSample (entry.timelineStartFrame), toSample (entry.timelineEndFrame));
            if (! range)
                continue;
            const int px = (int) std::floor (range->first);
            const int bandWidth = std::max ((int) std::ceil (range->second) - px, 1);
            const int left = px < 0 ? x + t : std::min (x + t + px, x + w);
            const int available = x + w - left;
            if (available < 1)
                continue;
            layouts.push_back ({entry.shot, entry.index, {left, y, std::min (available, bandWidth), h}});
        }
    }

    while (bands.size() < layouts.size())
    {
        bands.push_back (std::make_unique<Shot> (edit, store));
        addAndMakeVisible (*bands.back());
    }
    for (size_t i = 0; i < bands.size(); ++i)
    {
        auto& band = *bands[i];
        if (i < layouts.size())
        {
            band.setShotModel (layouts[i].shot, layouts[i].orderIndex, i + 1 == layouts.size());
            band.onLeftClick = [this] (const std::shared_ptr<::Shot>& shot, const juce::ModifierKeys& mods) { handleShotLeftClick (shot, mods); };
            band.onRightClick = [this] (const juce::Rectangle<int>& area, const juce::ModifierKeys&) { showContextMenu (area); };
            band.setBounds (layouts[i].bounds);
            band.setVisible (true);
        }
        else
        {
            band.setVisible (false);
        }
    }
    repaint();
}

void ShotPanel::paint (juce::Graphics& g)
{
    g.fillAll (stripFill);
    g.setColour (borderLine);
    g.drawLine (0.0f, (float) getHeight() - 0.5f, (float) getWidth(), (float) getHeight() - 0.5f);
}

void ShotPanel::mouseUp (const juce::MouseEvent& event)
{
    if (event.originalComponent != this || ! event.mods.isRightButtonDown())
        return;
    const auto screen = event.getScreenPosition();
    showContextMenu ({screen.x - 1, screen.y - 1, 2, 2});
}

void ShotPanel::handleShotLeftClick (const std::shared_ptr<::Shot>& shot, const juce::ModifierKeys& modifiers)
{
    if (shot == nullptr)
        return;
    if (const auto range = edit.resolveShotTimelineSampleRange (*shot))
        selectionManager.applyShotTimeSelection (range->first, range->second, modifiers.isShiftDown());
}

bool ShotPanel::hasVideoAtCursor() const
{
    const auto& state = edit.getEditState();
    const double fps = state.getFrameRate();
    const double rate = state.getProjectSampleRate();
    int64_t frame = 0;
    if (fps > 0.0 && rate > 0.0)
        frame = (int64_t) std::floor (fps * (double) state.getCursorSample() / rate);
    return edit.getVideoTrackState().findVideoForTimelineFrame (frame) != nullptr;
}

bool ShotPanel::canCreateCutAtCursor() const { return CreateVideoCutAtCursorAction::canRun (edit); }
bool ShotPanel::canMergeWithPreviousShot() const { return MergeVideoShotWithPreviousAction::canRun (edit); }
bool ShotPanel::canAddVideoAtCursor() const { return ! hasVideoAtCursor(); }
bool ShotPanel::canRemoveVideoAtCursor() const { return onRemoveVideo != nullptr && hasVideoAtCursor(); }
bool ShotPanel::canSetVideoStartTimecodeAtCursor() const { return onSetVideoStartTimecode != nullptr && hasVideoAtCursor(); }

void ShotPanel::showContextMenu (const juce::Rectangle<int>& screenArea)
{
    const auto model = ShotPanelContextualMenuProvider::build (canCreateCutAtCursor(), canMergeWithPreviousShot(),
                                                               canAddVideoAtCursor(), canRemoveVideoAtCursor(),
                                                               canSetVideoStartTimecodeAtCursor());
    juce::Component::SafePointer<ShotPanel> safe (this);
    ContextualMenuBuilder::showAtMouseAsync (model, [safe, screenArea] (int result) {
        if (safe != nullptr)
            safe->performMenuAction (result, screenArea);
    });
}

void ShotPanel::performMenuAction (int menuId, const juce::Rectangle<int>& screenArea)
{
    const auto action = ShotPanelContextualMenuProvider::toActionId (menuId);
    if (! action)
        return;
    using Action = ShotPanelContextualMenuProvider::Action;
    switch (*action)
    {
        case Action::createCut:
            CreateVideoCutAtCursorAction::run (edit);
            refreshShotLayout();
            break;
        case Action::mergeWithPrevious:
            MergeVideoShotWithPreviousAction::run (edit);
            refreshShotLayout();
            break;
        case Action::addVideo:
            if (onAddVideo)
                onAddVideo();
            break;
        case Action::removeVideo:
            if (onRemoveVideo)
            {
                onRemoveVideo();
                refreshShotLayout();
            }
            break;
        case Action::setVideoStartTimecode:
            if (onSetVideoStartTimecode)
                onSetVideoStartTimecode (screenArea);
            break;
    }
}
} // namespace VideoComponents
