/*
 * Points the standard error descriptor at a temporary file, and later back at a saved duplicate.
 * savedDescriptor doubles as the state: it is negative unless a capture runs, so the destructor
 * may call finish again without effect.
 */
#include "Platform/StandardErrorCapture.h"

#include <iostream>
#include <unistd.h>

namespace platform
{
namespace
{
constexpr size_t maxCaptured = 64 * 1024;
}

StandardErrorCapture::StandardErrorCapture()
{
    // Text still buffered from before goes to the old target, not into the capture.
    std::cerr.flush();
    std::fflush (stderr);
    // An unnamed file rather than a pipe: a writer never blocks on a reader here.
    file = std::tmpfile();
    if (file == nullptr)
        return;
    savedDescriptor = ::dup (STDERR_FILENO);
    if (savedDescriptor < 0 || ::dup2 (::fileno (file), STDERR_FILENO) < 0)
    {
        if (savedDescriptor >= 0)
            ::close (savedDescriptor);
        savedDescriptor = -1;
        std::fclose (file);
        file = nullptr;
    }
}

StandardErrorCapture::~StandardErrorCapture()
{
    finish();
}

std::string StandardErrorCapture::finish()
{
    if (savedDescriptor < 0)
        return {};
    // Buffered text must reach the file before the descriptor moves back.
    std::cerr.flush();
    std::fflush (stderr);
    ::dup2 (savedDescriptor, STDERR_FILENO);
    ::close (savedDescriptor);
    savedDescriptor = -1;

    std::string text;
    // The duplicated descriptor shares the file's offset, which the writes left at their end.
    std::rewind (file);
    char buffer[4096];
    while (text.size() < maxCaptured)
    {
        const auto n = std::fread (buffer, 1, sizeof (buffer), file);
        if (n == 0)
            break;
        text.append (buffer, std::min (n, maxCaptured - text.size()));
    }
    std::fclose (file);
    file = nullptr;
    return text;
}
} // namespace platform
