/*
 * Turns interleaved PCM bytes into float channels, and finds each channel's lowest and highest
 * value without converting every sample. The public functions turn the run-time encoding and byte
 * order into template arguments, so the inner loops carry no format branches. For little-endian
 * 24-bit mono and stereo, vector kernels picked by a processor check take the leading frames and
 * return how many they did; scalar loops continue from that frame. All integer paths share one
 * intermediate form, the sample at the top of 32 bits, so a frame gives the same value whichever
 * path handles it. No kernel or loop may read past the range it is given.
 */
#include "Model/SampleConversion.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__x86_64__)
 #include <immintrin.h>
 // Gates the AVX2 kernels as well as the SSSE3 ones. Each kernel carries its own target attribute,
 // so the rest of the file needs no such instructions; where this is undefined, the scalar loops
 // do all the work.
 #define BRINDLEMOOR_SSSE3_CONVERSION 1
#endif

namespace sampleConversion
{
namespace
{
// 1 / 2^31: an integer sample moved to the top of 32 bits, times this, is the framework's value.
constexpr float fullScale = 1.0f / 2147483648.0f;

// Samples can start at any byte address, a 24-bit one even at an odd one, so the bytes are copied
// instead of dereferencing a cast pointer, which would break alignment and aliasing rules.
template <typename T>
T loadUnaligned (const uint8_t* p) noexcept
{
    T value;
    std::memcpy (&value, p, sizeof (T));
    return value;
}

/** The sample at p as a 32-bit integer with its most significant bit at bit 31. With
    `wide`, a 24-bit sample is read as 4 bytes (one load instead of three): only where a byte
    follows the sample. */
template <Encoding encoding, bool bigEndian, bool wide>
int32_t topAlignedSample (const uint8_t* p) noexcept
{
    if constexpr (encoding == Encoding::int16)
    {
        // Little-endian bytes 34 12 load as 0x1234 and become 0x12340000. The shift is done
        // unsigned because it moves the sign bit into bit 31.
        const auto raw = loadUnaligned<uint16_t> (p);
        return (int32_t) ((uint32_t) (bigEndian ? __builtin_bswap16 (raw) : raw) << 16);
    }
    else if constexpr (encoding == Encoding::int24 && wide)
    {
        // Little-endian bytes 01 02 03 xx load as 0xxx030201, and the shift drops the foreign
        // byte, leaving 0x03020100. Big-endian, the swap gives 0x010203xx and the mask clears it.
        // Either way the low byte is 0, as in the narrow read below.
        const auto raw = loadUnaligned<uint32_t> (p);
        return (int32_t) (bigEndian ? __builtin_bswap32 (raw) & 0xffffff00u : raw << 8);
    }
    else if constexpr (encoding == Encoding::int24)
    {
        // Touches exactly three bytes, so it also works on the very last sample of the range.
        const uint32_t b0 = p[0], b1 = p[1], b2 = p[2];
        return (int32_t) (bigEndian ? (b0 << 24 | b1 << 16 | b2 << 8) : (b2 << 24 | b1 << 16 | b0 << 8));
    }
    else
    {
        // Serves int32 and float32 alike; for a float the integer is only a carrier of its bits,
        // put in native order.
        const auto raw = loadUnaligned<uint32_t> (p);
        return (int32_t) (bigEndian ? __builtin_bswap32 (raw) : raw);
    }
}

template <Encoding encoding, bool bigEndian, bool wide>
float sampleAt (const uint8_t* p) noexcept
{
    const auto word = topAlignedSample<encoding, bigEndian, wide> (p);
    if constexpr (encoding == Encoding::float32)
    {
        float value; // the bits, NaN payloads included
        std::memcpy (&value, &word, sizeof (value));
        return value;
    }
    else
    {
        // A 16-bit 0x4000 arrives as 0x40000000, and 1073741824 / 2^31 is 0.5. 16-bit and 24-bit
        // samples fit a float's 24-bit significand exactly; only 32-bit ones can round, so the
        // largest of them becomes 1.0.
        return (float) word * fullScale;
    }
}

/** One channel, strided through the frames. */
template <Encoding encoding, bool bigEndian>
void convertChannel (const uint8_t* source, int stride, float* destination, int numFrames, bool lastChannel) noexcept
{
    // The last channel's final sample is the last byte of the range: read it byte by byte.
    const auto wideFrames = lastChannel ? numFrames - 1 : numFrames;
    for (int i = 0; i < wideFrames; ++i)
        destination[i] = sampleAt<encoding, bigEndian, true> (source + (size_t) i * (size_t) stride);
    // Covers the one frame held back, or nothing for other channels. With no frames at all
    // wideFrames is -1 for the last channel, and the max keeps the index from starting below 0.
    for (int i = std::max (0, wideFrames); i < numFrames; ++i)
        destination[i] = sampleAt<encoding, bigEndian, false> (source + (size_t) i * (size_t) stride);
}

#if BRINDLEMOOR_SSSE3_CONVERSION
/** 24-bit little-endian stereo and mono, the usual recording formats, four samples per
    shuffle. Each 16-byte load uses 12 bytes, so a kernel stops while 16 bytes remain in the
    range; it returns how many frames it converted and the caller does the rest. The rounding
    of the conversion to float is the scalar one. */
__attribute__ ((target ("ssse3"))) int convert24BitStereo (const uint8_t* frames, float* left, float* right,
                                                          int numFrames) noexcept
{
    // Frames i and i + 1 as [left i, left i + 1, right i, right i + 1], each at the top of 32 bits.
    const auto shuffle = _mm_setr_epi8 (-1, 0, 1, 2, -1, 6, 7, 8, -1, 3, 4, 5, -1, 9, 10, 11);
    const auto scale = _mm_set1_ps (fullScale);
    int i = 0;
    // A step yields 2 frames (12 bytes) but loads 16, so it needs 3 frames (18 bytes) left. With
    // numFrames 5 it runs at 0 and 2 and returns 4; testing i + 2 would let the last load pass the
    // end.
    for (; i + 3 <= numFrames; i += 2)
    {
        const auto bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (frames + 6 * (size_t) i));
        // The shuffle writes zero wherever an index is negative, so each -1 clears a lane's low
        // byte and the three sample bytes land above it, the same word topAlignedSample makes.
        const auto values = _mm_mul_ps (_mm_cvtepi32_ps (_mm_shuffle_epi8 (bytes, shuffle)), scale);
        // The low two lanes are left and the high two right; each store writes two floats and
        // needs no alignment.
        _mm_storel_pi (reinterpret_cast<__m64*> (left + i), values);
        _mm_storeh_pi (reinterpret_cast<__m64*> (right + i), values);
    }
    return i;
}

__attribute__ ((target ("ssse3"))) int convert24BitMono (const uint8_t* frames, float* destination,
                                                        int numFrames) noexcept
{
    // Mono samples are already consecutive, so this only spreads each 3 bytes into a 4-byte lane,
    // without reordering.
    const auto shuffle = _mm_setr_epi8 (-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const auto scale = _mm_set1_ps (fullScale);
    int i = 0;
    // The 16 bytes loaded reach into a sixth mono frame, so 6 must remain although only 4 are
    // converted.
    for (; i + 6 <= numFrames; i += 4)
    {
        const auto bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (frames + 3 * (size_t) i));
        _mm_storeu_ps (destination + i, _mm_mul_ps (_mm_cvtepi32_ps (_mm_shuffle_epi8 (bytes, shuffle)), scale));
    }
    return i;
}

/** Frames 0 to 3 at p as [l0 l1 l2 l3 | r0 r1 r2 r3]; reads 28 bytes. */
__attribute__ ((target ("avx2"))) inline __m256 fourStereoFrames24BitAvx2 (const uint8_t* p) noexcept
{
    // The 256-bit shuffle works inside each 128-bit half separately, hence the same pattern twice,
    // with indices relative to that half's own 16 bytes.
    const auto shuffle = _mm256_setr_epi8 (-1, 0, 1, 2, -1, 6, 7, 8, -1, 3, 4, 5, -1, 9, 10, 11, //
                                           -1, 0, 1, 2, -1, 6, 7, 8, -1, 3, 4, 5, -1, 9, 10, 11);
    // The high half's address comes first. It starts at byte 12, the third frame, so both halves
    // hold two whole frames at their front.
    const auto bytes = _mm256_loadu2_m128i (reinterpret_cast<const __m128i*> (p + 12),
                                            reinterpret_cast<const __m128i*> (p));
    const auto values = _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_shuffle_epi8 (bytes, shuffle)),
                                       _mm256_set1_ps (fullScale));
    // [l0 l1 r0 r1 | l2 l3 r2 r3] to [l0 l1 l2 l3 | r0 r1 r2 r3]
    return _mm256_permutevar8x32_ps (values, _mm256_setr_epi32 (0, 1, 4, 5, 2, 3, 6, 7));
}

