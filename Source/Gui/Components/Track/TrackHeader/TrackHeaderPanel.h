#pragma once

#include "Gui/Components/Track/TrackHeader/TrackHeaderMetering.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class Edit;
class MeteringProvider;
class PlaybackUiRefreshController;
class SelectionManager;
class Track;
class TrackCommandManager;
class TrackHeader;
class TrackHeaderReorderController;
class TrackHeaderReorderOverlay;

/** The column of track headers left of the track lanes: one header per visible track,
    stacked from the panel's top edge in display order, each as tall as its track. It owns
    what the headers share: the metering registry and the controller that feeds it from the
    refresh tick, the reorder controller with its preview overlay, and the callback through
    which a resized header asks the owner to lay out again. Scrolling the column is the
    owner's business.

    The panel is not a command target: "Rename" and "Delete" in a header's menu run the
    commands 0x2601 and 0x2308 on the first juce::ApplicationCommandTarget among the
    panel's parents, which must offer them.

    A layout is O(visible tracks). Message thread only. The edit, the managers, the refresh
    controller and the metering provider (when given) outlive the panel.
*/
class TrackHeaderPanel : public juce::Component, private juce::ValueTree::Listener
{
public:
    using Headers = std::map<juce::String, std::shared_ptr<TrackHeader>>;

    /** The metering provider may be null (no graph); the refresh controller is the 30 Hz
        clock that feeds the meters. */
    TrackHeaderPanel (Edit& edit, SelectionManager& selectionManager, TrackCommandManager& trackCommandManager,
                      MeteringProvider* meteringProvider, PlaybackUiRefreshController& refreshController);
    ~TrackHeaderPanel() override;

    /** Called after a header's resize drag changed track heights, so that the owner lays
        the lanes and headers out again. May be empty. */
    void setOnTrackHeightsChanged (std::function<void()> callback);

    /** With the title, the top min(height, timeline height) pixels show "Ruler" and the
        headers start below them. True after construction; a call with the current value
        does nothing. */
    void setShowsEmbeddedRulerTitle (bool shows);
    bool showsEmbeddedRulerTitle() const noexcept { return embeddedRulerTitleShown; }

    /** Re-reads the names of the visible tracks (after a rename). */
    void refreshTrackNames();

    /** The bounds of the track's header in panel coordinates; empty when it has none. */
    std::optional<juce::Rectangle<int>> getHeaderBoundsByTrackId (const juce::String& trackId) const;

    /** The track's header, made (and added as a child, hidden until a layout gives it an
        area) when needed; null for a null track. */
    std::shared_ptr<TrackHeader> getOrCreateTrackHeader (const std::shared_ptr<Track>& track);

    //==============================================================================
    const Headers& getHeaders() const noexcept { return headers; }
    const TrackHeaderMeteringRegistry& getMeteringRegistry() const noexcept { return meteringRegistry; }
    TrackHeaderLevelMeterController& getMeterController() noexcept { return *meterController; }
    TrackHeaderReorderController& getReorderController() noexcept { return *reorderController; }
    TrackHeaderReorderOverlay& getReorderOverlay() noexcept { return *reorderOverlay; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void repaintWithLog (const char* function);

    Edit& edit;
    SelectionManager& selectionManager;
    TrackCommandManager& trackCommandManager;
    std::function<void()> onTrackHeightsChanged;
    bool embeddedRulerTitleShown = true;
    Headers headers;
    std::unique_ptr<TrackHeaderReorderOverlay> reorderOverlay;
    std::unique_ptr<TrackHeaderReorderController> reorderController;
    TrackHeaderMeteringRegistry meteringRegistry;
    std::unique_ptr<TrackHeaderLevelMeterController> meterController;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackHeaderPanel)
};
