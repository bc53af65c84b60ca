#pragma once

#include "Audio/IAudioWriter.h"

#include <juce_core/juce_core.h>

/** One started file of an IAudioWriter that is always ended: unless finish or abort was
    called through the session, its destruction aborts the file. An offline job therefore
    never leaves a started writer behind, whichever way it ends.

    Same thread as the writer.
*/
class AudioWriterSession
{
public:
    /** Starts the writer; check isOpen. */
    AudioWriterSession (IAudioWriter& writerToUse, const juce::File& file, double sampleRate, int numChannels)
        : writer (writerToUse), open (writer.start (file, sampleRate, numChannels))
    {
    }

    ~AudioWriterSession()
    {
        if (open)
            writer.abort();
    }

    /** Whether the writer started and has not been finished or aborted yet. */
    bool isOpen() const noexcept { return open; }

    bool write (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        return open && writer.writeNextBuffer (buffer, numSamples);
    }

    /** Finishes the file; true only when it is complete at its target. */
    bool finish()
    {
        if (! open)
            return false;
        open = false;
        return writer.finish();
    }

    /** Discards the file. */
    void abort()
    {
        if (open)
            writer.abort();
        open = false;
    }

private:
    IAudioWriter& writer;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE (AudioWriterSession)
};