/** The same two kernels eight frames at a time, each 128-bit half of a register doing what
    the kernels above do; they stop a frame or two earlier for the same reason. */
__attribute__ ((target ("avx2"))) int convert24BitStereoAvx2 (const uint8_t* frames, float* left, float* right,
                                                             int numFrames) noexcept
{
    int i = 0;
    // The second group starts at byte 24 and reads 28, so a step reads 52 bytes: more than 8
    // frames (48 bytes), less than 9 (54).
    for (; i + 9 <= numFrames; i += 8)
    {
        const auto* p = frames + 6 * (size_t) i;
        const auto first = fourStereoFrames24BitAvx2 (p);
        const auto second = fourStereoFrames24BitAvx2 (p + 24);
        // 0x20 joins the low halves of both registers, which are the left samples of frames 0 to
        // 7; 0x31 joins the high halves, the right ones.
        _mm256_storeu_ps (left + i, _mm256_permute2f128_ps (first, second, 0x20));
        _mm256_storeu_ps (right + i, _mm256_permute2f128_ps (first, second, 0x31));
    }
    return i;
}

__attribute__ ((target ("avx2"))) int convert24BitMonoAvx2 (const uint8_t* frames, float* destination,
                                                           int numFrames) noexcept
{
    const auto shuffle = _mm256_setr_epi8 (-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, //
                                           -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const auto scale = _mm256_set1_ps (fullScale);
    int i = 0;
    // Eight mono frames are 24 bytes but the load reads 28, which ends inside the tenth frame.
    for (; i + 10 <= numFrames; i += 8)
    {
        const auto* p = frames + 3 * (size_t) i;
        const auto bytes = _mm256_loadu2_m128i (reinterpret_cast<const __m128i*> (p + 12),
                                                reinterpret_cast<const __m128i*> (p));
        // Samples 0 to 3 sit in the low half and 4 to 7 in the high one, already in order, so no
        // permute across halves is needed.
        _mm256_storeu_ps (destination + i,
                          _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_shuffle_epi8 (bytes, shuffle)), scale));
    }
    return i;
}

