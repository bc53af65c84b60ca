/*
 * Checks how a clip places part of an audio file on the session timeline: its sample range, fades,
 * gain curve, splitting, trimming, reading and waveform. Plain tests run clips with no source,
 * built by the constructor, create() or createUnresolved(), while those on the fixture first write
 * a ramp WAV file and attach it. Each sample of that file follows from its index, so a wrong
 * offset shows up as a wrong value. Gain curves are compared through one helper in two views:
 * internal points are offsets from the clip's start, and getPoints() gives session positions.
 * Expected positions are worked out by hand from half-open ranges, so a clip from 1000 to 5000 has
 * its last sample at 4999.
 */
#include "Model/AudioClip.h"

#include "Automation/VolumeDbCurve.h"
#include "Model/AudioFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// The normalized gain value that converts to a linear gain of exactly 1.0, as
// LinearGainFollowsTheFaderScale checks. Seeded points carry it, so a clip nobody has edited plays
// at unity.
constexpr float neutral = 0.7777778f;

using Points = std::vector<ClipGainPoint>;

::testing::AssertionResult pointsAre (const Points& actual, const Points& expected)
{
    // Returning an AssertionResult rather than a bool lets a failing EXPECT_TRUE print both point
    // lists.
    if (ClipGainEnvelope::arePointsEqual (actual, expected))
        return ::testing::AssertionSuccess();

    // Nine decimals are enough to tell neighbouring float values near neutral apart. An empty list
    // gets its own text, so it can't be mistaken for lost output.
    auto describe = [] (const Points& points)
    {
        juce::String text;
        for (const auto& p : points)
            text << "(" << (juce::int64) p.offset << ", " << juce::String (p.value, 9) << ") ";
        return text.isEmpty() ? juce::String ("(none)") : text;
    };
    return ::testing::AssertionFailure() << "actual " << describe (actual) << " expected " << describe (expected);
}

// Sample i of channel 0 holds (i % 1000) / 1000; channel 1 holds its negation. Written as
// 32-bit float, so every read value can be predicted exactly.
float rampValue (int channel, juce::int64 sample)
{
    // The modulo is taken on the integer before the conversion to float, so precision doesn't
    // depend on the position. Sample 1750 gives 0.75 and sample 2349 gives 0.349.
    const auto v = (float) (sample % 1000) / 1000.0f;
    return channel == 0 ? v : -v;
}

/** A clip source on disk: a ramp WAV file in a temporary folder. */
class AudioClipWithFile : public ::testing::Test
{
protected:
    // Uses EXPECT rather than ASSERT because ASSERT can't be used in a function that returns a
    // value. After a failure the caller may therefore receive a null pointer. Tests that need
    // several clips call this once and share the result, since a second call with the same name
    // would write to the same path again.
    std::shared_ptr<AudioFile> makeRampFile (int channels = 1, juce::int64 length = 10000,
                                             const juce::String& name = "ramp.wav")
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::writeFloatWavFile (file, channels, length, 48000.0, rampValue));
        auto audioFile = AudioFile::get (file);
        EXPECT_NE (audioFile, nullptr);
        if (audioFile != nullptr)
        {
            // The length is checked here because the trim limits in the tests below are worked out
            // from it.
            EXPECT_EQ (audioFile->getLengthInSamples(), length);
        }
        return audioFile;
    }

    // GoogleTest constructs the fixture anew for each test, so no two tests share this object.
    test::TemporaryFolder folder;
};

//==============================================================================
TEST (AudioClip, ConstructorGivesTheInitialValues)
{
    // The constructor alone gives a range of 0 to 48000 at 48 kHz, which is one second.
    const AudioClip clip (nullptr);
    EXPECT_EQ (clip.getId().length(), 36);
    // Two clips built the same way must still differ in id.
    EXPECT_NE (clip.getId(), AudioClip (nullptr).getId());
    EXPECT_TRUE (clip.getAudioFileId().isEmpty());
    EXPECT_EQ (clip.getFileStartSample(), 0);
    EXPECT_EQ (clip.getSessionStartSample(), 0);
    EXPECT_EQ (clip.getSessionEndSample(), 48000);
    EXPECT_EQ (clip.getSampleRate(), 48000.0);
    EXPECT_EQ (clip.getAudioFile(), nullptr);
    // A null source passed to the constructor doesn't count as an unresolved reference. The flag
    // comes from createUnresolved() or from setAudioFile (nullptr).
    EXPECT_FALSE (clip.isUnresolvedAudioReference());
    EXPECT_EQ (clip.getFormat(), ChannelsFormat::Mono);
    EXPECT_TRUE (clip.getName().isEmpty());
    EXPECT_EQ (clip.getColor().getARGB(), 0xffffffffu);
    EXPECT_EQ (clip.getFadeIn().lengthSamples, 0);
    EXPECT_EQ (clip.getFadeIn().curveType, FadeCurveType::Linear);
    EXPECT_EQ (clip.getFadeIn().curveExponent, 2.0f);
    EXPECT_EQ (clip.getFadeOut().lengthSamples, 0);
    EXPECT_EQ (clip.getFadeOut().curveExponent, 2.0f);
    // Only create() seeds the gain points.
    EXPECT_TRUE (clip.getClipGainEnvelope().getInternalPoints().empty());
}

// The seeded points sit on the first and the last sample, at offsets 0 and length - 1, not on the
// exclusive end.
TEST (AudioClip, CreateSeedsTwoNeutralGainPoints)
{
    const auto clip = AudioClip::create (nullptr, 0, 0, 48000);
    EXPECT_EQ (clip->getClipLength(), 48000);
    EXPECT_EQ (clip->getClipGainEnvelope().getClipStartSample(), 0);
    EXPECT_TRUE (pointsAre (clip->getClipGainEnvelope().getInternalPoints(), {{0, neutral}, {47999, neutral}}));

    // The arguments are source, file start, session start and session end. The points follow the
    // session start alone: offsets 0 and 3999 become 1000 and 4999, and the file start of 250
    // plays no part.
    const auto placed = AudioClip::create (nullptr, 250, 1000, 5000);
    EXPECT_EQ (placed->getFileStartSample(), 250);
    EXPECT_EQ (placed->getClipGainEnvelope().getClipStartSample(), 1000);
    EXPECT_TRUE (pointsAre (placed->getClipGainEnvelope().getPoints(), {{1000, neutral}, {4999, neutral}}));

    // Nothing to seed on an empty clip; one point on a clip of one sample.
    EXPECT_TRUE (AudioClip::create (nullptr, 0, 100, 100)->getClipGainEnvelope().getInternalPoints().empty());
    // With a length of 1 the first and the last sample are both offset 0, so a second point would
    // be a duplicate.
    EXPECT_TRUE (pointsAre (AudioClip::create (nullptr, 0, 100, 101)->getClipGainEnvelope().getInternalPoints(),
                            {{0, neutral}}));
}

