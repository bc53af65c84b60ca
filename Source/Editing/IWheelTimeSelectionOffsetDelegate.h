#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

/** What a wheel offset delegate is offered when a wheel session starts. */
struct WheelTimeSelectionOffsetContext
{
    std::optional<int64_t> start;                  ///< time selection start, samples
    std::optional<int64_t> end;                    ///< time selection end, samples
    std::vector<juce::String> automationViewTrackIds; ///< selected tracks showing automation
    std::vector<juce::String> contentViewTrackIds;    ///< selected tracks showing content

    /** Both ends present and start below end. */
    bool hasRange() const noexcept { return start.has_value() && end.has_value() && *start < *end; }
};

/** One kind of value that the wheel raises or lowers over the time selection. A session
    begins with begin, previews every accumulated offset with update (always from the
    values the session began with) and ends with commit (one undo step) or cancel
    (values restored). Message thread only. */
class IWheelTimeSelectionOffsetDelegate
{
public:
    virtual ~IWheelTimeSelectionOffsetDelegate() = default;

    /** Whether this delegate has something to change for the context. */
    virtual bool shouldHandle (const WheelTimeSelectionOffsetContext& context) const = 0;
    /** Starts a session (replacing any earlier one); false when there is nothing to change. */
    virtual bool begin (const WheelTimeSelectionOffsetContext& context) = 0;
    /** Shows the values moved by the accumulated offset. */
    virtual void update (float offset) = 0;
    /** Turns the previewed offset into one undoable step and ends the session. */
    virtual void commit() = 0;
    /** Restores the values and ends the session. */
    virtual void cancel() = 0;
};
