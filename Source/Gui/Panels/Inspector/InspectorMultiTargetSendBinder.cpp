/*
 * Shows the sends that all target tracks have in common as rows of level knobs, matched by slot
 * and not by destination. The resolver builds the rows, applyRows merges them with the state of
 * the old ones, and the presentation hands the view callbacks that find their row by position.
 * Ticks reread values in the existing rows; a changed set of sends needs a refresh. Running
 * gestures live in a map outside the rows, so replacing the rows does not end them.
 */
#include "Gui/Panels/Inspector/InspectorMultiTargetSendBinder.h"

#include "Automation/NativeParameterKeys.h"
#include "Gui/Components/Track/Automation/IAutomationGestureInput.h"
#include "Gui/Panels/Inspector/SendsComponent.h"
#include "Model/Edit.h"
#include "Model/Send.h"
#include "Model/Track.h"

#include <algorithm>
#include <cmath>

std::vector<CommonTrackSendBinding> CommonTrackSendsResolver::resolve (const Edit& edit, const TargetTrackScope& scope) const
{
    if (scope.trackIds.empty())
        return {};

    std::vector<std::shared_ptr<Track>> targets;

    for (const auto& id : scope.trackIds)
    {
        auto track = TrackLookup::findTrackById (edit, id);

        // One target that cannot be found empties the result, as no send could then be common to
        // all.
        if (track == nullptr)
            return {};

        targets.push_back (std::move (track));
    }

    size_t slots = targets.front()->getSends().size();

    // The track with the fewest sends sets the limit: 3, 1 and 2 sends give one slot.
    for (const auto& track : targets)
        slots = std::min (slots, track->getSends().size());

    std::vector<CommonTrackSendBinding> result;

    for (size_t slot = 0; slot < slots; ++slot)
    {
        std::vector<ParameterId> ids;
        juce::StringArray names;
        bool usable = true;

        for (const auto& track : targets)
        {
            const auto destination = track->getSends()[slot]->getDestination().lock();

            // A destination that no longer exists on one target rules out this slot for all of
            // them. Later slots are still tried, so with slot 1 ruled out the rows can carry send
            // indices 0 and 2; a row's position and its send index are different numbers.
            if (destination == nullptr)
            {
                usable = false;
                break;
            }

            // The key contains the destination's id, so one slot may use a different key on each
            // target.
            ids.push_back (ParameterId::fromTrackId (track->getId(), NativeParameterKeys::sendVolume (destination->getId())));
            names.add (destination->getName());
        }

        CommonTrackSendBinding row;
        row.sendIndex = (int) slot;
        // A fixed key stands for the row, since the targets' own keys can differ.
        row.binding.key = "send.level";

        if (! usable || ! row.binding.readFrom (edit, std::move (ids)))
            continue;

        const bool sameName = std::all_of (names.begin(), names.end(), [&] (const juce::String& n) { return n == names[0]; });
        // In slot 1, "Verb" on every target gives "Verb", while "Verb" and "Delay" give "Send 2".
        row.label = sameName ? names[0] : "Send " + juce::String ((int) slot + 1);
        result.push_back (std::move (row));
    }

    return result;
}

//==============================================================================
InspectorMultiTargetSendBinder::InspectorMultiTargetSendBinder (Edit& e, IAutomationGestureInput& input)
    : edit (e), gestureInput (input), writeCommand (e)
{
}

InspectorMultiTargetSendBinder::~InspectorMultiTargetSendBinder()
{
    detach();
}

void InspectorMultiTargetSendBinder::attach (SendsComponent& v)
{
    view = &v;
    refresh();
    startTimerHz (30);
}

void InspectorMultiTargetSendBinder::detach()
{
    stopTimer();

    // A gesture still running is ended on what it began (nothing else will), committing nothing.
    for (auto& [position, gesture] : gestures)
        gesture.abandon (gestureInput, edit);

    // Cleared only after the loop, which needs the gestures to end them. The scope survives, so
    // attaching again brings back the same targets.
    gestures.clear();
    view = nullptr;
    rows.clear();
}

void InspectorMultiTargetSendBinder::setTargetScope (TargetTrackScope newScope)
{
    scope = std::move (newScope);
    refresh();
}

void InspectorMultiTargetSendBinder::refresh()
{
    applyRows (resolver.resolve (edit, scope));
}

bool InspectorMultiTargetSendBinder::refreshIfRowsChanged()
{
    auto bindings = resolver.resolve (edit, scope);
    // With both end iterators given, a different number of rows also counts as a change.
    const bool same = std::equal (bindings.begin(), bindings.end(), rows.begin(), rows.end(),
                                  [] (const CommonTrackSendBinding& next, const RowState& now)
                                  {
                                      return next.sendIndex == now.sendIndex && next.label == now.label
                                             && next.binding.bindsSameAs (now.binding);
                                  });
    if (same)
        return false;

    applyRows (std::move (bindings));
    return true;
}