TEST (AudioClip, CreateUnresolvedKeepsTheFileIdentityWithoutASource)
{
    // The range is 300 - 100 = 200 samples long, so the last seeded point is at 199. Gain points
    // don't need a source.
    const auto clip = AudioClip::createUnresolved ("f11e-7", 10, 100, 300);
    EXPECT_TRUE (clip->isUnresolvedAudioReference());
    EXPECT_EQ (clip->getAudioFile(), nullptr);
    EXPECT_EQ (clip->getAudioFileId(), "f11e-7");
    EXPECT_TRUE (clip->getAudioFilePath().isEmpty());
    EXPECT_EQ (clip->getFileStartSample(), 10);
    EXPECT_EQ (clip->getSessionStartSample(), 100);
    EXPECT_EQ (clip->getSessionEndSample(), 300);
    EXPECT_TRUE (pointsAre (clip->getClipGainEnvelope().getInternalPoints(), {{0, neutral}, {199, neutral}}));
}

TEST (AudioClip, SettersIgnoreEmptyIdsAndTrackTheSource)
{
    AudioClip clip (nullptr);
    const auto originalId = clip.getId();
    // An empty id is ignored, so the clip keeps the one it was given when it was built.
    // setAudioFileId treats an empty string the same way.
    clip.setIdForRestore ("");
    EXPECT_EQ (clip.getId(), originalId);
    clip.setIdForRestore ("c1-1");
    EXPECT_EQ (clip.getId(), "c1-1");

    clip.setAudioFileId ("a1");
    clip.setAudioFileId ("");
    EXPECT_EQ (clip.getAudioFileId(), "a1");

    // Unlike the constructor, this call with null marks the clip as unresolved.
    clip.setAudioFile (nullptr);
    EXPECT_TRUE (clip.isUnresolvedAudioReference());
}

TEST_F (AudioClipWithFile, AttachingASourceResolvesTheClip)
{
    const auto file = makeRampFile();
    auto clip = AudioClip::createUnresolved ("a1", 0, 0, 100);
    // Each setAudioFile call updates the unresolved flag: a source clears it and null sets it
    // again, even on a clip that was resolved before.
    clip->setAudioFile (file);
    EXPECT_FALSE (clip->isUnresolvedAudioReference());
    EXPECT_EQ (clip->getAudioFile(), file);
    EXPECT_EQ (clip->getAudioFilePath(), folder.getChildFile ("ramp.wav").getFullPathName());
    clip->setAudioFile (nullptr);
    EXPECT_TRUE (clip->isUnresolvedAudioReference());
}

//==============================================================================
TEST (AudioClipPosition, MovingTheStartKeepsGainPointsOnTheTimeline)
{
    auto clip = AudioClip::create (nullptr, 0, 1000, 2000);
    // Moving only the start by 500 lowers each internal offset by 500, which leaves the points at
    // the same session positions. The first one is now at -500, before the clip; it stays stored,
    // but getPoints() leaves it out.
    clip->setSessionStartSample (1500);
    EXPECT_EQ (clip->getClipGainEnvelope().getClipStartSample(), 1500);
    EXPECT_TRUE (pointsAre (clip->getClipGainEnvelope().getInternalPoints(), {{-500, neutral}, {499, neutral}}));
    EXPECT_TRUE (pointsAre (clip->getClipGainEnvelope().getPoints(), {{1999, neutral}}));
}

TEST (AudioClipPosition, SettingTheEndSeedsOnlyAnEmptyEnvelope)
{
    // The constructor leaves the envelope empty, which create() would not, so the seeding done by
    // setSessionEndSample can be seen here.
    AudioClip clip (nullptr);
    clip.setSessionEndSample (0); // no length, nothing seeded
    EXPECT_TRUE (clip.getClipGainEnvelope().getInternalPoints().empty());
    // The first length above zero triggers the seeding: 10 samples give points at 0 and 9.
    clip.setSessionEndSample (10);
    EXPECT_TRUE (pointsAre (clip.getClipGainEnvelope().getInternalPoints(), {{0, neutral}, {9, neutral}}));
    clip.setSessionEndSample (500); // existing points are left alone
    EXPECT_TRUE (pointsAre (clip.getClipGainEnvelope().getInternalPoints(), {{0, neutral}, {9, neutral}}));
}

// In contrast to setSessionStartSample, move() shifts both ends and leaves the internal offsets as
// they are, so the curve travels with the clip.
TEST (AudioClipPosition, MoveCarriesTheCurveAndFades)
{
    auto clip = AudioClip::create (nullptr, 40, 1000, 2000);
    clip->setFadeInLength (100, FadeCurveType::ExponentialIn, 3.0f);
    ClipGainEnvelope curve;
    // Uneven values at three offsets, so that a reseeded or shifted curve can't pass for this one.
    curve.setInternalPoints ({{0, 0.2f}, {500, 0.9f}, {999, 0.4f}});
    clip->setClipGainEnvelope (curve);

    // The length of 1000 is kept, so the end becomes 5000 and the middle point 4000 + 500 = 4500.
    // The file start stays at 40 because the same audio is played, only at another time.
    clip->move (4000);
    EXPECT_EQ (clip->getSessionStartSample(), 4000);
    EXPECT_EQ (clip->getSessionEndSample(), 5000);
    EXPECT_EQ (clip->getFileStartSample(), 40);
    EXPECT_EQ (clip->getFadeIn().lengthSamples, 100);
    EXPECT_EQ (clip->getClipGainEnvelope().getClipStartSample(), 4000);
    EXPECT_TRUE (pointsAre (clip->getClipGainEnvelope().getPoints(), {{4000, 0.2f}, {4500, 0.9f}, {4999, 0.4f}}));

    // Session positions may be negative: the end is -200 + 1000 = 800.
    clip->move (-200);
    EXPECT_EQ (clip->getSessionEndSample(), 800);
    EXPECT_EQ (clip->getClipGainEnvelope().getClipStartSample(), -200);
}

