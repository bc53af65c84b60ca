#include "Platform/StandardErrorCapture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <unistd.h>

// Whatever the process writes to standard error while a capture lives is the capture's, by
// any route; afterwards standard error is the process's again.

namespace
{
TEST (StandardErrorCapture, TakesEveryRouteToStandardErrorUntilItFinishes)
{
    std::string text;
    {
        platform::StandardErrorCapture capture;
        std::fprintf (stderr, "through stdio\n");
        std::cerr << "through the stream" << std::endl;
        const char raw[] = "through the descriptor\n";
        EXPECT_EQ (::write (STDERR_FILENO, raw, sizeof (raw) - 1), (ssize_t) (sizeof (raw) - 1));
        text = capture.finish();
        EXPECT_TRUE (capture.finish().empty()) << "a second finish has nothing more";
    }
    EXPECT_EQ (text, "through stdio\nthrough the stream\nthrough the descriptor\n");

    // Standard error is back: a new capture starts empty, and what comes after it is its own.
    platform::StandardErrorCapture next;
    std::fprintf (stderr, "later\n");
    EXPECT_EQ (next.finish(), "later\n");
}
} // namespace
