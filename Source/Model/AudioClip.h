#pragma once

#include "Model/AudioFile.h"
#include "Model/ChannelsFormat.h"
#include "Model/ClipGainEnvelope.h"
#include "Model/Fade.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <vector>


/** A region of an AudioFile placed on the session timeline of an audio track, with its
    fade-in, fade-out and clip gain envelope. The clip covers the half-open session range
    [start, end); the file sample that plays at session sample s is
    fileStart + (s - start).

    Threads: a clip has no lock of its own. It is changed on the message thread only, and
    a clip that lies in a track's list is changed only while that track's clip lock is
    held. The render worker reads it under the same lock through the const getters,
    getClipGainLinearAtSessionSample, readInto and viewReadAhead, which are cheap and allocate nothing
    (readInto only when the scratch buffer must grow). getWaveformData: message thread only.

    Refused setters and trims leave the clip unchanged and report nothing.
*/
class AudioClip
{
public:
    /** A clip on the given source (may be empty) with the initial values: [0, 48000),
        file start 0, no fades, an empty envelope (create() seeds it). */
    explicit AudioClip (const std::shared_ptr<AudioFile>& audioFile);
    ~AudioClip();

private:
    /** Lets only the clip's own duplicates skip making an id they would overwrite. */
    struct DuplicateKey
    {
        explicit DuplicateKey() = default;
    };

public:
    /** An empty clip on the source, with no id yet: the start of a duplicate. */
    AudioClip (DuplicateKey, const std::shared_ptr<AudioFile>& audioFile);

    /** A clip on a source covering [sessionStart, sessionEnd) from fileStart, with the two
        neutral gain points at its first and last sample. */
    static std::shared_ptr<AudioClip> create (const std::shared_ptr<AudioFile>& audioFile, int64_t fileStart,
                                              int64_t sessionStart, int64_t sessionEnd);

    /** The same for a clip whose source could not be found: no AudioFile, the audio-file
        id kept, marked unresolved. */
    static std::shared_ptr<AudioClip> createUnresolved (const juce::String& audioFileId, int64_t fileStart,
                                                        int64_t sessionStart, int64_t sessionEnd);