//==============================================================================
TEST (AudioClipFades, LengthsMustFitTheClipAndExponentsBePositive)
{
    struct Case
    {
        int64_t length;
        float exponent;
        bool accepted;
    };
    // Lengths from 0 up to the clip's 1000 samples are valid. NaN has its own row because each
    // ordered comparison with it is false, so a test for exponent <= 0 would let it through.
    const Case cases[] = {
        {1000, 2.0f, true},  // the whole clip
        {0, 3.0f, true},     // no fade
        {1001, 2.0f, false}, // one past the clip
        {-1, 2.0f, false},   // negative length
        {100, 0.0f, false},  // exponent 0
        {100, -1.0f, false}, // negative exponent
        {100, std::numeric_limits<float>::quiet_NaN(), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("length " + juce::String (c.length) + " exponent " + juce::String (c.exponent));
        // Each row starts from a new clip, so a refused call is compared with the initial fade and
        // not with what an earlier row left behind.
        auto clip = AudioClip::create (nullptr, 0, 0, 1000);
        // Neither curve type is the initial Linear, so a refused call that still stored the shape
        // would be noticed.
        clip->setFadeInLength (c.length, FadeCurveType::ConstantPower, c.exponent);
        clip->setFadeOutLength (c.length, FadeCurveType::ExponentialOut, c.exponent);

        EXPECT_EQ (clip->getFadeIn().lengthSamples, c.accepted ? c.length : 0);
        EXPECT_EQ (clip->getFadeIn().curveType, c.accepted ? FadeCurveType::ConstantPower : FadeCurveType::Linear);
        EXPECT_EQ (clip->getFadeOut().lengthSamples, c.accepted ? c.length : 0);
        EXPECT_EQ (clip->getFadeOut().curveType, c.accepted ? FadeCurveType::ExponentialOut : FadeCurveType::Linear);
        // A refused call changes nothing at all: length, type and exponent keep their initial
        // values. For the NaN row the expected value is 2.0, which avoids comparing NaN with
        // itself.
        EXPECT_EQ (clip->getFadeIn().curveExponent, c.accepted ? c.exponent : 2.0f);
    }
}

TEST (AudioClipFades, BothFadesMayEachSpanTheClip)
{
    // Each length is checked against the clip alone, not against the other fade, so 800 + 800 on
    // 1000 samples is accepted. The trim methods therefore have to cope with overlapping fades.
    auto clip = AudioClip::create (nullptr, 0, 0, 1000);
    clip->setFadeInLength (800, FadeCurveType::Linear, 2.0f);
    clip->setFadeOutLength (800, FadeCurveType::Linear, 2.0f);
    EXPECT_EQ (clip->getFadeIn().lengthSamples, 800);
    EXPECT_EQ (clip->getFadeOut().lengthSamples, 800);
}

//==============================================================================
TEST (AudioClipSplit, DividesRangeFadesAndCurve)
{
    // Each property gets a value other than its initial one, so the right part can only match if
    // split() copied it.
    auto clip = AudioClip::create (nullptr, 100, 1000, 5000);
    clip->setName ("Dialogue");
    clip->setColor (juce::Colour (0xff336699));
    clip->setFormat (ChannelsFormat::Stereo);
    clip->setSampleRate (44100.0);
    clip->setAudioFileId ("a1");
    clip->setFadeInLength (200, FadeCurveType::ExponentialIn, 3.0f);
    clip->setFadeOutLength (300, FadeCurveType::ConstantPower, 1.5f);
    const auto leftId = clip->getId();

    // The clip itself becomes the left part and keeps its id; the return value is a new clip for
    // the right part.
    const auto right = clip->split (3000);
    ASSERT_NE (right, nullptr);

    EXPECT_EQ (clip->getId(), leftId);
    EXPECT_EQ (clip->getSessionStartSample(), 1000);
    EXPECT_EQ (clip->getSessionEndSample(), 3000);
    EXPECT_EQ (clip->getFileStartSample(), 100);
    EXPECT_EQ (clip->getFadeIn().lengthSamples, 200);
    EXPECT_EQ (clip->getFadeIn().curveType, FadeCurveType::ExponentialIn);
    EXPECT_EQ (clip->getFadeOut().lengthSamples, 0);
    EXPECT_EQ (clip->getFadeOut().curveType, FadeCurveType::ConstantPower); // shape stays
    EXPECT_EQ (clip->getFadeOut().curveExponent, 1.5f);

    EXPECT_NE (right->getId(), leftId);
    EXPECT_EQ (right->getSessionStartSample(), 3000);
    EXPECT_EQ (right->getSessionEndSample(), 5000);
    // The right part starts 3000 - 1000 = 2000 samples further into the source: 100 + 2000 = 2100.
    EXPECT_EQ (right->getFileStartSample(), 2100);
    // The two inner edges are treated differently. The right part's fade-in goes back to the
    // initial values, shape included, while the left part's fade-out only loses its length.
    EXPECT_EQ (right->getFadeIn().lengthSamples, 0);
    EXPECT_EQ (right->getFadeIn().curveType, FadeCurveType::Linear);
    EXPECT_EQ (right->getFadeIn().curveExponent, 2.0f);
    EXPECT_EQ (right->getFadeOut().lengthSamples, 300);
    EXPECT_EQ (right->getFadeOut().curveType, FadeCurveType::ConstantPower);
    EXPECT_EQ (right->getFadeOut().curveExponent, 1.5f);
    EXPECT_EQ (right->getName(), "Dialogue");
    EXPECT_EQ (right->getColor(), juce::Colour (0xff336699));
    EXPECT_EQ (right->getFormat(), ChannelsFormat::Stereo);
    EXPECT_EQ (right->getSampleRate(), 44100.0);
    EXPECT_EQ (right->getAudioFileId(), "a1");
    // The clip came from create() with a null source, so it isn't unresolved, and the right part
    // takes over that state.
    EXPECT_FALSE (right->isUnresolvedAudioReference());

    // The curve: the left half ends with a point at the split, the right starts there.
    EXPECT_EQ (clip->getClipGainEnvelope().getClipStartSample(), 1000);
    // The left part is 2000 samples long, so its point at offset 2000 lies on the cut, one past
    // its last sample. The right part's last point is the old one at session sample 4999, now at
    // offset 4999 - 3000 = 1999.
    EXPECT_TRUE (pointsAre (clip->getClipGainEnvelope().getInternalPoints(), {{0, neutral}, {2000, neutral}}));
    EXPECT_EQ (right->getClipGainEnvelope().getClipStartSample(), 3000);
    EXPECT_TRUE (pointsAre (right->getClipGainEnvelope().getInternalPoints(), {{0, neutral}, {1999, neutral}}));
}

TEST (AudioClipSplit, KeepsTheCurveValueAtTheCut)
{
    auto clip = AudioClip::create (nullptr, 0, 0, 1000);
    ClipGainEnvelope curve;
    curve.setInternalPoints ({{0, 0.2f}, {999, 0.8f}});
    clip->setClipGainEnvelope (curve);
    // Taken before the split, because split() rewrites this clip's envelope. The cut is a third of
    // the way from 0 to 999, so the value is about 0.2 + 0.6 / 3 = 0.4.
    const auto valueAtCut = clip->getClipGainEnvelope().evaluateAt (333, neutral);

    const auto right = clip->split (333);
    // The left part now interpolates towards its own point at the cut: the same line,
    // up to rounding.
    EXPECT_NEAR (clip->getClipGainEnvelope().evaluateAt (332, neutral), curve.evaluateAt (332, neutral), 1.0e-6f);
    // Exact equality holds here because sample 333 is the right part's own first point, so nothing
    // is interpolated. The last point is carried over unchanged as well.
    EXPECT_EQ (right->getClipGainEnvelope().evaluateAt (333, neutral), valueAtCut);
    EXPECT_EQ (right->getClipGainEnvelope().evaluateAt (999, neutral), 0.8f);
}

TEST (AudioClipSplit, OutsideTheClipGivesAnEmptyPart)
{
    // A cut at the start or before it counts as a cut at the start. The left part becomes empty,
    // and the right part takes the whole range, the file start and the fade-out.
    for (int64_t at : {1000, 0, -50})
    {
        auto clip = AudioClip::create (nullptr, 100, 1000, 5000);
        clip->setFadeOutLength (300, FadeCurveType::Linear, 2.0f);
        const auto right = clip->split (at);
        EXPECT_EQ (clip->getClipLength(), 0) << at;
        EXPECT_EQ (right->getSessionStartSample(), 1000) << at;
        EXPECT_EQ (right->getSessionEndSample(), 5000) << at;
        EXPECT_EQ (right->getFileStartSample(), 100) << at;
        EXPECT_EQ (right->getFadeOut().lengthSamples, 300) << at;
    }

    auto clip = AudioClip::create (nullptr, 100, 1000, 5000);
    // A cut past the end is moved back to 5000, so the right part is the empty one. Its file start
    // still advances by the full 4000 samples, from 100 to 4100.
    const auto right = clip->split (9000);
    EXPECT_EQ (clip->getSessionEndSample(), 5000);
    EXPECT_EQ (right->getSessionStartSample(), 5000);
    EXPECT_EQ (right->getClipLength(), 0);
    EXPECT_EQ (right->getFileStartSample(), 4100);
}

// The setters refuse a fade longer than the clip, but a split can leave one: here 200 samples of
// fade on a clip of 100. Code that reads fades can't rely on them fitting.
TEST (AudioClipSplit, InsideTheFadeInTheLeftPartKeepsTheWholeFade)
{
    auto clip = AudioClip::create (nullptr, 0, 1000, 5000);
    clip->setFadeInLength (200, FadeCurveType::Linear, 2.0f);
    const auto right = clip->split (1100);
    EXPECT_EQ (clip->getClipLength(), 100);
    EXPECT_EQ (clip->getFadeIn().lengthSamples, 200);
    EXPECT_EQ (right->getFadeIn().lengthSamples, 0);
}

TEST (AudioClipSplit, AnUnresolvedClipSplitsIntoUnresolvedParts)
{
    auto clip = AudioClip::createUnresolved ("a9", 0, 0, 100);
    // Both the flag and the file id go to the right part, so it still says which file it refers
    // to.
    const auto right = clip->split (50);
    EXPECT_TRUE (right->isUnresolvedAudioReference());
    EXPECT_EQ (right->getAudioFile(), nullptr);
    EXPECT_EQ (right->getAudioFileId(), "a9");
}

//==============================================================================
TEST (AudioClipGain, SetEnvelopeTakesPointsRelativeToThisClip)
{
    auto clip = AudioClip::create (nullptr, 0, 1000, 2000);
    ClipGainEnvelope other;
    other.setClipStartSample (50000); // ignored: the offsets are taken as they are
    // Unsorted on purpose, with a duplicate offset and a value above 1. What the clip ends up with
    // is sorted, has one point per offset and is limited to 1.0.
    other.setInternalPoints ({{300, 1.4f}, {10, 0.5f}, {10, 0.6f}});
    clip->setClipGainEnvelope (other);

    EXPECT_EQ (clip->getClipGainEnvelope().getClipStartSample(), 1000);
    EXPECT_EQ (clip->getClipGainEnvelope().getInternalPoints().size(), 2u);
    // The first value is read back from the source envelope, so the test doesn't lay down which of
    // the two points at offset 10 survives. The positions are 1000 + 10 and 1000 + 300.
    EXPECT_TRUE (pointsAre (clip->getClipGainEnvelope().getPoints(),
                            {{1010, other.getInternalPoints()[0].value}, {1300, 1.0f}}));

    // An empty envelope doesn't leave the clip without points; the neutral pair for its 1000
    // samples is seeded instead.
    clip->setClipGainEnvelope (ClipGainEnvelope());
    EXPECT_TRUE (pointsAre (clip->getClipGainEnvelope().getInternalPoints(), {{0, neutral}, {999, neutral}}));
}

TEST (AudioClipGain, ResetSeedsNeutralPointsForTheClipsOwnLength)
{
    auto single = AudioClip::create (nullptr, 0, 10, 11);
    ClipGainEnvelope loud;
    // A value other than neutral, so that the reset has something to undo.
    loud.setInternalPoints ({{0, 1.0f}});
    single->setClipGainEnvelope (loud);
    single->resetClipGain();
    EXPECT_TRUE (pointsAre (single->getClipGainEnvelope().getInternalPoints(), {{0, neutral}}));

    auto clip = AudioClip::create (nullptr, 0, 1000, 5000);
    // The split shortens the clip to 2000 samples and leaves a point at offset 2000. The reset
    // must go by the new length, which puts the last point at 1999.
    clip->split (3000);
    clip->resetClipGain();
    EXPECT_TRUE (pointsAre (clip->getClipGainEnvelope().getInternalPoints(), {{0, neutral}, {1999, neutral}}));

    auto empty = AudioClip::create (nullptr, 0, 10, 10);
    empty->resetClipGain();
    EXPECT_TRUE (empty->getClipGainEnvelope().getInternalPoints().empty());
}

TEST (AudioClipGain, LinearGainFollowsTheFaderScale)
{
    auto clip = AudioClip::create (nullptr, 0, 0, 1000);
    // Exact comparison is intended: the neutral value must give 1.0 with no rounding error left
    // over.
    EXPECT_EQ (clip->getClipGainLinearAtSessionSample (0), 1.0f);
    EXPECT_EQ (clip->getClipGainLinearAtSessionSample (500), 1.0f);
    EXPECT_EQ (clip->getClipGainLinearAtSessionSample (-100), 1.0f); // the held first point

    struct Case
    {
        float normalized;
        float expected;
    };
    const auto plus6 = VolumeDbCurve::dbToNormalized (6.0f);
    const auto minus99 = VolumeDbCurve::dbToNormalized (-99.0f);
    // The expected gains convert the normalized value back to dB first, so they include the
    // rounding of that round trip and can be compared exactly. Multiplying by 0.05 is dividing by
    // 20, the amplitude form of dB. Settings of -100.5 dB, -120 dB and normalized 0 must give
    // exactly 0, while -99 dB must still give a small positive gain.
    const Case cases[] = {
        {plus6, powf (10.0f, VolumeDbCurve::normalizedToDb (plus6) * 0.05f)},
        {minus99, powf (10.0f, VolumeDbCurve::normalizedToDb (minus99) * 0.05f)},
        {VolumeDbCurve::dbToNormalized (-100.5f), 0.0f},
        {VolumeDbCurve::dbToNormalized (-120.0f), 0.0f},
        {0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        ClipGainEnvelope flat;
        // A single point makes the curve constant, so the value read at sample 10 is that of the
        // point at 0.
        flat.setInternalPoints ({{0, c.normalized}});
        clip->setClipGainEnvelope (flat);
        EXPECT_EQ (clip->getClipGainLinearAtSessionSample (10), c.expected) << c.normalized;
    }
    // The expected values above use the same conversion functions as the code under test. This
    // literal, 10^(6 / 20), ties the scale to a known number.
    EXPECT_NEAR (cases[0].expected, 1.9952623f, 1.0e-4f);
    EXPECT_GT (cases[1].expected, 0.0f);

    ClipGainEnvelope ramp;
    // The last point lies at offset 1000, one past the clip's last sample, and the gain there can
    // still be queried.
    ramp.setInternalPoints ({{0, 0.0f}, {1000, neutral}});
    clip->setClipGainEnvelope (ramp);
    EXPECT_EQ (clip->getClipGainLinearAtSessionSample (0), 0.0f);
    EXPECT_EQ (clip->getClipGainLinearAtSessionSample (1000), 1.0f);
    // Only the bounds are checked: interpolation works on the normalized scale, so the linear gain
    // halfway along need not be 0.5.
    const auto halfway = clip->getClipGainLinearAtSessionSample (500);
    EXPECT_GT (halfway, 0.0f);
    EXPECT_LT (halfway, 1.0f);
}

//==============================================================================
TEST (AudioClipTrim, AClipWithoutASourceOrLengthCannotBeTrimmed)
{
    // Without a source there is no file length to limit the trim, so both calls leave the range
    // alone.
    auto unresolved = AudioClip::createUnresolved ("a1", 0, 1000, 2000);
    unresolved->trimHead (500, false);
    unresolved->trimTail (3000, false);
    EXPECT_EQ (unresolved->getSessionStartSample(), 1000);
    EXPECT_EQ (unresolved->getSessionEndSample(), 2000);
}

TEST_F (AudioClipWithFile, TooShortClipsAndEmptyFilesAreNotTrimmed)
{
    // The file has plenty of samples on offer, so it is the clip's length of 1 that blocks both
    // trims.
    auto oneSample = AudioClip::create (makeRampFile(), 0, 1000, 1001);
    oneSample->trimHead (500, false);
    oneSample->trimTail (3000, false);
    EXPECT_EQ (oneSample->getSessionStartSample(), 1000);
    EXPECT_EQ (oneSample->getSessionEndSample(), 1001);

    // A file the WAV reader cannot read has no length.
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    // get() returns an object even for an unreadable file, so a null check alone doesn't show that
    // there is audio to trim into.
    const auto unreadable = AudioFile::get (text);
    ASSERT_NE (unreadable, nullptr);
    auto clip = AudioClip::create (unreadable, 0, 1000, 2000);
    clip->trimHead (500, false);
    clip->trimTail (3000, false);
    EXPECT_EQ (clip->getSessionStartSample(), 1000);
    EXPECT_EQ (clip->getSessionEndSample(), 2000);
}

TEST_F (AudioClipWithFile, TrimHeadStopsAtTheFilesFirstSample)
{
    // The clip starts 500 samples into the file, so the file's first sample falls on session
    // sample 1000 - 500 = 500. The request for 0 stops there, and the end doesn't move.
    auto clip = AudioClip::create (makeRampFile(), 500, 1000, 5000);
    clip->trimHead (0, false);
    EXPECT_EQ (clip->getSessionStartSample(), 500);
    EXPECT_EQ (clip->getFileStartSample(), 0);
    EXPECT_EQ (clip->getSessionEndSample(), 5000);
    EXPECT_EQ (clip->getClipGainEnvelope().getClipStartSample(), 500);
    // The gain points stay where they were on the timeline.
    EXPECT_TRUE (pointsAre (clip->getClipGainEnvelope().getPoints(), {{1000, neutral}, {4999, neutral}}));
}

TEST_F (AudioClipWithFile, TrimHeadInwardsMovesTheSourceOffsetAndHidesEarlierPoints)
{
    auto clip = AudioClip::create (makeRampFile(), 500, 1000, 5000);
    // The start moves 1000 to the right, so the file start rises by 1000 to 1500 and the internal
    // offsets fall by 1000, from 0 and 3999 to -1000 and 2999.
    clip->trimHead (2000, false);
    EXPECT_EQ (clip->getSessionStartSample(), 2000);
    EXPECT_EQ (clip->getFileStartSample(), 1500);
    EXPECT_TRUE (pointsAre (clip->getClipGainEnvelope().getInternalPoints(), {{-1000, neutral}, {2999, neutral}}));
    EXPECT_TRUE (pointsAre (clip->getClipGainEnvelope().getPoints(), {{4999, neutral}}));
}

TEST_F (AudioClipWithFile, TrimHeadKeepsTwoSamplesAndRoomForTheFades)
{
    const auto file = makeRampFile();

    auto bare = AudioClip::create (file, 0, 1000, 5000);
    // At least two samples must remain, so the start stops at 5000 - 2 = 4998, and the file start
    // moves along by 3998.
    bare->trimHead (9000, false);
    EXPECT_EQ (bare->getSessionStartSample(), 4998);
    EXPECT_EQ (bare->getFileStartSample(), 3998);

    auto faded = AudioClip::create (file, 0, 1000, 5000);
    faded->setFadeInLength (100, FadeCurveType::Linear, 2.0f);
    faded->setFadeOutLength (200, FadeCurveType::Linear, 2.0f);
    // Here both fades must still fit in full: 5000 - 100 - 200 = 4700.
    faded->trimHead (9000, false);
    EXPECT_EQ (faded->getSessionStartSample(), 4700);
    EXPECT_EQ (faded->getFadeIn().lengthSamples, 100);
    EXPECT_EQ (faded->getFadeOut().lengthSamples, 200);

    // Fades that together overrun the clip block the trim altogether.
    auto overlapping = AudioClip::create (file, 0, 1000, 2000);
    overlapping->setFadeInLength (600, FadeCurveType::Linear, 2.0f);
    overlapping->setFadeOutLength (600, FadeCurveType::Linear, 2.0f);
    overlapping->trimHead (500, false);
    EXPECT_EQ (overlapping->getSessionStartSample(), 1000);
    EXPECT_EQ (overlapping->getFileStartSample(), 0);
}

TEST_F (AudioClipWithFile, TrimHeadWithKeptFadePositions)
{
    // The second argument of trimHead decides what a fade keeps: with true its inner edge stays on
    // the timeline and its length changes, with false its length stays the same.
    const auto file = makeRampFile();

    // Past the end of the fade-in: the fade-in goes; the fade-out keeps its place.
    auto past = AudioClip::create (file, 1000, 1000, 5000);
    past->setFadeInLength (200, FadeCurveType::ExponentialIn, 3.0f);
    past->setFadeOutLength (300, FadeCurveType::Linear, 2.0f);
    // The fade-in ended at 1200, before the new start of 1500, so its length drops to 0. Its curve
    // type is still kept.
    past->trimHead (1500, true);
    EXPECT_EQ (past->getSessionStartSample(), 1500);
    EXPECT_EQ (past->getFadeIn().lengthSamples, 0);
    EXPECT_EQ (past->getFadeIn().curveType, FadeCurveType::ExponentialIn);
    EXPECT_EQ (past->getFadeOut().lengthSamples, 300);

    // Inside the fade-in: it still ends at session sample 1200.
    auto inside = AudioClip::create (file, 1000, 1000, 5000);
    inside->setFadeInLength (200, FadeCurveType::Linear, 2.0f);
    // 1200 - 1150 leaves 50 samples of fade-in.
    inside->trimHead (1150, true);
    EXPECT_EQ (inside->getFadeIn().lengthSamples, 50);

    // Extending to the left lengthens the fade-in so that it ends where it did.
    auto extended = AudioClip::create (file, 1000, 1000, 5000);
    extended->setFadeInLength (200, FadeCurveType::Linear, 2.0f);
    // 1200 - 800 gives 400 samples. The file start of 1000 leaves enough audio on the left to
    // extend by 200.
    extended->trimHead (800, true);
    EXPECT_EQ (extended->getSessionStartSample(), 800);
    EXPECT_EQ (extended->getFileStartSample(), 800);
    EXPECT_EQ (extended->getFadeIn().lengthSamples, 400);

    // Without keeping positions the fade keeps its length instead.
    auto plain = AudioClip::create (file, 1000, 1000, 5000);
    plain->setFadeInLength (200, FadeCurveType::Linear, 2.0f);
    plain->trimHead (800, false);
    EXPECT_EQ (plain->getFadeIn().lengthSamples, 200);
}

// The fades overlap, as 3000 + 2000 exceeds the 4000 samples of the clip. The start still moves,
// but the fade-in isn't stretched to the 3500 that a kept position would call for.
TEST_F (AudioClipWithFile, TrimHeadWithKeptPositionsLeavesOverlappingFadesAlone)
{
    auto clip = AudioClip::create (makeRampFile(), 1000, 1000, 5000);
    clip->setFadeInLength (3000, FadeCurveType::Linear, 2.0f);
    clip->setFadeOutLength (2000, FadeCurveType::Linear, 2.0f);
    clip->trimHead (500, true);
    EXPECT_EQ (clip->getSessionStartSample(), 500);
    EXPECT_EQ (clip->getFadeIn().lengthSamples, 3000);
    EXPECT_EQ (clip->getFadeOut().lengthSamples, 2000);
}

TEST_F (AudioClipWithFile, TrimTailStopsAfterTheFilesLastSample)
{
    auto clip = AudioClip::create (makeRampFile(), 1000, 0, 4000);
    // From file start 1000 there are 10000 - 1000 = 9000 samples left, so the end stops at 0 +
    // 9000.
    clip->trimTail (20000, false);
    EXPECT_EQ (clip->getSessionEndSample(), 9000);
    EXPECT_EQ (clip->getFileStartSample(), 1000);
    EXPECT_EQ (clip->getSessionStartSample(), 0);
}

TEST_F (AudioClipWithFile, TrimTailNeverGoesBelowTwoSamplesOrTheFades)
{
    const auto file = makeRampFile();

    auto bare = AudioClip::create (file, 0, 1000, 5000);
    // The two-sample minimum counts from the start: 1000 + 2 = 1002.
    bare->trimTail (0, false);
    EXPECT_EQ (bare->getSessionEndSample(), 1002);

    auto faded = AudioClip::create (file, 0, 1000, 5000);
    faded->setFadeInLength (100, FadeCurveType::Linear, 2.0f);
    faded->setFadeOutLength (200, FadeCurveType::Linear, 2.0f);
    // With both lengths kept, the earliest end is 1000 + 100 + 200 = 1300.
    faded->trimTail (0, false);
    EXPECT_EQ (faded->getSessionEndSample(), 1300);
    EXPECT_EQ (faded->getFadeIn().lengthSamples, 100);
    EXPECT_EQ (faded->getFadeOut().lengthSamples, 200);

    // Keeping fade positions the fade-out does not hold the end back; it is dropped.
    auto kept = AudioClip::create (file, 0, 1000, 5000);
    kept->setFadeInLength (100, FadeCurveType::Linear, 2.0f);
    kept->setFadeOutLength (200, FadeCurveType::Linear, 2.0f);
    // Only the fade-in limits the end now, at 1000 + 100 = 1100. The fade-out began at 4800,
    // beyond that end, so nothing of it is left.
    kept->trimTail (0, true);
    EXPECT_EQ (kept->getSessionEndSample(), 1100);
    EXPECT_EQ (kept->getFadeIn().lengthSamples, 100);
    EXPECT_EQ (kept->getFadeOut().lengthSamples, 0);
}

TEST_F (AudioClipWithFile, TrimTailWithKeptFadePositions)
{
    const auto file = makeRampFile();

    // Extending keeps the fade-out's start at 4700, so it grows.
    auto extended = AudioClip::create (file, 0, 1000, 5000);
    extended->setFadeOutLength (300, FadeCurveType::ConstantPower, 2.0f);
    // 5500 - 4700 = 800 samples of fade-out, with its curve type unchanged.
    extended->trimTail (5500, true);
    EXPECT_EQ (extended->getSessionEndSample(), 5500);
    EXPECT_EQ (extended->getFadeOut().lengthSamples, 800);
    EXPECT_EQ (extended->getFadeOut().curveType, FadeCurveType::ConstantPower);

    // Into the fade-out: it shortens; before its start: it goes. The fade-in still holds
    // the end back, as it keeps its length.
    auto into = AudioClip::create (file, 0, 1000, 5000);
    into->setFadeOutLength (300, FadeCurveType::Linear, 2.0f);
    // The fade-out starts at 4700, so an end of 4800 leaves 100 samples of it.
    into->trimTail (4800, true);
    EXPECT_EQ (into->getFadeOut().lengthSamples, 100);

    auto before = AudioClip::create (file, 0, 1000, 5000);
    before->setFadeInLength (2000, FadeCurveType::Linear, 2.0f);
    before->setFadeOutLength (300, FadeCurveType::Linear, 2.0f);
    // The request for 2500 is raised to 1000 + 2000 = 3000, the end of the fade-in. That is still
    // before the fade-out's start at 4700.
    before->trimTail (2500, true);
    EXPECT_EQ (before->getSessionEndSample(), 3000);
    EXPECT_EQ (before->getFadeOut().lengthSamples, 0);
    EXPECT_EQ (before->getFadeIn().lengthSamples, 2000);

    // Without keeping positions the fade-out keeps its length.
    auto plain = AudioClip::create (file, 0, 1000, 5000);
    plain->setFadeOutLength (300, FadeCurveType::Linear, 2.0f);
    // The fade-out moves with the end: it now runs from 5200 to 5500 instead of from 4700.
    plain->trimTail (5500, false);
    EXPECT_EQ (plain->getFadeOut().lengthSamples, 300);
}

TEST_F (AudioClipWithFile, TrimTailRefusesWhenTheFadeInNoLongerFits)
{
    // A left part that kept a fade-in longer than itself cannot be trimmed at its tail.
    auto clip = AudioClip::create (makeRampFile(), 0, 1000, 5000);
    clip->setFadeInLength (200, FadeCurveType::Linear, 2.0f);
    // Leaves a clip of 100 samples with a fade-in of 200. The trim is then refused even though a
    // new end of 3000 would have room for the fade.
    clip->split (1100);
    clip->trimTail (3000, false);
    EXPECT_EQ (clip->getSessionEndSample(), 1100);
}

TEST_F (AudioClipWithFile, TrimTailSeedsNeutralPointsWhenTheCurveIsEmpty)
{
    // Built directly rather than through create(), because create() would already have seeded the
    // points. The assertion below confirms that setting the start doesn't seed them either.
    auto clip = std::make_shared<AudioClip> (makeRampFile());
    clip->setSessionStartSample (0);
    ASSERT_TRUE (clip->getClipGainEnvelope().getInternalPoints().empty());
    clip->trimTail (3000, false);
    EXPECT_EQ (clip->getSessionEndSample(), 3000);
    EXPECT_TRUE (pointsAre (clip->getClipGainEnvelope().getInternalPoints(), {{0, neutral}, {2999, neutral}}));
}

//==============================================================================
TEST (AudioClipRead, WithoutASourceReadsSilence)
{
    const auto clip = AudioClip::createUnresolved ("a1", 0, 0, 1000);

    // With no source to give a channel count, the result is one silent channel of the requested
    // length.
    const auto buffer = clip->read (0, 64);
    EXPECT_EQ (buffer.getNumChannels(), 1);
    EXPECT_EQ (buffer.getNumSamples(), 64);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 64), 0.0f);

    // A negative count gives a buffer without channels or samples. Compare readInto below, which
    // keeps one channel in the same case.
    const auto none = clip->read (0, -1);
    EXPECT_EQ (none.getNumChannels(), 0);
    EXPECT_EQ (none.getNumSamples(), 0);

    // Filled with 0.5 and larger than the request, so the checks show that readInto both resizes
    // the buffer and overwrites what it held.
    juce::AudioBuffer<float> scratch (2, 128);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (scratch.getWritePointer (ch), 0.5f, 128);
    clip->readInto (scratch, 0, 100);
    EXPECT_EQ (scratch.getNumChannels(), 1);
    EXPECT_EQ (scratch.getNumSamples(), 100);
    EXPECT_EQ (scratch.getMagnitude (0, 0, 100), 0.0f);

    clip->readInto (scratch, 0, -5);
    EXPECT_EQ (scratch.getNumChannels(), 1);
    EXPECT_EQ (scratch.getNumSamples(), 0);
}