/** The extremes of 24-bit little-endian stereo (lanes 0, 1, 4, 5 left, 2, 3, 6, 7 right) or
    mono samples as integers at the top of 32 bits, eight frames a step. Each step reads a
    few bytes past its frames: they stop where that would pass readableFrames, and return how
    many frames they covered. */
__attribute__ ((target ("avx2"))) int extremes24BitStereoAvx2 (const uint8_t* frames, int numFrames, int readableFrames,
                                                               int32_t* lowest, int32_t* highest) noexcept
{
    const auto shuffle = _mm256_setr_epi8 (-1, 0, 1, 2, -1, 6, 7, 8, -1, 3, 4, 5, -1, 9, 10, 11, //
                                           -1, 0, 1, 2, -1, 6, 7, 8, -1, 3, 4, 5, -1, 9, 10, 11);
    // Starting from the opposite limits makes the first sample replace both. If no step runs,
    // these limits are what is returned, and they leave a later scalar min or max unaffected.
    auto low = _mm256_set1_epi32 (std::numeric_limits<int32_t>::max());
    auto high = _mm256_set1_epi32 (std::numeric_limits<int32_t>::min());
    int i = 0;
    // The first test keeps frames outside the measured range out of the result, the second keeps
    // the 52-byte read inside the readable bytes. With numFrames 16, a readableFrames of 17 lets
    // both steps run, while 16 stops after 8 frames.
    for (; i + 8 <= numFrames && i + 9 <= readableFrames; i += 8)
    {
        const auto* p = frames + 6 * (size_t) i;
        for (const auto* q : {p, p + 24})
        {
            const auto bytes =
                _mm256_loadu2_m128i (reinterpret_cast<const __m128i*> (q + 12), reinterpret_cast<const __m128i*> (q));
            // No float conversion here: with the sign bit at bit 31, signed integer comparison
            // orders the samples directly.
            const auto values = _mm256_shuffle_epi8 (bytes, shuffle);
            low = _mm256_min_epi32 (low, values);
            high = _mm256_max_epi32 (high, values);
        }
    }
    alignas (32) int32_t lows[8], highs[8];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (lows), low);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (highs), high);
    // Index 0 receives left and index 1 right, so both outputs need room for two values.
    lowest[0] = std::min ({lows[0], lows[1], lows[4], lows[5]});
    lowest[1] = std::min ({lows[2], lows[3], lows[6], lows[7]});
    highest[0] = std::max ({highs[0], highs[1], highs[4], highs[5]});
    highest[1] = std::max ({highs[2], highs[3], highs[6], highs[7]});
    return i;
}

