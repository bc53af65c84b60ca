#include "Model/AudioFile.h"

#include "Model/AudioFileChecks.h"
#include "Model/PeakCacheManager.h"
#include "Model/PeakFile.h"
#include "Model/SequentialAudioFileReads.h"
#include "Model/StoredIds.h"
#include "Model/Uuid.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace
{
struct AudioFileCache
{
    // Only the map is guarded: loading runs outside the lock, so a slow first open never
    // blocks another path.
    std::mutex mutex;
    std::map<juce::String, std::weak_ptr<AudioFile>> filesByPath;
};

AudioFileCache& cache()
{
    static AudioFileCache instance;
    return instance;
}

int toBufferSize (int64_t numSamples) noexcept
{
    // juce::AudioBuffer counts samples in int.
    jassert (numSamples <= std::numeric_limits<int>::max());
    return (int) std::clamp<int64_t> (numSamples, 0, std::numeric_limits<int>::max());
}
} // namespace

//==============================================================================
std::shared_ptr<AudioFile> AudioFile::get (const juce::File& file, const std::optional<juce::String>& audioFileId)
{
    const auto path = file.getFullPathName();

    if (! file.existsAsFile())
    {
        spdlog::error ("File does not exist {} ", path.toStdString());
        return {};
    }

    auto& c = cache();
    {
        std::lock_guard<std::mutex> guard (c.mutex);
        if (auto existing = c.filesByPath[path].lock())
            return existing;
    }

    auto audioFile = std::make_shared<AudioFile> (path);
    if (audioFileId.has_value())
        audioFile->bindAudioFileId (*audioFileId);
    audioFile->readWholeFileInCache();

    std::lock_guard<std::mutex> guard (c.mutex);
    c.filesByPath[path] = audioFile;
    return audioFile;
}

AudioFile::AudioFile (const juce::String& path) : id (uuid::generate_uuid_v4()), filePath (path) {}

AudioFile::~AudioFile() = default;

namespace
{
/** A reader of the file's samples that the checks passed, mapped whole; or why there is
    none. */
struct CheckedReader
{
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader;
    juce::String reason;
};

CheckedReader openCheckedReader (const juce::File& file)
{
    // The container is checked before the framework's parser sees it, and what the reader
    // then reports before anything is sized by it: a damaged or crafted file must not make a
    // read allocate or address what the file does not hold.
    if (const auto scan = audioFileChecks::checkContainerFile (file); scan.failed())
        return {nullptr, scan.getErrorMessage()};

    juce::AudioFormatManager formatManager;
    formatManager.registerBasicFormats();

    auto* format = formatManager.getDefaultFormat();
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> candidate (
        format != nullptr ? format->createMemoryMappedReader (file) : nullptr);

    if (candidate == nullptr)
    {
        if (audioFileChecks::describeContainerFile (file) == "WAV")
            return {nullptr, "the WAV reader does not support this file's sample encoding"};
        // A name that says WAV (BWF files are WAV files) on other content: the name is wrong.
        if (file.hasFileExtension ("wav;wave;bwf"))
            return {nullptr, "it is not a WAV file (no RIFF/WAVE header)"};
        return {nullptr, "only WAV files can be read"};
    }

    if (const auto report = audioFileChecks::checkReaderReport (*candidate, file.getSize()); report.failed())
        return {nullptr, report.getErrorMessage()};

    // A failed mapping leaves an empty mapped section; reads then stay silent.
    candidate->mapEntireFile();
    return {std::move (candidate), {}};
}
} // namespace

AudioFile::Preparation AudioFile::prepare (const juce::File& file)
{
    // A file already open (a clip of the session uses it) is given as it is by get().
    {
        auto& c = cache();
        std::lock_guard<std::mutex> guard (c.mutex);
        if (const auto found = c.filesByPath.find (file.getFullPathName());
            found != c.filesByPath.end() && ! found->second.expired())
            return {};
    }

    auto checked = openCheckedReader (file);
    if (checked.reader == nullptr)
        return {juce::Result::fail (checked.reason), nullptr};

    const auto& reader = *checked.reader;
    Preparation preparation;
    preparation.peaks = PeakCacheManager::get().getOrBuildPeakFile (
        file, *checked.reader, (uint64_t) std::max<int64_t> (0, reader.lengthInSamples), reader.numChannels,
        PeakFile::roundSampleRate (reader.sampleRate), std::nullopt);
    return preparation;
}

void AudioFile::readWholeFileInCache()
{
    reader.reset();
    mappedSamples.reset();
    lengthInSamples = 0;
    channelCount = 0;
    fileSampleRate = 0;
    peakFile.reset();
    unreadableReason.clear();

    const juce::File file (filePath);
    auto checked = openCheckedReader (file);
    if (checked.reader == nullptr)
    {
        // An object of length 0 that reads as silence; the log says why the clip is silent.
        logUnreadable (checked.reason);
        return;
    }

    reader = std::move (checked.reader);
    mappedSamples = MappedSamples::of (*reader);
    lengthInSamples = std::max<int64_t> (0, reader->lengthInSamples);
    channelCount = reader->numChannels;
    fileSampleRate = PeakFile::roundSampleRate (reader->sampleRate);

    peakFile = PeakCacheManager::get().getOrBuildPeakFile (file, *reader, (uint64_t) lengthInSamples, channelCount,
                                                           fileSampleRate, boundAudioFileId);
}

