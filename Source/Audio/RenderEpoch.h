#pragma once

#include "Audio/RenderGate.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdint>

/** What the message thread needs to know before it frees something the render thread may
    still be using: whether a render call is in progress, which graph generation the render
    thread has rendered, and whether rendering has been shut off.

    The render thread wraps every call into the graph (automation preparation and block
    processing) in a BlockScope. A full graph build gets a new generation number, and a
    marker node of that build reports the number each time the processor graph renders it
    (GraphGenerationMarker). Because the processor graph installs a newly built graph only
    at the start of a block, and may even keep the previous one for one more block, the
    number a marker reports is the only proof that no block will again render the nodes of
    an older build.

    Threads: the render-side methods are lock-free and allocation-free; the message-side
    methods may wait (the waits are bounded).
*/
class RenderEpoch
{
public:
    RenderEpoch() = default;

    //==============================================================================
    /** One render call, from entering the graph to leaving it (isAdmitted is false once
        rendering has been shut off: the call must not touch the graph). Render thread. */
    class BlockScope : public RenderGate::Call
    {
    public:
        explicit BlockScope (RenderEpoch& epochToUse) noexcept : RenderGate::Call (epochToUse.gate) {}
    };

    /** Counts a render call as begun; false when rendering has been shut off (the call is
        still counted and must be ended). Render thread, lock-free. */
    bool beginBlock() noexcept;

    /** Counts the render call as ended. Render thread, lock-free. */
    void endBlock() noexcept;

    /** Called by the marker node of a build while the processor graph renders it. Render
        thread, lock-free. */
    void markGenerationRendered (uint64_t generation) noexcept;

    //==============================================================================
    /** A new generation number for a build about to be made. Message thread. */
    uint64_t beginNewGeneration() noexcept { return ++latestGeneration; }

    /** The number beginNewGeneration gave last (0 before any). Message thread. */
    uint64_t getLatestGeneration() const noexcept { return latestGeneration; }

    /** Records that the render path now renders from a build of that generation (or a later
        one): no block that begins from now on can reach anything an earlier build left.
        Message thread. */
    void markGenerationInstalled (uint64_t generation) noexcept;

    /** The newest generation installed (0 before any). Any thread. */
    uint64_t getInstalledGeneration() const noexcept { return installedGeneration.load(); }

    /** The newest generation a rendered block has reported (0 before any). Any thread. */
    uint64_t getRenderedGeneration() const noexcept { return renderedGeneration.load(); }

    /** True while a render call is between beginBlock and endBlock. Any thread. */
    bool isBlockInProgress() const noexcept;

    /** Waits until every render call that had begun when this was called has ended; render
        calls that begin afterwards see every store made before the call. Returns false when
        the timeout passed first. Message thread. */
    bool waitForBlocksInProgress (std::chrono::milliseconds timeout) const;

    /** Shuts rendering off: render calls that begin from now on are refused. Message thread. */
    void close() noexcept;

    /** Lets render calls in again. Message thread. */
    void reopen() noexcept;

    bool isClosed() const noexcept { return gate.isClosed(); }

private:
    //==============================================================================
    RenderGate gate; ///< the render calls
    std::atomic<uint64_t> renderedGeneration {0};
    std::atomic<uint64_t> installedGeneration {0};
    uint64_t latestGeneration = 0; ///< message thread only
    bool closedHere = false;       ///< message thread only: close holds one of the gate's closes

    static_assert (std::atomic<uint64_t>::is_always_lock_free, "render bookkeeping must stay lock-free");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderEpoch)
};