// The mono counterpart: one 28-byte read covers all eight frames of a step, so it needs 10
// readable frames, and since every lane belongs to the same channel only index 0 of each output is
// written.
__attribute__ ((target ("avx2"))) int extremes24BitMonoAvx2 (const uint8_t* frames, int numFrames, int readableFrames,
                                                             int32_t* lowest, int32_t* highest) noexcept
{
    const auto shuffle = _mm256_setr_epi8 (-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, //
                                           -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    auto low = _mm256_set1_epi32 (std::numeric_limits<int32_t>::max());
    auto high = _mm256_set1_epi32 (std::numeric_limits<int32_t>::min());
    int i = 0;
    for (; i + 8 <= numFrames && i + 10 <= readableFrames; i += 8)
    {
        const auto* p = frames + 3 * (size_t) i;
        const auto values = _mm256_shuffle_epi8 (
            _mm256_loadu2_m128i (reinterpret_cast<const __m128i*> (p + 12), reinterpret_cast<const __m128i*> (p)),
            shuffle);
        low = _mm256_min_epi32 (low, values);
        high = _mm256_max_epi32 (high, values);
    }
    alignas (32) int32_t lows[8], highs[8];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (lows), low);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (highs), high);
    lowest[0] = *std::min_element (lows, lows + 8);
    highest[0] = *std::max_element (highs, highs + 8);
    return i;
}

/** 24 bytes at q in the low half and the bytes from q + 12 in the high half; reads 4 more. */
__attribute__ ((target ("avx2"))) inline __m256i load24BitPair (const uint8_t* q) noexcept
{
    // The two 16-byte loads overlap by 4 bytes, which the shuffles ignore: each half uses only its
    // first 12.
    return _mm256_loadu2_m128i (reinterpret_cast<const __m128i*> (q + 12), reinterpret_cast<const __m128i*> (q));
}

/** The extremes of each whole block of 24-bit little-endian stereo or mono frames, as
    extremes24Bit*Avx2 find them for one: two chains of eight frames each a step, so that one
    waits for the other less, reduced in registers at each block's end. Stops before a block
    whose steps would read past readableFrames; returns the blocks done. */
