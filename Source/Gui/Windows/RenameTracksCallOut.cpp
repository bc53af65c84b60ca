/*
 * Turns the selected tracks into rows with a text field each, and the typed names into rename
 * requests. The constructor fills the models and rebuildRows makes one component per model, at the
 * same index. While the user types, the text lives in the row; syncModelsFromComponents brings it
 * back before commitRows builds the requests. Tab moves through the fields by way of
 * focusTraversal, which must be given the new fields whenever the rows are rebuilt.
 */
#include "Gui/Windows/RenameTracksCallOut.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/SvgFactory.h"

namespace rename_tracks_detail
{
const juce::Colour secondaryText { 0xff8e8694 };
const juce::Colour primaryText { 0xffe0dde3 };

std::unique_ptr<juce::Drawable> iconFor (TrackType type)
{
    switch (type)
    {
        case TrackType::Audio: return SvgFactory::load (SVG_Assets::audio, secondaryText);
        case TrackType::Aux:
        case TrackType::AuxBus: return SvgFactory::load (SVG_Assets::aux, secondaryText);
        case TrackType::Folder:
        case TrackType::GroupFolder: return SvgFactory::load (SVG_Assets::folder, secondaryText);
        // These types leave the switch and get the null below; paint then draws no icon, but the
        // name keeps its indent.
        case TrackType::Record:
        case TrackType::Unknown: break;
    }
    return nullptr;
}
} // namespace rename_tracks_detail

namespace rtd = rename_tracks_detail;

//==============================================================================
RenameTracksCallOut::RowComponent::RowComponent (RowModel modelToUse, std::function<void()> primary,
                                                 std::function<void()> secondary)
    : model (std::move (modelToUse)), onPrimary (std::move (primary)), onSecondary (std::move (secondary)),
      icon (rtd::iconFor (model.entry.type))
{
    newNameField.setFont (Fonts::p (12.0f, Fonts::regular));
    // Filled before onTextChange is set, so this first text is not written back to the model.
    newNameField.setContent (model.newName);
    newNameField.onTextChange = [this] { model.newName = newNameField.getText(); };
    newNameField.onReturnKey = [this]
    {
        // Either action may be empty, and calling an empty std::function would throw.
        if (onPrimary)
            onPrimary();
    };
    newNameField.onEscapeKey = [this]
    {
        if (onSecondary)
            onSecondary();
    };
    addAndMakeVisible (newNameField);
}

RenameTracksCallOut::RowComponent::~RowComponent() = default;

RenameTracksCallOut::RowModel RenameTracksCallOut::RowComponent::getModel() const
{
    // Works on a copy, so the row's own model stays as it is; the name comes straight from the
    // field.
    auto result = model;
    result.newName = newNameField.getText();
    return result;
}

juce::Font RenameTracksCallOut::RowComponent::labelFont() { return Fonts::p (12.0f, Fonts::regular); }

void RenameTracksCallOut::RowComponent::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("RenameTracksRow", *this, g);
    if (icon != nullptr)
        icon->drawWithin (g, iconBounds.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    const bool hasPath = model.entry.folderPath.isNotEmpty();
    g.setFont (Fonts::p (12.0f, Fonts::regular));
    g.setColour (rtd::primaryText);
    g.drawText (model.entry.currentName, nameBounds, juce::Justification::centredLeft, true);
    if (hasPath)
    {
        g.setFont (Fonts::p (11.0f, Fonts::regular));
        g.setColour (rtd::secondaryText);
        g.drawText (model.entry.folderPath, pathBounds, juce::Justification::centredLeft, true);
    }
    g.setFont (labelFont());
    g.setColour (rtd::secondaryText);
    g.drawText ("New name", labelBounds, juce::Justification::centred, false);
}

