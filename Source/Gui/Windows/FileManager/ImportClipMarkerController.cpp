/*
 * Keeps a list of sample positions and turns mouse events into selecting and dragging them. The
 * view range feeds the mapper, which converts positions to x for hit tests and pointer x back to
 * samples for drags. A drag runs start, update, end: the start records the marker's index and the
 * pointer's x, and the later steps do nothing without it. Every path that selects a marker first
 * unselects the rest, so at most one is selected.
 */
#include "Gui/Windows/FileManager/ImportClipMarkerController.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float markerDragThreshold = 2.0f;
} // namespace

void ImportClipMarkerController::setViewRange (uint64_t start, uint64_t end, int width)
{
    if (end < start || width < 0)
        return;
    // Clamped before the cast: an unsigned value above the signed maximum would otherwise turn
    // negative.
    const auto limit = (uint64_t) std::numeric_limits<int64_t>::max();
    mapper.setRange ((int64_t) std::min (start, limit), (int64_t) std::min (end, limit), width);
}

void ImportClipMarkerController::clearMarkers()
{
    markers.clear();
    endDrag();
}

bool ImportClipMarkerController::addMarkerAtCurrentPosition (uint64_t sample)
{
    unselectAll();
    markers.push_back ({(int64_t) std::min (sample, (uint64_t) std::numeric_limits<int64_t>::max()), true});
    return true;
}

void ImportClipMarkerController::clearSelection()
{
    unselectAll();
}

std::optional<int64_t> ImportClipMarkerController::getSelectedMarkerSamplePosition() const
{
    for (const auto& marker : markers)
        if (marker.selected)
            return marker.samplePosition;
    return std::nullopt;
}

bool ImportClipMarkerController::deleteSelectedMarkerBySamplePosition()
{
    const auto selected = getSelectedMarkerSamplePosition();
    if (! selected.has_value())
        return false;
    const auto before = markers.size();
    // The position is captured by value because erasing shifts the markers while the predicate
    // still runs.
    std::erase_if (markers, [p = *selected] (const Marker& m) { return m.samplePosition == p; });
    unselectAll();
    endDrag(); // the dragged index may name another marker now
    return markers.size() != before;
}

bool ImportClipMarkerController::selectNextMarker()
{
    if (markers.empty())
        return false;

    std::optional<size_t> chosen;
    if (const auto current = getSelectedMarkerSamplePosition())
    {
        // The strict comparison makes markers at one position a single stop. With 500, 100, 500,
        // 900 and 100 selected, the steps go to the first 500, then 900, then wrap to 100.
        for (size_t i = 0; i < markers.size(); ++i)
            if (markers[i].samplePosition > *current
                && (! chosen || markers[i].samplePosition < markers[*chosen].samplePosition))
                chosen = i;
        if (! chosen)
            for (size_t i = 0; i < markers.size(); ++i)
                if (! chosen || markers[i].samplePosition < markers[*chosen].samplePosition)
                    chosen = i;
    }
    else
        chosen = 0;

    unselectAll();
    markers[*chosen].selected = true;
    return true;
}

std::optional<size_t> ImportClipMarkerController::findFocusedMarkerIndex (const juce::MouseEvent& event) const
{
    if (! mapper.isValid() || event.eventComponent == nullptr)
        return std::nullopt;
    // In a component 100 px high the centre is at y 92, so the handle spans 84 to 100. Where
    // handles overlap, the marker added earlier wins.
    const auto centreY = (float) event.eventComponent->getHeight() - handleHalfSize;
    for (size_t i = 0; i < markers.size(); ++i)
    {
        const auto x = mapper.sampleToX (markers[i].samplePosition);
        if (std::abs (event.position.x - x) <= handleHalfSize && std::abs (event.position.y - centreY) <= handleHalfSize)
            return i;
    }
    return std::nullopt;
}

bool ImportClipMarkerController::isFocusingMarker (const juce::MouseEvent& event) const
{
    return findFocusedMarkerIndex (event).has_value();
}

bool ImportClipMarkerController::selectMarkerAt (const juce::MouseEvent& event)
{
    unselectAll();
    const auto hit = findFocusedMarkerIndex (event);
    if (hit.has_value())
        markers[*hit].selected = true;
    return hit.has_value();
}

bool ImportClipMarkerController::handleDragStart (const juce::MouseEvent& event)
{
    const auto hit = findFocusedMarkerIndex (event);
    if (! hit.has_value())
        return false;
    unselectAll();
    markers[*hit].selected = true;
    // An index stays right when markers are appended during a drag; deleting or clearing ends the
    // drag because it would go stale.
    draggedIndex = hit;
    dragging = true;
    moved = false;
    dragStartX = event.position.x;
    return true;
}

bool ImportClipMarkerController::handleDragUpdate (const juce::MouseEvent& event)
{
    if (! dragging || ! draggedIndex.has_value() || ! dragStartX.has_value() || *draggedIndex >= markers.size())
        return false;
    // Only horizontal travel counts, and a smaller move still returns true because the drag is
    // active. Once moved is set it stays set, so returning near the start keeps moving the marker.
    if (! moved && std::abs (event.position.x - *dragStartX) < markerDragThreshold)
        return true;
    moved = true;
    const auto sample = sampleAt (event);
    if (! sample.has_value())
        return false;
    markers[*draggedIndex].samplePosition = *sample;
    return true;
}

bool ImportClipMarkerController::handleDragEnd (const juce::MouseEvent& event)
{
    if (! dragging)
        return false;
    bool result = false;
    // If the release point gives no valid sample, the marker stays where the last update put it
    // and the result is false.
    if (moved)
        result = moveSelectedMarkerToEvent (event);
    else
        result = selectMarkerAt (event);
    // Comes last because the move above still needs the dragged index.
    endDrag();
    return result;
}

bool ImportClipMarkerController::moveSelectedMarkerToEvent (const juce::MouseEvent& event)
{
    if (! draggedIndex.has_value() || *draggedIndex >= markers.size())
        return false;
    const auto sample = sampleAt (event);
    if (! sample.has_value())
        return false;
    markers[*draggedIndex].samplePosition = *sample;
    return true;
}

void ImportClipMarkerController::unselectAll()
{
    for (auto& marker : markers)
        marker.selected = false;
}

void ImportClipMarkerController::endDrag()
{
    dragging = false;
    dragStartX.reset();
    draggedIndex.reset();
    moved = false;
}

std::optional<int64_t> ImportClipMarkerController::sampleAt (const juce::MouseEvent& event) const
{
    const auto sample = mapper.xToSample (event.position.x);
    // Refusing negative samples here keeps dragged markers from ever storing one.
    if (sample < 0)
        return std::nullopt;
    return sample;
}
