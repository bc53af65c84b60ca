#pragma once

#include "Audio/RtSharedSlot.h"
#include "Automation/AutomationRtBridge.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

/** The render-side end of one native track parameter's automation: the automation bridge
    publishes one resolved curve per block into it, and the channel strip reads the curve
    when it processes the block.

    The curve sits in a lock-free slot (RtSharedSlot): a publication and a read never tear
    and never take a lock; a reader keeps its own reference for the block.

    The render worker must not free a curve, and it does not: the bridge builds each curve
    in a small per-registration pool that keeps its own reference, so the previous curve
    released by publishCurve (and the reference a node replaces when it reads a newer one) only lowers
    a count; the last reference of a pooled curve goes with the bridge's registration on
    the message thread. A handle is created and destroyed on the message thread.

    Threads: publishCurve from one thread at a time (the render worker), getCurve from any
    thread; lock-free, no allocation, no free on the render worker in playback.
*/
class TrackParameterRtHandle : public IAutomationRtCurveConsumer,
                               public std::enable_shared_from_this<TrackParameterRtHandle>
{
    /** Only create() makes handles; the key lets it do so in one allocation. */
    struct CreationKey
    {
        explicit CreationKey() = default;
    };

public:
    /** A new handle with no curve, owned by a shared reference. With stripPublications,
        every publication also counts in it: a strip whose handles all count in one counter
        finds out with one read that none of them has a new curve. */
    static std::shared_ptr<TrackParameterRtHandle>
        create (std::shared_ptr<std::atomic<uint64_t>> stripPublications = {});

    /** For create() only. */
    TrackParameterRtHandle (CreationKey, std::shared_ptr<std::atomic<uint64_t>> stripPublications);

    ~TrackParameterRtHandle() override;

    /** Makes the curve current; the previous one is released here, by the publisher. */
    void publishCurve (std::shared_ptr<const ResolvedParameterCurve> curve) override;

    /** The last published curve; empty before the first publication. Lock-free. */
    std::shared_ptr<const ResolvedParameterCurve> getCurve() const;

    /** Brings a reader's reference to the last published curve up to date, reading again
        only after a publication (RtSharedSlot::refresh); seenPublications starts at 0.
        Lock-free, no allocation; what it drops only lowers a count. */
    void refreshCurve (std::shared_ptr<const ResolvedParameterCurve>& held, uint64_t& seenPublications) const noexcept
    {
        curve.refresh (held, seenPublications);
    }

    /** Starts loading what refreshCurve reads (RtSharedSlot::prefetch). Any thread. */
    void prefetch() const noexcept { curve.prefetch(); }

private:
    //==============================================================================
    RtSharedSlot<ResolvedParameterCurve> curve;
    const std::shared_ptr<std::atomic<uint64_t>> stripPublications; ///< may be null

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackParameterRtHandle)
};
