#include "Audio/PlaybackRenderScope.h"

namespace
{
thread_local bool renderingForPlayback = false;
} // namespace

PlaybackRenderScope::PlaybackRenderScope() noexcept : previous (renderingForPlayback)
{
    renderingForPlayback = true;
}

PlaybackRenderScope::~PlaybackRenderScope()
{
    renderingForPlayback = previous;
}

bool PlaybackRenderScope::isActive() noexcept
{
    return renderingForPlayback;
}
