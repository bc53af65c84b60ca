/*
 * Stacks one lane per visible track, keeps the selection, drag and trim overlays above the lanes,
 * and paints the shot bands, folder tints and frame grid behind them. Changes of the edit state
 * arrive through a value tree listener and are merged into one queued updateLayout, which reuses
 * the previous stack while the tracks are the same. Lanes outside the visible area stay hidden and
 * wait for their layout until scrolling uncovers them. Clip gestures run through the drag and trim
 * controllers, whose previews the update methods copy to the overlays and lanes. The playback tick
 * drives auto-scroll, so a gesture keeps scrolling while the pointer rests.
 */
#include "Gui/Components/Track/TrackContentPanel.h"

#include "Audio/Transport.h"
#include "Debug/PaintProbe.h"
#include "Editing/ClipSelectionManager.h"
#include "Editing/CursorController.h"
#include "Editing/MoveSelectedClipsAction.h"
#include "Editing/SelectionManager.h"
#include "Editing/TrackLayoutMapper.h"
#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Common/ui/TextEditTooltip.h"
#include "Gui/Components/Common/ui/TextInputPolicies.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipDragOverlay.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipTrimOverlay.h"
#include "Gui/Components/Track/CursorTimeline.h"
#include "Gui/Components/Track/PlayheadLineComponent.h"
#include "Gui/Components/Track/TimelineRuler.h"
#include "Gui/Components/Track/TrackClipSelectionDelta.h"
#include "Gui/Components/Track/TrackContent.h"
#include "Gui/Components/Track/TrackContentSelectionDispatchController.h"
#include "Gui/Components/Track/TrackContentTimeSelectionOverlay.h"
#include "Gui/Components/Track/TrackSelectionOverlay.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/ChannelsFormat.h"
#include "Model/Edit.h"
#include "Model/Timecode.h"
#include "Model/Track.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackRules.h"
#include "Model/VideoTrackState.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

namespace trackcontentpanel
{
// These names are compared with the changed property in valueTreePropertyChanged. They have to
// match the names the edit state writes, or the panel stops reacting to that change without any
// error.
const juce::Identifier viewStartSampleFId ("viewStartSampleF");
const juce::Identifier samplesPerPixelId ("samplesPerPixel");
const juce::Identifier viewWidthPixelsId ("viewWidthPixels");
const juce::Identifier timelineHeightId ("timelineHeight");
const juce::Identifier frameRateId ("frameRate");
const juce::Identifier hasSelectionRangeId ("hasSelectionRange");
const juce::Identifier selectionStartSampleId ("selectionStartSample");
const juce::Identifier selectionEndSampleId ("selectionEndSample");
const juce::Identifier cursorSampleId ("cursorSample");

const juce::Colour backgroundColour (0xff1a171c);
const juce::Colour evenShotColour (0xff0d0b0e);
// Must stay below evenShotColour, since constants of one file are initialised in the order they
// are written. It lies 30 % of the way to the lighter colour: red goes from 13 towards 37 and ends
// near 20.
const juce::Colour oddShotColour = evenShotColour.interpolatedWith (juce::Colour (0xff252129), 0.3f);
const juce::Colour folderBaseLineColour (0xff332e38);
const juce::Colour frameGridColour (0xff2a262e);

/** Edge zones for the horizontal auto-scroll, as a share of the panel width. */
constexpr float horizontalZoneShare = 0.1f;
/** Samples scrolled per tick, per pixel of depth beyond the anchor, per sample per pixel. */
constexpr double horizontalScrollGain = 0.3;
// Reached when the pointer is at or beyond the viewport's edge; scrollVerticallyDuringDrag scales
// it down towards the inner end of the edge zone.
constexpr float verticalMaxStepPixels = 12.0f;

// Keeps the order of first appearance, which a set would lose. The search is linear, so this suits
// the short id lists of one clip move.
void appendOnce (std::vector<juce::String>& ids, const juce::String& id)
{
    if (std::find (ids.begin(), ids.end(), id) == ids.end())
        ids.push_back (id);
}

bool isFolderType (TrackType type)
{
    return type == TrackType::Folder || type == TrackType::GroupFolder;
}

// Neutral leaves the switch and shares the final return, so a value outside the enumeration would
// also end as Neutral. Without a default case a compiler can warn when an enumerator is added.
TrackContent::MoveReachabilityState toLaneState (TrackMoveReachabilityResolver::Reachability reach)
{
    switch (reach)
    {
        case TrackMoveReachabilityResolver::Reachability::Reachable:
            return TrackContent::MoveReachabilityState::Reachable;
        case TrackMoveReachabilityResolver::Reachability::Unreachable:
            return TrackContent::MoveReachabilityState::Unreachable;
        case TrackMoveReachabilityResolver::Reachability::Neutral:
            break;
    }
    return TrackContent::MoveReachabilityState::Neutral;
}
} // namespace trackcontentpanel

//==============================================================================
TrackContentPanel::TrackContentPanel (Edit& editToShow, SelectionManager& selection,
                                      ClipSelectionManager& clipSelection, PlaybackUiRefreshController& refresh)
    : edit (editToShow), selectionManager (selection), clipSelectionManager (clipSelection),
      refreshController (refresh), dragController (editToShow, clipSelection), trimController (editToShow)
{
    // Children are stacked in the order they are added, so the ruler and the lanes come first and
    // the overlays after them. Lanes made later land on top, which is why updateLayout raises the
    // overlays again.
    const auto timelineHeight = edit.getEditState().getTimelineHeight();
    ruler = std::make_unique<TimelineRuler> (edit, timelineHeight);
    addAndMakeVisible (*ruler);

    for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
        if (track != nullptr)
            getOrCreateTrackContent (track);

    // The painter asks for the rows through this callback each time instead of holding lane
    // pointers, so it needs no notice when lanes are made or dropped.
    timeSelectionPainter = std::make_unique<TrackContentTimeSelectionOverlay> (
        edit, selectionManager, [this] { return getSelectedTrackVerticalRange(); });
    addAndMakeVisible (*timeSelectionPainter);

    cursorTimeline = std::make_unique<CursorTimeline> (edit, refreshController, timelineHeight);
    playheadLine = std::make_unique<PlayheadLineComponent>();
    // The line covers the whole content area once laid out, so it has to let clicks through to the
    // clips below it.
    playheadLine->setInterceptsMouseClicks (false, false);
    playheadLine->setOpaque (false);
    addAndMakeVisible (*playheadLine);
    CursorTimeline::Callbacks callbacks;
    // The three callbacks look the cursor controller up on each event and do nothing while there
    // is none. No pointer to it is kept between events.
    callbacks.press = [this] (int64_t positionAtPress, int64_t sample)
    {
        if (auto* cursor = selectionManager.getCursorController())
            cursor->onPointerDown (positionAtPress, sample);
    };
    callbacks.drag = [this] (int64_t sample)
    {
        if (auto* cursor = selectionManager.getCursorController())
            cursor->onPointerDrag (sample);
    };
    callbacks.release = [this] (int64_t positionAtPress, int64_t sample, bool dragged)
    {
        if (auto* cursor = selectionManager.getCursorController())
            cursor->onPointerUp (positionAtPress, sample, dragged);
    };
    cursorTimeline->setCallbacks (std::move (callbacks));
    addAndMakeVisible (*cursorTimeline);

    selectionOverlay = std::make_unique<TrackSelectionOverlay> (edit, selectionManager, clipSelectionManager);
    addAndMakeVisible (*selectionOverlay);

    // Forwards the selection changes of one track to that track's lane, so the other lanes are not
    // involved in them.
    selectionDispatch = std::make_unique<TrackContentSelectionDispatchController> (
        clipSelectionManager, [this] (const juce::String& trackId, const TrackClipSelectionDelta& delta)
        { dispatchSelectionDeltaToTrackContent (trackId, delta); });

    // Both gesture overlays are added hidden; updateClipDragVisuals and updateClipTrimVisuals show
    // them when a preview begins.
    dragOverlay = std::make_unique<ClipDragOverlay> (edit, dragController);
    addChildComponent (*dragOverlay);
    trimOverlay = std::make_unique<ClipTrimOverlay> (edit, trimController);
    addChildComponent (*trimOverlay);

    // Registered last, because the listener callbacks use the overlays and the timeline made above
    // without a null check.
    edit.getEditState().getRoot().addListener (this);
    refreshController.addListener (this);
}

