#pragma once

#include "Automation/AutomationRtBridge.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The render-side end of one native track parameter's automation: the automation bridge
    publishes one resolved curve per block into it, and the channel strip reads the curve
    when it processes the block.

    The handle only swaps a shared reference (the standard library's atomic shared-pointer
    access), so a publication and a read never tear; a reader keeps its own reference for
    the block. The standard library on Linux implements that access with a small pool of
    internal mutexes held for one pointer swap; the publisher (the bridge) and the reader
    (the channel strip) both run on the render worker, one after the other, and nothing
    else in the system uses that access, so the mutex is never contended.

    The render worker must not free a curve, and it does not: the bridge builds each curve
    in a small per-registration pool that keeps its own reference, so the previous curve
    released by publishCurve (and the reference a node drops after its block) only lowers
    a count; the last reference of a pooled curve goes with the bridge's registration on
    the message thread. A handle is created and destroyed on the message thread.

    Threads: publishCurve and getCurve from any thread; no allocation, no free on the render
    worker in playback, and no waiting in practice (see above).
*/
class TrackParameterRtHandle : public IAutomationRtCurveConsumer,
                               public std::enable_shared_from_this<TrackParameterRtHandle>
{
public:
    /** A new handle with no curve, owned by a shared reference. */
    static std::shared_ptr<TrackParameterRtHandle> create();

    ~TrackParameterRtHandle() override;

    /** Replaces the held curve with an atomic store; the previous one is released here, by
        the publisher. */
    void publishCurve (std::shared_ptr<const ResolvedParameterCurve> curve) override;

    /** The last published curve (an atomic load); empty before the first publication. */
    std::shared_ptr<const ResolvedParameterCurve> getCurve() const;

private:
    //==============================================================================
    TrackParameterRtHandle();

    std::shared_ptr<const ResolvedParameterCurve> curve;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackParameterRtHandle)
};
