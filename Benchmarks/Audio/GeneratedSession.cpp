/*
 * Builds repeatable audio sessions for benchmarks, plays them through a graph, and condenses
 * measured times into percentiles. GeneratedMedia::get writes noise WAVs on first use, and the
 * GeneratedSession constructor then lays clips from them on tracks inside one Edit. Tracks come
 * first, then the aux buses, because the bus step checks the sends of the tracks already made. A
 * failure is kept as text in an error member and stops the step, so callers read getError before
 * using the result. buildGraph turns the finished edit into a playable instance and sets the send
 * levels on it.
 */
#include "GeneratedSession.h"

#include "BenchmarkFiles.h"

#include "Audio/GraphInstance.h"
#include "Audio/GraphManager.h"
#include "Audio/PluginSearchLocations.h"
#include "Audio/ValueTreeManager.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/ParameterId.h"
#include "Automation/VolumeDbCurve.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/Edit.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackLifecycleService.h"
#include "Model/TrackPluginInstance.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace bench
{
namespace
{
    constexpr int64_t crossfadeHalfLength = GeneratedSession::sampleRate / 20; // 50 ms each side
    constexpr int64_t pairGap = GeneratedSession::sampleRate * 15 / 100;       // 150 ms at each end of a pair
    constexpr int64_t fadeInLength = GeneratedSession::sampleRate / 10;
    constexpr int64_t fadeOutLength = GeneratedSession::sampleRate * 3 / 10;
    constexpr int64_t trackStagger = GeneratedSession::sampleRate / 10; // up to 19 steps
    constexpr int64_t rampLength = (int64_t) GeneratedSession::sampleRate * 4;
    constexpr int64_t fileMargin = GeneratedSession::sampleRate; // room for crossfades and trims
    // With one clip both sides come to 194,400 samples, so the lengths here and trackFileLengthFor
    // in the header must change together.
    static_assert (trackFileLengthFor (1) >=
                       2 * fileMargin + 2 * GeneratedSession::sampleRate + GeneratedSession::sampleRate / 20,
                   "a track's own file holds a stretch for each of its clips");

    // The same seed gives the same samples on each run. Generator and filter state sit behind
    // shared pointers, so they carry on from chunk to chunk, even in a copy of the lambda, and no
    // chunk border restarts the filter.
    bool writeNoiseFile (const juce::File& file, int seed, int64_t length)
    {
        // Noise at about -12 dBFS, smoothed a little so that it is not all top octave.
        auto random = std::make_shared<juce::Random> (seed);
        auto previous = std::make_shared<float> (0.0f);
        return benchsupport::writeWav24 (file, 1, GeneratedMedia::sampleRate, length,
                                         [random, previous] (juce::AudioBuffer<float>& chunk, int64_t, int count)
                                         {
                                             // The filter weights add up to 1 and the input stays
                                             // within ±0.5, so the output stays within ±0.5 too
                                             // and cannot clip.
                                             auto* samples = chunk.getWritePointer (0);
                                             for (int i = 0; i < count; ++i)
                                             {
                                                 *previous = 0.6f * *previous + 0.4f * (random->nextFloat() - 0.5f);
                                                 samples[i] = *previous;
                                             }
                                         });
    }
} // namespace

//==============================================================================
GeneratedMedia& GeneratedMedia::get()
{
    // Constructed by the first call and destroyed at process exit, so sessions created one after
    // another share the same files.
    static GeneratedMedia media;
    return media;
}

// Stops at the first file that fails and leaves the list short, so the files may be indexed up to
// numFiles only while the error is empty.
GeneratedMedia::GeneratedMedia()
{
    folder = benchsupport::makeTemporaryFolder ("brindlemoor-bench-media");
    if (! folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return;
    }

    for (int i = 0; i < numFiles; ++i)
    {
        const auto file = folder.getChildFile ("mono-48k-24bit-" + juce::String (i + 1) + ".wav");
        if (! writeNoiseFile (file, 1000 + i, fileLength))
        {
            error = "cannot write " + file.getFullPathName();
            return;
        }
        auto audioFile = AudioFile::get (file);
        // Comparing the length catches a file that opens but was cut short; clip positions are
        // computed from fileLength.
        if (audioFile == nullptr || audioFile->getLengthInSamples() != fileLength)
        {
            error = "cannot open " + file.getFullPathName();
            return;
        }
        files.push_back (std::move (audioFile));
    }
}

// Cached by index and length together, so a session with another pair count gets a file of its
// own. An error is permanent: once set, each later call returns null, even for a file that was
// opened before.
std::shared_ptr<AudioFile> GeneratedMedia::getTrackFile (int index, int64_t length)
{
    if (error.isNotEmpty() || index < 0)
        return nullptr;

    // This inserts a null entry for a new key. The reference stays valid while the file is
    // written, since nothing else is added to the map, and is filled in at the end.
    auto& known = trackFiles[{index, length}];
    if (known != nullptr)
        return known;

    const auto file =
        folder.getChildFile ("track-" + juce::String (index + 1) + "-" + juce::String (length) + "-mono-48k-24bit.wav");
    // Track seeds start at 5001, above the shared files' 1000 to 1015, so a track's noise differs
    // from theirs.
    if (! writeNoiseFile (file, 5001 + index, length))
    {
        error = "cannot write " + file.getFullPathName();
        return nullptr;
    }
    auto audioFile = AudioFile::get (file);
    if (audioFile == nullptr || audioFile->getLengthInSamples() != length)
    {
        error = "cannot open " + file.getFullPathName();
        return nullptr;
    }
    known = std::move (audioFile);
    return known;
}

GeneratedMedia::~GeneratedMedia()
{
    // Let go of the AudioFiles before deleting the folder, because some platforms refuse to delete
    // a file that is still open.
    trackFiles.clear();
    files.clear();
    folder.deleteRecursively();
}

void GeneratedMedia::warmCache() const
{
    // One second per read. A sample of each block goes into a sum handed to DoNotOptimize, which
    // keeps the compiler from dropping the work as unused.
    juce::AudioBuffer<float> buffer (1, sampleRate);
    float sum = 0.0f;
    auto all = files;
    for (const auto& [key, file] : trackFiles)
        all.push_back (file);
    for (const auto& file : all)
        for (int64_t start = 0; start < file->getLengthInSamples(); start += buffer.getNumSamples())
        {
            file->readInto (buffer, start, buffer.getNumSamples());
            sum += buffer.getSample (0, 0);
        }
    benchmark::DoNotOptimize (sum);
}

//==============================================================================
GeneratedSession::GeneratedSession (int trackCount, SourceFiles sourceFilesToUse, int pairs)
    : sourceFiles (sourceFilesToUse), pairCount (std::max (1, pairs)), edit (std::make_shared<Edit>())
{
    auto& media = GeneratedMedia::get();
    if (media.getError().isNotEmpty())
    {
        error = media.getError();
        return;
    }

    // addTrack has already stored the reason when it returns false, so later tracks and the aux
    // buses are simply skipped.
    for (int index = 0; index < trackCount; ++index)
        if (! addTrack (index))
            return;

    addAuxBuses();
}

GeneratedSession::~GeneratedSession()
{
    // The tracks go before the edit; reset gives up only this session's share of it.
    tracks.clear();
    edit.reset();
}

// Adds the track to the edit first, then its clips, then the crossfades, which refer to clips by
// id, and last the volume ramp. The track joins the session's list only when all of that worked.
bool GeneratedSession::addTrack (int index)
{
    const auto dir = edit->getTrackLifecycleService().ensureGroupFolderExists ("DIR");
    if (dir == nullptr)
    {
        error = "no DIR group folder";
        return false;
    }

    auto track = std::make_shared<AudioTrack> ("Dialogue " + juce::String (index + 1));
    track->setFormat (ChannelsFormat::Mono);
    if (! edit->getTrackLifecycleService().addExistingTrack (track, dir->getId()))
    {
        error = "track " + juce::String (index + 1) + " was refused";
        return false;
    }

    auto& media = GeneratedMedia::get();
    const auto& files = media.getFiles();
    const auto ownFile =
        sourceFiles == SourceFiles::perTrack ? media.getTrackFile (index, trackFileLengthFor (2 * pairCount)) : nullptr;
    if (sourceFiles == SourceFiles::perTrack && ownFile == nullptr)
    {
        error = media.getError();
        return false;
    }
    // 7 and 20 share no factor, so 20 consecutive tracks get 20 different shifts: track 0 starts
    // at 0, track 1 at 0.7 s, track 3 at 0.1 s.
    const auto shift = (int64_t) ((index * 7) % 20) * trackStagger;
    const auto clipSpan = slotLength + crossfadeHalfLength;
    // Highest start offset, 2,685,600 samples, that still leaves a clip span and the margin before
    // the end of a shared file.
    const auto fileStartRange = GeneratedMedia::fileLength - 2 * fileMargin - clipSpan;

    std::vector<std::shared_ptr<AudioClip>> clips;
    std::vector<std::tuple<juce::String, juce::String, int64_t>> pairs; // left, right, cut
    for (int pair = 0; pair < pairCount; ++pair)
    {
        const auto base = shift + pair * pairLength;
        const auto cut = base + slotLength;
        // Both clips of a pair read the same file. In shared mode track 1 begins with file 3, then
        // 4, and wraps after 15.
        const auto& file =
            ownFile != nullptr ? ownFile : files[(size_t) ((index * 3 + pair) % GeneratedMedia::numFiles)];

        // Each clip reads a stretch of its own: in a shared file spread over it by a large
        // odd stride, in the track's own file one after the other.
        auto fileStart = [&] (int side)
        {
            if (ownFile != nullptr)
                return fileMargin + (int64_t) (2 * pair + side) * clipSpan;
            // The remainder applies to the product alone, before the margin is added. For track 0,
            // pair 0, side 1: 52361 * 4801 = 251,385,161, remainder 1,624,361, start 1,672,361.
            // The 64-bit cast keeps the product from overflowing.
            return fileMargin + ((int64_t) index * 7919 + pair * 104729 + side * 52361) * 4801 % fileStartRange;
        };

        // The two clips overlap around the cut; the crossfade then trims them to meet there.
        auto left = AudioClip::create (file, fileStart (0), base + pairGap, cut + crossfadeHalfLength);
        // For track 0, pair 0 the left clip spans 7,200 to 98,400 and the right one 93,600 to
        // 184,800, overlapping by 4,800 samples around the cut at 96,000.
        auto right = AudioClip::create (file, fileStart (1), cut - crossfadeHalfLength, base + pairLength - pairGap);
        left->setFadeInLength (fadeInLength, FadeCurveType::Linear, 1.0f);
        right->setFadeOutLength (fadeOutLength, FadeCurveType::ExponentialOut, 2.0f);

        // Take the ids before the clips are moved away; the crossfades below need them.
        pairs.emplace_back (left->getId(), right->getId(), cut);
        clips.push_back (std::move (left));
        clips.push_back (std::move (right));
    }
    track->replaceClips (std::move (clips));

    for (const auto& [leftId, rightId, cut] : pairs)
    {
        if (! track->applyCrossfadeFromSelection (leftId, rightId, cut, crossfadeHalfLength))
        {
            error = "a crossfade of track " + juce::String (index + 1) + " was refused";
            return false;
        }
    }

    clipCount += (int) track->getClips().size();
    crossfadeCount += (int) track->getCrossfades().size();

    if (! addVolumeRamp (*track, index))
        return false;

    tracks.push_back (std::move (track));
    return true;
}

bool GeneratedSession::addVolumeRamp (const AudioTrack& track, int index)
{
    const auto id = ParameterId::fromTrackId (track.getId(), NativeParameterKeys::volume);
    // Keeps the whole ramp between 4 s and the loop's 40 s end, whatever the pair count. Track 1:
    // 768,448 + 192,000 = 960,448, about 20 s; track 2 wraps to 192,896.
    const auto start = (int64_t) sampleRate * 4 + (int64_t) index * 12007 * 64 % (getLoopLength() - 2 * rampLength);
    const std::vector<Automation::Point> ramp {{start, VolumeDbCurve::dbToNormalized (0.0f)},
                                               {start + rampLength, VolumeDbCurve::dbToNormalized (-6.0f)}};

    if (! edit->getAutomationManager().restoreCommittedPoints (id, ramp))
    {
        error = "the volume lane of " + track.getName() + " refused its ramp";
        return false;
    }
    return true;
}

// Adds no send itself: it creates the families, notes each bus with its level, then checks that
// each track has a send to each bus.
bool GeneratedSession::addAuxBuses()
{
    auto& auxBuses = edit->getAuxBuses();
    const std::pair<const char*, float> families[] {{"FX A", -12.0f}, {"FX B", -18.0f}};

    for (const auto& [name, levelDb] : families)
    {
        if (! auxBuses.createFamily (name))
        {
            error = juce::String ("the aux bus family ") + name + " was refused";
            return false;
        }
        // Relies on createFamily having put the new family at the end of the list.
        const auto buses = auxBuses.getConcreteTracksForFamily (auxBuses.getFamilies().back().id);
        if (buses.size() != 1)
        {
            error = juce::String ("the aux bus family ") + name + " has no single bus in DIR";
            return false;
        }
        busLevels.emplace_back (buses.front()->getId(), levelDb);
    }

    for (const auto& track : tracks)
    {
        for (const auto& [busId, level] : busLevels)
            if (! AuxBuses::hasSendToDestination (*track, busId))
            {
                error = track->getName() + " has no send to its aux bus";
                return false;
            }
        sendCount += (int) track->getSends().size();
    }
    return true;
}

// Levels are passed in dB here, whereas the volume lane takes normalized values. Without a
// parameter tree nothing is set.
void GeneratedSession::applySendLevels (GraphManager& manager) const
{
    auto* parameters = manager.getValueTreeManager();
    if (parameters == nullptr)
        return;

    for (const auto& track : tracks)
        for (const auto& [busId, levelDb] : busLevels)
            parameters->setParameterValue (
                ParameterId::fromTrackId (track->getId(), NativeParameterKeys::sendVolume (busId)), levelDb);
}

std::unique_ptr<GraphInstance> GeneratedSession::buildGraph() const
{
    auto instance = std::make_unique<GraphInstance> (edit, edit->getTransport());
    // Build before setting levels, as they are written into the graph's own parameter tree. If
    // there is no graph manager the instance is returned without them.
    instance->build();
    if (auto* manager = instance->getGraphManager())
        applySendLevels (*manager);
    return instance;
}

juce::File GeneratedSession::findTestPlugin()
{
#ifdef BRINDLEMOOR_TEST_PLUGIN_PATH
    const juce::File bundle (juce::File (BRINDLEMOOR_TEST_PLUGIN_PATH).getFullPathName());
    // The parent folder is registered only if the bundle exists, but the path is returned either
    // way, so callers must check it.
    if (bundle.exists())
        PluginSearchLocations::addSearchLocation (bundle.getParentDirectory());
    return bundle;
#else
    return {};
#endif
}

// Works from the path alone and never checks that the bundle exists. The path serves both as the
// file location and, after "VST3:", as the identifier; one format covers input and output.
TrackPluginInstance GeneratedSession::makeInsert (const juce::String& instanceId, const juce::File& bundle,
                                                  ChannelsFormat format)
{
    const auto path = bundle.getFullPathName();
    return TrackPluginInstance (
        instanceId, PluginCatalogEntry {"VST3:" + path, bundle.getFileNameWithoutExtension(), "Maker", path}, format,
        format);
}

//==============================================================================
DurationSummary DurationSummary::of (std::vector<double> values)
{
    // Takes the list by value, so sorting leaves the caller's order alone. The early return also
    // keeps an empty list from reaching back() and the division.
    DurationSummary summary;
    if (values.empty())
        return summary;

    std::sort (values.begin(), values.end());
    auto at = [&] (double fraction)
    {
        // Nearest rank, without interpolation: for 10 values p50 is index 4, the fifth smallest,
        // and p99 is index 9. Below 100 values p99 therefore equals the maximum.
        const auto index = (size_t) std::min<double> ((double) values.size() - 1.0,
                                                      std::ceil (fraction * (double) values.size()) - 1.0);
        return values[index];
    };

    summary.p50 = at (0.50);
    summary.p99 = at (0.99);
    summary.max = values.back();
    double total = 0.0;
    for (const auto value : values)
        total += value;
    summary.mean = total / (double) values.size();
    return summary;
}
} // namespace bench
