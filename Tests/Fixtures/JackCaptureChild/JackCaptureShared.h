#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The memory a test process shares with its JACK capture child (JackCaptureChild): a
// header, then the recording, channel after channel, capacity samples each. Both map the
// same file. Each field says which side writes it; the other side only reads it.
namespace jackcapture
{
enum State : int32_t
{
    starting = 0, ///< the child has not opened its client yet
    recording,    ///< the client is open and active, recording once connected
    stopped,      ///< the client is closed; the recording no longer changes
    failed        ///< the client could not be opened: see message
};

enum Command : int32_t
{
    none = 0,
    connect, ///< connect the outputs of the client named in argument to the inputs
    stop     ///< stop recording, close the client and exit
};

struct SharedHeader
{
    int32_t numChannels = 0;                ///< parent, before the child starts
    int32_t capacity = 0;                   ///< parent, before the child starts: samples per channel
    int32_t command = none;                 ///< parent, before it counts the command
    char argument[256] {};                  ///< parent, before it counts the command
    std::atomic<int32_t> commandsSent {0};  ///< parent
    std::atomic<int32_t> commandsDone {0};  ///< child, once commandResult and message are written
    int32_t commandResult = 0;              ///< child: 0 when the last command succeeded
    std::atomic<int32_t> state {starting};  ///< child
    int32_t periodSize = 0;                 ///< child, before state becomes recording
    char clientName[128] {};                ///< child, before state becomes recording
    char message[512] {};                   ///< child: what went wrong, before state or commandsDone change
    std::atomic<int32_t> numRecorded {0};   ///< child's process thread: samples per channel
    std::atomic<int32_t> overflowed {0};    ///< child's process thread
    std::atomic<int32_t> xruns {0};         ///< child's xrun callback
};

static_assert (std::atomic<int32_t>::is_always_lock_free, "the header is shared between processes");

/** The recording starts here, page aligned. */
inline constexpr size_t dataOffset = 4096;
static_assert (sizeof (SharedHeader) <= dataOffset);

inline size_t sharedSize (int numChannels, int capacity)
{
    return dataOffset + sizeof (float) * (size_t) numChannels * (size_t) capacity;
}

inline float* channelData (void* shared, int channel, int capacity)
{
    return reinterpret_cast<float*> (static_cast<char*> (shared) + dataOffset) + (size_t) channel * (size_t) capacity;
}
} // namespace jackcapture