TrackContentPanel::~TrackContentPanel()
{
    // The listeners go first and the queued update is cancelled, so that no callback can run on a
    // panel whose parts are already gone.
    refreshController.removeListener (this);
    edit.getEditState().getRoot().removeListener (this);
    cancelPendingUpdate();
    // The controllers are reset while the overlays that refer to them still exist; both overlays
    // are destroyed right after.
    dragController.resetState();
    trimController.clearPreview();

    trimOverlay.reset();
    dragOverlay.reset();
    selectionDispatch.reset();
    selectionOverlay.reset();
    // The timeline was handed a raw pointer to the playhead line in updateLayout, so it has to go
    // before the line does.
    cursorTimeline.reset();
    playheadLine.reset();
    timeSelectionPainter.reset();
    // These two lists go before the lanes: the first holds raw pointers that would dangle, the
    // second holds shared pointers that would keep the lanes alive.
    lanesAwaitingLayout.clear();
    stackedLanes.clear();
    // Lanes are shared, so one may outlive the panel if someone else still holds it. Taking it out
    // of the component tree first leaves it without a parent.
    for (auto& [id, lane] : lanes)
        removeChildComponent (lane.get());
    lanes.clear();
    ++laneSetChanges;
    ruler.reset();
}

//==============================================================================
void TrackContentPanel::setShowsEmbeddedRulerRow (bool shows)
{
    // An unchanged flag returns here, which spares a full layout and repaint when a caller sets
    // the same value again.
    if (embeddedRulerRowShown == shows)
        return;
    embeddedRulerRowShown = shows;
    updateLayout();
    repaint();
}

// Finds the lane by track id or makes a hidden one; a null track gives null. Making one clears the
// saved stack and raises laneSetChanges, by which updateLayout notices that the set of lanes
// changed during its own pass.
std::shared_ptr<TrackContent> TrackContentPanel::getOrCreateTrackContent (const std::shared_ptr<Track>& track)
{
    if (track == nullptr)
        return nullptr;
    const auto& id = track->getId();
    if (const auto it = lanes.find (id); it != lanes.end())
        return it->second;

    auto lane = std::make_shared<TrackContent> (edit, selectionManager, clipSelectionManager, previewStore, track);
    // Shown and laid out by updateLayout once it lies in view.
    lane->setLayoutOnResize (false);
    // Added without being shown, because a lane has no bounds yet. The updateLayout pass decides
    // whether it is in view.
    addChildComponent (*lane);
    lanes.emplace (id, lane);
    stackedLanes.clear();
    ++laneSetChanges;
    return lane;
}

// The pointer is borrowed from the map and is good until the lane is removed. Callers have to
// expect null, for instance for a selected track that is not among the visible ones.
TrackContent* TrackContentPanel::findLane (const juce::String& trackId) const
{
    const auto it = lanes.find (trackId);
    return it != lanes.end() ? it->second.get() : nullptr;
}

// Invalidates the iterator passed in, so a caller walking the map has to take the next one
// beforehand.
void TrackContentPanel::removeLane (Lanes::iterator it)
{
    auto* lane = it->second.get();
    // The waiting list holds raw pointers, so the lane must leave it before the map drops what may
    // be the last owner.
    lanesAwaitingLayout.erase (std::remove (lanesAwaitingLayout.begin(), lanesAwaitingLayout.end(), lane),
                               lanesAwaitingLayout.end());
    removeChildComponent (lane);
    lanes.erase (it);
    stackedLanes.clear();
    ++laneSetChanges;
}

juce::Rectangle<int> TrackContentPanel::getContentArea() const
{
    auto area = getLocalBounds();
    // The ruler row is clamped to the panel: with a timeline height of 30 in a panel 20 px high,
    // 20 px are removed and the content area is empty. A negative height removes nothing.
    if (embeddedRulerRowShown)
        area.removeFromTop (std::min (area.getHeight(), std::max (0, edit.getEditState().getTimelineHeight())));
    return area;
}

juce::Rectangle<int> TrackContentPanel::getVisibleArea() const
{
    // Inside the tracks viewport only what lies under the viewport can be seen; elsewhere the
    // whole panel. Taken from the components' positions, which are current while the
    // viewport moves the panel (its own view area is updated only after that move).
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        return getLocalArea (viewport, viewport->getLocalBounds()).getIntersection (getLocalBounds());
    return getLocalBounds();
}

// True when the last saved stack holds the same track objects in the same order, null entries
// included. An empty stack counts as outdated, so the first pass and a pass after any lane was
// made or removed rebuild it.
bool TrackContentPanel::isStackStillCurrent (const std::vector<std::shared_ptr<Track>>& visibleTracks) const
{
    if (stackedLanes.empty() || stackedLanes.size() != visibleTracks.size())
        return false;
    for (size_t i = 0; i < visibleTracks.size(); ++i)
    {
        const auto& stacked = stackedLanes[i];
        // The id is compared as well as the pointer, because lanes are keyed by id and a track
        // whose id changed would need another lane.
        if (stacked.track != visibleTracks[i] || (stacked.track != nullptr && stacked.trackId != stacked.track->getId()))
            return false;
    }
    return true;
}

