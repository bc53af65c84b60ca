#include "Gui/Components/Track/TrackHeader/TrackHeaderPanel.h"

#include "Debug/PaintProbe.h"
#include "Editing/SelectionManager.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Model/Edit.h"
#include "Model/Track.h"
#include "Model/TrackDisplayController.h"

#include <algorithm>

TrackHeaderPanel::TrackHeaderPanel (Edit& e, SelectionManager& selection, TrackCommandManager&, MeteringProvider*,
                                    PlaybackUiRefreshController&)
    : edit (e), selectionManager (selection)
{
    edit.getEditState().getRoot().addListener (this);
}

TrackHeaderPanel::~TrackHeaderPanel()
{
    edit.getEditState().getRoot().removeListener (this);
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
    resized();
    repaint();
}

void TrackHeaderPanel::refreshTrackNames()
{
    for (auto& row : rows)
        if (auto it = edit.getTrackMap().find (row.trackId); it != edit.getTrackMap().end())
            row.name = it->second->getName();
    repaint();
}

std::optional<juce::Rectangle<int>> TrackHeaderPanel::getHeaderBoundsByTrackId (const juce::String& trackId) const
{
    for (const auto& row : rows)
        if (row.trackId == trackId)
            return row.bounds;
    return std::nullopt;
}

void TrackHeaderPanel::resized()
{
    rows.clear();
    auto area = getLocalBounds();
    if (embeddedRulerTitleShown)
        area.removeFromTop (std::min (getHeight(), edit.getEditState().getTimelineHeight()));
    for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
    {
        const auto h = std::min (area.getHeight(), (int) track->getHeight());
        rows.push_back ({track->getId(), track->getName(), area.removeFromTop (h)});
    }
}

void TrackHeaderPanel::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("TrackHeaderPanel", *this, g);
    g.setColour (juce::Colour (0xff0d0b0e));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setFont (Fonts::p (16.0f, Fonts::regular));
    for (const auto& row : rows)
    {
        if (row.bounds.isEmpty())
            continue;
        const auto card = row.bounds.reduced (0, 1);
        g.setColour (juce::Colour (0xff1a171c));
        g.fillRect (card);
        if (selectionManager.isSelected (row.trackId))
        {
            g.setColour (juce::Colour (0xffd7a256).withAlpha (0.3f));
            g.fillRect (card);
        }
        g.setColour (juce::Colour (0xffe0dde3));
        g.drawText (row.name, card.reduced (8, 0), juce::Justification::centredLeft, true);
    }
}

void TrackHeaderPanel::mouseDown (const juce::MouseEvent& event)
{
    for (const auto& row : rows)
    {
        if (! row.bounds.contains (event.getPosition()))
            continue;
        if (event.mods.isShiftDown())
            selectionManager.extendSelectionToTrack (row.trackId);
        else
            selectionManager.setSelection ({row.trackId});
        repaint();
        return;
    }
}

void TrackHeaderPanel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == EditState::kTrackHierarchyRevisionId)
    {
        resized();
        repaint();
    }
}
