/*
 * Shows send rows as a grid of knobs, each with its name in a strip below it. setPresentation
 * stores the rows, refreshRows matches the number of knobs to them and hands each knob its row,
 * and resized lays the grid out. Knobs and rows are paired by position alone, so setRowValue and
 * setRowHeld take the row's index. A held knob parks a new configuration and value in pendingRow
 * until setRowHeld releases it.
 */
#include "Gui/Panels/Inspector/SendsComponent.h"

#include "Gui/Panels/Inspector/VolumeAndPan.h"

#include <algorithm>

SendsComponent::SendKnob::SendKnob()
{
    addAndMakeVisible (knob);
}

void SendsComponent::SendKnob::applyPresentation (const RowPresentation& row)
{
    label = row.label;
    isMixed = row.isMixed;
    knob.setLabel (std::nullopt);

    if (held)
    {
        // Configuring resets the value under the user's drag: wait for the release.
        pending = true;
        pendingRow = row;
    }
    else
    {
        knob.setConfig (row.knobConfig);
        knob.setValue (row.value);
    }

    // Callbacks are replaced even while the knob is held; only the configuration and value wait.
    knob.setOnGestureBegin (row.onGestureBegin);
    knob.setOnGestureUpdate (row.onGestureUpdate);
    knob.setOnGestureEnd (row.onGestureEnd);
    repaint();
}

void SendsComponent::SendKnob::resized()
{
    // Centres a cell of at most 64 x 76 and leaves its lowest 16 px to the name: a 100 x 76
    // component puts the knob at x 18, 64 x 60. paint repeats this arithmetic, so change both
    // together.
    const auto cellW = std::min (getWidth(), 64);
    const auto cellH = std::min (getHeight(), 76);
    const auto strip = std::min (getHeight(), 16);
    knob.setBounds ((getWidth() - cellW) / 2, (getHeight() - cellH) / 2, cellW, cellH - strip);
}

void SendsComponent::SendKnob::paint (juce::Graphics& g)
{
    const auto cellW = std::min (getWidth(), 64);
    const auto cellH = std::min (getHeight(), 76);
    const auto cellX = (getWidth() - cellW) / 2;
    const auto cellY = (getHeight() - cellH) / 2;
    const auto strip = std::min (getHeight(), 16);
    inspector::drawControlLabel (g, {cellX, cellY + cellH - strip, cellW, strip}, label, isMixed, cellX + cellW - 8);
}

//==============================================================================
SendsComponent::SendsComponent() : SecondaryContainer (nullptr)
{
    setTitle ("Sends");
}

SendsComponent::~SendsComponent() = default;

void SendsComponent::setPresentation (Presentation p)
{
    presentation = std::move (p);
    refreshRows();
    // The number of knobs can change while the bounds do not, so the layout is run explicitly.
    resized();
    repaint();
}

void SendsComponent::clearPresentation()
{
    presentation = {};

    for (auto& knob : knobs)
        removeChildComponent (knob.get());

    knobs.clear();
    resized();
    repaint();
}

void SendsComponent::setRowValue (int row, float value)
{
    if (row >= 0 && row < (int) knobs.size())
        knobs[(size_t) row]->knob.setValue (value);
}

void SendsComponent::setRowHeld (int row, bool held)
{
    if (row < 0 || row >= (int) knobs.size())
        return;

    auto& knob = *knobs[(size_t) row];
    knob.held = held;

    if (! held && knob.pending)
    {
        knob.pending = false;
        // Configuring resets the value, so the value must follow it.
        knob.knob.setConfig (knob.pendingRow.knobConfig);
        knob.knob.setValue (knob.pendingRow.value);
    }
}

int SendsComponent::getColumnCountForWidth (int width)
{
    // The container's 4 px inset and the grid's 8 px margin on each side.
    const int content = width - 24;
    // n cells with 8 px gaps take 72n - 8 px, hence the added 8: a width of 232 leaves 208, and
    // 216 / 72 gives 3 columns; 231 gives 2.
    return std::clamp ((content + 8) / (knobCellWidth + 8), 1, 3);
}

int SendsComponent::getPreferredHeightForWidth (int width) const
{
    const auto rows = (int) presentation.rows.size();

    if (rows == 0)
        return 44;

    const int columns = getColumnCountForWidth (width);
    // Rounds up: 5 rows in 2 columns make 3 grid rows, so 3 x 84 + 36 = 288. The 84 is resized's
    // 76 px row plus its 8 px gap.
    return std::max (1, (rows + columns - 1) / columns) * 84 + 36;
}

void SendsComponent::refreshRows()
{
    const auto count = presentation.rows.size();

    // Existing knobs are reused and surplus ones dropped from the end, so a held knob whose row
    // index remains survives a new presentation.
    while (knobs.size() < count)
    {
        knobs.push_back (std::make_unique<SendKnob>());
        addAndMakeVisible (*knobs.back());
    }

    while (knobs.size() > count)
    {
        removeChildComponent (knobs.back().get());
        knobs.pop_back();
    }

    for (size_t i = 0; i < count; ++i)
        knobs[i]->applyPresentation (presentation.rows[i]);
}

void SendsComponent::resized()
{
    juce::Grid grid;
    using Track = juce::Grid::TrackInfo;
    for (int column = getColumnCountForWidth (getWidth()); --column >= 0;)
        grid.templateColumns.add (Track (juce::Grid::Fr (1)));
    grid.autoRows = Track (juce::Grid::Px (76));
    grid.autoColumns = Track (juce::Grid::Fr (1));
    grid.columnGap = juce::Grid::Px (8);
    grid.rowGap = juce::Grid::Px (8);
    grid.justifyItems = juce::Grid::JustifyItems::stretch;
    grid.alignItems = juce::Grid::AlignItems::stretch;
    grid.justifyContent = juce::Grid::JustifyContent::stretch;
    grid.alignContent = juce::Grid::AlignContent::stretch;
    grid.autoFlow = juce::Grid::AutoFlow::row;

    for (auto& knob : knobs)
        grid.items.add (juce::GridItem (*knob));

    const auto area = getContainerBounds().reduced (8);
    grid.performLayout (area.withWidth (std::max (0, area.getWidth())).withHeight (std::max (0, area.getHeight())));
}
