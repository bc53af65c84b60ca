#include "Model/PeakFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

static_assert (sizeof (PeakFile::PeakBlock) == PeakFile::bytesPerBlockAndChannel,
               "PeakBlock is copied straight from the file");

namespace
{
// Strictly increasing multiples of at least 2 cannot exceed 32 levels in 32 bits.
constexpr uint32_t maxLevelCount = 32;

uint16_t readU16 (const uint8_t* p) noexcept
{
    return juce::ByteOrder::littleEndianShort (p);
}
uint32_t readU32 (const uint8_t* p) noexcept
{
    return juce::ByteOrder::littleEndianInt (p);
}
uint64_t readU64 (const uint8_t* p) noexcept
{
    return juce::ByteOrder::littleEndianInt64 (p);
}

/** The bytes of count blocks of all channels, or false on overflow. */
bool blockBytes (uint64_t channels, uint64_t count, uint64_t& bytes) noexcept
{
    uint64_t perBlock = 0;
    return ! __builtin_mul_overflow (channels, (uint64_t) PeakFile::bytesPerBlockAndChannel, &perBlock) &&
           ! __builtin_mul_overflow (perBlock, count, &bytes);
}
} // namespace

//==============================================================================
int16_t PeakFile::quantise (float value) noexcept
{
    if (std::isnan (value))
        return 0;
    // The product is exact in double, and so is adding a half to it (it has at most 39
    // significant bits): truncating then rounds halves away from zero, as std::round does,
    // without a library call per block. -32768 is never produced, so the scale is symmetric.
    const auto scaled = (double) std::clamp (value, -1.0f, 1.0f) * 32767.0;
    return (int16_t) (scaled >= 0.0 ? scaled + 0.5 : scaled - 0.5);
}

void PeakFile::quantise (const float* lowest, const float* highest, PeakBlock* blocks, size_t count) noexcept
{
    size_t i = 0;
#if defined(__SSE2__)
    // The scalar rule's operations on four values at once, so the results are the same bits:
    // NaN becomes 0, the clamp, the exact product in double, then plus or minus a half
    // (-0.0 takes -0.5 instead of +0.5 there, which truncates to 0 all the same) and
    // truncation.
    const auto one = _mm_set1_ps (1.0f);
    const auto minusOne = _mm_set1_ps (-1.0f);
    const auto scale = _mm_set1_pd (32767.0);
    const auto half = _mm_set1_pd (0.5);
    const auto sign = _mm_set1_pd (-0.0);
    const auto roundHalf = [&] (__m128d scaled)
    { return _mm_cvttpd_epi32 (_mm_add_pd (scaled, _mm_or_pd (half, _mm_and_pd (scaled, sign)))); };
    const auto quantiseFour = [&] (__m128 values)
    {
        const auto finite = _mm_and_ps (values, _mm_cmpord_ps (values, values));
        const auto clamped = _mm_min_ps (_mm_max_ps (finite, minusOne), one);
        const auto first = roundHalf (_mm_mul_pd (_mm_cvtps_pd (clamped), scale));
        const auto second = roundHalf (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (clamped, clamped)), scale));
        return _mm_unpacklo_epi64 (first, second); // four int32
    };
    for (; i + 4 <= count; i += 4)
    {
        // [low 0..3, high 0..3] as int16, then interleaved into {min, max} pairs.
        const auto packed =
            _mm_packs_epi32 (quantiseFour (_mm_loadu_ps (lowest + i)), quantiseFour (_mm_loadu_ps (highest + i)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (blocks + i), _mm_unpacklo_epi16 (packed, _mm_srli_si128 (packed, 8)));
    }
#endif
    for (; i < count; ++i)
        blocks[i] = {quantise (lowest[i]), quantise (highest[i])};
}

uint32_t PeakFile::roundSampleRate (double rate) noexcept
{
    if (! std::isfinite (rate) || rate <= 0.0 || rate >= (double) std::numeric_limits<uint32_t>::max())
        return 0;
    return (uint32_t) std::llround (rate); // halves away from zero
}

std::shared_ptr<PeakFile> PeakFile::open (const juce::File& file)
{
    auto peakFile = std::make_shared<PeakFile> (file);
    if (! peakFile->load())
        return {};
    return peakFile;
}

PeakFile::PeakFile (const juce::File& f) : file (f) {}

PeakFile::~PeakFile() = default;

void PeakFile::reset() noexcept
{
    map.reset();
    levels.clear();
    sampleRate = 0;
    channelCount = 0;
    length = 0;
    finestSamplesPerBlock = 0;
}

bool PeakFile::load()
{
    reset();

    // The mapping comes from the descriptor that was checked to be a regular file, so a file
    // renamed over the path meanwhile cannot leave a mapping longer than what it maps.
    map = platform::ReadOnlyFileMapping::open (file);
    if (map == nullptr || ! parse())
    {
        reset();
        return false;
    }
    return true;
}

