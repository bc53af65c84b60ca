#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class Edit;
class MeteringProvider;
class PlaybackUiRefreshController;
class SelectionManager;
class TrackCommandManager;

/** The column of track headers left of the track lanes: one header per visible track,
    stacked from the panel's top edge in display order, each as tall as its track. Scrolling
    the column is the owner's business.

    Message thread only. The edit, the managers, the refresh controller and the metering
    provider (when given) outlive the panel.
*/
class TrackHeaderPanel : public juce::Component, private juce::ValueTree::Listener
{
public:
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

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    struct Row
    {
        juce::String trackId;
        juce::String name;
        juce::Rectangle<int> bounds;
    };

    Edit& edit;
    SelectionManager& selectionManager;
    std::function<void()> onTrackHeightsChanged;
    bool embeddedRulerTitleShown = true;
    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackHeaderPanel)
};
