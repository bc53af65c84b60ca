#pragma once

#include "Automation/Automation.h"
#include "Automation/AutomationLaneStore.h"
#include "Automation/AutomationManager.h"
#include "Automation/TouchReleaseCurveProvider.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** The state of the automation passes of one edit, one record per parameter: whether its
    control is held, its live gesture value, its cached preview value, the passes that
    finished during playback, and its touch release glide.

    Not synchronised: the automation manager holds its data mutex around every use. The
    lookups by ParameterId allocate nothing, so the render thread may read gesture and
    preview values inside that mutex; everything else is for the message thread.
*/
class AutomationPassController
{
public:
    using Segments = std::vector<std::vector<Automation::Point>>;

    /** What one parameter's passes hold; a record holding nothing is removed. */
    struct ParameterPassState
    {
        bool held = false; ///< the control is touched in a writing pass
        std::optional<AutomationManager::CurrentGestureValue> gesture;
        std::optional<float> cachedPreview; ///< preview-mode value, plain units
        Segments completedSegments;         ///< passes closed by finished glides, waiting for the stop
        std::unique_ptr<TouchReleaseCurveProvider> glide;
        uint64_t glideStart = 0; ///< orders the glides by when they started

        bool isEmpty() const noexcept;
    };

    //==============================================================================
    /** The record, or null. No allocation. */
    const ParameterPassState* find (const ParameterId& id) const noexcept;
    const ParameterPassState* find (const juce::String& key) const noexcept;
    ParameterPassState* find (const juce::String& key) noexcept;

    /** The gesture value, or null. No allocation. */
    const AutomationManager::CurrentGestureValue* findGesture (const ParameterId& id) const noexcept;
    AutomationManager::CurrentGestureValue* findGesture (const juce::String& key) noexcept;

    /** The cached preview value, or null. No allocation. */
    const float* findCachedPreview (const ParameterId& id) const noexcept;

    bool isHeld (const juce::String& key) const noexcept;

    //==============================================================================
    void setHeld (const juce::String& key, bool held);
    void setGesture (const juce::String& key, AutomationManager::CurrentGestureValue value);
    void clearGesture (const juce::String& key);
    void setCachedPreview (const juce::String& key, float plainValue);
    void addCompletedSegment (const juce::String& key, std::vector<Automation::Point> segment);
    void startGlide (const juce::String& key, std::unique_ptr<TouchReleaseCurveProvider> glide);
    void dropGlide (const juce::String& key);

    /** Clears one field of every record. */
    void clearAllHeld();
    void clearAllGestures();
    void clearAllCachedPreviews();
    void clearAllCompletedSegments();
    void clearAllGlides();

    /** Removes the records whose key matches. */
    void eraseMatching (const std::function<bool (const juce::String&)>& matches);

    //==============================================================================
    bool hasCachedPreviews() const noexcept;
    bool hasCompletedSegments() const noexcept;

    /** The keys, in key order, of the records for which the test holds. */
    std::vector<juce::String> keysWhere (const std::function<bool (const ParameterPassState&)>& test) const;

    /** The keys of the records with a glide, in the order the glides started. */
    std::vector<juce::String> glideKeysInStartOrder() const;

    /** Calls fn (key, record) for every record in key order; fn may not add or remove
        records. */
    template <typename Fn>
    void forEach (Fn&& fn)
    {
        for (auto& [key, record] : records)
            fn (key, record);
    }

private:
    //==============================================================================
    ParameterPassState& at (const juce::String& key);
    void removeIfEmpty (const juce::String& key);

    AutomationKeyedMap<ParameterPassState> records;
    uint64_t glidesStarted = 0;
};
