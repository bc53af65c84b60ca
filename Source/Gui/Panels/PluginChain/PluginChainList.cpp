/*
 * Shows an insert chain as a column of rows and turns clicks into callbacks, without changing the
 * chain itself. New rows replace the old data, get one fresh component each and are laid out from
 * the top, with the add button in the slot after them. A row component works on its own copies of
 * the presentation and of the callbacks, so a later change to either reaches it only through
 * another setRows. The list paints something itself only when it has neither rows nor a button.
 */
#include "Gui/Panels/PluginChain/PluginChainList.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/OutlineBounds.h"

#include <algorithm>

namespace
{
namespace chainlistcolours
{
    const juce::Colour openFill {0xff1a171c};
    const juce::Colour hoverFill {0xff332e38};
    const juce::Colour rowFill {0xff252129};
    const juce::Colour outline {0xff2a262e};
    const juce::Colour brightText {0xffe0dde3};
    const juce::Colour dimText {0xff8e8694};
    const juce::Colour unavailableText {0xffd7a256};
} // namespace chainlistcolours
} // namespace

//==============================================================================
PluginChainList::RowComponent::RowComponent (const RowPresentation& rowToShow,
                                             std::function<void (const juce::String&)> open,
                                             std::function<void (const juce::String&, const juce::Rectangle<int>&)> menu)
    : row (rowToShow), onOpen (std::move (open)), onMenu (std::move (menu))
{
}

void PluginChainList::RowComponent::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("PluginChainListRow", *this, g);
    using namespace chainlistcolours;
    // The open fill wins over the hover fill.
    g.setColour (row.isOpen ? openFill : hovered ? hoverFill : rowFill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (outlineBounds (getLocalBounds()), 6.0f, 1.0f);

    // A 36 px row leaves 28 px of text height after the 4 px inset: 16 for the name and 12 for the
    // second line.
    auto text = getLocalBounds().reduced (4);
    text.removeFromLeft (std::min (4, text.getWidth()));
    const bool unavailable = row.unavailableReason.isNotEmpty();
    g.setColour (row.canOpen && ! unavailable ? brightText : dimText);
    g.setFont (Fonts::p (12.0f, Fonts::regular));
    g.drawFittedText (row.name, text.removeFromTop (std::min (16, text.getHeight())), juce::Justification::centredLeft,
                      1);
    if (unavailable)
    {
        g.setColour (unavailableText);
        g.setFont (Fonts::p (11.0f, Fonts::regular));
        // One line, cut with an ellipsis: the tooltip holds the whole reason.
        g.drawFittedText ("Unavailable: " + row.unavailableReason, text, juce::Justification::centredLeft, 1);
    }
    else if (row.detail.isNotEmpty())
    {
        g.setColour (dimText);
        g.setFont (Fonts::p (11.0f, Fonts::regular));
        g.drawFittedText (row.detail, text, juce::Justification::centredLeft, 1);
    }
}

void PluginChainList::RowComponent::mouseEnter (const juce::MouseEvent&)
{
    // An open row keeps its own fill, so hovering needs no repaint. The flag cannot change while
    // the component lives, because new rows bring new components, so enter and exit agree.
    if (row.isOpen)
        return;
    hovered = true;
    repaint();
}

void PluginChainList::RowComponent::mouseExit (const juce::MouseEvent&)
{
    if (row.isOpen)
        return;
    hovered = false;
    repaint();
}

void PluginChainList::RowComponent::mouseUp (const juce::MouseEvent& event)
{
    if (event.mouseWasDraggedSinceMouseDown())
        return;

    // Copies: the callback may rebuild the list, and this row with it.
    const auto rowId = row.rowId;
    if (event.mods.isPopupMenu())
    {
        // The local copy keeps the function alive while it runs, even if the call destroys this
        // row and its member.
        if (auto menu = onMenu)
        {
            const auto position = event.getPosition();
            // A click at (50, 20) gives the rectangle from (49, 19) to (51, 21), centred on the
            // click. It is converted to screen coordinates before the call, while the row still
            // exists.
            menu (rowId, localAreaToGlobal (juce::Rectangle<int> (position.x - 1, position.y - 1, 2, 2)));
        }
        return;
    }

    if (row.canOpen)
        if (auto open = onOpen)
            open (rowId);
}