TEST_F (AudioClipWithFile, ReadsTheSourceFromItsOffset)
{
    // Read offsets count from the clip's start, so the session start of 20000 doesn't matter.
    // Offset 250 maps to file sample 1500 + 250 = 1750.
    const auto clip = AudioClip::create (makeRampFile (2), 1500, 20000, 28000);

    const auto buffer = clip->read (250, 1000);
    ASSERT_EQ (buffer.getNumChannels(), 2);
    ASSERT_EQ (buffer.getNumSamples(), 1000);
    for (int i = 0; i < 1000; i += 7)
    {
        EXPECT_EQ (buffer.getSample (0, i), rampValue (0, 1750 + i)) << i;
        EXPECT_EQ (buffer.getSample (1, i), rampValue (1, 1750 + i)) << i;
    }

    // Starts out empty, so readInto has to set both the channel count and the length.
    juce::AudioBuffer<float> scratch;
    clip->readInto (scratch, 250, 1000);
    ASSERT_EQ (scratch.getNumChannels(), 2);
    ASSERT_EQ (scratch.getNumSamples(), 1000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (scratch.getSample (ch, i), rampValue (ch, 1750 + i)) << ch << ":" << i;
}

TEST_F (AudioClipWithFile, ANegativeSourcePositionDiffersBetweenTheTwoReads)
{
    // Offset -20 from a file start of 10: source position -10.
    const auto clip = AudioClip::create (makeRampFile(), 10, 1000, 2000);

    // read passes the position on: silence before the file, then the file.
    const auto buffer = clip->read (-20, 30);
    // The first ten samples stand for file positions -10 to -1. Index 10 is file sample 0, hence
    // the i - 10 below.
    ASSERT_EQ (buffer.getNumSamples(), 30);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 10), 0.0f);
    for (int i = 10; i < 30; ++i)
        EXPECT_EQ (buffer.getSample (0, i), rampValue (0, i - 10)) << i;

    // readInto fills the whole block with silence instead of reading.
    juce::AudioBuffer<float> scratch (1, 30);
    // Nonzero contents, so silence can only come from readInto clearing the block.
    juce::FloatVectorOperations::fill (scratch.getWritePointer (0), 0.5f, 30);
    clip->readInto (scratch, -20, 30);
    EXPECT_EQ (scratch.getNumChannels(), 1);
    EXPECT_EQ (scratch.getNumSamples(), 30);
    EXPECT_EQ (scratch.getMagnitude (0, 0, 30), 0.0f);
}

