#include "Audio/Recorder.h"

#include "Audio/WavAudioWriter.h"

#include <algorithm>

namespace
{
/** How often the writer thread looks at the ring: a small part of any ring's length. */
constexpr auto writerPollInterval = std::chrono::milliseconds (20);

/** How much written audio a crash may lose: the header is rewritten at least this often. */
constexpr auto durableInterval = std::chrono::seconds (1);
} // namespace

Recorder::Recorder (int numChannels, int64_t capacitySamples, double rate, std::unique_ptr<IAudioWriter> writerToUse)
    : ring (numChannels, capacitySamples), sampleRate (rate), writer (std::move (writerToUse))
{
    if (writer == nullptr)
        writer = std::make_unique<WavAudioWriter> (16);
}

Recorder::~Recorder()
{
    if (writerThread.joinable())
    {
        {
            const std::lock_guard<std::mutex> lock (wakeMutex);
            stopRequested = true;
        }
        wake.notify_all();
        writerThread.join();
    }

    if (started)
        writer->abort();
}

//==============================================================================
bool Recorder::startStreaming (const juce::File& file)
{
    if (started || ! writer->start (file, sampleRate, ring.getNumChannels()))
        return false;

    started = true;
    takeFile = file;
    silence.setSize (ring.getNumChannels(), maxSamplesPerWrite);
    silence.clear();
    lastMadeDurable = std::chrono::steady_clock::now();
    writerThread = std::thread ([this] { runWriter(); });
    return true;
}

void Recorder::pushBuffer (const juce::AudioBuffer<float>& source, int numSamples)
{
    ring.push (source, numSamples);
}

bool Recorder::finish()
{
    if (! started)
        return false;

    if (writerThread.joinable())
    {
        {
            const std::lock_guard<std::mutex> lock (wakeMutex);
            stopRequested = true;
        }
        wake.notify_all();
        writerThread.join(); // its last pass writes everything pushed
    }
    started = false;

    if (getSamplesWritten() < 1)
    {
        writer->abort();
        return false;
    }

    // A failed write leaves the temporary file as the last durable header describes it.
    if (writeFailed.load())
        return false;

    if (! writer->finish())
        return false;

    samplesMadeDurable.store (getSamplesWritten(), std::memory_order_release);
    return true;
}

//==============================================================================
void Recorder::runWriter()
{
    juce::Thread::setCurrentThreadName ("Recorder writer");

    for (;;)
    {
        bool stopping = false;
        {
            std::unique_lock<std::mutex> lock (wakeMutex);
            wake.wait_for (lock, writerPollInterval, [this] { return stopRequested; });
            stopping = stopRequested;
        }

        // After a stop request nothing more is pushed: this pass writes the rest.
        writeAvailable();

        const auto pending = getSamplesWritten() > samplesMadeDurable.load (std::memory_order_relaxed);
        if (! stopping && pending && std::chrono::steady_clock::now() - lastMadeDurable >= durableInterval)
            makeWrittenDurable();

        if (stopping)
            return;
    }
}

void Recorder::writeAvailable()
{
    // A gap seen before the ring is read lies behind everything readable now: the producer
    // stores nothing while a gap is open.
    const bool gapBehind = ring.hasOpenGap();

    for (;;)
    {
        const auto region = ring.nextReadableRegion (maxSamplesPerWrite);
        if (region.numSamples == 0)
            break;

        writeSamples (ring.view (region), region.numSamples);
        ring.release (region.numSamples);
    }

    if (! gapBehind)
        return;

    const auto lost = ring.takeGap();
    if (lost <= 0)
        return;

    lostSamples.fetch_add (lost, std::memory_order_acq_rel);
    juce::Logger::writeToLog ("Recorder lost " + juce::String (lost) + " samples of " + takeFile.getFullPathName() +
                              ": the disk writer fell behind");

    for (int64_t done = 0; done < lost;)
    {
        const auto count = (int) std::min<int64_t> (lost - done, maxSamplesPerWrite);
        writeSamples (silence, count);
        done += count;
    }
}

void Recorder::writeSamples (const juce::AudioBuffer<float>& source, int numSamples)
{
    // After a failed write the take is lost past its last durable header; the ring is still
    // emptied, so the render thread goes on without dropping.
    if (! writeFailed.load (std::memory_order_relaxed) && ! writer->writeNextBuffer (source, numSamples))
    {
        writeFailed.store (true, std::memory_order_release);
        juce::Logger::writeToLog ("Recorder could not write " + takeFile.getFullPathName());
    }

    samplesWritten.store (getSamplesWritten() + numSamples, std::memory_order_release);

    if (getSamplesWritten() - samplesMadeDurable.load (std::memory_order_relaxed) >= (int64_t) sampleRate)
        makeWrittenDurable();
}

void Recorder::makeWrittenDurable()
{
    lastMadeDurable = std::chrono::steady_clock::now();
    if (writeFailed.load (std::memory_order_relaxed))
        return;

    if (writer->makeWrittenDurable())
        samplesMadeDurable.store (getSamplesWritten(), std::memory_order_release);
}
