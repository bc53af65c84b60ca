#include "Gui/Components/Common/ui/CurveEditorPreviewStore.h"

#include <algorithm>

void CurveEditorPreviewStore::setPreviewPoints (PreviewMap previews)
{
    SeriesIdSet changed;
    for (const auto& entry : previewsBySeries)
        changed.insert (entry.first);
    for (const auto& entry : previews)
        changed.insert (entry.first);

    // The whole map is replaced, so a series that drops out of the preview is reported too.
    previewsBySeries = std::move (previews);
    notify (changed);
}

void CurveEditorPreviewStore::clear()
{
    if (previewsBySeries.empty())
        return;

    SeriesIdSet changed;
    for (const auto& entry : previewsBySeries)
        changed.insert (entry.first);
    previewsBySeries.clear();
    notify (changed);
}

std::optional<std::vector<CurveEditorHitTest::Point>>
CurveEditorPreviewStore::getPreviewPoints (const juce::String& seriesId) const
{
    const auto found = previewsBySeries.find (seriesId);
    if (found == previewsBySeries.end())
        return std::nullopt;
    return found->second;
}

void CurveEditorPreviewStore::addListener (Listener* listener)
{
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void CurveEditorPreviewStore::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void CurveEditorPreviewStore::notify (const SeriesIdSet& changed)
{
    // A listener may remove itself or another one from its callback: walk a copy and skip
    // those that have gone since.
    const auto snapshot = listeners;
    for (auto* listener : snapshot)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->curveEditorPreviewStoreChanged (changed);
}
