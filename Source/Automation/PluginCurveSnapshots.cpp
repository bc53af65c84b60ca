/*
 * Chooses which value drives a plug-in parameter for a block, and builds the sorted tables from
 * which readers fetch its source. Publishing never edits the current table: it merges the changes
 * into a new one and hands that to the slot. Lookup is a binary search, so the merge must keep
 * keys unique and in the order the search compares by.
 */
#include "Automation/PluginCurveSnapshots.h"

#include "Automation/AutomationLaneStore.h"

#include <algorithm>
#include <limits>

//==============================================================================
std::optional<ResolvedPluginParameterCurve> PluginCurveSource::resolve (bool previewEnabled, bool writingMode,
                                                                        juce::int64 blockStart,
                                                                        int blockLength) const noexcept
{
    // An override holds until the state changes, which publishes a new source.
    constexpr auto forever = std::numeric_limits<juce::int64>::max();
    // The preview is tested first, so it wins over a gesture when both are set. If the flag is on
    // but no value is cached, the gesture and then the points still get their turn.
    if (previewEnabled && cachedPreview.has_value())
        return PluginParameterCurveResolver::constant (*cachedPreview, forever);
    if (writingMode && gesture.has_value())
        return PluginParameterCurveResolver::constant (*gesture, forever);
    return PluginParameterCurveResolver::resolve (points, stepped, blockStart, blockLength);
}

//==============================================================================
const PluginCurveSource* PluginCurveSnapshots::Table::find (const ParameterId& id) const noexcept
{
    if (! id.isValid())
        return nullptr;

    const AutomationKeyLess less;
    const auto it = std::lower_bound (entries.begin(), entries.end(), id,
                                      [&less] (const Entry& entry, const ParameterId& wanted)
                                      { return less (entry.key, wanted); });
    // The lower bound is the first entry not below the id, which may be a later key. If the id is
    // not below that entry either, the two are equal.
    if (it == entries.end() || less (id, it->key))
        return nullptr;
    return it->source.get();
}

void PluginCurveSnapshots::publish (std::vector<std::pair<juce::String, SourcePtr>> changes)
{
    if (changes.empty())
        return;

    // Later changes of one key win: keep the last of each.
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    // The stable sort keeps equal keys in the order they were given, so the last of a run is the
    // newest. Changes b1, a1, a2 sort to a1, a2, b1 and leave a2, b1.
    std::vector<std::pair<juce::String, SourcePtr>> lastOfEach;
    for (auto& change : changes)
    {
        if (! lastOfEach.empty() && lastOfEach.back().first == change.first)
            lastOfEach.back() = std::move (change);
        else
            lastOfEach.push_back (std::move (change));
    }

    // Merges the sorted changes into the sorted table; unchanged sources are shared.
    auto next = std::make_unique<Table>();
    static const std::vector<Table::Entry> none;
    const auto* previous = slot.getPublished();
    const auto& old = previous != nullptr ? previous->entries : none;
    next->entries.reserve (old.size() + lastOfEach.size());

    auto o = old.begin();
    for (auto& [key, source] : lastOfEach)
    {
        // With old keys a, c, d and changes b and c, this copies a before b is added; c is then
        // replaced and d follows as the tail.
        for (; o != old.end() && o->key < key; ++o)
            next->entries.push_back (*o);
        // Steps past the old entry of the changed key; otherwise the key would appear twice, or
        // survive its removal.
        if (o != old.end() && o->key == key)
            ++o;
        // A null source adds nothing, which removes an existing key and does nothing for an
        // unknown one.
        if (source != nullptr)
            next->entries.push_back ({key, std::move (source)});
    }
    next->entries.insert (next->entries.end(), o, old.end());

    slot.publish (std::move (next));
}
