/*
 * Keeps a stretch of an audio file placed on the session timeline and edits its bounds, fades and
 * gain curve together. The session start, session end and file start decide which file sample
 * plays where, and the gain envelope holds its own copy of the clip start, so code that changes
 * the start must update both. The factories go through the setters, while split, move and the
 * trims work out the new bounds first and then write the fields. Reading adds an offset to the
 * file start and hands over to the AudioFile, or gives silence without one. For changes away from
 * the render worker, duplicateForEdit makes a copy and swapContent exchanges it with the live
 * clip.
 */
#include "Model/AudioClip.h"

#include "Automation/VolumeDbCurve.h"
#include "Model/AudioFile.h"
#include "Model/StoredIds.h"
#include "Model/Uuid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

AudioClip::AudioClip (const std::shared_ptr<AudioFile>& file) : id (uuid::generate_uuid_v4()), audioFile (file) {}

// The id stays empty here until duplicateForEdit writes the original's id into it.
AudioClip::AudioClip (DuplicateKey, const std::shared_ptr<AudioFile>& file) : audioFile (file) {}

AudioClip::~AudioClip() = default;

std::shared_ptr<AudioClip> AudioClip::create (const std::shared_ptr<AudioFile>& file, int64_t fileStart,
                                              int64_t sessionStart, int64_t sessionEnd)
{
    // The start must be set before the end, because setting the end seeds the gain points from the
    // length at that moment. For [96000, 144000) they land at offsets 0 and 47999; with the end
    // first, the length would still be measured from the initial start 0.
    auto clip = std::make_shared<AudioClip> (file);
    clip->setFileStartSample (fileStart);
    clip->setSessionStartSample (sessionStart);
    clip->setSessionEndSample (sessionEnd);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::createUnresolved (const juce::String& fileId, int64_t fileStart,
                                                        int64_t sessionStart, int64_t sessionEnd)
{
    auto clip = std::make_shared<AudioClip> (nullptr);
    clip->setAudioFileId (fileId);
    clip->setFileStartSample (fileStart);
    clip->setSessionStartSample (sessionStart);
    clip->setSessionEndSample (sessionEnd);
    // The constructor does not derive this flag from the null source, so it is set by hand.
    clip->unresolvedAudioReference = true;
    return clip;
}

//==============================================================================
bool AudioClip::setIdForRestore (const juce::String& newId)
{
    // Stored ids key clip-gain targets, parameter owners and selections: the same rule as
    // a track's stored id.
    if (! storedIds::isWellFormed (newId))
        return false;
    id = newId;
    return true;
}

bool AudioClip::setAudioFileId (const juce::String& newId)
{
    if (! storedIds::isWellFormed (newId))
        return false;
    audioFileId = newId;
    return true;
}

void AudioClip::setAudioFile (std::shared_ptr<AudioFile> newAudioFile)
{
    audioFile = std::move (newAudioFile);
    // Tests the member, since the parameter has been moved from. The audio-file id is left alone,
    // and the waveform cache needs no clearing because its key includes the source's id.
    unresolvedAudioReference = audioFile == nullptr;
}

juce::String AudioClip::getAudioFilePath() const
{
    return audioFile != nullptr ? audioFile->getFilePath() : juce::String();
}

void AudioClip::setSessionStartSample (int64_t sample)
{
    // The file start is not adjusted, so moving only the start also shifts which file sample plays
    // at a given session sample; trimHead changes both to avoid that.
    sessionStartSample = sample;
    clipGainEnvelope.setClipStartSample (sample);
}

void AudioClip::setSessionEndSample (int64_t sample)
{
    sessionEndSample = sample;
    seedNeutralGainPointsIfEmpty();
}

//==============================================================================
void AudioClip::setFadeInLength (int64_t length, FadeCurveType curve, float exponent)
{
    // Writing the exponent test as a negation also turns away NaN. A fade as long as the whole
    // clip is allowed.
    if (length < 0 || ! (exponent > 0.0f) || length > getClipLength())
        return;

    fadeIn.lengthSamples = length;
    fadeIn.curveType = curve;
    fadeIn.curveExponent = exponent;
}

void AudioClip::setFadeOutLength (int64_t length, FadeCurveType curve, float exponent)
{
    if (length < 0 || ! (exponent > 0.0f) || length > getClipLength())
        return;

    fadeOut.lengthSamples = length;
    fadeOut.curveType = curve;
    fadeOut.curveExponent = exponent;
}

//==============================================================================
void AudioClip::setClipGainEnvelope (const ClipGainEnvelope& envelope)
{
    // Only the points are taken over, so this clip's envelope keeps its own clip start.
    clipGainEnvelope.setInternalPoints (envelope.getInternalPoints());
    seedNeutralGainPointsIfEmpty();
}

void AudioClip::resetClipGain()
{
    // An empty envelope leads to reseeding; a clip shorter than one sample is left with no points.
    setClipGainEnvelope (ClipGainEnvelope());
}

float AudioClip::getClipGainLinearAtSessionSample (int64_t sessionSample) const noexcept
{
    const auto normalized = clipGainEnvelope.evaluateAt (sessionSample, ClipGainEnvelope::neutralValue);
    const auto db = VolumeDbCurve::normalizedToDb (normalized);

    // Below -100 dB the gain is treated as silence rather than a vanishing factor.
    if (db <= -100.0f)
        return 0.0f;

    // Multiplying by 0.05 is the division by 20 of the decibel formula: -20 dB gives 10^-1 = 0.1,
    // and 0 dB gives 1.
    return powf (10.0f, db * 0.05f);
}

void AudioClip::seedNeutralGainPointsIfEmpty()
{
    // Existing points are never replaced here. A length of 0 must stop as well, since the second
    // point would fall at offset -1.
    const auto length = getClipLength();
    if (! clipGainEnvelope.getInternalPoints().empty() || length < 1)
        return;

    // Two points at the first and last sample (one point for a clip of length 1, after
    // normalisation), so the curve has handles the user can grab.
    clipGainEnvelope.setInternalPoints (
        {{0, ClipGainEnvelope::neutralValue}, {length - 1, ClipGainEnvelope::neutralValue}});
}

//==============================================================================
void AudioClip::move (int64_t newSessionStart)
{
    // The fields are written directly because setSessionStartSample would leave the gain points at
    // their old session positions, while shiftSamples carries them along. Moving [1000, 5000) to
    // 3000 gives a delta of 2000 and the range [3000, 7000); the file start stays, so the same
    // audio plays.
    const auto delta = newSessionStart - sessionStartSample;
    sessionStartSample = newSessionStart;
    sessionEndSample += delta;
    clipGainEnvelope.shiftSamples (delta);
}

std::shared_ptr<AudioClip> AudioClip::split (int64_t sessionSample)
{
    // std::clamp needs a lower bound no greater than the upper one, so the inner max covers a clip
    // whose end lies before its start. A split exactly at an edge is carried out and leaves one
    // half empty.
    const auto splitPoint =
        std::clamp (sessionSample, sessionStartSample, std::max (sessionStartSample, sessionEndSample));

    // The fields are assigned without the setters, so no neutral gain points are seeded before the
    // right half of the envelope arrives.
    auto right = std::make_shared<AudioClip> (audioFile);
    right->name = name;
    right->color = color;
    right->format = format;
    right->sampleRate = sampleRate;
    right->audioFileId = audioFileId;
    right->unresolvedAudioReference = unresolvedAudioReference;
    right->fadeOut = fadeOut;
    right->sessionStartSample = splitPoint;
    // The right part goes on in the file where the left one stops: with start 1000, file start 200
    // and a split at 3000, it begins at file sample 2200.
    right->fileStartSample = fileStartSample + (splitPoint - sessionStartSample);
    right->sessionEndSample = sessionEndSample;

    auto halves = clipGainEnvelope.splitCopy (splitPoint);
    clipGainEnvelope = std::move (halves.first);
    right->clipGainEnvelope = std::move (halves.second);

    fadeOut.lengthSamples = 0;
    // Changed last, because the right part took its end from the old value above.
    sessionEndSample = splitPoint;

    return right;
}

void AudioClip::trimHead (int64_t sessionSample, bool keepFadePositions)
{
    if (audioFile == nullptr || audioFile->getLengthInSamples() < 1 || getClipLength() < 2)
        return;

    const auto fi = fadeIn.lengthSamples;
    const auto fo = fadeOut.lengthSamples;
    const auto oldStart = sessionStartSample;
    const auto end = sessionEndSample;
    const auto oldLength = getClipLength();

    // When the fades hold their session positions, the trim may eat into the fade-in, so it does
    // not count towards the minimum length. The fade-out counts in both modes.
    const auto countedFadeIn = (fi >= 1 && ! keepFadePositions) ? fi : int64_t {0};
    const auto fadeOutPart = std::max (fo, int64_t {0});

    if (countedFadeIn > oldLength || fo > oldLength || countedFadeIn + fadeOutPart > oldLength)
        return;

    // For [0, 1000) with a fade-in of 100 and a fade-out of 200, the start can reach 700, or 800
    // with keepFadePositions. A sample before the old start extends the clip instead.
    const auto minimumLength = std::max (int64_t {2}, countedFadeIn + fadeOutPart);
    auto newStart = std::min (sessionSample, end - minimumLength);

    // Never before the file's first sample.
    if (fileStartSample + (newStart - oldStart) < 0)
        newStart = oldStart - fileStartSample;

    // The file limit above can push the start past the end only when the file start was negative;
    // in that case the trim is dropped before anything is written.
    const auto newLength = end - newStart;
    if (newLength < 1)
        return;

    if (! keepFadePositions && (fi > newLength || fo > newLength || (fi >= 1 && fo >= 1 && fi + fo > newLength)))
        return;

    // Session start and file start move by the same amount, so each remaining session sample still
    // plays the same file sample, and the envelope is told the new start.
    sessionStartSample = newStart;
    fileStartSample = std::max (int64_t {0}, fileStartSample + newStart - oldStart);
    clipGainEnvelope.setClipStartSample (newStart);

    if (! keepFadePositions)
        return;

    // The fades keep their session positions: the fade-in its end, the fade-out its start.
    const bool fadeInTracked = fi > 0 && fi <= oldLength;
    // A fade-in of 300 on a clip starting at 0 becomes 200 when the start moves to 100, and is
    // removed when the start moves to 400. Extending the head lengthens it.
    const auto fadeInEnd = oldStart + fi;
    const auto newFadeIn = fadeInEnd - newStart;
    const bool fadeInSurvives = fadeInTracked && newFadeIn >= 1 && fadeInEnd <= end;

    const bool fadeOutTracked = fo >= 1;
    const auto fadeOutStart = end - fo;
    const bool fadeOutSurvives = fadeOutTracked && fadeOutStart >= newStart && fadeOutStart < end;

    if (fadeInSurvives && fadeOutSurvives && fadeInEnd > fadeOutStart)
        return;

    // A surviving fade-in ends inside the clip, so its new length always fits.
    if (fadeInTracked)
        fadeIn.lengthSamples = fadeInSurvives ? newFadeIn : int64_t {0};
    if (fadeOutTracked)
        fadeOut.lengthSamples = fadeOutSurvives ? end - fadeOutStart : int64_t {0};
}

void AudioClip::trimTail (int64_t sessionSample, bool keepFadePositions)
{
    if (audioFile == nullptr || audioFile->getLengthInSamples() < 1 || getClipLength() < 2)
        return;

    const auto fi = fadeIn.lengthSamples;
    const auto fo = fadeOut.lengthSamples;
    const auto start = sessionStartSample;
    const auto oldEnd = sessionEndSample;
    const auto oldLength = getClipLength();
    const auto fileLength = audioFile->getLengthInSamples();

    // The roles are swapped compared with trimHead: here the fade-out may be eaten into when
    // positions are kept, and the fade-in counts in both modes.
    const auto countedFadeOut = keepFadePositions ? int64_t {0} : std::max (fo, int64_t {0});
    const auto fadeInPart = std::max (fi, int64_t {0});

    if (fi > oldLength || countedFadeOut > oldLength || fadeInPart + countedFadeOut > oldLength)
        return;

    const auto minimumLength = std::max (int64_t {2}, countedFadeOut + fadeInPart);
    auto newEnd = std::max (sessionSample, start + minimumLength);

    // Never after the file's last sample.
    if (fileStartSample + (newEnd - start) > fileLength)
        newEnd = start - fileStartSample + fileLength;

    // Below 1 only when the file start is at or beyond the end of the file, which leaves nothing
    // to play.
    const auto newLength = newEnd - start;
    if (newLength < 1)
        return;

    if (! keepFadePositions && (fi > newLength || fo > newLength || (fi >= 1 && fo >= 1 && fi + fo > newLength)))
        return;

    // Uses the setter so that an empty envelope is seeded for the new length; existing gain points
    // are not touched.
    setSessionEndSample (newEnd);

    if (! keepFadePositions)
        return;

    const bool fadeInTracked = fi >= 1;
    const bool fadeInSurvives = fadeInTracked && start + fi <= newEnd;

    const bool fadeOutTracked = fo >= 1 && fo <= oldLength;
    // The fade-out keeps its start and stretches or shrinks to the new end. With an old end of
    // 1000 and a length of 200 it starts at 800: a new end of 900 leaves 100, 1200 gives 400, and
    // 700 removes it.
    const auto fadeOutStart = oldEnd - fo;
    const bool fadeOutSurvives = fadeOutTracked && fadeOutStart >= start && fadeOutStart < newEnd;

    if (fadeInSurvives && fadeOutSurvives && start + fi > fadeOutStart)
        return;

    if (fadeInTracked && ! fadeInSurvives)
        fadeIn.lengthSamples = 0;
    if (fadeOutTracked)
        fadeOut.lengthSamples = fadeOutSurvives ? newEnd - fadeOutStart : int64_t {0};
}

//==============================================================================
juce::AudioBuffer<float> AudioClip::read (int64_t offset, int64_t numSamples) const
{
    if (numSamples < 0)
        return {};

    jassert (numSamples <= std::numeric_limits<int>::max());

    if (audioFile == nullptr)
    {
        juce::AudioBuffer<float> silence (1, (int) numSamples);
        silence.clear();
        return silence;
    }

    // A range partly outside the file is accepted: AudioFile fills the parts that do not overlap
    // with silence.
    return audioFile->read (fileStartSample + offset, numSamples);
}

void AudioClip::readInto (juce::AudioBuffer<float>& buffer, int64_t offset, int64_t numSamples) const
{
    // Render thread: no allocation while the buffer is large enough (setSize reuses it).
    if (numSamples < 0)
    {
        buffer.setSize (1, 0, false, false, true);
        return;
    }

    jassert (numSamples <= std::numeric_limits<int>::max());

    // Unlike read, a block that begins before the file's first sample is silent throughout, even
    // if its end would reach into the file.
    const auto sourcePosition = fileStartSample + offset;

    if (audioFile == nullptr || sourcePosition < 0)
    {
        buffer.setSize (1, (int) numSamples, false, false, true);
        buffer.clear();
        return;
    }

    audioFile->readInto (buffer, sourcePosition, numSamples);
}

bool AudioClip::viewReadAhead (int64_t offset, int numSamples, AudioFile::SampleView& view) const
{
    // On success, view.numSamples tells how many samples the view holds; callers should go by it
    // and not by the count they asked for.
    return audioFile != nullptr && audioFile->viewReadAhead (fileStartSample + offset, numSamples, view);
}

std::vector<float> AudioClip::getWaveformData() const
{
    const auto length = getClipLength();
    if (length < 1 || audioFile == nullptr)
        return {};

    // The session position is not part of the key, so moving the clip keeps the cache. Fades and
    // clip gain are absent too, because the peaks come from the unprocessed source.
    if ((int) waveformCache.size() == waveformBinCount && waveformCacheLength == length &&
        waveformCacheFileStart == fileStartSample && waveformCacheSourceId == audioFile->getId())
        return waveformCache;

    std::vector<float> bins ((size_t) waveformBinCount, 0.0f);
    // A length of 48000 gives steps of 46, and the last bin covers the remaining 942 samples from
    // 47058. A clip of 500 samples uses steps of 1, fills 500 bins and leaves the others at 0.
    const auto step = std::max (int64_t {1}, length / waveformBinCount);

    for (int i = 0; i < waveformBinCount; ++i)
    {
        const auto binStart = (int64_t) i * step;
        if (binStart >= length)
            break;

        // The last bin runs to the clip's end, so the remainder of the division is covered.
        const auto binEnd = i == waveformBinCount - 1 ? length : std::min (binStart + step, length);
        const auto count = std::max (int64_t {1}, binEnd - binStart);

        // Allocates a new buffer for each bin, which is one reason to keep this away from the
        // render thread.
        const auto samples = read (binStart, count);

        float peak = 0.0f;
        for (int ch = 0; ch < samples.getNumChannels(); ++ch)
            peak = std::max (peak, samples.getMagnitude (ch, 0, samples.getNumSamples()));

        bins[(size_t) i] = peak;
    }

    waveformCache = bins;
    waveformCacheLength = length;
    waveformCacheFileStart = fileStartSample;
    waveformCacheSourceId = audioFile->getId();
    return bins;
}

//==============================================================================
std::shared_ptr<AudioClip> AudioClip::duplicateForEdit() const
{
    // The copy keeps this clip's id: making a new one first would be wasted.
    auto copy = std::make_shared<AudioClip> (DuplicateKey(), audioFile);
    // The AudioFile is shared with the original, not cloned. A member added to the class has to be
    // copied here and exchanged in swapContent, or edits made on a duplicate would lose it.
    copy->id = id;
    copy->audioFileId = audioFileId;
    copy->fileStartSample = fileStartSample;
    copy->sessionStartSample = sessionStartSample;
    copy->sessionEndSample = sessionEndSample;
    copy->sampleRate = sampleRate;
    copy->unresolvedAudioReference = unresolvedAudioReference;
    copy->fadeIn = fadeIn;
    copy->fadeOut = fadeOut;
    copy->clipGainEnvelope = clipGainEnvelope;
    copy->format = format;
    copy->name = name;
    copy->color = color;
    // The overview cache is not copied: it is refilled on demand.
    return copy;
}

void AudioClip::swapContent (AudioClip& other) noexcept
{
    using std::swap;
    // The old content moves into the other clip instead of being destroyed here, so its memory is
    // released only when that clip goes, which the caller can let happen after unlocking.
    swap (id, other.id);
    swap (audioFileId, other.audioFileId);
    swap (fileStartSample, other.fileStartSample);
    swap (sessionStartSample, other.sessionStartSample);
    swap (sessionEndSample, other.sessionEndSample);
    swap (sampleRate, other.sampleRate);
    swap (audioFile, other.audioFile);
    swap (unresolvedAudioReference, other.unresolvedAudioReference);
    swap (fadeIn, other.fadeIn);
    swap (fadeOut, other.fadeOut);
    swap (clipGainEnvelope, other.clipGainEnvelope);
    swap (format, other.format);
    swap (name, other.name);
    swap (color, other.color);
    // The cached peaks travel with their three key values, so each clip's cache still matches its
    // own key.
    swap (waveformCache, other.waveformCache);
    swap (waveformCacheLength, other.waveformCacheLength);
    swap (waveformCacheFileStart, other.waveformCacheFileStart);
    swap (waveformCacheSourceId, other.waveformCacheSourceId);
}