__attribute__ ((target ("avx2"))) int blockExtremes24BitAvx2 (const uint8_t* frames, int numChannels,
                                                              int framesPerBlock, int numBlocks, int readableFrames,
                                                              int32_t* lowest, int32_t* highest) noexcept
{
    // Only the shuffle differs between the layouts, so the loops below can run on bytes without
    // knowing the channel count.
    const auto shuffle = numChannels == 2 ? _mm256_setr_epi8 (-1, 0, 1, 2, -1, 6, 7, 8, -1, 3, 4, 5, -1, 9, 10, 11, //
                                                              -1, 0, 1, 2, -1, 6, 7, 8, -1, 3, 4, 5, -1, 9, 10, 11)
                                          : _mm256_setr_epi8 (-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, //
                                                              -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const auto bytesPerFrame = (size_t) (3 * numChannels);
    // One load takes 24 bytes (four stereo frames or eight mono ones) and reads 4 more.
    constexpr size_t loadBytes = 24;

    int block = 0;
    // The last load of a block reads 4 bytes beyond it, which is within one stereo frame but takes
    // two mono ones; the 2 covers both cases.
    for (; block < numBlocks && (block + 1) * framesPerBlock + 2 <= readableFrames; ++block)
    {
        // A block's bytes must be a multiple of 24 (8 mono or 4 stereo frames), or its last load
        // would take in samples of the next block. The caller only passes multiples of 16 frames.
        const auto* p = frames + (size_t) block * (size_t) framesPerBlock * bytesPerFrame;
        const auto* const end = p + (size_t) framesPerBlock * bytesPerFrame;
        // Both chains start from the neutral limits for each block, so nothing carries over from
        // the one before and merging a chain that saw no samples changes nothing.
        auto lowA = _mm256_set1_epi32 (std::numeric_limits<int32_t>::max()), lowB = lowA;
        auto highA = _mm256_set1_epi32 (std::numeric_limits<int32_t>::min()), highB = highA;
        for (; p + 2 * loadBytes <= end; p += 2 * loadBytes)
        {
            const auto a = _mm256_shuffle_epi8 (load24BitPair (p), shuffle);
            const auto b = _mm256_shuffle_epi8 (load24BitPair (p + loadBytes), shuffle);
            lowA = _mm256_min_epi32 (lowA, a);
            highA = _mm256_max_epi32 (highA, a);
            lowB = _mm256_min_epi32 (lowB, b);
            highB = _mm256_max_epi32 (highB, b);
        }
        // Takes a single load left over when the block holds an odd number of them.
        for (; p < end; p += loadBytes)
        {
            const auto a = _mm256_shuffle_epi8 (load24BitPair (p), shuffle);
            lowA = _mm256_min_epi32 (lowA, a);
            highA = _mm256_max_epi32 (highA, a);
        }
        const auto low = _mm256_min_epi32 (lowA, lowB);
        const auto high = _mm256_max_epi32 (highA, highB);
        // Stereo lanes 0, 1, 4, 5 are left, 2, 3, 6, 7 right; mono lanes are all one channel.
        auto lowHalves = _mm_min_epi32 (_mm256_castsi256_si128 (low), _mm256_extracti128_si256 (low, 1));
        auto highHalves = _mm_max_epi32 (_mm256_castsi256_si128 (high), _mm256_extracti128_si256 (high, 1));
        // Swaps neighbouring lanes and compares again: [5 3 -2 7] against [3 5 7 -2] gives [3 3 -2
        // -2]. Lanes 0 and 2 then hold the results of the two pairs, which is why only those are
        // read below.
        lowHalves = _mm_min_epi32 (lowHalves, _mm_shuffle_epi32 (lowHalves, _MM_SHUFFLE (2, 3, 0, 1)));
        highHalves = _mm_max_epi32 (highHalves, _mm_shuffle_epi32 (highHalves, _MM_SHUFFLE (2, 3, 0, 1)));
        if (numChannels == 2)
        {
            // Results are interleaved by block: block 3 writes left to index 6 and right to index
            // 7.
            lowest[2 * block] = _mm_cvtsi128_si32 (lowHalves);
            lowest[2 * block + 1] = _mm_extract_epi32 (lowHalves, 2);
            highest[2 * block] = _mm_cvtsi128_si32 (highHalves);
            highest[2 * block + 1] = _mm_extract_epi32 (highHalves, 2);
        }
        else
        {
            // In mono both pairs belong to the same channel, so one more comparison joins them.
            lowest[block] = std::min (_mm_cvtsi128_si32 (lowHalves), _mm_extract_epi32 (lowHalves, 2));
            highest[block] = std::max (_mm_cvtsi128_si32 (highHalves), _mm_extract_epi32 (highHalves, 2));
        }
    }
    return block;
}

// The processor is asked once, on the first call; later calls reuse the answer. The kernels must
// not run unless this, or hasAvx2 for theirs, is true, since the instructions would be illegal
// there.
bool hasSsse3() noexcept
{
    static const bool supported = __builtin_cpu_supports ("ssse3");
    return supported;
}

bool hasAvx2() noexcept
{
    static const bool supported = __builtin_cpu_supports ("avx2");
    return supported;
}

/** Converts what a kernel covers; returns the frames done (0 when none applies). */
int convert24BitLittleEndianFast (const uint8_t* frames, int numChannels, float* const* destinations,
                                  int numDestinations, int numFrames) noexcept
{
    // Comes before the AVX2 choice because the SSSE3 kernels also finish what the AVX2 ones leave.
    if (! hasSsse3())
        return 0;

    // The stereo kernel writes both channels at once. When either is not wanted, 0 is returned and
    // the strided loop converts the other alone.
    if (numChannels == 2 && numDestinations >= 2 && destinations[0] != nullptr && destinations[1] != nullptr)
    {
        // For 20 frames the AVX2 kernel does 16, the SSSE3 one 2 of the remaining 4, and the sum,
        // 18, leaves 2 to the scalar loop.
        const auto done = hasAvx2() ? convert24BitStereoAvx2 (frames, destinations[0], destinations[1], numFrames) : 0;
        return done + convert24BitStereo (frames + 6 * (size_t) done, destinations[0] + done, destinations[1] + done,
                                          numFrames - done);
    }
    if (numChannels == 1 && numDestinations >= 1 && destinations[0] != nullptr)
    {
        // Mono stops earlier: of 20 frames AVX2 does 16, and the 4 left are too few for an SSSE3
        // step, which needs 6.
        const auto done = hasAvx2() ? convert24BitMonoAvx2 (frames, destinations[0], numFrames) : 0;
        return done + convert24BitMono (frames + 3 * (size_t) done, destinations[0] + done, numFrames - done);
    }
    return 0;
}
#endif

template <Encoding encoding, bool bigEndian>
void convertFrames (const uint8_t* frames, int numChannels, float* const* destinations, int numDestinations,
                    int numFrames) noexcept
{
    constexpr int bytesPerSample = encoding == Encoding::int16 ? 2 : encoding == Encoding::int24 ? 3 : 4;
    // The stride spans all the file's channels, even those without a destination, since it steps
    // from frame to frame.
    const int stride = bytesPerSample * numChannels;
    const int channels = std::min (numChannels, numDestinations);

    int done = 0;
#if BRINDLEMOOR_SSSE3_CONVERSION
    if constexpr (encoding == Encoding::int24 && ! bigEndian)
        done = convert24BitLittleEndianFast (frames, numChannels, destinations, numDestinations, numFrames);
#endif

    // The last-channel test uses the file's channel count, not the number converted: in any other
    // channel, the byte after the final sample belongs to the next channel and may be read.
    for (int c = 0; c < channels; ++c)
        if (destinations[c] != nullptr)
            convertChannel<encoding, bigEndian> (frames + (size_t) done * (size_t) stride + c * bytesPerSample, stride,
                                                 destinations[c] + done, numFrames - done, c == numChannels - 1);
}

// Turns the run-time byte order into a template argument, so the choice is made once per call and
// not per sample.
template <Encoding encoding>
void convertInOrder (const uint8_t* frames, const PcmFormat& format, float* const* destinations, int numDestinations,
                     int numFrames) noexcept
{
    if (format.bigEndian)
        convertFrames<encoding, true> (frames, format.numChannels, destinations, numDestinations, numFrames);
    else
        convertFrames<encoding, false> (frames, format.numChannels, destinations, numDestinations, numFrames);
}

template <Encoding encoding, bool bigEndian>
void integerExtremes (const uint8_t* frames, int numChannels, int channels, float* lowest, float* highest,
                      int numFrames, int readableFrames) noexcept
{
    constexpr int bytesPerSample = encoding == Encoding::int16 ? 2 : encoding == Encoding::int24 ? 3 : 4;
    const int stride = bytesPerSample * numChannels;
    // Size of the stack arrays below. Both public callers refuse more than 64 channels before
    // getting here; the fills would overrun otherwise.
    constexpr int maxChannels = 64;
    int32_t low[maxChannels], high[maxChannels];
    std::fill (low, low + channels, std::numeric_limits<int32_t>::max());
    std::fill (high, high + channels, std::numeric_limits<int32_t>::min());

    int done = 0;
#if BRINDLEMOOR_SSSE3_CONVERSION
    // The kernels overwrite low and high instead of merging into them, so they must run before the
    // scalar loop. The stereo one writes index 1 even when only one channel was asked for, which
    // the arrays have room for.
    if constexpr (encoding == Encoding::int24 && ! bigEndian)
        if (hasAvx2() && (numChannels == 2 || numChannels == 1))
            done = numChannels == 2 ? extremes24BitStereoAvx2 (frames, numFrames, readableFrames, low, high)
                                    : extremes24BitMonoAvx2 (frames, numFrames, readableFrames, low, high);
#endif

    for (int c = 0; c < channels; ++c)
    {
        const auto* source = frames + (size_t) done * (size_t) stride + (size_t) c * bytesPerSample;
        // The last channel's final sample is the last byte of the range: read it byte by byte.
        const auto wideEnd = c == numChannels - 1 ? numFrames - 1 : numFrames;
        // If the kernel reached numFrames, which spare readable frames make possible, neither loop
        // runs and its extremes stand as they are.
        int i = done;
        for (; i < wideEnd; ++i, source += stride)
        {
            const auto value = topAlignedSample<encoding, bigEndian, true> (source);
            low[c] = std::min (low[c], value);
            high[c] = std::max (high[c], value);
        }
        for (; i < numFrames; ++i, source += stride)
        {
            const auto value = topAlignedSample<encoding, bigEndian, false> (source);
            low[c] = std::min (low[c], value);
            high[c] = std::max (high[c], value);
        }
        // The conversion keeps order: the extremes convert alone.
        lowest[c] = (float) low[c] * fullScale;
        highest[c] = (float) high[c] * fullScale;
    }
}
} // namespace

