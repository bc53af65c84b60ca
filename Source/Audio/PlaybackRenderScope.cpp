/*
 * Keeps a flag and a block start per thread, which the constructor saves and sets and the
 * destructor puts back.
 */
#include "Audio/PlaybackRenderScope.h"

namespace
{
thread_local bool renderingForPlayback = false;
thread_local juce::int64 playbackBlockStart = 0;
} // namespace

PlaybackRenderScope::PlaybackRenderScope (juce::int64 blockStart) noexcept
    : previous (renderingForPlayback), previousStart (playbackBlockStart)
{
    renderingForPlayback = true;
    playbackBlockStart = blockStart;
}

PlaybackRenderScope::~PlaybackRenderScope()
{
    // When a scope at 512 nested in one at 0 ends, the flag stays true and the start is 0 again.
    renderingForPlayback = previous;
    playbackBlockStart = previousStart;
}

bool PlaybackRenderScope::isActive() noexcept
{
    return renderingForPlayback;
}

std::optional<juce::int64> PlaybackRenderScope::getBlockStart() noexcept
{
    if (! renderingForPlayback)
        return std::nullopt;
    return playbackBlockStart;
}