void AudioFile::logUnreadable (const juce::String& reason)
{
    unreadableReason = reason;
    spdlog::error ("[AudioFile] unreadable file={} format={} reason={}", filePath.toStdString(),
                   audioFileChecks::describeContainerFile (juce::File (filePath)).toStdString(),
                   reason.toStdString());
}

juce::String AudioFile::getFileName() const
{
    return juce::File (filePath).getFileName();
}

bool AudioFile::bindAudioFileId (const juce::String& audioFileId)
{
    // The bound id names the file's peaks in the project cache, so it must not leave a folder.
    if (! storedIds::isWellFormed (audioFileId))
        return false;
    boundAudioFileId = audioFileId;
    return true;
}

int AudioFile::getReadChannelCount() const noexcept
{
    return channelCount != 0 ? (int) channelCount : ::getChannelCount (channelFormat);
}

//==============================================================================
/** Fills the buffer (whose sample 0 stands for startSample) with the file's samples where
    they overlap [startSample, startSample + numSamples) and silence elsewhere; only the part
    that is not overwritten is cleared first. Only the mapped part of the file is read: a WAV
    whose data chunk claims more than the file holds would otherwise read past the mapping.
    Runs on the render worker: no allocation, and file I/O only on threads that asked for
    sequential reads. */
void AudioFile::fillFromFile (juce::AudioBuffer<float>& buffer, int64_t startSample, int numSamples) const
{
    const auto mapped = reader->getMappedSection();
    const auto readableEnd = std::min<int64_t> (lengthInSamples, mapped.getEnd());
    const auto readableStart = std::max<int64_t> (0, mapped.getStart());

    const auto first = std::max<int64_t> (startSample, readableStart);
    const auto last = std::min<int64_t> (startSample + numSamples, readableEnd);
    if (first >= last)
    {
        buffer.clear();
        return;
    }

    const auto destOffset = (int) (first - startSample);
    const auto count = (int) (last - first);
    const auto channels = std::min (buffer.getNumChannels(), (int) reader->numChannels);

    // Fixed storage: this runs on the render thread, which must not allocate.
    float* destinations[audioFileChecks::maxChannels] = {};
    const auto n = std::min (channels, (int) std::size (destinations));

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        if (c >= n)
        {
            buffer.clear (c, 0, numSamples);
            continue;
        }
        buffer.clear (c, 0, destOffset);
        buffer.clear (c, destOffset + count, numSamples - destOffset - count);
        destinations[c] = buffer.getWritePointer (c, destOffset);
    }

    if (mappedSamples.has_value() && last <= mappedSamples->getMappedFrames())
    {
        auto* sequential = SequentialAudioFileReads::getForThisThread();
        if (sequential == nullptr || ! sequential->read (*this, destinations, n, first, count))
            mappedSamples->read (destinations, n, first, count);
        return;
    }

    if (! reader->read (destinations, n, first, count))
        buffer.clear (destOffset, count);
}

bool AudioFile::viewReadAhead (int64_t startSample, int numSamples, SampleView& view) const
{
    auto* sequential = SequentialAudioFileReads::getForThisThread();
    if (sequential == nullptr || reader == nullptr || ! mappedSamples.has_value() || numSamples <= 0)
        return false;

    // The range fillFromFile would read whole from the mapping: anything else has silence in it.
    const auto mapped = reader->getMappedSection();
    const auto readableStart = std::max<int64_t> (0, mapped.getStart());
    const auto readableEnd = std::min<int64_t> ({lengthInSamples, mapped.getEnd(), mappedSamples->getMappedFrames()});
    const auto channels = getReadChannelCount();
    if (startSample < readableStart || startSample + numSamples > readableEnd || channels > SampleView::maxChannels ||
        channels != mappedSamples->getFormat().numChannels)
        return false;

    const auto n = sequential->view (*this, startSample, numSamples, view.channels, channels);
    if (n <= 0)
        return false;

    view.numChannels = channels;
    view.numSamples = n;
    return true;
}

juce::AudioBuffer<float> AudioFile::read (int64_t startSample, int64_t numSamples) const
{
    jassert (numSamples >= 0);
    juce::AudioBuffer<float> buffer (getReadChannelCount(), toBufferSize (numSamples));

    if (reader != nullptr && buffer.getNumSamples() > 0)
        fillFromFile (buffer, startSample, buffer.getNumSamples());
    else
        buffer.clear();

    return buffer;
}

void AudioFile::readInto (juce::AudioBuffer<float>& buffer, int64_t startSample, int64_t numSamples) const
{
    if (numSamples < 0)
    {
        if (buffer.getNumChannels() != 1 || buffer.getNumSamples() != 0)
            buffer.setSize (1, 0, false, false, true);
        return;
    }

    const auto channels = getReadChannelCount();
    const auto size = toBufferSize (numSamples);
    if (buffer.getNumSamples() != size || buffer.getNumChannels() != channels)
        buffer.setSize (channels, size, false, false, true);

    if (size > 0 && startSample >= 0 && reader != nullptr)
        fillFromFile (buffer, startSample, size);
    else
        buffer.clear();
}