int PcmFormat::getBytesPerSample() const noexcept
{
    switch (encoding)
    {
        case Encoding::int16: return 2;
        case Encoding::int24: return 3;
        case Encoding::int32:
        case Encoding::float32: return 4;
    }
    // The switch names every encoding; this is reached only by a value outside the enumeration.
    return 4;
}

std::optional<PcmFormat> formatFor (unsigned int bitsPerSample, bool usesFloatingPointData, bool bigEndian,
                                    int numChannels) noexcept
{
    // A frame without channels would have a size of 0 bytes, and every frame would start at the
    // same address.
    if (numChannels < 1)
        return std::nullopt;

    PcmFormat format;
    format.bigEndian = bigEndian;
    format.numChannels = numChannels;

    if (usesFloatingPointData)
    {
        // 64-bit floating point is turned away here too, as no encoding describes it.
        if (bitsPerSample != 32)
            return std::nullopt;
        format.encoding = Encoding::float32;
        return format;
    }

    switch (bitsPerSample)
    {
        case 16: format.encoding = Encoding::int16; return format;
        case 24: format.encoding = Encoding::int24; return format;
        case 32: format.encoding = Encoding::int32; return format;
        default: return std::nullopt;
    }
}

void toFloat (const void* frames, const PcmFormat& format, float* const* destinations, int numDestinations,
              int numFrames) noexcept
{
    // With nothing to read or nowhere to write, the destinations stay as they were, not zeroed.
    if (frames == nullptr || destinations == nullptr || numFrames <= 0)
        return;

    const auto* bytes = static_cast<const uint8_t*> (frames);
    switch (format.encoding)
    {
        case Encoding::int16: convertInOrder<Encoding::int16> (bytes, format, destinations, numDestinations, numFrames); break;
        case Encoding::int24: convertInOrder<Encoding::int24> (bytes, format, destinations, numDestinations, numFrames); break;
        case Encoding::int32: convertInOrder<Encoding::int32> (bytes, format, destinations, numDestinations, numFrames); break;
        case Encoding::float32: convertInOrder<Encoding::float32> (bytes, format, destinations, numDestinations, numFrames); break;
    }
}
} // namespace sampleConversion