// Works in four steps: drop the lanes of tracks no longer visible, place the ruler and overlays,
// stack the lanes from the top, then restore the drawing order. It may run often, for example on
// each change of the view start, hence the shortcut for an unchanged stack.
void TrackContentPanel::updateLayout()
{
    const auto& visibleTracks = edit.getTrackDisplayController().getVisibleTracksInOrder();

    // The same tracks over the same lanes: no lane to drop or make.
    const bool stackCurrent = isStackStillCurrent (visibleTracks);
    if (! stackCurrent)
    {
        // Collected once as a set, so that checking the lanes against the visible tracks stays
        // linear in their number.
        std::unordered_set<juce::String, TrackIdHash> visibleIds;
        visibleIds.reserve (visibleTracks.size());
        for (const auto& track : visibleTracks)
            if (track != nullptr)
                visibleIds.insert (track->getId());

        bool laneRemoved = false;
        for (auto it = lanes.begin(); it != lanes.end();)
        {
            if (visibleIds.count (it->first) != 0)
            {
                ++it;
                continue;
            }
            // Taken before the removal, since removeLane erases the element that the iterator
            // points to.
            auto next = std::next (it);
            removeLane (it);
            it = next;
            laneRemoved = true;
        }
        // The tracks a drag or trim planned against changed under it: the gesture cannot land.
        if (laneRemoved && (dragController.isPreviewActive() || trimController.isPreviewActive()))
            cancelClipGesturePreviews();
    }

    auto& state = edit.getEditState();
    const auto timelineHeight = state.getTimelineHeight();
    const auto area = getLocalBounds();

    cursorTimeline->setVisible (embeddedRulerRowShown);
    // A height of 0 goes with the hidden ruler row, so the timeline does not reserve space that
    // getContentArea gives to the lanes.
    cursorTimeline->setRulerHeight (embeddedRulerRowShown ? timelineHeight : 0);
    if (embeddedRulerRowShown)
        cursorTimeline->setBounds (area.withHeight (std::max (0, timelineHeight)));

    ruler->setVisible (embeddedRulerRowShown);
    if (embeddedRulerRowShown)
    {
        ruler->setRulerHeight (timelineHeight);
        ruler->setBounds (area.withHeight (std::min (area.getHeight(), std::max (0, timelineHeight))));
    }
    const auto content = getContentArea();

    playheadLine->setVisible (embeddedRulerRowShown);
    if (embeddedRulerRowShown)
        playheadLine->setBounds (content);
    // Handed over on each pass, also while the row is hidden. The timeline keeps a borrowed
    // pointer, since the panel owns the line.
    cursorTimeline->setLineComponent (playheadLine.get());

    // The view width is held at 1 px or more, so that a collapsed panel does not store a width of
    // zero for others to divide by.
    const auto width = content.getWidth() < 2 ? 1.0f : (float) content.getWidth();
    // A change of this property queues another layout through valueTreePropertyChanged. That pass
    // finds the difference below half a pixel and does not write again, which ends the cycle.
    if (std::abs (state.getViewWidthPixels() - width) > 0.5f)
        state.setViewWidthPixels (width);

    // The two selection overlays cover the content area, while the gesture overlays cover the
    // whole panel, ruler row included. Coordinates taken from one kind do not fit the other while
    // the row is shown.
    timeSelectionPainter->setBounds (content);
    selectionOverlay->setBounds (content);
    dragOverlay->setBounds (getLocalBounds());
    trimOverlay->setBounds (getLocalBounds());

    const auto visibleArea = getVisibleArea();
    // Filled anew below for this pass; entries of the previous pass may since have come into view.
    lanesAwaitingLayout.clear();
    auto y = content.getY();
    auto remaining = content.getHeight();
    std::vector<StackedLane> stacked;
    if (! stackCurrent)
        stacked.reserve (visibleTracks.size());
    // The stack is kept only if no lane but those made here for it was made or dropped meanwhile.
    auto expectedLaneSetChanges = laneSetChanges;
    for (size_t index = 0; index < visibleTracks.size(); ++index)
    {
        const auto& track = visibleTracks[index];
        if (track == nullptr)
        {
            // A null track takes an empty slot, so that the indices of the stack and of the
            // visible tracks stay in step.
            if (! stackCurrent)
                stacked.push_back ({});
            continue;
        }
        // A lane made or dropped while stacking (by a listener) ends the shortcut.
        std::shared_ptr<TrackContent> lane;
        // The index is checked because making or removing a lane in the middle of the pass clears
        // stackedLanes. The remaining lanes are then looked up by id instead.
        if (stackCurrent && index < stackedLanes.size())
        {
            lane = stackedLanes[index].lane;
        }
        else
        {
            // A larger map means that the call made a lane and raised laneSetChanges by one. With
            // three new lanes both counters rise by three and the stack is kept; one further
            // change by a listener makes them differ and the stack is not stored.
            const auto laneCount = lanes.size();
            lane = getOrCreateTrackContent (track);
            if (lanes.size() != laneCount)
                ++expectedLaneSetChanges;
        }
        if (! stackCurrent)
            stacked.push_back ({track, track->getId(), lane});
        // Each lane is at least 1 px high but cannot pass the bottom of the content. With 100 px
        // of content and two tracks of 60, the first gets 60 and the second 40; a third gets 0,
        // intersects nothing and stays hidden.
        const auto h = std::min (remaining, std::max (1, (int) track->getHeight()));
        const juce::Rectangle<int> bounds (content.getX(), y, content.getWidth(), h);
        if (bounds.intersects (visibleArea))
        {
            // A lane coming into view is laid out while still hidden, then shown.
            lane->setBounds (bounds);
            // Called explicitly because getOrCreateTrackContent turned off the lane's layout on
            // resize.
            lane->updateLayout();
            lane->setVisible (true);
        }
        else
        {
            // Hidden before it moves: new bounds of a component that does not show cost no
            // window-system query, and its clips wait until it comes into view.
            lane->setVisible (false);
            lane->setBounds (bounds);
            lanesAwaitingLayout.push_back (lane.get());
        }
        y += h;
        remaining -= h;
    }
    if (! stackCurrent && laneSetChanges == expectedLaneSetChanges)
        stackedLanes = std::move (stacked);

    // The last one raised ends on top: time selection, playhead line, selection overlay, then the
    // overlay of a running drag or trim. The false argument keeps keyboard focus where it is.
    timeSelectionPainter->toFront (false);
    if (embeddedRulerRowShown)
        playheadLine->toFront (false);
    selectionOverlay->toFront (false);
    if (dragOverlayShown)
        dragOverlay->toFront (false);
    if (trimOverlayShown)
        trimOverlay->toFront (false);
}

// Stops at the first lane that takes the key, so one key press is handled once. The lanes are
// asked in the order of the map, not in their order on screen.
bool TrackContentPanel::offerKeyToCurveGesture (const juce::KeyPress& key)
{
    for (auto& [id, lane] : lanes)
        if (lane->offerKeyToCurveGesture (key))
            return true;
    return false;
}

// The cheap counterpart of updateLayout for scrolling: the waiting lanes already have their
// bounds, so those now in view need just their clip layout and to be shown. Lanes that scroll out
// of view again stay visible until the next full pass.
void TrackContentPanel::layOutLanesComingIntoView()
{
    if (lanesAwaitingLayout.empty())
        return;
    const auto visibleArea = getVisibleArea();
    // Lanes still outside the view are moved to the front and the rest start at the returned
    // position. With A and C outside and B inside, B ends up last, is shown and then cut from the
    // list. The order of the list does not matter.
    auto it = std::partition (lanesAwaitingLayout.begin(), lanesAwaitingLayout.end(),
                              [&] (TrackContent* lane) { return ! lane->getBounds().intersects (visibleArea); });
    for (auto laneIt = it; laneIt != lanesAwaitingLayout.end(); ++laneIt)
    {
        (*laneIt)->updateLayout();
        (*laneIt)->setVisible (true);
    }
    lanesAwaitingLayout.erase (it, lanesAwaitingLayout.end());
}

