#pragma once

#include <cstdint>

// How recorded automation and live gestures combine during playback. Kept in
// the edit state as the text "Read", "Latch" or "Touch". Plain value; any thread.

enum class AutomationMode : int32_t
{
    Read = 0,  ///< lanes play back; gestures are not written
    Latch = 1, ///< a gesture writes from its first touch until playback stops
    Touch = 2  ///< a gesture writes while held, then the lane takes over again
};
