#pragma once

#include <cstdint>

// Per-track states kept in the edit state tree and cached on each track. They are
// stored as plain numbers, so every value keeps its number. Any thread.

/** Record arming; toggling flips Armed and NotArmed. */
enum class TrackArmState : int32_t
{
    NotArmed = 0, ///< not armed
    Armed = 1     ///< armed for recording
};

/** Input monitoring of a track. */
enum class TrackInputMonitoringState : int32_t
{
    Off = 0, ///< the input is not monitored
    On = 1   ///< the input is monitored
};

/** Solo of a track. */
enum class TrackSoloState : int32_t
{
    NotSoloed = 0, ///< not soloed
    Soloed = 1,    ///< soloed
    SoloSafe = 2   ///< not soloed, and keeps sounding while other tracks are soloed
};

/** Mute of a track. The user's own mute holds only NotMuted or MutedByUser (toggling
    flips them); the effective mute may also be MutedBySolo. */
enum class TrackMuteState : int32_t
{
    NotMuted = 0,    ///< plays
    MutedBySolo = 1, ///< muted because another track is soloed
    MutedByUser = 2  ///< muted by the user
};