void TrackContentPanel::resized()
{
    updateLayout();
}

void TrackContentPanel::moved()
{
    // The tracks viewport scrolls by moving the panel.
    layOutLanesComingIntoView();
}

void TrackContentPanel::parentSizeChanged()
{
    // A larger parent can uncover lanes without the panel being moved or resized, in which case
    // neither of the other two callbacks would run.
    layOutLanesComingIntoView();
}

void TrackContentPanel::visibilityChanged()
{
    // A hidden panel must not keep a preview running, since the tick would go on scrolling the
    // view for it.
    if (! isVisible())
        cancelClipGesturePreviews();
}

ViewRangeMapper TrackContentPanel::getMapper (float width) const
{
    return ViewRangeMapper (edit, width);
}

// Returns one span from the top of the highest selected lane to the bottom of the lowest, in panel
// coordinates. Lanes at 0 to 40 and 100 to 140 give 0 to 140, including the unselected rows
// between them. No lane found gives no range.
std::optional<juce::Range<float>> TrackContentPanel::getSelectedTrackVerticalRange() const
{
    std::optional<juce::Range<float>> range;
    for (const auto& id : selectionManager.getSelectedTrackIds())
    {
        const auto* lane = findLane (id);
        if (lane == nullptr)
            continue;
        const juce::Range<float> rows ((float) lane->getY(), (float) lane->getBottom());
        range = range.has_value() ? range->getUnionWith (rows) : rows;
    }
    return range;
}

void TrackContentPanel::dispatchSelectionDeltaToTrackContent (const juce::String& trackId,
                                                              const TrackClipSelectionDelta& delta)
{
    // Neither an empty id nor an empty delta has anything to apply. A track without a lane is
    // skipped just as quietly below.
    if (trackId.isEmpty() || delta.isEmpty())
        return;
    if (auto* lane = findLane (trackId))
        lane->applyClipSelectionDelta (delta);
}

void TrackContentPanel::refreshAutomationPreviewOverlays()
{
    for (auto& [id, lane] : lanes)
        lane->refreshAutomationPreviewOverlay();
}

//==============================================================================
void TrackContentPanel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // These properties affect geometry or the painted background. Several of them often change
    // together, and the async update merges them into a single layout on the message thread.
    if (property == EditState::kTrackHierarchyRevisionId || property == trackcontentpanel::timelineHeightId ||
        property == trackcontentpanel::viewWidthPixelsId || property == trackcontentpanel::viewStartSampleFId ||
        property == trackcontentpanel::samplesPerPixelId || property == trackcontentpanel::frameRateId ||
        property == EditState::kVideoTrackRevisionId)
    {
        triggerAsyncUpdate();
    }
    else if (property == trackcontentpanel::hasSelectionRangeId ||
             property == trackcontentpanel::selectionStartSampleId ||
             property == trackcontentpanel::selectionEndSampleId)
    {
        // The range does not move any lane, so repainting its overlay is enough and the cached
        // clip drawings are not laid out again.
        timeSelectionPainter->repaint();
    }
    else if (property == trackcontentpanel::cursorSampleId)
    {
        cursorTimeline->repaint();
    }
}

void TrackContentPanel::handleAsyncUpdate()
{
    // The repaint is needed on top of the layout: a scrolled view or a new frame rate can leave
    // the bounds of the lanes as they are, yet the bands and the grid have to move.
    updateLayout();
    repaint();
}

//==============================================================================
void TrackContentPanel::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("TrackContentPanel", *this, g);
    // Restores the clip region on each way out, including the early return for a missing rate.
    juce::Graphics::ScopedSaveState saved (g);
    // The rounded corners only matter where a corner is drawn: clipping to a path everywhere
    // would send every fill of a tall panel through an edge table.
    constexpr float cornerRadius = 6.0f;
    const auto corner = (int) std::ceil (cornerRadius);
    const auto clipBounds = g.getClipBounds();
    const auto bounds = getLocalBounds();
    // Tests the repainted area against four 6 by 6 px squares. In a panel of 800 by 2000, a
    // repaint of x 100 to 200 and y 500 to 600 touches none of them and skips the path clip.
    const auto touchesCorner =
        clipBounds.intersects (bounds.withSize (corner, corner)) ||
        clipBounds.intersects (bounds.withLeft (bounds.getRight() - corner).withHeight (corner)) ||
        clipBounds.intersects (bounds.withTop (bounds.getBottom() - corner).withWidth (corner)) ||
        clipBounds.intersects (bounds.withLeft (bounds.getRight() - corner).withTop (bounds.getBottom() - corner));
    if (touchesCorner)
    {
        juce::Path clip;
        clip.addRoundedRectangle (bounds.toFloat(), cornerRadius);
        g.reduceClipRegion (clip);
    }

    const auto content = getContentArea();
    g.setColour (trackcontentpanel::backgroundColour);
    g.fillRect (content);

    const auto mapper = ViewRangeMapper (edit, (float) content.getWidth());
    // Shot bands and frame grid both count frames at the project's rate, so that a shot edge
    // falls on its grid line whatever rate the device runs at.
    const auto sampleRate = edit.getEditState().getProjectSampleRate();
    const auto fps = (double) edit.getEditState().getFrameRate();
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // The plain background is already painted here; what follows divides by both numbers.
    if (! (sampleRate > 0.0) || ! (fps > 0.0))
        return;

    // The order matters: the folder tint is translucent and has to lie over the shot bands, and
    // the grid lines are drawn over both.
    paintShotBands (g, mapper, content, fps);
    paintFolderTints (g, content);
    paintFrameGrid (g, mapper, content, fps);
}

