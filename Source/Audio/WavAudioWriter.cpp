#include "Audio/WavAudioWriter.h"

#include "Platform/DurableFile.h"
#include "Platform/DurableFiles.h"

namespace
{
constexpr size_t streamBufferBytes = 32768;
}

WavAudioWriter::WavAudioWriter (int bits) : bitsPerSample (bits) {}

WavAudioWriter::~WavAudioWriter()
{
    // Closing completes the header; the temporary file stays (finish or abort decide its fate).
    writer.reset();
}

bool WavAudioWriter::start (const juce::File& file, double sampleRate, int numChannels)
{
    if (writer != nullptr)
        abort();

    targetFile = file;
    if (numChannels < 1 || sampleRate <= 0.0)
        return false;

    temporaryFile = file.getSiblingFile (file.getFileName() + ".tmp");

    // A leftover of an earlier run must not be appended to.
    if (! temporaryFile.deleteFile() || temporaryFile.create().failed())
    {
        temporaryFile.deleteFile();
        return false;
    }

    auto output = std::make_unique<juce::FileOutputStream> (temporaryFile, streamBufferBytes);
    if (output->failedToOpen())
    {
        output.reset();
        temporaryFile.deleteFile();
        return false;
    }

    juce::WavAudioFormat format;
    auto* rawStream = output.get();
    writer.reset (format.createWriterFor (rawStream, sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        output.reset();
        temporaryFile.deleteFile();
        return false;
    }

    output.release(); // the writer owns the stream now
    stream = rawStream;
    return true;
}

bool WavAudioWriter::writeNextBuffer (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (writer == nullptr || numSamples < 0 || numSamples > buffer.getNumSamples() || buffer.getNumChannels() < 1)
        return false;

    if (numSamples == 0)
        return true;

    return writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
}

bool WavAudioWriter::makeWrittenDurable()
{
    if (writer == nullptr)
        return false;

    // The data first: a header never describes audio that a power loss could take back.
    stream->flush();
    if (! stream->getStatus().wasOk() || ! platform::syncPath (temporaryFile))
        return false;

    if (! writer->flush())
        return false;
    stream->flush();
    return stream->getStatus().wasOk();
}

bool WavAudioWriter::finish()
{
    if (writer == nullptr)
        return false;

    // Write the header and push everything to the file while the stream can still tell
    // whether that worked; closing afterwards rewrites the same header.
    const auto completed = writer->flush() && [this]
    {
        stream->flush();
        return stream->getStatus().wasOk();
    }();

    writer.reset();
    stream = nullptr;

    // rename(2) replaces the target in one step: a crash at any moment leaves the old or
    // the new file there (a delete followed by a move could leave neither).
    if (completed && platform::replaceFileDurably (temporaryFile.getFullPathName().toStdString(),
                                                   targetFile.getFullPathName().toStdString()))
        return true;

    temporaryFile.deleteFile();
    return false;
}

bool WavAudioWriter::abort()
{
    if (writer == nullptr)
        return false;

    writer.reset();
    stream = nullptr;
    temporaryFile.deleteFile();
    return true;
}
