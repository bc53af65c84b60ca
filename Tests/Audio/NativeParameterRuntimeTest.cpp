/*
 * Follows a track parameter from its definition in an edit to the gain that a block of audio
 * receives. Hand-made ResolvedParameterCurve blocks are first run through the volume and send
 * processors. ValueTreeManager trees are then built on the calling thread, on a worker, or by
 * taking over the tree of an earlier build, and are compared with a tree made afresh. Last, the
 * automation bridge publishes curves into a handle, which is read once per block as a render node
 * would. Throughout, a null pointer, a position of -1 or a fallback value stands for what cannot
 * be found or used.
 */
#include "Audio/AutomationRtConsumerFactory.h"
#include "Audio/CurveProcessors.h"
#include "Audio/ParameterTreeWorker.h"
#include "Audio/TrackParameterRtHandle.h"
#include "Audio/ValueTreeManager.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Model/DeleteTracksRequest.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
using edittest::addTrack;
using edittest::groupFolder;
using CurvePtr = std::shared_ptr<const ResolvedParameterCurve>;

/** A buffer whose every sample is the value. */
juce::AudioBuffer<float> filled (int channels, int samples, float value)
{
    // The constructor leaves the samples undefined, so each channel is filled in full before the
    // buffer is handed out.
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}

// Kind 0 holds one decibel value for the whole block. lastValue repeats it, because a constant
// curve ends where it stands.
ResolvedParameterCurve constantDb (float db, int samples)
{
    ResolvedParameterCurve curve;
    curve.kind = 0;
    curve.numSamples = samples;
    curve.constantValue = db;
    curve.lastValue = db;
    return curve;
}

// Kind 1 goes from one decibel value to another. Here lastValue is the ramp's end value, while the
// bridge's ramps, tested further down, report the value at the last sample, one step before the
// end.
ResolvedParameterCurve rampDb (float from, float to, int samples)
{
    ResolvedParameterCurve curve;
    curve.kind = 1;
    curve.numSamples = samples;
    curve.rampStartValue = from;
    curve.rampEndValue = to;
    curve.lastValue = to;
    return curve;
}

// Kinds 2 and 3 both carry one decibel value per sample. The length is taken from the list itself,
// so a test gets a curve of the wrong length by passing more or fewer values than the buffer has
// samples.
ResolvedParameterCurve perSampleDb (std::vector<float> values, int kind = 2)
{
    ResolvedParameterCurve curve;
    curve.kind = kind;
    curve.numSamples = (int) values.size();
    // This has to be read before the move below empties the list. back() is not defined on an
    // empty vector, so an empty curve ends at 0.
    curve.lastValue = values.empty() ? 0.0f : values.back();
    curve.values = std::move (values);
    return curve;
}

/** An edit with one (stereo) group folder and one (mono) audio track in it. */
struct OneTrackEdit
{
    // Members are initialised in the order they are declared: the group needs the edit, and the
    // track needs both. Changing the order would pass an object that does not exist yet.
    Edit edit;
    std::shared_ptr<Track> group = groupFolder (edit);
    std::shared_ptr<Track> track = addTrack (edit, TrackType::Audio, "A", group);

    ParameterId id (const juce::String& key) const { return ParameterId::fromTrackId (track->getId(), key); }
};
} // namespace

//==============================================================================
TEST (DecibelsToGain, SilentAtOrBelowMinus100AndPowerOfTenAbove)
{
    EXPECT_EQ (curves::decibelsToGain (-100.0f), 0.0f);
    EXPECT_EQ (curves::decibelsToGain (-144.0f), 0.0f);
    EXPECT_EQ (curves::decibelsToGain (-1000.0f), 0.0f);
    // NaN fails every comparison, so a plain check for "at or below -100" would let it through to
    // the power and on into the audio. It has to come out as silence instead.
    EXPECT_EQ (curves::decibelsToGain (std::nanf ("")), 0.0f);
    // Just above the limit the formula applies again: 10^(-99.9 / 20) = 10^-4.995, about
    // 1.0116e-5. The step from there down to 0 is far too small to hear.
    EXPECT_NEAR (curves::decibelsToGain (-99.9f), 1.0116e-5f, 1.0e-8f);
    EXPECT_EQ (curves::decibelsToGain (0.0f), 1.0f);
    EXPECT_NEAR (curves::decibelsToGain (-6.0206f), 0.5f, 1.0e-6f);
    EXPECT_NEAR (curves::decibelsToGain (12.0f), 3.98107f, 1.0e-5f);
}

//==============================================================================
TEST (VolumeCurveProcessor, ConstantAtMinus100IsSilenceAndAtMinus99_9IsAlmostSilence)
{
    auto silent = filled (2, 16, 0.5f);
    // The fallback of 0 dB is unity gain, so a curve that was ignored by mistake would leave 0.5
    // in the buffer and fail the test.
    VolumeCurveProcessor::apply (silent, constantDb (-100.0f, 16), 0.0f);
    EXPECT_EQ (silent.getMagnitude (0, 0, 16), 0.0f);
    EXPECT_EQ (silent.getMagnitude (1, 0, 16), 0.0f);

    auto quiet = filled (1, 16, 1.0f);
    VolumeCurveProcessor::apply (quiet, constantDb (-99.9f, 16), 0.0f);
    EXPECT_EQ (quiet.getSample (0, 7), curves::decibelsToGain (-99.9f));
    EXPECT_NEAR (quiet.getSample (0, 7), 1.0e-5f, 0.02e-5f);
}