void TrackContentPanel::paintShotBands (juce::Graphics& g, const ViewRangeMapper& mapper, juce::Rectangle<int> content,
                                        double fps)
{
    const auto rate = edit.getEditState().getProjectSampleRate();
    const auto viewStart = mapper.getViewStartSample();
    const auto viewEnd = mapper.getViewEndSample();
    // Converts the view to frames, rounded outwards so that partly visible frames count. At 48000
    // samples and 24 fps a frame has 2000 samples, so a view from 3000 to 9000 asks for frames 1
    // to 5.
    const auto firstFrame = (int64_t) std::floor ((double) viewStart * fps / rate);
    const auto lastFrame = std::max (firstFrame + 1, (int64_t) std::ceil ((double) viewEnd * fps / rate));

    for (const auto& shot : edit.getVideoTrackState().getOrderedVisibleShotsInTimelineRange (firstFrame, lastFrame))
    {
        // Both edges are rounded by the same formula, so a shot ending at frame 10 and the next
        // one starting there share sample 20000 at 48000 and 24 fps, with neither gap nor overlap.
        const auto start = (int64_t) std::llround (rate * (double) shot.timelineStartFrame / fps);
        const auto end = (int64_t) std::llround (rate * (double) shot.timelineEndFrame / fps);
        // A shot that just touches an end of the view has no visible sample. The outward rounding
        // of the frame range can let such shots through.
        if (! (end > viewStart && start < viewEnd))
            continue;
        const auto range = mapper.getClampedPixelRange (start, end);
        if (! range.has_value())
            continue;
        // The shade comes from the shot's own index and not from a counter in this loop, so it
        // does not flip when earlier shots scroll out of view.
        g.setColour (shot.index % 2 == 0 ? trackcontentpanel::evenShotColour : trackcontentpanel::oddShotColour);
        // A very short shot is still drawn 1 px wide, so that it does not vanish when zoomed out.
        g.fillRect (juce::Rectangle<float> ((float) content.getX() + range->first, (float) content.getY(),
                                            std::max (range->second - range->first, 1.0f),
                                            (float) content.getHeight()));
    }
}

void TrackContentPanel::paintFolderTints (juce::Graphics& g, juce::Rectangle<int> content)
{
    const auto& state = edit.getEditState();
    for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
    {
        if (track == nullptr || ! trackcontentpanel::isFolderType (track->getType()))
            continue;
        // Uses the lane's bounds as they stand; hidden lanes have them too, so the tint is right
        // as soon as the row scrolls into view.
        const auto* lane = findLane (track->getId());
        const auto* info = state.getTrackHierarchyTrackInfo (track->getId());
        if (lane == nullptr || info == nullptr)
            continue;
        const juce::Rectangle<int> rows (content.getX(), lane->getY(), content.getWidth(), lane->getHeight());
        g.setColour (info->resolvedColour.withAlpha (0.2f));
        g.fillRect (rows);
        g.setColour (trackcontentpanel::folderBaseLineColour);
        // Covers the last 8 px of the row, or all of it when it is lower: a row of 40 px gets its
        // strip from 32 to 40, a row of 5 px is filled.
        g.fillRect (rows.withTop (rows.getBottom() - std::min (8, rows.getHeight())));
    }
}

void TrackContentPanel::paintFrameGrid (juce::Graphics& g, const ViewRangeMapper& mapper, juce::Rectangle<int> content,
                                        double fps)
{
    // Kept as a fraction: 44100 samples at 24 fps give 1837.5 samples per frame. Rounding it here
    // would let the grid drift further from the shots with each frame.
    const auto samplesPerFrame = edit.getEditState().getProjectSampleRate() / fps;
    const auto first = (int64_t) std::floor ((double) mapper.getViewStartSample() / samplesPerFrame);
    // A panel 1000 px wide showing 250 frames has exactly 4 px per frame and gets no grid; with
    // 200 frames it has 5 px and gets one. The limit also bounds the number of lines in the loop
    // below.
    const auto last = (int64_t) std::ceil ((double) mapper.getViewEndSample() / samplesPerFrame);
    // Frames 4 px apart or closer would grey the whole lane area.
    if (last <= first || (double) content.getWidth() / (double) (last - first) <= 4.0)
        return;

    g.setColour (trackcontentpanel::frameGridColour);
    const auto width = (float) content.getWidth();
    for (auto i = first; i <= last; ++i)
    {
        // Each position is computed from the frame number, so rounding errors do not add up. With
        // 1837.5 samples per frame, frame 1 falls on 1838 and frame 2 on 3675.
        const auto x = std::floor (mapper.sampleToX ((int64_t) std::llround (samplesPerFrame * (double) i))) + 0.5f;
        // The first and last frame were rounded outwards and may lie beyond the ends of the view.
        if (x < 0.0f || x > width)
            continue;
        // A 1 px line centred on x + 0.5 covers exactly the column x.
        g.fillRect (content.getX() + (int) std::floor (x), content.getY(), 1, content.getHeight());
    }
}

//==============================================================================
void TrackContentPanel::playbackUiRefreshTick (float)
{
    // Without a transport the whole tick is skipped, auto-scroll included.
    const auto& transport = edit.getTransport();
    if (transport == nullptr)
        return;

    if (auto* cursor = selectionManager.getCursorController())
        cursor->onPlaybackTick ((int64_t) transport->position.load());

    // Each lane answers from flags its listeners keep: a tick hashes no track id.
    for (auto& [id, lane] : lanes)
        if (lane->isTrackSelected())
            lane->blinkCursor();
    for (auto& [id, lane] : lanes)
        lane->refreshAutomationPreviewOverlay();

    // Run from the tick because a resting pointer sends no drag events, while scrolling near an
    // edge has to continue.
    updateAutoScroll();
}

//==============================================================================
bool TrackContentPanel::startClipDrag (const AudioClip& clip, const juce::String& trackId,
                                       const juce::MouseEvent& event)
{
    const auto began = dragController.beginDrag (clip, trackId, event, *this);
    // Runs even when the drag did not begin, since it reads the controller's state and so brings
    // the overlay and lanes in line with either outcome.
    updateClipDragVisuals();
    return began;
}

void TrackContentPanel::updateClipDrag (const juce::MouseEvent& event)
{
    dragController.updateDrag (event, *this);
    // Kept in panel coordinates, so that updateAutoScroll can evaluate the same pointer position
    // again after it has moved the view.
    lastDragPointer = event.getEventRelativeTo (this).position;
    updateClipDragVisuals();
}

// Ends the preview and, if clips really moved, commits them as one undoable step, then makes
// tracks, cursor, project end and clip selection follow. An unchanged drag just clears the
// visuals.
ClipDragController::Result TrackContentPanel::endClipDrag (const juce::MouseEvent& event)
{
    auto result = dragController.endDrag (event, *this);

    if (result.changed && ! result.moves.empty())
    {
        std::vector<MoveSelectedClipsAction::ClipMove> moves;
        std::vector<juce::String> trackIds;
        std::vector<juce::String> destinations;
        std::vector<EditState::SelectedClip> movedClips;
        int64_t lastEnd = 0;
        moves.reserve (result.moves.size());
        for (const auto& move : result.moves)
        {
            moves.push_back ({move.clipId, move.sourceTrackId, move.targetTrackId, move.newStart});
            // Source and target are both listed, each id once, so a move within one track names it
            // a single time.
            trackcontentpanel::appendOnce (trackIds, move.sourceTrackId);
            trackcontentpanel::appendOnce (trackIds, move.targetTrackId);
            if (move.targetTrackId.isNotEmpty())
                trackcontentpanel::appendOnce (destinations, move.targetTrackId);
            // Paired with the target track, because a selected clip is identified together with
            // its track and the old pair would no longer match after a move to another one.
            movedClips.push_back ({move.clipId, move.targetTrackId});
            lastEnd = std::max (lastEnd, move.newEnd);
        }

        auto& undoManager = edit.getUndoManager();
        // Opens a new transaction so that undo takes back this drag alone and does not merge it
        // with the edit before. The undo manager takes ownership of the action passed to perform.
        undoManager.beginNewTransaction ("Move Clips");
        undoManager.perform (new MoveSelectedClipsAction (edit, trackIds, moves));

        if (! destinations.empty())
            selectionManager.setSelection (destinations);

        // The cursor travels with the clips but stops at the start of the timeline: at sample
        // 1000, a move by -3000 leaves it at 0. A move between tracks without a time shift does
        // not touch it.
        if (result.deltaSamples != 0)
            if (auto* cursor = selectionManager.getCursorController())
                cursor->setCursorSample (std::max<int64_t> (0, cursor->getCursorSample() + result.deltaSamples));

        auto& state = edit.getEditState();
        // The project end grows to hold the last clip and is not pulled back when clips move
        // earlier. Passing the undo manager makes this change undoable too.
        if (lastEnd > state.getProjectEndSample())
            state.setProjectEndSample (lastEnd, &undoManager);

        // Set after the move has been performed, when the clips can be found on the tracks named
        // here.
        clipSelectionManager.setSelectedClips (movedClips, {ClipSelectionChangeSource::unknown, 0});
    }

    lastDragPointer.reset();
    anchorActive = false;
    updateClipDragVisuals();
    return result;
}