    //==============================================================================
    const juce::String& getId() const noexcept { return id; }
    /** Restores a saved identity. Refused, keeping the clip's id, unless the text is a
        well-formed stored id (storedIds::isWellFormed; empty texts included). Returns
        whether the id was taken. */
    bool setIdForRestore (const juce::String& newId);

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }

    juce::Colour getColor() const noexcept { return color; }
    void setColor (juce::Colour newColor) noexcept { color = newColor; }

    /** The project's stable identity of the source file. */
    const juce::String& getAudioFileId() const noexcept { return audioFileId; }
    /** Refused, keeping the current id, unless the text is a well-formed stored id
        (storedIds::isWellFormed; empty texts included). Returns whether the id was taken. */
    bool setAudioFileId (const juce::String& newId);

    const std::shared_ptr<AudioFile>& getAudioFile() const noexcept { return audioFile; }
    /** Replaces the source; the clip is unresolved exactly when the new source is empty. */
    void setAudioFile (std::shared_ptr<AudioFile> newAudioFile);
    /** The source's full path; empty without a source. */
    juce::String getAudioFilePath() const;
    bool isUnresolvedAudioReference() const noexcept { return unresolvedAudioReference; }

    int64_t getFileStartSample() const noexcept { return fileStartSample; }
    void setFileStartSample (int64_t sample) noexcept { fileStartSample = sample; }

    int64_t getSessionStartSample() const noexcept { return sessionStartSample; }
    int64_t getSessionEndSample() const noexcept { return sessionEndSample; }
    int64_t getClipLength() const noexcept { return sessionEndSample - sessionStartSample; }

    /** Moves the start (not validated); the gain points keep their session positions. */
    void setSessionStartSample (int64_t sample);
    /** Moves the end (not validated); seeds the two neutral gain points when the envelope
        is empty and the clip is at least one sample long. */
    void setSessionEndSample (int64_t sample);

    double getSampleRate() const noexcept { return sampleRate; }
    void setSampleRate (double newRate) noexcept { sampleRate = newRate; }

    ChannelsFormat getFormat() const noexcept { return format; }
    void setFormat (ChannelsFormat newFormat) noexcept { format = newFormat; }

    //==============================================================================
    /** The fades, read directly; changed only through setFadeInLength / setFadeOutLength,
        split and the trims. */
    const FadeIn& getFadeIn() const noexcept { return fadeIn; }
    const FadeOut& getFadeOut() const noexcept { return fadeOut; }

    /** Replaces the fade-in when 0 <= length <= clip length and exponent > 0; otherwise
        nothing changes. Does not check that both fades fit together. */
    void setFadeInLength (int64_t length, FadeCurveType curve, float exponent);
    /** Replaces the fade-out under the same rule. */
    void setFadeOutLength (int64_t length, FadeCurveType curve, float exponent);

    //==============================================================================
    const ClipGainEnvelope& getClipGainEnvelope() const noexcept { return clipGainEnvelope; }

    /** Takes a normalised copy of the envelope's points as offsets from this clip's start
        (the given clip start is ignored); seeds the neutral points when none is left. */
    void setClipGainEnvelope (const ClipGainEnvelope& envelope);

    /** Back to the two neutral points (one for a clip of length 1). */
    void resetClipGain();

    /** The clip gain at a session sample as a linear factor: 1 for 0 dB, 0 at -100 dB or
        below. Render thread safe under the track's lock. */
    float getClipGainLinearAtSessionSample (int64_t sessionSample) const noexcept;

    //==============================================================================
    /** Moves the clip to a new start, keeping its length; the gain points travel with it. */
    void move (int64_t newSessionStart);

    /** Splits at a session sample (clamped into [start, end]): this clip becomes the left
        part, keeping its id and fade-in and losing its fade-out; the returned right part has
        a new id, this clip's fade-out and no fade-in. */
    std::shared_ptr<AudioClip> split (int64_t sessionSample);

    /** Moves the start towards the sample, keeping the end. Stops at the file's first sample
        and keeps at least 2 samples (and both fades, unless keepFadePositions). With
        keepFadePositions the fades stay at their session positions. */
    void trimHead (int64_t sessionSample, bool keepFadePositions);

    /** Moves the end towards the sample, keeping the start; mirrors trimHead and stops
        after the file's last sample. */
    void trimTail (int64_t sessionSample, bool keepFadePositions);

    //==============================================================================
    /** A new buffer holding numSamples of the source from offset (relative to the clip
        start). No channel for a negative count; one silent channel without a source. */
    juce::AudioBuffer<float> read (int64_t offset, int64_t numSamples) const;

    /** Fills the buffer with numSamples of the source from offset (relative to the clip
        start): one silent channel without a source or before the file's first sample.
        Render thread: allocates only when the buffer must grow. */
    void readInto (juce::AudioBuffer<float>& buffer, int64_t offset, int64_t numSamples) const;

    /** The source's samples from offset (relative to the clip start) where a read-ahead on
        this thread already holds them converted, without a copy: see AudioFile::viewReadAhead.
        False without a source or where the view cannot be had; readInto then gives the same
        values. */
    bool viewReadAhead (int64_t offset, int numSamples, AudioFile::SampleView& view) const;

    /** Peak levels of the clip in 1024 bins (largest absolute sample over all channels);
        empty for a clip without a source or length. Cached. Message thread only. */
    std::vector<float> getWaveformData() const;

    static constexpr int waveformBinCount = 1024;

    //==============================================================================
    /** A copy of the clip, id included, that an edit can change off the track's lock.
        Message thread only. */
    std::shared_ptr<AudioClip> duplicateForEdit() const;

    /** Exchanges everything the two clips hold, ids included, without allocating: how an
        edit prepared on a duplicate is swapped into the clip under the track's lock. */
    void swapContent (AudioClip& other) noexcept;

private:
    void seedNeutralGainPointsIfEmpty();

    juce::String id;
    juce::String audioFileId;
    int64_t fileStartSample = 0;
    int64_t sessionStartSample = 0;
    int64_t sessionEndSample = 48000;
    double sampleRate = 48000.0;
    std::shared_ptr<AudioFile> audioFile;
    bool unresolvedAudioReference = false;
    FadeIn fadeIn;
    FadeOut fadeOut;
    ClipGainEnvelope clipGainEnvelope;
    ChannelsFormat format = ChannelsFormat::Mono;
    juce::String name;
    juce::Colour color {0xffffffff};

    // Overview cache, filled by the const getWaveformData on the message thread. Keyed on
    // what decides its content, so a re-pointed or re-offset clip does not show stale peaks.
    mutable std::vector<float> waveformCache;
    mutable int64_t waveformCacheLength = -1;
    mutable int64_t waveformCacheFileStart = 0;
    mutable juce::String waveformCacheSourceId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioClip)
};
