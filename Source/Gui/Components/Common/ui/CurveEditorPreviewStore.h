#pragma once

#include "Gui/Components/Common/ui/CurveEditorHitTest.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/** The points a running curve preview shows, per series id, so that every view that shows
    one of those series can repaint it. Empty except while an adapter runs a preview.

    Message thread only; no locks. A listener removes itself before it goes. */
class CurveEditorPreviewStore
{
public:
    using PreviewMap = std::unordered_map<juce::String, std::vector<CurveEditorHitTest::Point>>;
    using SeriesIdSet = std::unordered_set<juce::String>;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The previews of these series appeared, changed or went. */
        virtual void curveEditorPreviewStoreChanged (const SeriesIdSet& changedSeriesIds) = 0;
    };

    /** Replaces every preview with the map and tells the listeners which series were in the
        old map or are in the new one; they are told even when that set is empty. */
    void setPreviewPoints (PreviewMap previews);

    /** Drops every preview and tells the listeners which series had one; nothing at all when
        the store is empty. */
    void clear();

    bool hasPreview() const noexcept { return ! previewsBySeries.empty(); }

    /** A copy of the series' preview points, or none. */
    std::optional<std::vector<CurveEditorHitTest::Point>> getPreviewPoints (const juce::String& seriesId) const;

    /** Listeners are called in the order added; a null pointer or one already present is ignored. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    //==============================================================================
    void notify (const SeriesIdSet& changed);

    PreviewMap previewsBySeries;
    // In the order added. Not the framework's list: this version of it calls the newest first.
    std::vector<Listener*> listeners;
};
