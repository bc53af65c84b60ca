#pragma once

// Video files made by the tests through FFmpeg's libraries. Each frame carries its number
// burnt in as a 4 x 4 grid of large black or white blocks (bit 0 top left, row by row),
// which survives compression and scaling, so that a test reads which frame a picture is.

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace testmedia
{
struct Spec
{
    juce::String codec = "mjpeg"; ///< "mjpeg" or "libx264"
    int width = 64;
    int height = 36;
    int rateNumerator = 25;
    int rateDenominator = 1;
    int frames = 50;
    int gop = 1;               ///< keyframe interval
    juce::String format = "mp4"; ///< the muxer: "mp4", "matroska", "avi", "mov"
    int rotationDegrees = 0;   ///< display rotation, clockwise
    int claimedSide = 0;       ///< when above 0 the header claims this width and height
};

/** An H.264 file of the size, rate (frames a second), keyframe interval and length. */
inline Spec h264 (int width, int height, int rate, int gop, int frames)
{
    Spec spec;
    spec.codec = "libx264";
    spec.width = width;
    spec.height = height;
    spec.rateNumerator = rate;
    spec.gop = gop;
    spec.frames = frames;
    return spec;
}

/** Writes the video; false when the libraries refused. */
bool writeVideo (const juce::File& file, const Spec& spec);

/** A file with one PCM audio stream of the seconds and no picture. */
bool writeAudioOnly (const juce::File& file, double seconds, const juce::String& format = "mov");

/** A file of encoded audio alone: a 440 Hz tone of the seconds through the encoder ("aac",
    "libmp3lame", "pcm_s16le", ...) into the muxer ("ipod" for M4A, "adts" for AAC, "mp3",
    "caf"); false when the libraries refused. */
bool writeEncodedAudio (const juce::File& file, const juce::String& muxer, const juce::String& codec, int sampleRate,
                        int channels, double seconds);

/** A Matroska file with PCM audio and a JPEG cover picture as its only image. */
bool writeAudioWithCoverArt (const juce::File& file);

/** A copy of the file cut off at half its size, as a copy that broke off. */
bool writeTruncatedCopy (const juce::File& source, const juce::File& copy);

/** The frame number burnt into the picture, after turning it back by the rotation; empty
    when the picture is null. */
std::optional<int> readFrameNumber (const juce::Image& image, int rotationDegrees = 0);

/** The file's own name in a per-process folder of test media, made once for each name and description. */
juce::File cachedVideo (const juce::String& name, const Spec& spec);
} // namespace testmedia