TEST (VolumeCurveProcessor, RampIsLinearInGainAndStopsOneStepShort)
{
    auto buffer = filled (2, 4, 1.0f);
    VolumeCurveProcessor::apply (buffer, rampDb (0.0f, -6.0206f, 4), 0.0f);

    const float g0 = 1.0f;
    const float g1 = curves::decibelsToGain (-6.0206f);
    const float step = (g1 - g0) / 4.0f;
    const float expected[] = {1.0f, 0.875f, 0.75f, 0.625f};
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 4; ++i)
        {
            // The exact comparison ties the processor to start + i * step. A gain summed up step
            // by step could round differently and drift over a long block.
            EXPECT_EQ (buffer.getSample (c, i), g0 + (float) i * step) << c << ":" << i;
            EXPECT_NEAR (buffer.getSample (c, i), expected[i], 1.0e-6f) << c << ":" << i;
        }
    }
}

// Kind 3 is used here and kind 2 in the tests below, and both take the same path. The last value,
// -120 dB, lies under the -100 dB limit and must give an exact 0, not merely a small number.
TEST (VolumeCurveProcessor, PerSampleValuesApplyOnePerSample)
{
    auto buffer = filled (2, 3, 0.8f);
    VolumeCurveProcessor::apply (buffer, perSampleDb ({0.0f, -6.0206f, -120.0f}, 3), 0.0f);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (buffer.getSample (c, 0), 0.8f);
        EXPECT_EQ (buffer.getSample (c, 1), 0.8f * curves::decibelsToGain (-6.0206f));
        EXPECT_EQ (buffer.getSample (c, 2), 0.0f);
    }
}

TEST (VolumeCurveProcessor, PerSampleCurveOfWrongLengthFallsBackForTheWholeBlock)
{
    auto buffer = filled (2, 512, 0.5f);
    std::vector<float> values (511, -120.0f); // would silence the block if it were used
    VolumeCurveProcessor::apply (buffer, perSampleDb (values), -6.0206f);

    // With 511 values for 512 samples the curve is dropped as a whole. The first and the last
    // sample both get the fallback's gain, 0.5 * 0.5 = 0.25, so there is no block that follows the
    // curve for a while and then jumps.
    const float expected = 0.5f * curves::decibelsToGain (-6.0206f);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (buffer.getSample (c, 0), expected);
        EXPECT_EQ (buffer.getSample (c, 511), expected);
        EXPECT_EQ (buffer.findMinMax (c, 0, 512), juce::Range<float> (expected, expected));
    }
}

TEST (VolumeCurveProcessor, UnknownKindUsesFallbackAndEmptyBlockIsLeftAlone)
{
    auto buffer = filled (1, 8, 1.0f);
    auto odd = constantDb (0.0f, 8);
    // The constant in this curve is 0 dB, which would leave the samples at 1.0. A result of about
    // 0.5 therefore shows that the fallback was used and the constant was not.
    odd.kind = 7;
    VolumeCurveProcessor::apply (buffer, odd, -6.0206f);
    EXPECT_EQ (buffer.getSample (0, 3), curves::decibelsToGain (-6.0206f));

    juce::AudioBuffer<float> empty (2, 0);
    VolumeCurveProcessor::apply (empty, constantDb (-200.0f, 0), -200.0f); // must not touch anything
    EXPECT_EQ (empty.getNumSamples(), 0);
}

TEST (VolumeCurveProcessor, ClearBlockStaysClearExceptForPerSampleCurves)
{
    juce::AudioBuffer<float> buffer (2, 4);
    buffer.clear();
    // Scaling silence gives silence, so a constant or a ramp must leave the cleared flag set.
    // juce::AudioBuffer uses that flag to skip work on silent buffers, and losing it here would
    // cost later stages that shortcut.
    VolumeCurveProcessor::apply (buffer, constantDb (-6.0f, 4), 0.0f);
    VolumeCurveProcessor::apply (buffer, rampDb (0.0f, -6.0f, 4), 0.0f);
    EXPECT_TRUE (buffer.hasBeenCleared());

    // Per-sample values are written one by one, which drops the flag even though the samples are
    // still zero. Code after this stage cannot take an unset flag as a sign that there is sound.
    VolumeCurveProcessor::apply (buffer, perSampleDb ({0.0f, 0.0f, 0.0f, 0.0f}), 0.0f);
    EXPECT_FALSE (buffer.hasBeenCleared());
    EXPECT_EQ (buffer.getMagnitude (0, 0, 4), 0.0f);
}

//==============================================================================
TEST (SendCurveProcessor, CopiesOnlyTheSmallerChannelCount)
{
    // Source channels 0 and 1, destination block of one channel at 2; channel 3 untouched.
    juce::AudioBuffer<float> buffer (4, 8);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.25f, 8);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.75f, 8);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (2), 9.0f, 8);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (3), 9.0f, 8);

    // The source is 2 channels from channel 0, the destination 1 channel from channel 2. The
    // smaller count is 1, so channel 0 goes to channel 2 and channel 1 is neither copied nor mixed
    // in. Channel 3 keeps its 9.0, which shows that the copy stops at the destination's own count.
    SendCurveProcessor::copy (buffer, 0, 2, 2, 1, constantDb (0.0f, 8), -144.0f);

    EXPECT_EQ (buffer.findMinMax (2, 0, 8), juce::Range<float> (0.25f, 0.25f));
    EXPECT_EQ (buffer.findMinMax (3, 0, 8), juce::Range<float> (9.0f, 9.0f));
    EXPECT_EQ (buffer.findMinMax (0, 0, 8), juce::Range<float> (0.25f, 0.25f));
    EXPECT_EQ (buffer.findMinMax (1, 0, 8), juce::Range<float> (0.75f, 0.75f));
}

