/*
 * Maps a byte range to 64 bits by one of four routes chosen by length: up to 16 bytes, 17 to 32,
 * 33 to 64, and longer. The shorter routes mix words read from both ends, which may overlap, so
 * they need no tail loop or padding. The long route seeds its state from the last 64 bytes and
 * then consumes chunks from the front. Arithmetic is unsigned and wraps modulo 2^64. Changing a
 * constant, shift or statement order changes the hashes, and with them the cache file names.
 */
#include "Persistence/CityHash64.h"

#include <cstring>
#include <utility>

namespace
{
// These multipliers are odd, so multiplying by one modulo 2^64 is reversible and loses no bits.
constexpr uint64_t cityK0 = 0xc3a5c85c97cb3127ull;
constexpr uint64_t cityK1 = 0xb492b66fbe98f273ull;
constexpr uint64_t cityK2 = 0x9ae16a3b2f90404full;
constexpr uint64_t cityK3 = 0xc949d7c7509e6557ull;

// The published algorithm reads little-endian words.
uint64_t cityFetch64 (const char* p) noexcept
{
    // Going from the last byte down leaves p[0] lowest on any host and needs no alignment. The
    // uint8_t cast stops a negative char from sign-extending over the bytes already gathered.
    // Eight bytes must be readable.
    uint64_t result = 0;
    for (int i = 7; i >= 0; --i)
        result = (result << 8) | (uint8_t) p[i];
    return result;
}

uint32_t cityFetch32 (const char* p) noexcept
{
    uint32_t result = 0;
    for (int i = 3; i >= 0; --i)
        result = (result << 8) | (uint8_t) p[i];
    return result;
}

uint64_t cityRotate (uint64_t value, int shift) noexcept
{
    // Shifting a 64-bit value left by 64 is undefined, hence the separate case for 0.
    return shift == 0 ? value : ((value >> shift) | (value << (64 - shift)));
}

uint64_t cityRotateByAtLeast1 (uint64_t value, int shift) noexcept
{
    // With no test for 0, shift must be 1 to 63; the one caller passes a length of 9 to 16.
    return (value >> shift) | (value << (64 - shift));
}

uint64_t cityShiftMix (uint64_t value) noexcept
{
    // Multiplication carries only upwards, so this folds the top 17 bits back into the lowest 17.
    return value ^ (value >> 47);
}

uint64_t cityHashLen16 (uint64_t u, uint64_t v) noexcept
{
    constexpr uint64_t kMul = 0x9ddfea08eb382d69ull;
    uint64_t a = (u ^ v) * kMul;
    a ^= (a >> 47);
    uint64_t b = (v ^ a) * kMul;
    b ^= (b >> 47);
    return b * kMul;
}

uint64_t cityHashLen0to16 (const char* s, size_t len) noexcept
{
    // For 9 to 16 bytes the two words overlap: length 9 reads bytes 0-7 and 1-8.
    if (len > 8)
    {
        const uint64_t a = cityFetch64 (s);
        const uint64_t b = cityFetch64 (s + len - 8);
        return cityHashLen16 (a, cityRotateByAtLeast1 (b + len, (int) len)) ^ b;
    }
    if (len >= 4)
    {
        const uint64_t a = cityFetch32 (s);
        return cityHashLen16 (len + (a << 3), cityFetch32 (s + len - 4));
    }
    if (len > 0)
    {
        // First, middle and last cover 1 to 3 bytes: length 2 reads indices 0, 1, 1 and length 3
        // reads 0, 1, 2.
        const uint8_t a = (uint8_t) s[0];
        const uint8_t b = (uint8_t) s[len >> 1];
        const uint8_t c = (uint8_t) s[len - 1];
        const uint32_t y = (uint32_t) a + ((uint32_t) b << 8);
        const uint32_t z = (uint32_t) len + ((uint32_t) c << 2);
        return cityShiftMix (y * cityK2 ^ z * cityK3) * cityK2;
    }
    // Empty input gives a fixed value without touching s.
    return cityK2;
}

uint64_t cityHashLen17to32 (const char* s, size_t len) noexcept
{
    const uint64_t a = cityFetch64 (s) * cityK1;
    const uint64_t b = cityFetch64 (s + 8);
    const uint64_t c = cityFetch64 (s + len - 8) * cityK2;
    const uint64_t d = cityFetch64 (s + len - 16) * cityK0;
    return cityHashLen16 (cityRotate (a - b, 43) + cityRotate (c, 30) + d, a + cityRotate (b ^ cityK3, 20) - c + len);
}

std::pair<uint64_t, uint64_t> cityWeakHashLen32WithSeeds (uint64_t w, uint64_t x, uint64_t y, uint64_t z, uint64_t a,
                                                          uint64_t b) noexcept
{
    a += w;
    b = cityRotate (b + a + z, 21);
    // Keeps a as it was before x and y are added, for the second result.
    const uint64_t c = a;
    a += x;
    a += y;
    b += cityRotate (a, 44);
    return {a + z, b + c};
}

std::pair<uint64_t, uint64_t> cityWeakHashLen32WithSeeds (const char* s, uint64_t a, uint64_t b) noexcept
{
    return cityWeakHashLen32WithSeeds (cityFetch64 (s), cityFetch64 (s + 8), cityFetch64 (s + 16), cityFetch64 (s + 24),
                                       a, b);
}

uint64_t cityHashLen33to64 (const char* s, size_t len) noexcept
{
    // Two similar rounds: the first over the leading 32 bytes, the second over the trailing 32,
    // which overlap below 64.
    uint64_t z = cityFetch64 (s + 24);
    uint64_t a = cityFetch64 (s) + (len + cityFetch64 (s + len - 16)) * cityK0;
    uint64_t b = cityRotate (a + z, 52);
    uint64_t c = cityRotate (a, 37);
    a += cityFetch64 (s + 8);
    c += cityRotate (a, 7);
    a += cityFetch64 (s + 16);
    const uint64_t vf = a + z;
    const uint64_t vs = b + cityRotate (a, 31) + c;
    a = cityFetch64 (s + 16) + cityFetch64 (s + len - 32);
    z = cityFetch64 (s + len - 8);
    b = cityRotate (a + z, 52);
    c = cityRotate (a, 37);
    a += cityFetch64 (s + len - 24);
    c += cityRotate (a, 7);
    a += cityFetch64 (s + len - 16);
    const uint64_t wf = a + z;
    const uint64_t ws = b + cityRotate (a, 31) + c;
    const uint64_t r = cityShiftMix ((vf + ws) * cityK2 + (wf + vs) * cityK0);
    return cityShiftMix (r * cityK0 + vs) * cityK2;
}
} // namespace