bool PeakFile::parse()
{
    const auto size = (uint64_t) map->getSize();
    const auto* data = static_cast<const uint8_t*> (map->getData());

    if (size < headerSize)
        return false;

    if (readU32 (data) != magic || readU16 (data + 4) != version || readU16 (data + 6) != headerSize)
        return false;
    if (data[32] != 0 || data[33] != 0 || data[34] != 0)
        return false;

    const auto rate = readU32 (data + 8);
    const auto channels = readU32 (data + 12);
    const auto fileLength = readU64 (data + 16);
    const auto finest = readU32 (data + 24);
    const auto levelCount = readU32 (data + 28);
    const auto tableOffset = readU64 (data + 40);

    if (channels == 0 || finest == 0 || levelCount == 0 || levelCount > maxLevelCount)
        return false;

    uint64_t tableEnd = 0;
    if (tableOffset < headerSize ||
        __builtin_add_overflow (tableOffset, (uint64_t) levelCount * levelEntrySize, &tableEnd) || tableEnd > size)
        return false;

    // Each level must hold exactly the blocks the header's length implies, lie inside the
    // file after the header, the table and the level before it, and refine by whole factors.
    std::vector<LevelInfo> parsed;
    parsed.reserve (levelCount);
    uint64_t previousEnd = tableEnd;
    uint32_t previousSamplesPerBlock = 0;

    for (uint32_t i = 0; i < levelCount; ++i)
    {
        const auto* entry = data + tableOffset + (uint64_t) i * levelEntrySize;
        LevelInfo level {readU64 (entry), readU32 (entry + 8), readU32 (entry + 12)};

        if (level.samplesPerBlock == 0)
            return false;
        if (i == 0 ? level.samplesPerBlock != finest
                   : (level.samplesPerBlock <= previousSamplesPerBlock ||
                      level.samplesPerBlock % previousSamplesPerBlock != 0))
            return false;
        if ((uint64_t) level.blockCount != levelBlockCount (fileLength, level.samplesPerBlock))
            return false;

        uint64_t bytes = 0, end = 0;
        if (! blockBytes (channels, level.blockCount, bytes) || __builtin_add_overflow (level.dataOffset, bytes, &end))
            return false;
        if (level.dataOffset < previousEnd || end > size)
            return false;

        parsed.push_back (level);
        previousEnd = end;
        previousSamplesPerBlock = level.samplesPerBlock;
    }

    levels = std::move (parsed);
    sampleRate = rate;
    channelCount = channels;
    length = fileLength;
    finestSamplesPerBlock = finest;
    return true;
}

bool PeakFile::isValid() const noexcept
{
    return map != nullptr && ! levels.empty();
}

//==============================================================================
uint32_t PeakFile::getBestResolution (double samplesPerPixel) const noexcept
{
    if (levels.empty())
        return 0;
    if (levels.size() == 1)
        return levels.front().samplesPerBlock;

    // NaN compares false, so it falls back to 1 like any zoom below one sample per pixel.
    const auto x = samplesPerPixel >= 1.0 ? samplesPerPixel : 1.0;
    auto best = levels.front();
    for (const auto& level : levels)
        if (std::abs ((double) level.samplesPerBlock - x) < std::abs ((double) best.samplesPerBlock - x))
            best = level;
    return best.samplesPerBlock;
}

bool PeakFile::readBlocksForRange (uint32_t samplesPerBlock, uint64_t startSample, uint64_t endSample,
                                   std::vector<PeakBlock>& out) const
{
    out.clear();

    if (map == nullptr || levels.empty() || samplesPerBlock == 0 ||
        startSample >= endSample)
        return false;

    const auto level = std::find_if (levels.begin(), levels.end(),
                                     [&] (const auto& l) { return l.samplesPerBlock == samplesPerBlock; });
    if (level == levels.end())
        return false;

    const auto end = std::min (length, endSample);
    if (startSample >= end)
        return false;

    const auto first = startSample / samplesPerBlock;
    if (first >= level->blockCount)
        return false;

    // No overflow: first <= (end - 1) / samplesPerBlock < ceil (end / samplesPerBlock).
    const auto lastExclusive = blocksCovering (end, samplesPerBlock);
    const auto count = std::min<uint64_t> (std::max<uint64_t> (1, lastExclusive - first), level->blockCount - first);

    uint64_t skipBytes = 0, readBytes = 0, from = 0, to = 0;
    if (! blockBytes (channelCount, first, skipBytes) || ! blockBytes (channelCount, count, readBytes) ||
        __builtin_add_overflow (level->dataOffset, skipBytes, &from) || __builtin_add_overflow (from, readBytes, &to) ||
        to > (uint64_t) map->getSize())
        return false;

    const auto numBlocks = readBytes / bytesPerBlockAndChannel; // bounded by the file size
    out.resize ((size_t) numBlocks);
    const auto* source = static_cast<const uint8_t*> (map->getData()) + from;

    if constexpr (std::endian::native == std::endian::little)
    {
        std::memcpy (out.data(), source, (size_t) readBytes);
    }
    else
    {
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = {(int16_t) readU16 (source + 4 * i), (int16_t) readU16 (source + 4 * i + 2)};
    }
    return true;
}