TEST (SendCurveProcessor, ScalesEachKindLikeTheVolumeStage)
{
    struct Case
    {
        const char* name;
        ResolvedParameterCurve curve;
        std::vector<float> gains; // expected gain per sample
    };

    // The ramp case works out as in the volume test: the step is (0.5 - 1.0) / 4 = -0.125, so the
    // gains are 1.0, 0.875, 0.75 and 0.625.
    const float half = curves::decibelsToGain (-6.0206f);
    const float step = (half - 1.0f) / 4.0f;
    const std::vector<Case> cases {
        {"constant", constantDb (-6.0206f, 4), {half, half, half, half}},
        {"ramp", rampDb (0.0f, -6.0206f, 4), {1.0f, 1.0f + step, 1.0f + 2.0f * step, 1.0f + 3.0f * step}},
        {"per-sample", perSampleDb ({0.0f, -6.0206f, -200.0f, 0.0f}), {1.0f, half, 0.0f, 1.0f}},
        {"per-sample to last point", perSampleDb ({0.0f, 0.0f, -6.0206f, -6.0206f}, 3), {1.0f, 1.0f, half, half}},
        {"per-sample, wrong length", perSampleDb ({0.0f, 0.0f, 0.0f}), {0.0f, 0.0f, 0.0f, 0.0f}},
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> buffer (4, 4);
        // The two source channels differ in level and in sign, so a swap or a mix of channels
        // would show. Channel 0 must arrive in channel 2 and channel 1 in channel 3.
        for (int i = 0; i < 4; ++i)
        {
            buffer.setSample (0, i, 0.5f);
            buffer.setSample (1, i, -0.25f);
            buffer.setSample (2, i, 7.0f); // stale content the copy must overwrite
            buffer.setSample (3, i, 7.0f);
        }

        // The fallback of -144 dB is silence. That is why the case with three values for four
        // samples expects zeros: a send whose curve cannot be used stays silent and does not pass
        // the signal on at full level.
        SendCurveProcessor::copy (buffer, 0, 2, 2, 2, c.curve, -144.0f);

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (buffer.getSample (2, i), 0.5f * c.gains[(size_t) i]) << c.name << " sample " << i;
            EXPECT_EQ (buffer.getSample (3, i), -0.25f * c.gains[(size_t) i]) << c.name << " sample " << i;
        }
    }
}

TEST (SendCurveProcessor, ClearSourceWritesMarkedZerosAndNothingIsCopiedWithoutChannelsOrSamples)
{
    juce::AudioBuffer<float> buffer (4, 8);
    buffer.clear();
    // A cleared source still leads to a write into the destination channels. The buffer has a
    // single flag for all of its channels, so it is dropped for the source channels too, although
    // they still hold zeros.
    SendCurveProcessor::copy (buffer, 0, 2, 2, 2, constantDb (0.0f, 8), -144.0f);
    EXPECT_FALSE (buffer.hasBeenCleared());
    EXPECT_EQ (buffer.getMagnitude (0, 0, 8), 0.0f);

    auto untouched = filled (4, 8, 3.0f);
    SendCurveProcessor::copy (untouched, 0, 0, 2, 2, constantDb (0.0f, 8), -144.0f);
    SendCurveProcessor::copy (untouched, 0, 2, 2, -1, constantDb (0.0f, 8), -144.0f);
    SendCurveProcessor::copy (untouched, 0, 2, 6, 2, constantDb (0.0f, 8), -144.0f); // past the buffer
    EXPECT_EQ (untouched.findMinMax (2, 0, 8), juce::Range<float> (3.0f, 3.0f));
    EXPECT_EQ (untouched.findMinMax (3, 0, 8), juce::Range<float> (3.0f, 3.0f));
}

//==============================================================================
TEST (ValueTreeManager, WithoutATreeLookupsGiveNullAndZero)
{
    ValueTreeManager manager;
    const auto id = ParameterId::fromTrackId ("t", NativeParameterKeys::volume);

    EXPECT_EQ (manager.getState(), nullptr);
    EXPECT_EQ (manager.getRawParameterValue (id), nullptr);
    EXPECT_EQ (manager.getRawParameterValue ("t", NativeParameterKeys::volume), nullptr);
    // A parameter that is missing reads as 0, just like one that really stands at 0. The raw
    // pointer is what tells the two apart, since it is null when there is nothing to find.
    EXPECT_EQ (manager.getParameterValue (id), 0.0f);
    manager.setParameterValue (id, -6.0f); // nothing to set, nothing to break
}

