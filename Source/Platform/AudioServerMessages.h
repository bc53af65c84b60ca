#pragma once

// The audio server's client library speaks for itself: JACK's writes a failed connection's
// details (a probe of the server, a dummy client that could not open) to standard error
// before the framework takes over its messages. Each platform has its own implementation
// file (AudioServerMessages_<platform>.cpp).

namespace platform
{
/** From now on the audio server client library's error and information messages go to the
    handler instead of standard error; nothing when the library is not installed. Call before
    the first device scan. The handler may be called on any thread, one line at a time.
    Message thread. */
void routeAudioServerMessages (void (*handler) (const char* message));
} // namespace platform