TEST_F (AudioClipWithFile, ReadIntoReusesTheScratchBuffer)
{
    const auto clip = AudioClip::create (makeRampFile (2), 0, 0, 10000);

    juce::AudioBuffer<float> scratch;
    // This block comes first because it has the largest size used here. Later ones need no more
    // memory, so a changed address would mean a new allocation.
    clip->readInto (scratch, 0, 1024);

    // The channel data of any later block must lie in the first block's memory (a mono block
    // starts a few bytes earlier, behind a shorter channel list). The sanitizer build never
    // hands out recently used memory again, so a new allocation would land elsewhere.
    const auto first = reinterpret_cast<std::uintptr_t> (scratch.getReadPointer (0));
    // The 64 bytes of slack cover the shift of a mono block. The upper bound is the channel data
    // of the first block: 2 * 1024 * 4 = 8192 bytes. Addresses are compared as integers because
    // the order of pointers into separate allocations isn't specified.
    const auto inFirstBlock = [&]
    {
        const auto p = reinterpret_cast<std::uintptr_t> (scratch.getReadPointer (0));
        return p + 64 >= first && p < first + 2 * 1024 * sizeof (float);
    };

    // Smaller blocks, silent blocks and refused counts all stay in the same memory.
    for (const auto& [offset, count] :
         {std::pair<int64_t, int64_t> {100, 512}, {-50, 256}, {0, -1}, {3000, 1024}, {9990, 64}})
    {
        clip->readInto (scratch, offset, count);
        EXPECT_TRUE (inFirstBlock()) << offset << " " << count;
    }

    // Samples past the file's end come back silent.
    clip->readInto (scratch, 9990, 64);
    // The file ends at sample 9999, so indexes 0 to 9 hold audio and the remaining 64 - 10 = 54
    // are silent.
    EXPECT_EQ (scratch.getSample (0, 9), rampValue (0, 9999));
    EXPECT_EQ (scratch.getMagnitude (0, 10, 54), 0.0f);
}