TEST (ValueTreeManager, RegistersEveryTrackParameterOnceAtItsDefault)
{
    OneTrackEdit e;
    e.edit.registerTrackSendVolumeParameter (e.track->getId(), "dest", "Dest");
    // Registering a key again replaces its definition: still one parameter.
    e.edit.registerTrackParameter (e.track->getId(), *e.edit.getParameterStore().findTrackParameter (
                                                         e.track->getId(), NativeParameterKeys::volume));

    ValueTreeManager manager;
    manager.registerNativeParametersForAudioGraph (e.edit);

    auto* state = manager.getState();
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->state.getType().toString(), "BM_Parameters");
    EXPECT_EQ (state->processor.getName(), "ValueTreeManagerHost");

    // The sum runs over all tracks of the edit, the group folder included. A definition that was
    // entered twice in the tree, or a track that was passed over, would make the two counts
    // differ.
    size_t definitions = 0;
    for (const auto& track : e.edit.getTracks())
        definitions += e.edit.getParameterStore().getTrackParameters (track->getId()).size();
    EXPECT_EQ ((size_t) state->processor.getParameters().size(), definitions);

    auto* volume = manager.getRawParameterValue (e.track->getId(), NativeParameterKeys::volume);
    auto* pan = manager.getRawParameterValue (e.id (NativeParameterKeys::pan));
    auto* width = manager.getRawParameterValue (e.group->getId(), NativeParameterKeys::width);
    auto* send = manager.getRawParameterValue (e.id (NativeParameterKeys::sendVolume ("dest")));
    ASSERT_NE (volume, nullptr);
    ASSERT_NE (pan, nullptr);
    ASSERT_NE (width, nullptr);
    ASSERT_NE (send, nullptr);
    // Raw values are in plain units, not in the 0-to-1 form that a host sees. A send starts at
    // -144 dB, which decibelsToGain turns into silence, so a new send is not heard until it is
    // raised.
    EXPECT_EQ (volume->load(), 0.0f);
    EXPECT_EQ (pan->load(), 0.0f);
    EXPECT_EQ (width->load(), 1.0f);
    EXPECT_EQ (send->load(), -144.0f);

    auto* parameter = state->getParameter (e.id (NativeParameterKeys::volume).toString());
    ASSERT_NE (parameter, nullptr);
    EXPECT_EQ (parameter->getName (100), "Volume");
    EXPECT_EQ (manager.getRawParameterValue (e.id ("native.unknown")), nullptr);
}

TEST (ValueTreeManager, SetAndGetGoThroughTheRangeAndEachBuildStartsAtDefaults)
{
    OneTrackEdit e;
    ValueTreeManager manager;
    manager.registerNativeParametersForAudioGraph (e.edit);

    const auto volumeId = e.id (NativeParameterKeys::volume);
    // The value is mapped to the parameter's 0-to-1 form and back again, which may round it. That
    // is why the checks allow a small tolerance here, while defaults are compared exactly.
    manager.setParameterValue (volumeId, -6.0f);
    EXPECT_NEAR (manager.getParameterValue (volumeId), -6.0f, 1.0e-4f);
    EXPECT_NEAR (manager.getRawParameterValue (volumeId)->load(), -6.0f, 1.0e-4f);

    manager.setParameterValue (volumeId, 40.0f); // above the range: clamped to +12 dB
    EXPECT_NEAR (manager.getParameterValue (volumeId), 12.0f, 1.0e-4f);

    // Setting an id that the tree does not have is ignored: no parameter is created, and reading
    // it afterwards still gives 0.
    manager.setParameterValue (e.id ("native.unknown"), 1.0f);
    EXPECT_EQ (manager.getParameterValue (e.id ("native.unknown")), 0.0f);

    // A second build on the same manager starts over. The 12 dB set above is gone from the
    // parameter and from the raw value, which is looked up again here because a pointer from
    // before the build may belong to the earlier tree.
    manager.registerNativeParametersForAudioGraph (e.edit);
    EXPECT_EQ (manager.getParameterValue (volumeId), 0.0f);
    EXPECT_EQ (manager.getRawParameterValue (volumeId)->load(), 0.0f);
}

namespace
{
/** Id, name and default of every parameter of a tree, in the host's order. */
std::vector<std::tuple<juce::String, juce::String, float>> describeTree (const juce::AudioProcessorValueTreeState& state)
{
    // This lists what the definitions fix and leaves out the current values. Two trees with equal
    // descriptions can still stand at different values, so the tests compare the raw values
    // separately where that matters.
    std::vector<std::tuple<juce::String, juce::String, float>> result;
    for (auto* parameter : state.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        // getDefaultValue is in the 0-to-1 form. It is converted to plain units so that it can be
        // compared directly with the defaultValue of a definition.
        result.emplace_back (ranged->paramID, ranged->getName (100), ranged->convertFrom0to1 (ranged->getDefaultValue()));
    }
    return result;
}

// The base is built first, so the edit, the group and the first track exist when the second track
// is added. Each audio track gets one send, which gives the cases below a parameter to remove and
// a track to delete that has more than the standard parameters.
struct TwoTracksWithSends : OneTrackEdit
{
    std::shared_ptr<Track> second = addTrack (edit, TrackType::Audio, "B", group);

    TwoTracksWithSends()
    {
        edit.registerTrackSendVolumeParameter (track->getId(), second->getId(), "B");
        edit.registerTrackSendVolumeParameter (second->getId(), "dest", "Dest");
    }
};
} // namespace

