#pragma once

// CPU time consumed by the calling thread, for timing diagnostics. Each platform has its
// own implementation file (ThreadCpuClock_<platform>.cpp); the interface stays the same.

namespace platform
{
/** The calling thread's CPU time in milliseconds since an arbitrary origin; only
    differences are meaningful. 0 when the platform cannot tell. The calling thread only;
    lock-free, no allocation. */
double getCurrentThreadCpuTimeMs() noexcept;
} // namespace platform
