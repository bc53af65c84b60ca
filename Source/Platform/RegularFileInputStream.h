#pragma once

#include "Platform/FileAccess.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

// A framework input stream over a regular file opened without blocking, for the format
// readers that take a stream: a FIFO or a device at the path is refused when the stream is
// made, instead of blocking the reader's open or feeding it without end. Any thread; one
// thread at a time per stream.

namespace platform
{
class RegularFileInputStream final : public juce::InputStream
{
public:
    /** The stream of the file; empty when it is missing or not a regular file (failure, when
        given, says which). */
    static std::unique_ptr<RegularFileInputStream> open (const juce::File& file, WholeFileRead* failure = nullptr);

    /** The opened file, for reads at given offsets that leave the stream's position alone. */
    const ReadOnlyFile& getFile() const noexcept { return *file; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destination, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    explicit RegularFileInputStream (std::unique_ptr<ReadOnlyFile> opened) noexcept;

    std::unique_ptr<ReadOnlyFile> file;
    uint64_t position = 0;

    JUCE_DECLARE_NON_COPYABLE (RegularFileInputStream)
};
} // namespace platform
