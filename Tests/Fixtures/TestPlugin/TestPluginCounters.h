#pragma once

// Shared between the test plug-in and the tests that host it. The plug-in
// exports brindlemoorTestPluginCounters() with default visibility; tests find
// it with dlsym after the host has loaded the bundle.

#include <atomic>
#include <cstdint>

struct BrindlemoorTestPluginCounters
{
    static constexpr int maxParameters = 8;

    std::atomic<int64_t> parameterSetCount[maxParameters] {}; ///< setValue calls per parameter index
    std::atomic<int64_t> processBlockCount {0};
    std::atomic<int64_t> prepareCount {0};
    std::atomic<int32_t> lastNumInputChannels {0};
    std::atomic<int32_t> lastNumOutputChannels {0};
    std::atomic<int32_t> liveInstances {0};

    /** While non-zero, processBlock waits inside (up to 30 s, so that a test that forgets to
        let go still ends): a plug-in stuck in its processing. */
    std::atomic<int32_t> holdProcessBlock {0};
    std::atomic<int64_t> heldBlockCount {0}; ///< processBlock calls that began waiting

    void reset()
    {
        for (auto& c : parameterSetCount)
            c = 0;
        processBlockCount = 0;
        prepareCount = 0;
        lastNumInputChannels = 0;
        lastNumOutputChannels = 0;
        holdProcessBlock = 0;
        heldBlockCount = 0;
    }
};

using BrindlemoorTestPluginCountersFn = BrindlemoorTestPluginCounters* (*) ();
inline constexpr const char* brindlemoorTestPluginCountersSymbol = "brindlemoorTestPluginCounters";