TEST (ValueTreeManager, TreeMadeOnAnotherThreadFromTheGatheredListMatchesTheSingleCallForm)
{
    TwoTracksWithSends e;
    ValueTreeManager single;
    single.registerNativeParametersForAudioGraph (e.edit);

    // The edit is read here, on the test's thread. makeTree works from the gathered list alone, so
    // the other thread does not have to touch the edit while it builds.
    const auto list = ValueTreeManager::gatherParameters (e.edit);
    std::unique_ptr<ValueTreeManager::Tree> tree;
    std::thread maker ([&] { tree = ValueTreeManager::makeTree (*list); });
    // The join comes before any use of the tree. It makes the other thread's writes visible here,
    // and without it the pointer could be read while it is still being set.
    maker.join();

    ValueTreeManager parallel;
    // The list alone gives no tree, so getState stays null until adoptTree hands one over. The
    // tree was made from this same list, which is what lets a position found in the list lead to
    // the matching raw value.
    parallel.setParameterList (list);
    EXPECT_EQ (parallel.getState(), nullptr);
    parallel.adoptTree (std::move (tree));
    ASSERT_NE (parallel.getState(), nullptr);
    EXPECT_EQ (parallel.getState()->state.getType().toString(), "BM_Parameters");

    // The edit's track order, then each track's definitions in the store's order.
    std::vector<std::tuple<juce::String, juce::String, float>> expected;
    for (const auto& trackPtr : e.edit.getTracks())
        for (const auto& definition : e.edit.getParameterStore().getTrackParameters (trackPtr->getId()))
            expected.emplace_back (ParameterId::fromTrackId (trackPtr->getId(), definition.key).toString(),
                                   definition.displayName, definition.defaultValue);
    ASSERT_FALSE (expected.empty());
    EXPECT_EQ (describeTree (*single.getState()), expected);
    EXPECT_EQ (describeTree (*parallel.getState()), expected);
    ASSERT_EQ (list->getEntries().size(), expected.size());

    // Every track key is found at its own entry, whose raw value is the one the tree holds
    // under its id.
    for (const auto& trackPtr : e.edit.getTracks())
        for (const auto& definition : e.edit.getParameterStore().getTrackParameters (trackPtr->getId()))
        {
            const auto position = parallel.findInList (trackPtr->getId(), definition.key);
            ASSERT_GE (position, 0) << definition.key;
            EXPECT_EQ (list->getEntries()[(size_t) position].trackId, trackPtr->getId());
            EXPECT_EQ (list->getEntries()[(size_t) position].definition.key, definition.key);
            EXPECT_EQ (parallel.getRawValueAt (position),
                       parallel.getRawParameterValue (trackPtr->getId(), definition.key));
            EXPECT_EQ (parallel.getRawValueAt (position)->load(), definition.defaultValue);
        }

    EXPECT_EQ (parallel.findInList (e.track->getId(), "native.unknown"), -1);
    EXPECT_EQ (parallel.findInList ("no such track", NativeParameterKeys::volume), -1);
    // Both -1, which findInList returns for a miss, and the first position past the end give null.
    // The result of a failed search can therefore be passed straight on, and one null check at the
    // end is enough.
    EXPECT_EQ (parallel.getRawValueAt (-1), nullptr);
    EXPECT_EQ (parallel.getRawValueAt ((int) expected.size()), nullptr);
}