// Copies the controller's state to the overlay and the lanes, and runs after each change of the
// drag, its end included. It reads isPreviewActive, so the controller must be updated first.
void TrackContentPanel::updateClipDragVisuals()
{
    const auto active = dragController.isPreviewActive();
    if (active != dragOverlayShown)
    {
        dragOverlayShown = active;
        dragOverlay->setVisible (active);
        if (active)
            dragOverlay->toFront (false);
        // Forgotten on both start and end, so that the first repaint of a new drag does not
        // include the ghost area of an earlier one.
        lastDragGhostArea = {};
    }

    std::unordered_map<juce::String, TrackMoveReachabilityResolver::Reachability, TrackIdHash> reach;
    if (active)
    {
        // Only where the ghosts were and are now: the overlay spans the whole panel, and its
        // transparency layer covers whatever is repainted.
        const auto ghostArea = getDragGhostArea();
        dragOverlay->repaint (ghostArea.getUnion (lastDragGhostArea));
        lastDragGhostArea = ghostArea;
        auto dragged = dragController.getDraggedClipSelections();
        // Falls back to the selected clips when the controller names none, so that the lanes can
        // still show where clips may go.
        if (dragged.empty())
            dragged = clipSelectionManager.getSelectedClips();
        reach = TrackMoveReachabilityResolver::resolve (edit, dragged);
    }

    // Also runs with no active drag: that is how the lanes get their normal look back at the end
    // of the gesture.
    for (auto& [id, lane] : lanes)
    {
        lane->setMovePreviewActive (active);
        lane->setSelectionPreviewHidden (active);
        auto state = TrackContent::MoveReachabilityState::Neutral;
        if (active)
        {
            const auto it = reach.find (id);
            // A lane whose track is absent from the result counts as unreachable, so it is not
            // offered as a target.
            state = it != reach.end() ? trackcontentpanel::toLaneState (it->second)
                                      : TrackContent::MoveReachabilityState::Unreachable;
        }
        lane->setMoveReachabilityState (state);
    }
}

// Joins the areas of the ghosts in overlay coordinates, clipped to the overlay. An invalid view
// range or a lack of visible ghosts gives an empty rectangle.
juce::Rectangle<int> TrackContentPanel::getDragGhostArea() const
{
    const auto width = std::max (dragOverlay->getWidth(), 1);
    const auto mapper = ViewRangeMapper::createChecked (edit, (float) dragOverlay->getWidth());
    if (! mapper.isValid())
        return {};
    const TrackLayoutMapper tracks (edit);
    juce::Rectangle<int> area;
    for (const auto& move : dragController.getPreviewMoves())
    {
        const auto row = tracks.getTrackBoundsAtIndex (move.targetTrackIndex, width);
        const auto span = mapper.getClampedPixelRange (move.newStart, move.newEnd);
        if (row.isEmpty() || ! span.has_value())
            continue;
        // Rounded outwards with one extra pixel on each side, so that smoothed edges are repainted
        // too. A span from 10.4 to 20.2 gives 9 to 22.
        const auto left = (int) std::floor (span->first) - 1;
        const auto right = (int) std::ceil (span->second) + 1;
        const juce::Rectangle<int> ghost (left, row.getY(), std::max (right - left, 1), row.getHeight());
        area = area.isEmpty() ? ghost : area.getUnion (ghost);
    }
    return area.getIntersection (dragOverlay->getLocalBounds());
}

//==============================================================================
void TrackContentPanel::updateClipTrimPreview (const juce::String& trackId, const juce::String& clipId,
                                               int64_t targetSample, bool trimHead, bool trimFade, float pointerX)
{
    // When the controller returns false, the stored pointer and the visuals stay as they were.
    if (! trimController.updatePreview (trackId, clipId, targetSample, trimHead, trimFade))
        return;
    // Needed by updateAutoScroll, which works out a new target sample for this same position after
    // it has scrolled.
    lastTrimPointerX = pointerX;
    updateClipTrimVisuals();
}

void TrackContentPanel::clearClipTrimPreview()
{
    trimController.clearPreview();
    lastTrimPointerX.reset();
    // The anchor is shared by all gestures; left active, the next one could scroll at once from
    // this gesture's entry point.
    anchorActive = false;
    updateClipTrimVisuals();
}

// The lanes learn the clip id just when a preview starts or ends, since the clip stays the same
// during it. In between, a repaint of the overlay is enough.
void TrackContentPanel::updateClipTrimVisuals()
{
    const auto active = trimController.isPreviewActive();
    if (active != trimOverlayShown)
    {
        trimOverlayShown = active;
        trimOverlay->setVisible (active);
        if (active)
        {
            trimOverlay->toFront (false);
            trimOverlay->repaint();
        }
        const auto& preview = trimController.getPreview();
        // With no active preview the id is empty, which tells each lane to drop its trim preview.
        const auto clipId = active && preview.has_value() ? std::optional<juce::String> (preview->clipId)
                                                          : std::optional<juce::String>();
        for (auto& [id, lane] : lanes)
            lane->setTrimPreviewClipId (clipId);
    }
    else if (active)
    {
        trimOverlay->repaint();
    }
}

// Drops both gestures without committing anything. The controllers are cleared first because the
// two visual updates read their state.
void TrackContentPanel::cancelClipGesturePreviews()
{
    dragController.resetState();
    trimController.clearPreview();
    lastDragPointer.reset();
    lastTrimPointerX.reset();
    anchorActive = false;
    updateClipDragVisuals();
    updateClipTrimVisuals();
    // A lane may have been left with a trim preview id of its own gesture.
    for (auto& [id, lane] : lanes)
        lane->setTrimPreviewClipId (std::nullopt);
}

