/*
 * Keeps a dialog's keyboard order as a flat list, plus the rows it was built from when there are
 * any. Setting either form replaces the order and stores raw pointers, so it must be set again
 * before a listed component is deleted. Queries test availability afresh, so enabling, disabling
 * or hiding a component needs no update here.
 */
#include "Gui/Components/Common/ui/FocusTraversalController.h"

#include <algorithm>

namespace focus_traversal_detail
{
void makeFocusable (const std::vector<juce::Component*>& components)
{
    for (auto* c : components)
        if (c != nullptr)
        {
            c->setWantsKeyboardFocus (true);
            c->setMouseClickGrabsKeyboardFocus (true);
        }
}

// The entry must not be null: callers test isAvailable first. Matching ancestors lets focus on an
// inner child count as its entry.
bool isSelfOrAncestor (const juce::Component* entry, const juce::Component* component)
{
    return entry == component || entry->isParentOf (component);
}
} // namespace focus_traversal_detail

bool FocusTraversalController::isAvailable (const juce::Component* component)
{
    return component != nullptr && component->isEnabled() && component->isShowing();
}

void FocusTraversalController::setRows (std::vector<std::vector<juce::Component*>> newRows)
{
    rows = std::move (newRows);
    order.clear();
    for (const auto& row : rows)
    {
        order.insert (order.end(), row.begin(), row.end());
        focus_traversal_detail::makeFocusable (row);
    }
}

void FocusTraversalController::setComponents (std::vector<juce::Component*> components)
{
    rows.clear();
    // Done before the move below, which takes the pointers out of components.
    focus_traversal_detail::makeFocusable (components);
    order = std::move (components);
}

void FocusTraversalController::focusFirst() const
{
    const auto found = std::find_if (order.begin(), order.end(), isAvailable);
    if (found != order.end())
        (*found)->grabKeyboardFocus();
}

juce::Component* FocusTraversalController::getFocusedTraversalComponent (juce::Component* component) const
{
    if (component == nullptr)
        return nullptr;
    // When one entry contains another, the earlier in the order wins.
    for (auto* entry : order)
        if (isAvailable (entry) && focus_traversal_detail::isSelfOrAncestor (entry, component))
            return entry;
    return nullptr;
}

juce::Component* FocusTraversalController::getNextComponent (juce::Component* current, bool backwards) const
{
    std::vector<juce::Component*> available;
    std::copy_if (order.begin(), order.end(), std::back_inserter (available), isAvailable);
    if (available.empty())
        return nullptr;

    if (auto* entry = getFocusedTraversalComponent (current))
    {
        // The entry passed isAvailable, so find cannot miss it.
        const auto index = (size_t) std::distance (available.begin(), std::find (available.begin(), available.end(), entry));
        const auto n = available.size();
        // Adding n before subtracting keeps the unsigned index from wrapping below zero: with
        // three available, going back from index 0 gives (0 + 3 - 1) % 3 = 2, and going forward
        // from 2 gives 0.
        return available[backwards ? (index + n - 1) % n : (index + 1) % n];
    }
    // Going backwards also starts at the front, not the end.
    return available.front();
}

juce::Component* FocusTraversalController::focusNext (juce::Component* current, bool backwards) const
{
    auto* next = getNextComponent (current, backwards);
    if (next != nullptr)
        next->grabKeyboardFocus();
    return next;
}

juce::Component* FocusTraversalController::focusRow (int rowIndex) const
{
    // A flat order has no rows, so every index fails here.
    if (rowIndex < 0 || rowIndex >= (int) rows.size())
        return nullptr;
    const auto& row = rows[(size_t) rowIndex];
    const auto found = std::find_if (row.begin(), row.end(), isAvailable);
    if (found == row.end())
        return nullptr;
    (*found)->grabKeyboardFocus();
    return *found;
}

int FocusTraversalController::getActiveRowIndex (juce::Component* component) const
{
    if (component == nullptr)
        return -1;
    for (size_t i = 0; i < rows.size(); ++i)
        for (auto* entry : rows[i])
            if (isAvailable (entry) && focus_traversal_detail::isSelfOrAncestor (entry, component))
                return (int) i;
    return -1;
}
