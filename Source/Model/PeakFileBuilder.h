#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>

namespace juce
{
class AudioFormatReader;
}

/** Writes the ".peak" file of an audio file (format: see PeakFile): levels of 128, 1024 and
    65536 samples per block, the finest read from the audio once in 32768-sample chunks, the
    coarser derived from the finer.

    The file is written under a temporary name in the target's folder ("<target>.<uuid>.tmp"),
    synced to disk, and renamed over the target only when complete, so a reader that has the old file mapped keeps seeing it whole
    and concurrent builders of one target leave one complete file.

    Holds no state. Any thread; the reader must not be used by another thread meanwhile.
*/
class PeakFileBuilder
{
public:
    struct BuildOptions
    {
        /** Written to the header's flag byte. Readers accept only 0, so a file built with
            it set does not open; every caller leaves it false. */
        bool flag = false;

        /** A shared build context no build supports yet: `build` refuses while it is set. */
        std::shared_ptr<void> sharedHandle;
    };

    /** Builds the peak file of the reader's audio at the given path, replacing any earlier file
        there. True when a complete file was written; on failure the earlier file (if any) is
        left as it was and no temporary file remains. */
    bool build (juce::AudioFormatReader& reader, const juce::File& file, const BuildOptions& options) const;

    /** build() with default options. */
    bool build (juce::AudioFormatReader& reader, const juce::File& file) const;

    /** Deletes the temporary files that builds which did not finish (a crash, a killed
        process) left in the folder; builds still running, in this process or another, are
        left alone. Returns how many files were removed. */
    static int removeAbandonedTemporaryFiles (const juce::File& folder);

    /** The levels every build writes, finest first: each a whole multiple of the one before. */
    static constexpr std::array<uint32_t, 3> levelSamplesPerBlock {128, 1024, 65536};

    /** The finest samples per block of the levels above (128); waveforms are drawn from peaks
        only when one pixel spans at least this many samples. */
    static constexpr uint32_t getMinSamplesPerBlock() noexcept { return levelSamplesPerBlock.front(); }
};
