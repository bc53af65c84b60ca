/*
 * Builds the stem toggles from one table and places them in a grid. The constructor fills two
 * arrays in step, a toggle and its stem at the same index, and recolouring relies on that pairing
 * to ask for the right colour.
 */
#include "Gui/Panels/HeaderBar/TrackFolderActivationPanel.h"

#include "Gui/Components/Track/TrackHeader/TrackHeaderStyle.h"
#include "Model/StemType.h"

TrackFolderActivationPanel::TrackFolderActivationPanel (const Edit* editToStore) : SecondaryContainer (editToStore)
{
    struct Spec
    {
        const char* label;
        StemType stem;
    };
    // The row order becomes the index order of getToggle, and toggleCount must match the number of
    // rows.
    const Spec specs[toggleCount] = {{"Dial", StemType::Dial},
                                     {"Foley", StemType::Foley},
                                     {"Amb", StemType::Ambience},
                                     {"Fx", StemType::Effects},
                                     {"Mus", StemType::Music}};
    const auto inactive = ui::style::resolveTrackHeaderStyle (TrackType::Audio, 0).toggleBackground;
    for (size_t i = 0; i < toggles.size(); ++i)
    {
        auto toggle = std::make_unique<RectToggleButton> (specs[i].label, defaultStemColor (specs[i].stem).withAlpha (0.8f));
        toggle->setInactiveBackground (inactive);
        toggle->setActive (true);
        addAndMakeVisible (*toggle);
        // The array owns the toggle; the panel as its parent only refers to it.
        toggles[i] = std::move (toggle);
        stems[i] = specs[i].stem;
    }
}

void TrackFolderActivationPanel::setStemColours (const std::function<juce::Colour (StemType)>& colourOf)
{
    // Calling an empty std::function would throw, so the colours stay as they are.
    if (! colourOf)
        return;
    for (size_t i = 0; i < toggles.size(); ++i)
        toggles[i]->setActiveBackground (colourOf (stems[i]).withAlpha (0.8f));
}

TrackFolderActivationPanel::~TrackFolderActivationPanel() = default;

void TrackFolderActivationPanel::resized()
{
    // Three columns and two rows with 12 px gaps; the first cell stays empty.
    const auto area = getContainerBounds();
    constexpr int gap = 12;
    // A width of 324 gives (324 - 24) / 3 = 100 per cell; below 24 the clamp prevents a negative
    // width.
    const int cellWidth = std::max (0, (area.getWidth() - 2 * gap) / 3);
    const int cellHeight = std::max (0, (area.getHeight() - gap) / 2);
    for (int i = 0; i < toggleCount; ++i)
    {
        // Index 0 goes to cell 1 (column 1, row 0), index 2 to cell 3 (column 0, row 1).
        const int cell = i + 1;
        const int column = cell % 3, row = cell / 3;
        toggles[(size_t) i]->setBounds (area.getX() + column * (cellWidth + gap), area.getY() + row * (cellHeight + gap),
                                        cellWidth, cellHeight);
    }
}