namespace sampleConversion
{
// Runs the AVX2 pass over as many leading blocks as it can and hands the rest to extremes(). Block
// b's channel c goes to index b * channels + c, where channels is the smaller of the two counts.
// Returns how many leading blocks were filled, so 0 means the outputs were not written.
int extremesOfBlocks (const void* frames, const PcmFormat& format, float* lowest, float* highest, int numChannels,
                      int framesPerBlock, int numBlocks, int readableFrames) noexcept
{
    const int channels = std::min (numChannels, format.numChannels);
    if (frames == nullptr || framesPerBlock <= 0 || numBlocks <= 0 || channels <= 0 || channels > 64 ||
        format.encoding == Encoding::float32)
        return 0;
    const auto* bytes = static_cast<const uint8_t*> (frames);
    const auto bytesPerFrame = (size_t) format.getBytesPerFrame();
    // The blocks themselves always count as readable, so a caller with no spare frames may pass 0.
    // The product is an int and must fit one.
    readableFrames = std::max (readableFrames, numBlocks * framesPerBlock);

    int done = 0;
#if BRINDLEMOOR_SSSE3_CONVERSION
    // Whole blocks of 24-bit stereo or mono in one pass: their integer extremes in place, then
    // converted as extremes() converts them.
    if (format.encoding == Encoding::int24 && ! format.bigEndian && hasAvx2() && framesPerBlock % 16 == 0 &&
        (format.numChannels == 2 || format.numChannels == 1) && channels == format.numChannels)
    {
        // Bounds the integer results held on the stack, 64 blocks of up to two channels, however
        // many blocks are asked for.
        constexpr int batch = 64;
        int32_t low[2 * batch], high[2 * batch];
        while (done < numBlocks)
        {
            const auto count = std::min (batch, numBlocks - done);
            // Output indices restart at 0 for each batch, and the readable frames shrink by those
            // already passed, since the kernel counts both from the pointer it is given.
            const auto made =
                blockExtremes24BitAvx2 (bytes + (size_t) done * (size_t) framesPerBlock * bytesPerFrame, channels,
                                        framesPerBlock, count, readableFrames - done * framesPerBlock, low, high);
            for (int i = 0; i < made * channels; ++i)
            {
                lowest[done * channels + i] = (float) low[i] * fullScale;
                highest[done * channels + i] = (float) high[i] * fullScale;
            }
            done += made;
            // The kernel lacked room to read ahead. With 4 blocks of 16 frames and 64 readable,
            // the fourth needs 66, so 3 are made and the last goes to extremes(). Without the
            // break, a batch making 0 would repeat forever.
            if (made < count)
                break;
        }
    }
#endif

    // Also handles every block of the other integer formats, where done is still 0.
    for (; done < numBlocks; ++done)
        if (! extremes (bytes + (size_t) done * (size_t) framesPerBlock * bytesPerFrame, format,
                        lowest + (size_t) done * (size_t) channels, highest + (size_t) done * (size_t) channels,
                        channels, framesPerBlock, readableFrames - done * framesPerBlock))
            break;
    return done;
}

bool extremes (const void* frames, const PcmFormat& format, float* lowest, float* highest, int numChannels,
               int numFrames, int readableFrames) noexcept
{
    // Raises the default of 0 to the measured range itself, so reading ahead happens only when a
    // caller grants it.
    readableFrames = std::max (readableFrames, numFrames);
    const int channels = std::min (numChannels, format.numChannels);
    if (frames == nullptr || numFrames <= 0 || channels <= 0 || channels > 64 || format.encoding == Encoding::float32)
        return false;

    const auto* bytes = static_cast<const uint8_t*> (frames);
    // The tag's type carries the encoding, which makes it a constant inside the lambda and usable
    // as a template argument.
    const auto run = [&] (auto encodingTag)
    {
        constexpr auto encoding = decltype (encodingTag)::value;
        if (format.bigEndian)
            integerExtremes<encoding, true> (bytes, format.numChannels, channels, lowest, highest, numFrames,
                                             readableFrames);
        else
            integerExtremes<encoding, false> (bytes, format.numChannels, channels, lowest, highest, numFrames,
                                              readableFrames);
    };
    switch (format.encoding)
    {
        case Encoding::int16:
            run (std::integral_constant<Encoding, Encoding::int16> {});
            break;
        case Encoding::int24:
            run (std::integral_constant<Encoding, Encoding::int24> {});
            break;
        case Encoding::int32:
            run (std::integral_constant<Encoding, Encoding::int32> {});
            break;
        // Already refused above; listed so that the switch names every encoding.
        case Encoding::float32:
            return false;
    }
    return true;
}
} // namespace sampleConversion
