#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>

/** How the message thread waits for the render side: every wait for a render call to end
    (a block in a plug-in, the device worker, a render gate) gives up after the same
    timeout, logs one line, and abandons what the render call may still be using instead
    of freeing it under it. A stuck plug-in costs memory, never a hung application.

    Message thread only.
*/
namespace RenderWaitPolicy
{
/** The longest any wait for the render side lasts. */
inline constexpr std::chrono::milliseconds timeout {2000};

/** Keeps the object for the rest of the process without ever freeing it (it stays
    reachable, so that leak checkers see a deliberate choice, not a lost pointer), and
    every shared library loaded so far stays loaded with it. */
void abandonPointer (void* object);

template <typename T>
void abandon (std::unique_ptr<T> object)
{
    if (object != nullptr)
        abandonPointer (object.release());
}

/** Logs the line "[<who>] <what> renderCallStillRunning=true objectsAbandoned=true". */
void logAbandoned (const juce::String& who, const juce::String& what);
} // namespace RenderWaitPolicy
