/*
 * Keeps one header per visible track and stacks the headers into a column. A new hierarchy
 * revision reaches valueTreePropertyChanged, which calls resized; that drops headers of tracks no
 * longer visible, makes the missing ones, places them and re-reads their names. Drags on a header
 * come back through callbacks into the reorder controller, which asks the panel for header bounds
 * and draws on the overlay. The header map and the metering registry must change together, because
 * the registry holds plain pointers to headers that the map keeps alive.
 */
#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Track/TrackHeader/TrackHeader.h"
#include "Gui/Components/Track/TrackHeader/TrackHeaderReorder.h"
#include "Model/Edit.h"
#include "Model/Track.h"
#include "Model/TrackDisplayController.h"

#include <algorithm>
#include <unordered_set>

TrackHeaderPanel::TrackHeaderPanel (Edit& e, SelectionManager& selection, TrackCommandManager& commands,
                                    MeteringProvider* meteringProvider, PlaybackUiRefreshController& refreshController)
    : edit (e), selectionManager (selection), trackCommandManager (commands)
{
    reorderOverlay = std::make_unique<TrackHeaderReorderOverlay>();
    reorderOverlay->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*reorderOverlay);

    // The controller gets the header lookup and the four overlay actions as callbacks that capture
    // the panel, so the destructor drops it before the overlay.
    reorderController = std::make_unique<TrackHeaderReorderController> (
        edit, selectionManager, [this] (const juce::String& id) { return getHeaderBoundsByTrackId (id); },
        [this] (int y) {
            if (reorderOverlay != nullptr)
                reorderOverlay->setInsertionLineY (y);
        },
        [this] {
            if (reorderOverlay != nullptr)
                reorderOverlay->clearInsertionLine();
        },
        [this] (juce::Rectangle<int> bounds) {
            if (reorderOverlay != nullptr)
                reorderOverlay->setFolderHighlightBounds (bounds);
        },
        [this] {
            if (reorderOverlay != nullptr)
                reorderOverlay->clearFolderHighlight();
        });

    // These headers are made hidden and without bounds; the next resized() places and shows them.
    for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
        getOrCreateTrackHeader (track);

    edit.getEditState().getRoot().addListener (this);
    meterController = std::make_unique<TrackHeaderLevelMeterController> (&edit, meteringProvider, meteringRegistry,
                                                                         refreshController);
}

TrackHeaderPanel::~TrackHeaderPanel()
{
    // Listening stops first, so no tree change can start a layout on a half-dismantled panel. The
    // meter controller goes before the registry it refers to is cleared, and the registry is
    // cleared before the headers its pointers lead to are freed.
    edit.getEditState().getRoot().removeListener (this);
    meterController.reset();
    meteringRegistry.clear();
    reorderController.reset();
    reorderOverlay.reset();
    // Callers may still share ownership of a header, so each one is detached here rather than left
    // to its own destruction.
    for (auto& [id, header] : headers)
        removeChildComponent (header.get());
    headers.clear();
}

void TrackHeaderPanel::setOnTrackHeightsChanged (std::function<void()> callback)
{
    onTrackHeightsChanged = std::move (callback);
}

void TrackHeaderPanel::setShowsEmbeddedRulerTitle (bool shows)
{
    if (shows == embeddedRulerTitleShown)
        return;
    embeddedRulerTitleShown = shows;
    // The panel's size has not changed, so JUCE would not call resized() by itself, yet every
    // header has to move by the ruler's height.
    resized();
    repaintWithLog (__func__);
}

void TrackHeaderPanel::refreshTrackNames()
{
    // A visible track without a header gets one here, which stays hidden until the next layout.
    for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
        if (const auto header = getOrCreateTrackHeader (track))
            header->setTrackName (track->getName());
}

std::optional<juce::Rectangle<int>> TrackHeaderPanel::getHeaderBoundsByTrackId (const juce::String& trackId) const
{
    const auto it = headers.find (trackId);
    if (it == headers.end())
        return std::nullopt;
    // A header not laid out yet gives an empty rectangle rather than no value; no y lies inside
    // it, so the reorder hit test passes over it.
    return it->second->getBounds();
}

