#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

struct ResolvedParameterCurve;

/** Empty block curves made ahead of need on a background thread, each with room reserved
    for a block, so that a graph build registering thousands of parameters takes its curves
    ready instead of allocating (and faulting in) each one on the message thread.

    The thread is made the first time a target above 0 is set and runs at low priority. The
    render thread never touches the stock, and its lock is held only for moving curves in
    and out (never while a curve is made or freed).

    Threads: message thread, except waitUntilFilled and getStockedCount (any thread).
*/
class AutomationCurveStock
{
public:
    using Curve = std::shared_ptr<ResolvedParameterCurve>;

    /** A stock whose curves each reserve reservedLength values. Nothing is made yet. */
    explicit AutomationCurveStock (int reservedLength);

    /** Stops the background thread (it finishes the few curves in hand first). */
    ~AutomationCurveStock();

    //==============================================================================
    /** Moves up to count curves to the end of out; returns how many. The target drops by
        as many: taken curves are not made again until the target is raised. */
    size_t takeInto (std::vector<Curve>& out, size_t count);

    /** Has that many curves in stock: the background thread makes what is missing, and
        curves beyond it are freed here. */
    void setTarget (size_t count);

    /** Waits until the stock holds its target or the timeout passes; true when it does. */
    bool waitUntilFilled (std::chrono::milliseconds timeout) const;

    size_t getStockedCount() const;

private:
    //==============================================================================
    class Maker;

    /** Background thread: makes curves in small batches until the target is met or the
        stock is stopped. */
    void makeCurves();

    const int reservedLength;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Curve> curves; // guarded by mutex
    size_t target = 0;         // guarded by mutex
    bool stopping = false;     // guarded by mutex
    std::unique_ptr<Maker> maker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationCurveStock)
};