uint64_t cityHash64 (const char* s, size_t len) noexcept
{
    if (len <= 32)
        return len <= 16 ? cityHashLen0to16 (s, len) : cityHashLen17to32 (s, len);
    if (len <= 64)
        return cityHashLen33to64 (s, len);

    // Over 64 bytes: hash the end first, then 64-byte chunks, keeping 56 bytes of state
    // (the long-string form of the family's later releases).
    uint64_t x = cityFetch64 (s + len - 40);
    uint64_t y = cityFetch64 (s + len - 16) + cityFetch64 (s + len - 56);
    uint64_t z = cityHashLen16 (cityFetch64 (s + len - 48) + len, cityFetch64 (s + len - 24));
    auto v = cityWeakHashLen32WithSeeds (s + len - 64, len, z);
    auto w = cityWeakHashLen32WithSeeds (s + len - 32, y + cityK1, x);
    x = x * cityK1 + cityFetch64 (s);

    // Rounds down to whole chunks, leaving out the last 1 to 64 bytes that the seeds above have
    // read: 65 and 128 both give 64, 129 gives 128. The seeds need the original length, so this
    // must follow them.
    len = (len - 1) & ~(size_t) 63;
    do
    {
        x = cityRotate (x + y + v.first + cityFetch64 (s + 8), 37) * cityK1;
        y = cityRotate (y + v.second + cityFetch64 (s + 48), 42) * cityK1;
        x ^= w.second;
        y += v.first + cityFetch64 (s + 40);
        z = cityRotate (z + w.first, 33) * cityK1;
        // Replaces v only after x and y have used its old halves; w follows because this line
        // still reads the old w.first.
        v = cityWeakHashLen32WithSeeds (s, v.second * cityK1, x + w.first);
        w = cityWeakHashLen32WithSeeds (s + 32, z + w.second, y + cityFetch64 (s + 16));
        std::swap (z, x);
        s += 64;
        len -= 64;
    } while (len != 0);
    return cityHashLen16 (cityHashLen16 (v.first, w.first) + cityShiftMix (y) * cityK1 + z,
                          cityHashLen16 (v.second, w.second) + x);
}