//==============================================================================
TEST (AudioClipWaveform, EmptyWithoutASourceOrLength)
{
    EXPECT_TRUE (AudioClip::createUnresolved ("a1", 0, 0, 1000)->getWaveformData().empty());
}

TEST_F (AudioClipWithFile, WaveformBinsHoldThePeakOfTheirSamples)
{
    const auto file = makeRampFile (2);
    // Even with a readable source, a clip of length 0 has no bins at all, rather than 1024 zeros.
    EXPECT_TRUE (AudioClip::create (file, 0, 100, 100)->getWaveformData().empty());

    // 2050 samples: step 2, and the last bin runs on to the clip's end.
    auto clip = AudioClip::create (file, 300, 0, 2050);
    const auto bins = clip->getWaveformData();
    ASSERT_EQ (bins.size(), 1024u);
    // Bin i covers clip samples 2i and 2i + 1, and the ramp rises within a pair, so the second one
    // is the peak: file sample 301 for bin 0.
    EXPECT_EQ (bins[0], rampValue (0, 301));
    EXPECT_EQ (bins[349], rampValue (0, 999));
    // Bin 350 covers file samples 1000 and 1001, where the ramp has started again from 0, so the
    // peak falls from 0.999 to 0.001.
    EXPECT_EQ (bins[350], rampValue (0, 1001));
    EXPECT_EQ (bins[1022], rampValue (0, 300 + 2045));
    // Bins of two would end at clip sample 2047. The last one covers 2046 to 2049 instead, so its
    // peak is at file sample 2349, which is 0.349.
    EXPECT_EQ (bins[1023], rampValue (0, 300 + 2049));

    // A short clip fills one bin per sample and leaves the rest at 0.
    auto shortClip = AudioClip::create (file, 10, 0, 10);
    const auto shortBins = shortClip->getWaveformData();
    ASSERT_EQ (shortBins.size(), 1024u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (shortBins[(size_t) i], rampValue (0, 10 + i)) << i;
    for (size_t i = 10; i < shortBins.size(); ++i)
        ASSERT_EQ (shortBins[i], 0.0f) << i;
}

TEST_F (AudioClipWithFile, WaveformFollowsChangesOfTheClip)
{
    const auto file = makeRampFile();
    // 1024 samples on 1024 bins make one sample per bin, so a bin's index is also its clip sample.
    auto clip = AudioClip::create (file, 0, 0, 1024);
    EXPECT_EQ (clip->getWaveformData()[5], rampValue (0, 5));
    // Repeated calls without a change in between must give the same data.
    EXPECT_EQ (clip->getWaveformData(), clip->getWaveformData());

    // Bin 600 held sample 600, or 0.6, before the trim. It now lies past the 512 samples of the
    // clip and must be 0.
    clip->trimTail (512, false); // new length: one sample per bin, the rest 0
    EXPECT_EQ (clip->getWaveformData()[600], 0.0f);

    // Bin 5 moves from file sample 5 to 105. A result remembered by length alone would still show
    // the old value, so the file start has to count as a change too.
    clip->setFileStartSample (100); // same length, other samples
    EXPECT_EQ (clip->getWaveformData()[5], rampValue (0, 105));
}

} // namespace