// JUCE shows no tip for an empty text, so only unavailable rows have one.
juce::String PluginChainList::RowComponent::getTooltip()
{
    return row.unavailableReason.isNotEmpty() ? "Unavailable: " + row.unavailableReason : juce::String();
}

//==============================================================================
PluginChainList::PluginChainList()
{
    addButton.onClick = [this]
    {
        // addEnabled is tested here as well, so a click asks for nothing while adding is off,
        // whatever the button draws.
        if (addEnabled && onAddPluginRequested)
            onAddPluginRequested (addButton.getScreenBounds());
    };
    // Matches addEnabled, which starts false; setCanAddPlugin changes both together.
    addButton.setState (RoundedButton::State::disabled);
    addAndMakeVisible (addButton);
}

PluginChainList::~PluginChainList() = default;

void PluginChainList::setRows (std::vector<RowPresentation> newRows)
{
    rows = std::move (newRows);
    rebuildRows();
    // Called directly because JUCE calls resized only when the size changes, and the new
    // components have no bounds yet. It must follow rebuildRows, which creates them.
    resized();
    repaint();
}

void PluginChainList::setCanAddPlugin (bool canAdd)
{
    addEnabled = canAdd;
    addButton.setVisible (showAddButton);
    addButton.setState (canAdd ? RoundedButton::State::normal : RoundedButton::State::disabled);
    repaint();
}

void PluginChainList::setShowAddButton (bool show)
{
    showAddButton = show;
    addButton.setVisible (show);
    resized();
    repaint();
}

// Three rows and the button make 4 slots: 36 * 4 + 8 * 3 = 168. No rows and no button still count
// as one slot, 36 px, which leaves room for the "No inserts" box.
int PluginChainList::getPreferredHeight() const
{
    const int slots = std::max (1, (int) rows.size() + (showAddButton ? 1 : 0));
    return rowHeight * slots + rowGap * (slots - 1);
}

void PluginChainList::resized()
{
    auto area = getLocalBounds();
    for (auto& row : rowComponents)
    {
        // Heights are cut to what is left. In a list 100 px high three rows get 36, 36 and 12 px,
        // and the button after them gets none.
        row->setBounds (area.removeFromTop (std::min (rowHeight, area.getHeight())));
        area.removeFromTop (std::min (rowGap, area.getHeight()));
    }
    addButton.setBounds (showAddButton ? area.removeFromTop (std::min (rowHeight, area.getHeight()))
                                       : juce::Rectangle<int>());
}

void PluginChainList::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("PluginChainList", *this, g);
    if (! rows.empty() || showAddButton)
        return;

    using namespace chainlistcolours;
    const auto box = outlineBounds (getLocalBounds());
    g.setColour (rowFill);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
    g.setColour (dimText);
    g.setFont (Fonts::p (11.0f, Fonts::regular));
    g.drawText ("No inserts", getLocalBounds(), juce::Justification::centred, false);
}

// Makes every row anew instead of updating it, so hover states are lost and references from
// getRowComponent become invalid. The old components are detached from the list before they are
// destroyed.
void PluginChainList::rebuildRows()
{
    for (auto& row : rowComponents)
        removeChildComponent (row.get());
    rowComponents.clear();

    for (const auto& row : rows)
    {
        auto component = std::make_unique<RowComponent> (row, onOpenPluginRequested, onRowMenuRequested);
        addAndMakeVisible (*component);
        rowComponents.push_back (std::move (component));
    }
}
