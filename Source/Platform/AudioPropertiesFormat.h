#pragma once

// Reading the duration, sample rate and channel count of the compressed audio files the
// framework reads badly or not at all on this platform (M4A, AAC and CAF have no reader; the
// framework's MP3 decoder reads outside its tables on damaged frames), for the file browser's
// columns. Files are untrusted: only the MPEG-4/QuickTime, ADTS AAC, Core Audio and MP3
// demuxers see them, and the file is read through the stream the caller opened: the
// libraries open nothing of their own (no protocol, no file a container refers to). One
// implementation per platform (AudioPropertiesFormat_ffmpeg.cpp on Linux).

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace platform
{
/** A read-only audio format for ".m4a", ".aac", ".caf" and ".mp3" files whose readers tell the
    stream's sample rate, channel count and length, and read no samples: a read gives
    silence and returns false. Refuses (no reader) a file none of the four demuxers accepts,
    one without an audio stream, or one whose rate, channels or duration it cannot tell.
    Any thread; each reader is used by one thread at a time. */
std::unique_ptr<juce::AudioFormat> createAudioPropertiesFormat();
} // namespace platform
