#pragma once

// Code that is not ours can write to the process's standard error directly (a plug-in's
// library while it is scanned). While a capture lives, what anything in the process writes
// there goes to a file of the capture's own instead; finish() puts standard error back and
// returns the text. Each platform has its own implementation file
// (StandardErrorCapture_<platform>.cpp).

#include <cstdio>
#include <string>

namespace platform
{
class StandardErrorCapture
{
public:
    /** Starts capturing; when that is not possible, nothing is captured and finish() gives
        nothing. Captures do not nest. Message thread (writes from other threads meanwhile
        are captured too). */
    StandardErrorCapture();
    /** Ends the capture when finish() did not. */
    ~StandardErrorCapture();

    /** Puts standard error back and returns what was written meanwhile (at most the first
        64 KB); empty after the first call. */
    std::string finish();

private:
    int savedDescriptor = -1;
    std::FILE* file = nullptr;

    StandardErrorCapture (const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator= (const StandardErrorCapture&) = delete;
};
} // namespace platform