// Lays the row out from left to right: icon and texts, gap, label, gap, then the field with what
// remains. A row 600 wide has w = 584: the text column runs from 8 to 268, the label from 276 to
// 348, and the field starts at 356 with a width of 236, ending 8 pixels before the edge.
void RenameTracksCallOut::RowComponent::resized()
{
    const auto bounds = getLocalBounds();
    const int w = juce::jmax (0, bounds.getWidth() - 16);
    const int x0 = bounds.getX() + 8;
    const int cy = bounds.getY() + bounds.getHeight() / 2;

    iconBounds = { x0, cy - 7, juce::jmin (w, 14), 14 };
    // In a narrow row the text column takes the whole width: at w = 200 nothing is left, and the
    // label and field get a width of 0.
    const int textColumn = juce::jmin (w, 260);
    // The icon's 14 pixels and a gap of 4 make up the 18 taken off the text width below.
    const int textX = x0 + 14 + 4;
    const int textWidth = juce::jmax (0, textColumn - 18);
    nameBounds = { textX, cy - 12, textWidth, 24 };
    pathBounds = { textX, cy + 6, textWidth, 14 };

    // Each piece takes at most what is left and is then subtracted, so left cannot fall below
    // zero.
    int x = x0 + textColumn;
    int left = w - textColumn;
    const int gap1 = juce::jmin (8, left);
    x += gap1;
    left -= gap1;
    const int labelWidth = juce::jmin (72, left);
    labelBounds = { x, cy - 12, labelWidth, 24 };
    x += labelWidth;
    left -= labelWidth;
    const int gap2 = juce::jmin (8, left);
    x += gap2;
    left -= gap2;
    newNameField.setBounds (x, cy - 12, juce::jmax (0, left), 24);
}

//==============================================================================
RenameTracksCallOut::RenameTracksCallOut (std::vector<RowEntry> entries, OnRename onRenameToUse)
    : onRename (std::move (onRenameToUse))
{
    // The models must be complete before rebuildRows, which makes its rows from them. The new
    // names start empty.
    for (auto& entry : entries)
        models.push_back ({ std::move (entry), {} });
    rebuildRows();
}

RenameTracksCallOut::~RenameTracksCallOut() = default;

std::function<void()> RenameTracksCallOut::commitRows()
{
    // The requests are built from the models, so the fields' texts have to be copied into them
    // first.
    syncModelsFromComponents();
    if (onRename == nullptr)
        return {};
    // Captures copies of the callback and the requests, not this, so the call still works after
    // the panel is deleted.
    return [rename = onRename, requests = buildRequestsFromModels()] { rename (requests); };
}

RenameTracksCallOut::RowComponent* RenameTracksCallOut::getRow (int index) const
{
    return index >= 0 && index < (int) rows.size() ? rows[(size_t) index].get() : nullptr;
}

// The 12 is 6 pixels above the first row and 6 below the last: three rows need 3 x 52 + 12 = 168.
int RenameTracksCallOut::getRowsPreferredHeight() const { return (int) models.size() * rowHeight + 12; }

void RenameTracksCallOut::rebuildRows()
{
    // Takes the old rows out of the container before they are destroyed; on the constructor's call
    // there are none.
    for (auto& row : rows)
        getRowContainer().removeChildComponent (row.get());
    rows.clear();
    std::vector<std::vector<juce::Component*>> order;
    for (const auto& model : models)
    {
        auto row = std::make_unique<RowComponent> (model, deferredPrimaryAction(), deferredSecondaryAction());
        auto& field = row->getNewNameField();
        // The captured reference stays valid when the row is moved into the vector below: only the
        // pointer moves, not the component holding the field.
        field.onTabRequested = [this, &field] (bool back) { focusNextField (field, back); };
        order.push_back ({ &field });
        getRowContainer().addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }
    focusTraversal.setRows (std::move (order));
    // New rows have empty bounds, so the layout has to run again once they exist.
    resized();
}

void RenameTracksCallOut::syncModelsFromComponents()
{
    // Rows and models are paired by index, so with differing counts the models are left untouched.
    if (rows.empty() || rows.size() != models.size())
        return;
    for (size_t i = 0; i < rows.size(); ++i)
        models[i] = rows[i]->getModel();
}

std::vector<RenameTracksCommand::Request> RenameTracksCallOut::buildRequestsFromModels() const
{
    std::vector<RenameTracksCommand::Request> requests;
    for (const auto& model : models)
        requests.push_back ({ model.entry.trackId, model.newName });
    return requests;
}

void RenameTracksCallOut::focusNextField (juce::Component& current, bool backwards)
{
    // focusNext returns the component to scroll to; reveal ignores a null one.
    reveal (focusTraversal.focusNext (&current, backwards));
}

//==============================================================================
void RenameTracksCallOut::contentResize (juce::Rectangle<int> area)
{
    const int width = layOutRowList (area, getRowsPreferredHeight());
    // Row 2 starts at 6 + 52 x 2 = 110 and ends at 162, which leaves the lower margin of 6 in a
    // list of three.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, 6 + rowHeight * (int) i, width, rowHeight);
}

void RenameTracksCallOut::focusInitialField()
{
    // The fields are already known here, as the constructor's rebuildRows has passed them on.
    focusTraversal.focusFirst();
}
