#pragma once

#include <juce_core/juce_core.h>

// Text ids of model objects. Any thread.

namespace uuid
{
/** A new version-4 UUID as 36 lower-case characters (8-4-4-4-12 hexadecimal digits).
    One generator serves the whole process; it is guarded, so ids never collide across
    threads, and seeded from the system random device, so they never collide across
    instances either. */
juce::String generate_uuid_v4();
} // namespace uuid