std::shared_ptr<TrackHeader> TrackHeaderPanel::getOrCreateTrackHeader (const std::shared_ptr<Track>& track)
{
    if (track == nullptr)
        return nullptr;
    if (const auto it = headers.find (track->getId()); it != headers.end())
        return it->second;

    // The callback reads the member when it fires, so a callback set later still reaches
    // headers made before.
    auto header = std::make_shared<TrackHeader> (*track, edit, selectionManager, trackCommandManager, [this] {
        if (onTrackHeightsChanged)
            onTrackHeightsChanged();
    });
    // The header only reports the gesture; the controller decides what it means. The null checks
    // make a late gesture do nothing once the destructor has reset the controller.
    header->setOnReorderDragStart ([this] (const juce::String& id, int y) {
        if (reorderController != nullptr)
            reorderController->startDrag (id, y);
    });
    header->setOnReorderDragMove ([this] (int y) {
        if (reorderController != nullptr)
            reorderController->updateDrag (y);
    });
    header->setOnReorderDragEnd ([this] {
        if (reorderController != nullptr)
            reorderController->finishDrag();
    });
    header->setOnReorderDragCancel ([this] {
        if (reorderController != nullptr)
            reorderController->cancelDrag();
    });
    // Shown by the layout once it has an area: on a showing window every component that
    // moves asks the X server whether the window is minimised, so a header laid out while
    // hidden lays out its children without a round trip each.
    addChildComponent (*header);
    // The registry stores a plain pointer, so whoever erases the header from the map must
    // unregister it too, as resized() and the destructor do.
    meteringRegistry.registerTrackHeader (track->getId(), *header);
    headers.emplace (track->getId(), header);
    return header;
}

void TrackHeaderPanel::resized()
{
    const auto& visible = edit.getTrackDisplayController().getVisibleTracksInOrder();
    // With the ids in a set, the sweep below needs one lookup per header instead of a scan of the
    // visible list.
    std::unordered_set<juce::String, TrackIdHash> visibleIds;
    visibleIds.reserve (visible.size());
    for (const auto& track : visible)
        if (track != nullptr)
            visibleIds.insert (track->getId());

    for (auto it = headers.begin(); it != headers.end();)
    {
        if (visibleIds.count (it->first) != 0)
        {
            ++it;
            continue;
        }
        // Unregistering reads the key through the iterator, so it has to come before erase, which
        // frees the key and returns the next position.
        removeChildComponent (it->second.get());
        meteringRegistry.unregisterTrackHeader (it->first);
        it = headers.erase (it);
    }

    auto area = getLocalBounds();
    if (embeddedRulerTitleShown)
        area.removeFromTop (std::min (getHeight(), edit.getEditState().getTimelineHeight()));
    for (const auto& track : visible)
        if (const auto header = getOrCreateTrackHeader (track))
        {
            // Example: in a 150 pixel panel with a 40 pixel ruler, tracks of 60 and 80 get y 40 to
            // 100 and y 100 to 150, the second cut to the 50 pixels left. Tracks after that get no
            // height. The cast drops fractions, so a height of 60.7 takes 60 pixels.
            header->setBounds (area.removeFromTop (std::min (area.getHeight(), (int) track->getHeight())));
            // A header the column has no room for yet stays hidden until a layout gives it
            // some (a column about to grow lays its new headers out twice).
            if (! header->getBounds().isEmpty())
                header->setVisible (true);
        }

    reorderOverlay->setBounds (getLocalBounds());
    // Headers made in this layout were added on top of the overlay, so it is raised again each
    // time; false keeps it from taking the keyboard focus.
    reorderOverlay->toFront (false);
    refreshTrackNames();
}

void TrackHeaderPanel::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("TrackHeaderPanel", *this, g);
    const auto bounds = getLocalBounds();
    g.setColour (juce::Colour (0xff0d0b0e));
    g.fillRoundedRectangle (bounds.toFloat(), 6.0f);

    if (! embeddedRulerTitleShown)
        return;
    const auto timelineHeight = edit.getEditState().getTimelineHeight();
    const auto h = std::min (getHeight(), timelineHeight);
    g.setColour (juce::Colour (0xff8e8694));
    g.setFont (Fonts::h3 (Fonts::bold));
    // The text is inset by 8 pixels on both sides, so a width of 200 leaves 184; the lower limits
    // keep the size from going negative on a panel narrower than 16 pixels.
    g.drawText ("Ruler", juce::Rectangle<int> (bounds.getX() + 8, bounds.getY() - 2, std::max (bounds.getWidth() - 16, 0), std::max (h, 0)),
                juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0xff2a262e));
    // The line sits at the ruler's lower edge: a timeline height of 40 puts it at y 39, just above
    // the first header.
    g.drawLine (0.0f, (float) timelineHeight - 1.0f, (float) getWidth(), (float) timelineHeight - 1.0f, 1.0f);
}

void TrackHeaderPanel::repaintWithLog (const char* function)
{
    // The file and line logged are those of this helper, so the caller passes its own name to tell
    // the repaints apart.
    debug::repaint::log ("TrackHeaderPanel", *this, getLocalBounds(), __FILE__, __LINE__, function);
    repaint();
}

void TrackHeaderPanel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // A listener on the root also hears property changes in the whole subtree; without this filter
    // any edit to the model would lay the column out again.
    if (property != EditState::kTrackHierarchyRevisionId)
        return;
    resized();
    repaintWithLog (__func__);
}
