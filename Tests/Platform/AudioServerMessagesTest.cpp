#include "Platform/AudioServerMessages.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <mutex>
#include <string>
#include <vector>

// The audio server library's messages about a connection that fails go to the program's
// handler, not to standard error.

namespace
{
std::mutex received;
std::vector<std::string> messages;

void keep (const char* message)
{
    const std::lock_guard<std::mutex> lock (received);
    messages.emplace_back (message);
}

TEST (AudioServerMessages, AFailedConnectionSpeaksToTheHandler)
{
    auto* jack = dlopen ("libjack.so.0", RTLD_LAZY);
    if (jack == nullptr)
        GTEST_SKIP() << "the JACK client library is not installed";
    using Open = void* (*) (const char*, int, int*, ...);
    using Close = int (*) (void*);
    const auto open = reinterpret_cast<Open> (dlsym (jack, "jack_client_open"));
    const auto close = reinterpret_cast<Close> (dlsym (jack, "jack_client_close"));
    ASSERT_TRUE (open != nullptr && close != nullptr);

    platform::routeAudioServerMessages (&keep);
    // No server of that name runs, and none may be started (JackNoStartServer 0x01, with the
    // server named, JackServerName 0x04).
    int status = 0;
    auto* client = open ("brindlemoor-test", 0x01 | 0x04, &status, "brindlemoor-no-such-server");
    if (client != nullptr)
        close (client);
    EXPECT_EQ (client, nullptr);
    const std::lock_guard<std::mutex> lock (received);
    EXPECT_FALSE (messages.empty()) << "the library's words went elsewhere";
    dlclose (jack);
}
} // namespace
