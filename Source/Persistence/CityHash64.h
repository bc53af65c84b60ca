#pragma once

#include <cstddef>
#include <cstdint>

/** CityHash64 of the CityHash 1.0 family (unseeded, the later 1.0 releases' long-string
    form), written from the published algorithm.
    Names local peak cache files; stable across runs and machines of either byte order.
    Any thread; no state. */
uint64_t cityHash64 (const char* data, size_t length) noexcept;