void InspectorMultiTargetSendBinder::applyRows (std::vector<CommonTrackSendBinding> bindings)
{
    std::vector<RowState> next;

    for (auto& binding : bindings)
    {
        RowState row;
        // An old row is recognised by its send index, and its active flag and last pushed value
        // carry over, so a refresh during a drag does not release the knob.
        const auto old = std::find_if (rows.begin(), rows.end(), [&] (const RowState& r) { return r.sendIndex == binding.sendIndex; });

        if (old != rows.end())
            row = *old;
        else
            row.gestureValue = binding.binding.value;

        row.sendIndex = binding.sendIndex;
        row.label = binding.label;
        row.binding = std::move (binding.binding);
        next.push_back (std::move (row));
    }

    rows = std::move (next);
    applyPresentation();

    for (int i = 0; i < (int) rows.size(); ++i)
        pushRowValueToUi (i);
}

void InspectorMultiTargetSendBinder::timerCallback()
{
    tick();
}

void InspectorMultiTargetSendBinder::tick()
{
    bool changed = false;

    // The refresh comes first in the expression so that no row is skipped once another has
    // changed.
    for (auto& row : rows)
        changed = row.binding.refreshLiveValue (edit) || changed;

    if (changed)
        applyPresentation();

    for (int i = 0; i < (int) rows.size(); ++i)
        pushRowValueToUi (i);
}

void InspectorMultiTargetSendBinder::applyPresentation()
{
    if (view == nullptr)
        return;

    SendsComponent::Presentation presentation;

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto& row = rows[(size_t) i];
        SendsComponent::RowPresentation p;
        p.label = row.label;
        p.knobConfig = {rotary_value_mapper::ValueDomain::volumeDb, row.binding.range, row.binding.defaultValue,
                        std::nullopt, " dB", 1.0f, 1};
        p.value = row.binding.value;
        p.isMixed = row.binding.isMixed;

        // The callbacks hold a position and no reference, because applyRows replaces the vector.
        // Each therefore checks the position against the current number of rows before using it.
        p.onGestureBegin = [this, i] (float v)
        {
            if (i >= (int) rows.size())
                return;

            auto& r = rows[(size_t) i];
            r.gestureValue = v;
            r.gestureActive = true;

            if (view != nullptr)
                view->setRowHeld (i, true);

            // The map entry is created here on the first gesture at this position.
            gestures[i].begin (gestureInput, edit, r.binding.parameterIds, v);
        };

        p.onGestureUpdate = [this, i] (float v)
        {
            if (i < (int) rows.size())
                rows[(size_t) i].gestureValue = v;

            // The gesture is updated even if its row has gone, since it holds its own ids.
            if (const auto g = gestures.find (i); g != gestures.end())
                g->second.update (gestureInput, edit, v);
        };

        p.onGestureEnd = [this, i]
        {
            // Ends the ids the gesture began on, whichever row stands here now.
            if (const auto g = gestures.find (i); g != gestures.end())
            {
                // Moved out and erased before it ends, so whatever the end sets off can change the
                // map without touching the gesture being ended.
                auto gesture = std::move (g->second);
                gestures.erase (g);
                gesture.end (gestureInput, edit, writeCommand);
            }

            if (view != nullptr)
                view->setRowHeld (i, false);

            if (i < (int) rows.size())
            {
                rows[(size_t) i].gestureActive = false;
                // Forgetting the pushed value forces the push below, as the knob shows the dragged
                // value and not the one last pushed. The active flag must be cleared first, or the
                // push would return early.
                rows[(size_t) i].hasPushedValue = false;
                pushRowValueToUi (i);
            }
        };

        presentation.rows.push_back (std::move (p));
    }

    view->setPresentation (std::move (presentation));
}

void InspectorMultiTargetSendBinder::pushRowValueToUi (int index)
{
    if (view == nullptr || index < 0 || index >= (int) rows.size())
        return;

    auto& row = rows[(size_t) index];

    if (row.gestureActive)
        return;

    // Measured against the last pushed value, so small steps within the tolerance still reach the
    // view once their sum exceeds it.
    if (row.hasPushedValue && std::abs (row.lastPushedValue - row.binding.value) <= TargetTrackParameterBinding::mixedTolerance)
        return;

    view->setRowValue (index, row.binding.value);
    row.lastPushedValue = row.binding.value;
    row.hasPushedValue = true;
}
