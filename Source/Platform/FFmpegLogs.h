#pragma once

// FFmpeg's libraries print what they find wrong in a file or a setting to stderr; the program
// reports those failures to the user itself. The FFmpeg units call this before they use the
// libraries. Any thread.

namespace platform
{
/** Silences FFmpeg's own log, once for the process. */
void quietFFmpegLogs();
} // namespace platform