// A build takes the previous build's tree over only when making one afresh would give the
// same tree; whatever the earlier build's values were, the taken tree is at the defaults.
TEST (ValueTreeManager, TakesOverOnlyAnUnchangedEditsTreeAndPutsItBackAtTheDefaults)
{
    using Change = std::function<void (TwoTracksWithSends&)>;
    // A row holds the name shown on failure, the change made between the two builds, and whether
    // the tree may be taken over. Relabelling a parameter or reordering tracks leaves the set of
    // ids as it was, but names and order are part of the tree, so both must lead to a refusal.
    const std::vector<std::tuple<const char*, Change, bool>> cases {
        {"nothing", [] (TwoTracksWithSends&) {}, true},
        {"a send added",
         [] (TwoTracksWithSends& e) { e.edit.registerTrackSendVolumeParameter (e.track->getId(), "other", "Other"); },
         false},
        {"a parameter relabelled",
         [] (TwoTracksWithSends& e)
         {
             e.edit.getParameterStore().updateParameterLabel ({AutomationOwnerType::track, e.track->getId()},
                                                              NativeParameterKeys::volume, "Level");
         },
         false},
        {"a parameter removed",
         [] (TwoTracksWithSends& e) { e.edit.removeTrackParameter (e.second->getId(), NativeParameterKeys::sendVolume ("dest")); },
         false},
        {"a track added", [] (TwoTracksWithSends& e) { addTrack (e.edit, TrackType::Audio, "C", e.group); }, false},
        {"a track deleted",
         [] (TwoTracksWithSends& e)
         {
             DeleteTracksRequest request;
             request.trackIds = {e.second->getId()};
             EXPECT_FALSE (edittest::lifecycle (e.edit).deleteTracks (request).empty());
         },
         false},
        {"tracks reordered",
         [] (TwoTracksWithSends& e)
         { edittest::lifecycle (e.edit).moveTracksByOneStepInContainingFolder ({e.second->getId()}, false); },
         false},
    };

    for (const auto& [change, apply, kept] : cases)
    {
        // Each row gets an edit of its own, so that a change made for one row cannot decide the
        // outcome of the next.
        TwoTracksWithSends e;
        ValueTreeManager previous;
        previous.registerNativeParametersForAudioGraph (e.edit);
        const auto volumeId = e.id (NativeParameterKeys::volume);
        auto* volume = previous.getRawParameterValue (volumeId);
        auto* pan = previous.getRawParameterValue (e.id (NativeParameterKeys::pan));
        ASSERT_NE (volume, nullptr);
        ASSERT_NE (pan, nullptr);
        // The two values leave their defaults by different ways: volume through its parameter, pan
        // straight in the raw value. The pan parameter does not learn of the second, so it still
        // believes it is at its default. A reset that skips parameters already at their default
        // would leave 0.5 behind.
        previous.setParameterValue (volumeId, -6.0f);
        pan->store (0.5f); // as the render thread leaves a curve's last value

        apply (e);
        ValueTreeManager next;
        ASSERT_EQ (next.takeOverUnchangedTree (previous, e.edit), kept) << change;

        if (! kept)
        {
            // Both left as they were: the previous tree is retired with its manager.
            EXPECT_EQ (next.getState(), nullptr) << change;
            EXPECT_EQ (next.findInList (e.track->getId(), NativeParameterKeys::volume), -1) << change;
            EXPECT_EQ (previous.getRawParameterValue (volumeId), volume) << change;
            EXPECT_NEAR (volume->load(), -6.0f, 1.0e-4f) << change;
            continue;
        }

        // The same parameters, read and written through the new manager, and at exactly the
        // values of a tree made afresh.
        EXPECT_EQ (previous.getState(), nullptr);
        EXPECT_FALSE (ValueTreeManager().takeOverUnchangedTree (previous, e.edit)) << "taken once";
        // The address has to be the same, not just the value. Whoever kept this pointer from the
        // previous build then goes on reading the live parameter, as the write through the new
        // manager at the end of the loop confirms.
        EXPECT_EQ (next.getRawParameterValue (volumeId), volume);
        EXPECT_EQ (next.getParameterValue (volumeId), 0.0f);

        ValueTreeManager fresh;
        fresh.registerNativeParametersForAudioGraph (e.edit);
        EXPECT_EQ (describeTree (*next.getState()), describeTree (*fresh.getState()));
        const auto gathered = ValueTreeManager::gatherParameters (e.edit);
        const auto& entries = gathered->getEntries();
        ASSERT_FALSE (entries.empty());
        for (size_t i = 0; i < entries.size(); ++i)
        {
            // Position, raw value and parameter value are checked one after the other. The
            // position must match the order of a newly gathered list, and the 0.5 stored for pan
            // above would show in the raw value alone.
            const auto position = next.findInList (entries[i].trackId, entries[i].definition.key);
            ASSERT_EQ (position, (int) i);
            EXPECT_EQ (next.getRawValueAt (position)->load(), fresh.getRawValueAt (position)->load())
                << entries[i].definition.key;
            const auto id = ParameterId::fromTrackId (entries[i].trackId, entries[i].definition.key);
            EXPECT_EQ (next.getParameterValue (id), fresh.getParameterValue (id)) << entries[i].definition.key;
        }

        next.setParameterValue (volumeId, -12.0f);
        EXPECT_NEAR (volume->load(), -12.0f, 1.0e-4f);
    }
}