//==============================================================================
void TrackContentPanel::updateAutoScroll()
{
    // Scrolls the view while a clip drag, a trim or a range selection holds the pointer near an
    // edge, then evaluates the gesture again at the same pointer position, since another sample
    // now lies under it.
    const auto drag = dragController.isPreviewActive();
    const auto trim = trimController.isPreviewActive();
    const auto range = selectionManager.isSelectingRange();
    if (! drag && ! trim && ! range)
    {
        anchorActive = false;
        return;
    }

    auto& state = edit.getEditState();
    const auto width = (float) getWidth();
    const auto mapper = ViewRangeMapper (edit, width);
    const auto viewStart = state.getViewStartSampleF();
    const auto viewLength = (double) (mapper.getViewEndSample() - mapper.getViewStartSample());
    // Both values are divisors or factors of the scroll step below, and a view shorter than one
    // sample has nothing to scroll.
    if (width < 1.0f || viewLength < 1.0)
        return;

    std::optional<juce::Point<float>> pointer;
    if (drag)
    {
        // Polled on each tick, as the pointer may have stopped or left the panel. An injected
        // source takes precedence over the desktop's mouse position.
        const auto screen = screenPointer ? screenPointer() : juce::Desktop::getMousePosition();
        pointer = getLocalPoint (nullptr, screen).toFloat();
        lastDragPointer = pointer;
    }
    else if (trim && lastTrimPointerX.has_value())
    {
        // Trims and range selections scroll sideways only, so the y coordinate is not used and
        // stays 0.
        pointer = juce::Point<float> (*lastTrimPointerX, 0.0f);
    }
    else if (const auto mouseX = selectionManager.getSelectionMouseX())
    {
        pointer = juce::Point<float> (*mouseX, 0.0f);
    }
    if (! pointer.has_value())
    {
        anchorActive = false;
        return;
    }

    if (drag)
    {
        const auto& moves = dragController.getPreviewMoves();
        if (! moves.empty())
        {
            // Finds the span of all dragged clips together; one of them still inside the view is
            // enough to skip the jump.
            auto s = moves.front().newStart;
            auto e = moves.front().newEnd;
            for (const auto& move : moves)
            {
                s = std::min (s, move.newStart);
                e = std::max (e, move.newEnd);
            }
            // The ends are exclusive: in a view from 10000 to 20000, clips from 20000 to 25000
            // count as outside and the view start jumps to 20000.
            if (s <= e && ((double) e <= viewStart || (double) s >= viewStart + viewLength))
            {
                // The dragged clips left the view (a jump of the pointer): bring them back.
                const auto target = (double) std::max<int64_t> (0, s);
                if (target != viewStart)
                {
                    state.setViewStartSampleF (target);
                    // The clips are placed relative to the pointer, and the pointer now stands
                    // over another part of the timeline.
                    dragController.updateDragFromPosition (*lastDragPointer, *this);
                    updateClipDragVisuals();
                }
                anchorActive = false;
                return;
            }
        }
    }

    bool scrolledHorizontally = false;
    const auto x = pointer->x;
    const auto zone = trackcontentpanel::horizontalZoneShare * width;
    // In a panel 1000 px wide the zones are 100 px: x up to 100 gives side 0, x from 900 gives
    // side 1, anything between gives -1.
    const auto side = x <= zone ? 0 : (x >= width - zone ? 1 : -1);
    if (side < 0)
    {
        anchorActive = false;
    }
    else if (! anchorActive || anchorSide != side)
    {
        // The first tick in a zone just records where the pointer stands. Scrolling starts once it
        // moves further outwards, so a gesture that begins near an edge does not run away.
        anchorX = x;
        anchorSide = side;
        anchorActive = true;
    }
    else
    {
        const auto depth = x - anchorX;
        if ((side == 0 && depth < 0.0f) || (side == 1 && depth > 0.0f))
        {
            // The speed grows with the depth beyond the anchor and with the zoom. With 480000
            // samples across 1000 px and a pointer 10 px past the anchor, a tick scrolls 480 * 10
            // * 0.3 = 1440 samples.
            const auto delta =
                std::round (viewLength / (double) width * (double) depth * trackcontentpanel::horizontalScrollGain);
            const auto newStart = std::max (0.0, viewStart + delta);
            // At the start of the timeline the clamped value equals the current one. Nothing is
            // written then, and the step does not count as a scroll.
            if (delta != 0.0 && newStart != viewStart)
            {
                state.setViewStartSampleF (newStart);
                scrolledHorizontally = true;
            }
        }
    }

    // The short circuit keeps vertical scrolling to clip drags, the only gesture here with a real
    // y coordinate.
    const auto scrolledVertically = drag && scrollVerticallyDuringDrag (*pointer);

    if (drag && (scrolledHorizontally || scrolledVertically))
    {
        dragController.updateDragFromPosition (*lastDragPointer, *this);
        updateClipDragVisuals();
    }
    if (! scrolledHorizontally)
        return;
    if (trim && lastTrimPointerX.has_value() && trimController.getPreview().has_value())
    {
        // Copied, because updatePreview below may replace the preview from which its arguments are
        // read.
        const auto preview = *trimController.getPreview();
        // A new mapper is needed, since the one above was made before the view start changed.
        const auto scrolledMapper = ViewRangeMapper::createChecked (edit, width);
        if (scrolledMapper.isValid())
        {
            const auto sample = scrolledMapper.xToSample (*lastTrimPointerX);
            if (trimController.updatePreview (preview.trackId, preview.clipId, sample, preview.trimHead,
                                              preview.trimFade))
                updateClipTrimVisuals();
        }
    }
    if (range)
        selectionManager.refreshSelectionHoverFromStoredMouseX();
}

// Scrolls the enclosing viewport by up to 12 px a tick and returns whether it moved. It does
// nothing outside a viewport or when the content fits into it.
bool TrackContentPanel::scrollVerticallyDuringDrag (juce::Point<float> pointer)
{
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    if (viewport == nullptr)
        return false;
    auto* viewed = viewport->getViewedComponent();
    if (viewed == nullptr)
        return false;
    const auto viewHeight = viewport->getViewHeight();
    const auto maxScroll = viewed->getHeight() - viewHeight;
    if (viewHeight < 1 || maxScroll < 1)
        return false;

    // Moves the pointer from panel to content coordinates, the same ones in which the view
    // position is given.
    const auto y = pointer.y + (float) viewed->getLocalPoint (this, juce::Point<int>()).y;
    const auto viewY = (float) viewport->getViewPositionY();
    // A tenth of the view height but no less than 24 px: 60 px in a view of 600, 24 px in a view
    // of 200.
    const auto zone = std::max (0.1f * (float) viewHeight, 24.0f);
    float t = 0.0f;
    float direction = 0.0f;
    if (y <= viewY + zone)
    {
        // Runs from 0 at the inner edge of the zone to 1 at the viewport's edge, and beyond 1
        // outside it. With the view at 100 and a zone of 60, a pointer at 130 gives 0.5 and so 6
        // px upwards.
        t = (viewY + zone - y) / zone;
        direction = -1.0f;
    }
    else if (y >= viewY + (float) viewHeight - zone)
    {
        t = (y - (viewY + (float) viewHeight - zone)) / zone;
        direction = 1.0f;
    }
    else
    {
        return false;
    }

    const auto speed = juce::jlimit (0.0f, 1.0f, t) * trackcontentpanel::verticalMaxStepPixels;
    // At least one pixel, as a smaller step could round to 0 and the scroll would stall just
    // inside the zone.
    const auto step = direction * (speed > 1.0f ? speed : 1.0f);
    const auto newY = juce::jlimit (0, maxScroll, viewport->getViewPositionY() + (int) std::lround (step));
    // Already at the end of the range: reporting false spares the caller a pointless update of the
    // drag.
    if (newY == viewport->getViewPositionY())
        return false;
    viewport->setViewPosition (viewport->getViewPositionX(), newY);
    return true;
}

