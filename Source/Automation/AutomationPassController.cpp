/*
 * Keeps one record per parameter key in a map and lets the records come and go with their
 * contents. Setters go through at(), which creates a missing record; the methods that clear a
 * field look the record up without creating it and then erase it once nothing is left. A parameter
 * missing from the map therefore reads the same as one that is not held and has no gesture,
 * preview, segments or glide. The lookups return pointers into the records, so a later clear or
 * erase can invalidate them. A running counter numbers the glides, because the map's key order
 * says nothing about which started first.
 */
#include "Automation/AutomationPassController.h"

#include <algorithm>

// glideStart is left out on purpose: the number of a glide that has ended must not keep a record
// alive.
bool AutomationPassController::ParameterPassState::isEmpty() const noexcept
{
    return ! held && ! gesture.has_value() && ! cachedPreview.has_value() && completedSegments.empty() &&
           glide == nullptr;
}

//==============================================================================
const AutomationPassController::ParameterPassState* AutomationPassController::find (const ParameterId& id) const noexcept
{
    if (! id.isValid())
        return nullptr;
    const auto it = records.find (id);
    return it != records.end() ? &it->second : nullptr;
}

const AutomationPassController::ParameterPassState*
AutomationPassController::find (const juce::String& key) const noexcept
{
    const auto it = records.find (key);
    return it != records.end() ? &it->second : nullptr;
}

AutomationPassController::ParameterPassState* AutomationPassController::find (const juce::String& key) noexcept
{
    const auto it = records.find (key);
    return it != records.end() ? &it->second : nullptr;
}

// The pointer leads into the record itself and is usable at most until the gesture is cleared or
// the record is removed.
const AutomationManager::CurrentGestureValue* AutomationPassController::findGesture (const ParameterId& id) const noexcept
{
    const auto* record = find (id);
    return record != nullptr && record->gesture.has_value() ? &*record->gesture : nullptr;
}

AutomationManager::CurrentGestureValue* AutomationPassController::findGesture (const juce::String& key) noexcept
{
    auto* record = find (key);
    return record != nullptr && record->gesture.has_value() ? &*record->gesture : nullptr;
}

const float* AutomationPassController::findCachedPreview (const ParameterId& id) const noexcept
{
    const auto* record = find (id);
    return record != nullptr && record->cachedPreview.has_value() ? &*record->cachedPreview : nullptr;
}

bool AutomationPassController::isHeld (const juce::String& key) const noexcept
{
    const auto* record = find (key);
    return record != nullptr && record->held;
}

//==============================================================================
AutomationPassController::ParameterPassState& AutomationPassController::at (const juce::String& key)
{
    // Inserts an empty record for an unknown key, so callers fill a field straight away; a plain
    // lookup must use find() instead.
    return records[key];
}

void AutomationPassController::removeIfEmpty (const juce::String& key)
{
    const auto it = records.find (key);
    if (it != records.end() && it->second.isEmpty())
        records.erase (it);
}

void AutomationPassController::setHeld (const juce::String& key, bool held)
{
    if (held)
    {
        at (key).held = true;
        return;
    }
    // Releasing an unknown key creates nothing. If a gesture is still set, the record survives
    // this call and goes when clearGesture() empties it.
    if (auto* record = find (key))
        record->held = false;
    removeIfEmpty (key);
}

void AutomationPassController::setGesture (const juce::String& key, AutomationManager::CurrentGestureValue value)
{
    at (key).gesture = value;
}

void AutomationPassController::clearGesture (const juce::String& key)
{
    if (auto* record = find (key))
        record->gesture.reset();
    removeIfEmpty (key);
}

void AutomationPassController::setCachedPreview (const juce::String& key, float plainValue)
{
    at (key).cachedPreview = plainValue;
}

void AutomationPassController::addCompletedSegment (const juce::String& key, std::vector<Automation::Point> segment)
{
    // Segments stay in the order they were added. Even a segment without points counts as content
    // and keeps the record.
    at (key).completedSegments.push_back (std::move (segment));
}

void AutomationPassController::startGlide (const juce::String& key, std::unique_ptr<TouchReleaseCurveProvider> glide)
{
    auto& record = at (key);
    record.glide = std::move (glide);
    // A restarted glide replaces the old one and takes a new number, which moves it to the end of
    // the start order.
    record.glideStart = ++glidesStarted;
}

void AutomationPassController::dropGlide (const juce::String& key)
{
    if (auto* record = find (key))
        record->glide.reset();
    removeIfEmpty (key);
}

namespace
{
// Shared loop of the clearAll methods. Erasing yields the next iterator, so the walk goes on
// correctly while emptied records leave the map.
template <typename Map, typename Clear>
void clearFieldOfEveryRecord (Map& records, Clear clear)
{
    for (auto it = records.begin(); it != records.end();)
    {
        clear (it->second);
        it = it->second.isEmpty() ? records.erase (it) : std::next (it);
    }
}
} // namespace

void AutomationPassController::clearAllHeld()
{
    clearFieldOfEveryRecord (records, [] (ParameterPassState& r) { r.held = false; });
}

void AutomationPassController::clearAllGestures()
{
    clearFieldOfEveryRecord (records, [] (ParameterPassState& r) { r.gesture.reset(); });
}

void AutomationPassController::clearAllCachedPreviews()
{
    clearFieldOfEveryRecord (records, [] (ParameterPassState& r) { r.cachedPreview.reset(); });
}

void AutomationPassController::clearAllCompletedSegments()
{
    clearFieldOfEveryRecord (records, [] (ParameterPassState& r) { r.completedSegments.clear(); });
}

// The counter is not reset here, so later glides still get higher numbers.
void AutomationPassController::clearAllGlides()
{
    clearFieldOfEveryRecord (records, [] (ParameterPassState& r) { r.glide.reset(); });
}

// Drops whole records whatever they still hold. The predicate receives the map's own key and must
// not change the records.
void AutomationPassController::eraseMatching (const std::function<bool (const juce::String&)>& matches)
{
    for (auto it = records.begin(); it != records.end();)
        it = matches (it->first) ? records.erase (it) : std::next (it);
}

//==============================================================================
bool AutomationPassController::hasCachedPreviews() const noexcept
{
    return std::any_of (records.begin(), records.end(),
                        [] (const auto& entry) { return entry.second.cachedPreview.has_value(); });
}

bool AutomationPassController::hasCompletedSegments() const noexcept
{
    return std::any_of (records.begin(), records.end(),
                        [] (const auto& entry) { return ! entry.second.completedSegments.empty(); });
}

// Returns copies of the keys, so the caller can clear or erase records while going through the
// list.
std::vector<juce::String>
AutomationPassController::keysWhere (const std::function<bool (const ParameterPassState&)>& test) const
{
    std::vector<juce::String> keys;
    for (const auto& [key, record] : records)
        if (test (record))
            keys.push_back (key);
    return keys;
}

std::vector<juce::String> AutomationPassController::glideKeysInStartOrder() const
{
    std::vector<std::pair<uint64_t, juce::String>> glides;
    for (const auto& [key, record] : records)
        if (record.glide != nullptr)
            glides.emplace_back (record.glideStart, key);
    // Each start takes its own number, so there are no ties. If A starts as 1, B as 2 and A again
    // as 3, the result is B, A.
    std::sort (glides.begin(), glides.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<juce::String> keys;
    keys.reserve (glides.size());
    for (auto& glide : glides)
        keys.push_back (std::move (glide.second));
    return keys;
}