// A build after tracks were only added keeps the previous tree and its raw values (the strips
// bound to them stay) and makes the new tracks' parameters beside it; any other change makes
// a tree afresh.
TEST (ValueTreeManager, TakesOverATreeWhoseEditOnlyGainedTracksAndAddsTheirParameters)
{
    using Change = std::function<void (TwoTracksWithSends&)>;
    // What decides is the state of the tracks already listed: they must all still be there, in the
    // same order among themselves and with the same parameters. A new track may stand in front of
    // them, as in the second row. A new send on a listed track is refused even though it only adds
    // a parameter, because it does not belong to a new track.
    const std::vector<std::tuple<const char*, Change, bool>> cases {
        {"a track added", [] (TwoTracksWithSends& e) { addTrack (e.edit, TrackType::Audio, "C", e.group); }, true},
        {"two tracks added, one before the listed ones",
         [] (TwoTracksWithSends& e)
         {
             const auto c = addTrack (e.edit, TrackType::Audio, "C", e.group);
             addTrack (e.edit, TrackType::Audio, "D", e.group);
             edittest::lifecycle (e.edit).reorderTracksInContainingFolder ({c->getId()}, e.group->getId(), 0);
         },
         true},
        {"a track added and the listed ones reordered",
         [] (TwoTracksWithSends& e)
         {
             addTrack (e.edit, TrackType::Audio, "C", e.group);
             edittest::lifecycle (e.edit).moveTracksByOneStepInContainingFolder ({e.second->getId()}, false);
         },
         false},
        {"a track added and another deleted",
         [] (TwoTracksWithSends& e)
         {
             addTrack (e.edit, TrackType::Audio, "C", e.group);
             DeleteTracksRequest request;
             request.trackIds = {e.second->getId()};
             EXPECT_FALSE (edittest::lifecycle (e.edit).deleteTracks (request).empty());
         },
         false},
        {"a track added and a listed track's send added",
         [] (TwoTracksWithSends& e)
         {
             addTrack (e.edit, TrackType::Audio, "C", e.group);
             e.edit.registerTrackSendVolumeParameter (e.track->getId(), "other", "Other");
         },
         false},
    };

    for (const auto& [change, apply, kept] : cases)
    {
        TwoTracksWithSends e;
        ValueTreeManager previous;
        previous.registerNativeParametersForAudioGraph (e.edit);
        // The list and the raw addresses are recorded before the change, while they still describe
        // the tree of the previous build. Gathering after it would already include the new tracks.
        const auto before = ValueTreeManager::gatherParameters (e.edit);
        std::vector<std::atomic<float>*> rawValues;
        for (size_t i = 0; i < before->getEntries().size(); ++i)
            rawValues.push_back (previous.getRawValueAt ((int) i));
        const auto volumeId = e.id (NativeParameterKeys::volume);
        previous.setParameterValue (volumeId, -6.0f);

        apply (e);
        ValueTreeManager next;
        ASSERT_EQ (next.takeOverTreeWithAddedTracks (previous, e.edit), kept) << change;
        if (! kept)
        {
            EXPECT_EQ (next.getState(), nullptr) << change;
            // After a refusal the previous manager must still serve the same raw value as before,
            // so a failed attempt does not disturb a build that is still in use.
            EXPECT_EQ (previous.getRawParameterValue (volumeId),
                       rawValues[(size_t) before->find (e.track->getId(), NativeParameterKeys::volume)])
                << change;
            continue;
        }

        // The listed parameters where they were, with the same raw values, back at their
        // defaults; every parameter of the edit found, at the values of a tree made afresh.
        for (size_t i = 0; i < rawValues.size(); ++i)
        {
            const auto& entry = before->getEntries()[i];
            // Listed parameters keep their positions even if the edit now has a track in front of
            // them. Positions in this list therefore need not follow the edit's order after a
            // takeover, and code that stored a position can go on using it.
            EXPECT_EQ (next.findInList (entry.trackId, entry.definition.key), (int) i) << change;
            EXPECT_EQ (next.getRawValueAt ((int) i), rawValues[i]) << change;
        }
        ValueTreeManager fresh;
        fresh.registerNativeParametersForAudioGraph (e.edit);
        const auto all = ValueTreeManager::gatherParameters (e.edit);
        ASSERT_GT (all->getEntries().size(), before->getEntries().size()) << change;
        for (const auto& entry : all->getEntries())
        {
            // The new tree is searched by track and key, and the fresh one is asked by id. The
            // same position can stand for different parameters in the two, for instance when track
            // C was moved to the front.
            const auto position = next.findInList (entry.trackId, entry.definition.key);
            ASSERT_GE (position, 0) << change << ", " << entry.definition.key;
            const auto id = ParameterId::fromTrackId (entry.trackId, entry.definition.key);
            EXPECT_EQ (next.getRawValueAt (position), next.getRawParameterValue (id)) << change;
            EXPECT_EQ (next.getRawValueAt (position)->load(), fresh.getRawParameterValue (id)->load()) << change;
            EXPECT_EQ (next.getParameterValue (id), fresh.getParameterValue (id)) << change;
        }

        // A new track's parameter is read and written like a listed one.
        const auto& added = all->getEntries().back();
        const auto addedId = ParameterId::fromTrackId (added.trackId, NativeParameterKeys::volume);
        next.setParameterValue (addedId, -12.0f);
        EXPECT_NEAR (next.getRawParameterValue (addedId)->load(), -12.0f, 1.0e-4f) << change;

        // And the next build takes the whole of it over again.
        ValueTreeManager after;
        // No track was added since the last takeover, and that is accepted too: gaining tracks
        // includes gaining none. The parameters made beside the first tree move along with it, and
        // the -12 dB just set goes back to the default of 0.
        EXPECT_TRUE (after.takeOverTreeWithAddedTracks (next, e.edit)) << change;
        EXPECT_EQ (after.getRawParameterValue (addedId)->load(), 0.0f) << change;
    }
}

TEST (ParameterTreeWorker, MakesEachTreeOnOneThreadAndLeavesNoneBehindWhenStopped)
{
    TwoTracksWithSends e;
    const auto list = ValueTreeManager::gatherParameters (e.edit);
    ParameterTreeWorker worker;
    EXPECT_EQ (worker.takeTree(), nullptr); // nothing begun
    EXPECT_FALSE (worker.isThreadRunning());

    worker.beginMaking (list);
    // takeTree is called straight after beginMaking and must still return a tree, so it waits for
    // the one in progress. Null is kept for the cases where nothing was begun or the tree has
    // already been taken.
    const auto first = worker.takeTree();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getState().processor.getParameters().size(), (int) list->getEntries().size());
    // The thread stays alive after its tree is taken, ready for the next one. Its owner has to
    // call stop to end it at a chosen moment.
    EXPECT_TRUE (worker.isThreadRunning());
    EXPECT_TRUE (test::hasThreadNamed (ParameterTreeWorker::threadName));
    EXPECT_EQ (worker.takeTree(), nullptr); // taken already

    // A tree nobody takes is dropped when the next is begun, and the same thread serves.
    worker.beginMaking (list);
    worker.beginMaking (list);
    EXPECT_NE (worker.takeTree(), nullptr);

    // Stopped with a tree in progress: it is finished, dropped, and the thread is gone.
    worker.beginMaking (list);
    worker.stop();
    EXPECT_FALSE (worker.isThreadRunning());
    EXPECT_FALSE (test::hasThreadNamed (ParameterTreeWorker::threadName));
    EXPECT_EQ (worker.takeTree(), nullptr);

    // After stop, trees are made on the caller's thread.
    worker.beginMaking (list);
    // beginMaking does not start the thread again once the worker is stopped. The caller pays for
    // the build itself, but the calls and their order stay the same, so it needs no separate path
    // for that state.
    EXPECT_FALSE (worker.isThreadRunning());
    const auto madeHere = worker.takeTree();
    ASSERT_NE (madeHere, nullptr);
    // The first tree is still intact after the worker was stopped, because a tree belongs to
    // whoever took it. Both ways of making one must give the same parameters in the same order.
    EXPECT_EQ (describeTree (madeHere->getState()), describeTree (first->getState()));
}