//==============================================================================
std::optional<juce::Rectangle<int>> TrackContentPanel::getMoveSelectedClipsPopupTarget() const
{
    const auto mapper = ViewRangeMapper::fromComponent (edit, *this);
    if (! mapper.isValid())
        return std::nullopt;

    const auto width = getWidth();
    const auto cursorX = (int) std::lround (mapper.sampleToX (edit.getEditState().getCursorSample()));
    // A cursor outside the view pins the popup to the nearest edge: in a panel 800 px wide, -50
    // becomes 0 and 1000 becomes 799. The width check keeps the upper limit from falling below the
    // lower one.
    const auto anchorXPixels = width < 2 ? 0 : juce::jlimit (0, width - 1, cursorX);

    auto anchorY = 0;
    const auto selected = selectionManager.getSelectedTrackIds();
    if (! selected.empty())
        if (const auto* lane = findLane (selected.front()))
            anchorY = std::max (0, lane->getY() - 4);

    return juce::Rectangle<int> (anchorXPixels - 1, anchorY, 2, 2);
}

void TrackContentPanel::showMoveSelectedClipsInputPopup (const juce::String& title,
                                                         std::function<void (int64_t)> onCommit)
{
    if (! onCommit)
        return;
    // Without a valid view range there is no place to point at, so the popup is not opened and the
    // callback is not run.
    const auto target = getMoveSelectedClipsPopupTarget();
    if (! target.has_value())
        return;

    TextEditTooltipCallout::Config config;
    config.title = title;
    config.value = "00:00:00:00";
    config.inputPolicy = std::make_shared<TimecodeInputPolicy>();
    config.selectAllOnOpen = false;
    config.commitOnFocusLost = false;
    // Captures the edit and not the panel, so the popup may outlive the panel but not the edit.
    // The rates are read at commit time, and text that does not parse commits nothing.
    config.onCommit = [&editRef = edit, commit = std::move (onCommit)] (const juce::String& text)
    {
        const auto& state = editRef.getEditState();
        if (const auto samples =
                Timecode::parseTimecodeToSamples (text, state.getProjectSampleRate(), (double) state.getFrameRate()))
            commit (*samples);
    };
    TextEditTooltipCallout::showAtScreenBounds (localAreaToGlobal (*target), getParentComponent(), std::move (config));
}

bool TrackContentPanel::selectTimeRangeFromSelectedClips()
{
    // Returns false with the time selection untouched when none of the selected clips can be
    // found.
    const auto range = SelectedClipRangeResolver::resolve (edit, clipSelectionManager.getSelectedClips());
    if (! range.has_value())
        return false;
    applyTimeSelectionRange (range->first, range->second);
    return true;
}

void TrackContentPanel::applyTimeSelectionRange (int64_t a, int64_t b)
{
    // Gives a range that starts at 0 or later and does not run backwards: -100 and 300 become 0 to
    // 300, while 500 and 200 become an empty range at 500.
    const auto start = std::max<int64_t> (0, a);
    selectionManager.setSelectionRangeFromCommand (start, std::max (start, b));
}

//==============================================================================
std::unordered_map<juce::String, TrackMoveReachabilityResolver::Reachability, TrackIdHash>
TrackMoveReachabilityResolver::resolve (const Edit& edit, const std::vector<EditState::SelectedClip>& clips)
{
    const auto& trackMap = edit.getTrackMap();
    // Collects the distinct channel counts of the source tracks; clips without a known track do
    // not contribute.
    std::set<int> counts;
    for (const auto& clip : clips)
    {
        if (clip.trackId.isEmpty())
            continue;
        const auto it = trackMap.find (clip.trackId);
        if (it != trackMap.end() && it->second != nullptr)
            counts.insert (getChannelCount (it->second->getFormat()));
    }
    // There is a target format only if all the counted tracks agree: two stereo tracks give 2, a
    // mono and a stereo track give none.
    const auto target = counts.size() == 1 ? std::optional<int> (*counts.begin()) : std::nullopt;

    std::unordered_map<juce::String, Reachability, TrackIdHash> result;
    result.reserve (edit.getTracks().size());
    for (const auto& track : edit.getTracks())
    {
        if (track == nullptr)
            continue;
        const auto hosts = canHostAudioClips (*track);
        // Without a common channel count, tracks that can host clips stay neutral and the others
        // are unreachable. With one, a hosting track must match it exactly to be reachable.
        auto reach = hosts ? Reachability::Neutral : Reachability::Unreachable;
        if (target.has_value())
            reach = hosts && getChannelCount (track->getFormat()) == *target ? Reachability::Reachable
                                                                             : Reachability::Unreachable;
        result[track->getId()] = reach;
    }
    return result;
}

// Returns the smallest range that covers all the selected clips it finds, gaps included: clips at
// 1000 to 2000 and 5000 to 6000 give 1000 to 6000. No clip found gives no range.
std::optional<std::pair<int64_t, int64_t>>
SelectedClipRangeResolver::resolve (const Edit& edit, const std::vector<EditState::SelectedClip>& clips)
{
    std::optional<std::pair<int64_t, int64_t>> range;
    const auto& trackMap = edit.getTrackMap();
    for (const auto& selected : clips)
    {
        if (selected.trackId.isEmpty())
            continue;
        const auto it = trackMap.find (selected.trackId);
        if (it == trackMap.end())
            continue;
        // A null track and a track of another type both give null here and are skipped.
        const auto* audioTrack = dynamic_cast<const AudioTrack*> (it->second.get());
        if (audioTrack == nullptr)
            continue;
        for (const auto& clip : audioTrack->getClips())
        {
            if (clip == nullptr || clip->getId() != selected.clipId)
                continue;
            // The part of a clip before the start of the timeline is cut off, and the end is kept
            // from falling below the start: a clip from -500 to -100 counts as 0 to 0.
            const auto s = std::max<int64_t> (0, clip->getSessionStartSample());
            const auto e = std::max (s, clip->getSessionEndSample());
            range = range.has_value() ? std::make_pair (std::min (range->first, s), std::max (range->second, e))
                                      : std::make_pair (s, e);
            // Leaves just the search through this track's clips; the outer loop goes on with the
            // next selected clip.
            break;
        }
    }
    return range;
}