//==============================================================================
TEST (TrackParameterRtHandle, HoldsTheLastPublishedCurve)
{
    const auto handle = TrackParameterRtHandle::create();
    // Before the first publication there is no curve, so a reader has to be ready for null.
    EXPECT_EQ (handle->getCurve(), nullptr);

    const auto first = std::make_shared<const ResolvedParameterCurve> (constantDb (-3.0f, 64));
    const auto second = std::make_shared<const ResolvedParameterCurve> (constantDb (-9.0f, 64));
    handle->publishCurve (first);
    EXPECT_EQ (handle->getCurve(), first);
    handle->publishCurve (second);
    EXPECT_EQ (handle->getCurve(), second);
    // While it was published the curve had two owners, the test and the handle. A count of one
    // shows that the handle dropped its share when the second curve came in and keeps no history.
    EXPECT_EQ (first.use_count(), 1) << "the previous curve is released on publication";
    // shared_from_this works only on an object that a shared_ptr already owns, which is why the
    // handle comes from create().
    EXPECT_EQ (handle->shared_from_this(), handle);
}

TEST (AutomationRtConsumerFactory, RefusesInvalidIdsAndParametersWithoutDefinition)
{
    OneTrackEdit e;
    // An empty id, a key without a definition and a track that does not exist all give null. The
    // caller has to check the result before it uses the handle.
    EXPECT_EQ (AutomationRtConsumerFactory::createTrackParameterHandle (e.edit, ParameterId()), nullptr);
    EXPECT_EQ (AutomationRtConsumerFactory::createTrackParameterHandle (e.edit, e.id ("native.unknown")), nullptr);
    EXPECT_EQ (AutomationRtConsumerFactory::createTrackParameterHandle (
                   e.edit, ParameterId::fromTrackId ("no-such-track", NativeParameterKeys::volume)),
               nullptr);
}

TEST (AutomationRtConsumerFactory, HandleReceivesTheBridgeCurvesInPlainUnits)
{
    OneTrackEdit e;
    const auto panId = e.id (NativeParameterKeys::pan);
    // Pan from hard left at 0 to hard right at 6400: every block is a ramp of its own.
    ASSERT_TRUE (e.edit.getAutomationManager().restoreCommittedPoints (panId, {{0, 0.0f}, {6400, 1.0f}}));

    // The handle is made before the block is published, so that it is there to receive that
    // block's curve.
    const auto handle = AutomationRtConsumerFactory::createTrackParameterHandle (e.edit, panId);
    ASSERT_NE (handle, nullptr);

    auto& bridge = e.edit.getAutomationManager().getRtBridge();
    bridge.publishCurvesForBlock (0, 64);
    const auto curve = handle->getCurve();
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve->kind, 1);
    EXPECT_EQ (curve->numSamples, 64);
    // The points were given in the 0-to-1 form, and the curve arrives in pan's own range of -1 to
    // 1, so the point value 0 becomes -1. Pan rises by 2 over 6400 samples. At sample 63, the last
    // of this block, it has reached -1 + 2 * 63 / 6400, about -0.9803, and that is what lastValue
    // holds.
    EXPECT_NEAR (curve->rampStartValue, -1.0f, 1.0e-6f);
    EXPECT_NEAR (curve->lastValue, -1.0f + 2.0f * 63.0f / 6400.0f, 1.0e-5f);
}

TEST (AutomationRtConsumerFactory, PublishingNeverReleasesTheLastReferenceOfACurve)
{
    // The render thread must not free memory: every curve the handle lets go of must still
    // be owned elsewhere (the bridge's pool), so none may ever expire during playback.
    OneTrackEdit e;
    const auto panId = e.id (NativeParameterKeys::pan);
    ASSERT_TRUE (e.edit.getAutomationManager().restoreCommittedPoints (panId, {{0, 0.0f}, {6400, 1.0f}}));
    const auto handle = AutomationRtConsumerFactory::createTrackParameterHandle (e.edit, panId);
    ASSERT_NE (handle, nullptr);

    auto& bridge = e.edit.getAutomationManager().getRtBridge();
    // Weak pointers watch the curves without owning them. Shared pointers would keep each curve
    // alive and hide the very release this test looks for.
    std::vector<std::weak_ptr<const ResolvedParameterCurve>> published;
    std::set<const ResolvedParameterCurve*> distinct;

    for (int block = 0; block < 50; ++block)
    {
        bridge.publishCurvesForBlock (block * 64, 64);
        {
            // As a node reads it for one block.
            const auto curve = handle->getCurve();
            ASSERT_NE (curve, nullptr);
            // Each block must carry on from its own place on the line. Block 25 starts at sample
            // 1600, where pan is -1 + 2 * 1600 / 6400 = -0.5. The 50 blocks end at sample 3200,
            // well before the last point.
            EXPECT_NEAR (curve->rampStartValue, -1.0f + 2.0f * (float) (block * 64) / 6400.0f, 1.0e-5f);
            published.push_back (curve);
            distinct.insert (curve.get());
        }
    }

    // Fifty blocks may use three curve objects at most, so curves have to be filled again and not
    // allocated per block. Addresses alone could repeat after a curve was freed, and the loop
    // below rules that out by checking that each one is still owned.
    EXPECT_LE (distinct.size(), 3u);
    for (size_t i = 0; i < published.size(); ++i)
        EXPECT_FALSE (published[i].expired()) << "curve of block " << i << " was freed";
}
