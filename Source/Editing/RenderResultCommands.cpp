#include "Editing/RenderResultCommands.h"

#include "Audio/RebuildClipsRenderJob.h"
#include "Debug/DiagnosticLog.h"
#include "Editing/TracksUndoableAction.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/NarrowedClips.h"
#include "Persistence/ProjectAudioService.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

ChannelLoss ChannelLoss::agreedFor (NarrowedClips clipsAskedAbout)
{
    ChannelLoss loss;
    loss.agreed = std::move (clipsAskedAbout);
    return loss;
}

NarrowedClips ChannelLoss::notCovered (const NarrowedClips& narrowedNow, int trackChannelsNow) const
{
    // The user agreed for a track of the render's channels: once its format has changed (an
    // import undone), its clips are heard otherwise than they were when asked.
    if (! agreed.has_value() || trackChannelsNow != agreed->getChannelCount())
        return narrowedNow;
    return narrowedNow.notWithin (*agreed);
}

//==============================================================================
namespace renderresults
{
/** A rendered file, opened and registered with the project. */
struct RenderedSource
{
    std::shared_ptr<AudioFile> file;
    juce::String audioFileId;
};

/** Gives the reason to whyNot, when the caller asked for it; false, the failure's result. */
bool fail (juce::String* whyNot, const juce::String& reason)
{
    if (whyNot != nullptr)
        *whyNot = reason;
    return false;
}

juce::String describe (const juce::File& renderedFile)
{
    return "the rendered file \"" + renderedFile.getFileName() + "\"";
}

/** Opens the file; null when it cannot be read. */
std::shared_ptr<AudioFile> openRendered (const juce::File& renderedFile, juce::String* whyNot)
{
    // A file the reader cannot decode comes back without channels: no use to a clip.
    auto file = AudioFile::get (renderedFile);
    if (file == nullptr || file->getChannelCount() == 0 || file->getLengthInSamples() <= 0)
    {
        juce::Logger::writeToLog ("[RenderResultCommands] rendered file cannot be opened: " +
                                  renderedFile.getFullPathName());
        fail (whyNot, describe (renderedFile) + (renderedFile.existsAsFile() ? " cannot be read" : " is gone"));
        return nullptr;
    }
    return file;
}

/** Says why the project could not register the file, having logged it; false. */
bool failRegistration (const juce::File& renderedFile, const juce::String& message, juce::String* whyNot)
{
    juce::Logger::writeToLog ("[RenderResultCommands] rendered file cannot be registered (" + message +
                              "): " + renderedFile.getFullPathName());
    return fail (whyNot, describe (renderedFile) + " could not be added to the project's audio files (" + message + ")");
}

/** Binds the id to the opened file; empty for an id that is not a well-formed stored id
    (an empty one included). */
std::optional<RenderedSource> bindId (std::shared_ptr<AudioFile> file, const juce::String& audioFileId,
                                      juce::String* whyNot)
{
    if (! file->bindAudioFileId (audioFileId))
    {
        juce::Logger::writeToLog ("[RenderResultCommands] rendered file cannot take the audio file id \"" +
                                  audioFileId + "\": " + file->getFilePath());
        fail (whyNot, describe (juce::File (file->getFilePath())) + " cannot take the audio file id \"" + audioFileId +
                          "\"");
        return std::nullopt;
    }
    return RenderedSource {std::move (file), audioFileId};
}

/** The records a write-back made in the project's audio identities: taken back when it
    goes unless the write-back kept them, so that one that changes nothing leaves none. */
class Registrations
{
public:
    explicit Registrations (ProjectAudioService& service) : projectAudio (service) {}

    ~Registrations()
    {
        if (kept)
            return;
        for (const auto& id : made)
            if (! projectAudio.unregister (id))
                juce::Logger::writeToLog ("[RenderResultCommands] record " + id + " could not be taken back");
    }

    /** Registers the opened file under the id given (none: the project's id for the file)
        and binds that id to it; empty, having said why, when either fails. */
    std::optional<RenderedSource> add (std::shared_ptr<AudioFile> file, const std::optional<juce::String>& audioFileId,
                                       juce::String* whyNot)
    {
        const juce::File renderedFile (file->getFilePath());
        const auto registered = audioFileId.has_value()
                                    ? projectAudio.registerWithId (renderedFile, *audioFileId)
                                    : projectAudio.promoteForProject (renderedFile, PromoteFailurePolicy::Fail);
        if (registered.audioFileId.isEmpty())
        {
            failRegistration (renderedFile, registered.message, whyNot);
            return std::nullopt;
        }
        if (registered.newRecord)
            made.push_back (registered.audioFileId);
        return bindId (std::move (file), registered.audioFileId, whyNot);
    }

    /** The write-back changed the track: its records stay. */
    void keep() noexcept { kept = true; }

private:
    ProjectAudioService& projectAudio;
    std::vector<juce::String> made;
    bool kept = false;

    JUCE_DECLARE_NON_COPYABLE (Registrations)
};

/** Appends a clip of the rendered file over [start, end) from fileStart, named after it. */
void appendRenderedClip (AudioTrack::ClipWriter& writer, const RenderedSource& source, int64_t fileStart, int64_t start,
                         int64_t end, double sampleRate)
{
    auto clip = AudioClip::create (source.file, fileStart, start, end);
    clip->setAudioFileId (source.audioFileId);
    clip->setSampleRate (sampleRate);
    clip->setName (juce::File (source.file->getFilePath()).getFileName());
    writer.appendClip (std::move (clip));
}

bool isUsableRange (int64_t start, int64_t end) noexcept
{
    return start >= 0 && start < end;
}

/** The track and the range a render's result can be written into; false, having said why,
    when either is not. */
bool canTake (const Edit& edit, const juce::String& trackId, int64_t start, int64_t end, juce::String* whyNot)
{
    if (findAudioTrack (edit, trackId) == nullptr)
        return fail (whyNot, "the track is gone");
    if (! isUsableRange (start, end))
        return fail (whyNot, "the range is empty");
    return true;
}

/** Whether the rendered file may replace the clips over [start, end) of the track: false,
    having named the clips, when it has fewer channels than some of them and the user did
    not agree to the loss for those clips as they are now. */
bool keepsChannels (const Edit& edit, const juce::String& trackId, const AudioFile& rendered, int64_t start,
                    int64_t end, const ChannelLoss& channelLoss, juce::String* whyNot)
{
    const auto track = findAudioTrack (edit, trackId);
    if (track == nullptr)
        return true;

    const auto channels = (int) rendered.getChannelCount();
    const auto narrowed = channelLoss.notCovered (NarrowedClips::find (*track, channels, start, end),
                                                  getChannelCount (track->getFormat()));
    if (narrowed.isEmpty())
        return true;

    const auto renderedFile = juce::File (rendered.getFilePath());
    juce::Logger::writeToLog ("[RenderResultCommands] refused: the rendered file has fewer channels (" +
                              juce::String (channels) +
                              ") than a clip it would replace, not agreed to: " + renderedFile.getFullPathName());
    return fail (whyNot, describe (renderedFile) + " has " + juce::String (channels) +
                             (channels == 1 ? " channel" : " channels") + ": it would replace " +
                             narrowed.describeClips() + " with " + (narrowed.getNameCount() == 1 ? "its " : "their ") +
                             NarrowedClips::describeFirstChannels (channels) + " only");
}

/** Performs the edit on the one track as a new transaction with the name. */
bool performOnTrack (Edit& edit, const juce::String& trackId, const juce::String& transactionName,
                     TracksUndoableAction::BoolEditFunction editFunction)
{
    auto& undoManager = edit.getUndoManager();
    undoManager.beginNewTransaction (transactionName);
    return undoManager.perform (new TracksUndoableAction (edit, {trackId}, std::move (editFunction)));
}

void splitLogged (AudioTrack::ClipWriter& writer, int64_t sample)
{
    if (writer.splitClipsAtSample (sample))
        debug::writeDiagnostic ("[RebuildClipsCommand] split at " + juce::String (sample));
}
} // namespace renderresults

//==============================================================================
namespace renderresults
{
/** Flattens with the file registered under the id given (none: the project's id for it). */
bool flatten (Edit& edit, ProjectAudioService& projectAudio, const juce::String& trackId,
              const juce::File& renderedFile, const std::optional<juce::String>& audioFileId, int64_t start,
              int64_t end, double sampleRate, const ChannelLoss& channelLoss, juce::String* whyNot)
{
    if (! canTake (edit, trackId, start, end, whyNot))
        return false;

    // Checked before anything is registered: a refusal leaves no record behind.
    auto file = openRendered (renderedFile, whyNot);
    if (file == nullptr || ! keepsChannels (edit, trackId, *file, start, end, channelLoss, whyNot))
        return false;

    Registrations registrations (projectAudio);
    const auto source = registrations.add (std::move (file), audioFileId, whyNot);
    if (! source.has_value())
        return false;

    const bool changed =
        performOnTrack (edit, trackId, "Flatten Track",
                        [source = *source, start, end, sampleRate] (AudioTrack& track)
                        {
                            // One commit: a block hears the old range or the flat clip.
                            track.writeClips (
                                [&] (AudioTrack::ClipWriter& writer)
                                {
                                    writer.deleteClipsInRange (start, end);
                                    renderresults::appendRenderedClip (writer, source, 0, start, end, sampleRate);
                                });
                            return true;
                        });
    if (changed)
        registrations.keep();
    return changed;
}
} // namespace renderresults

bool FlattenAndReplaceTrackClipsCommand::run (Edit& edit, ProjectAudioService& projectAudio,
                                              const juce::String& trackId, const juce::File& renderedFile,
                                              int64_t start, int64_t end, double sampleRate, juce::String* whyNot,
                                              const ChannelLoss& channelLoss)
{
    return renderresults::flatten (edit, projectAudio, trackId, renderedFile, std::nullopt, start, end, sampleRate,
                                   channelLoss, whyNot);
}

bool FlattenAndReplaceTrackClipsCommand::run (Edit& edit, ProjectAudioService& projectAudio,
                                              const juce::String& trackId, const juce::File& renderedFile,
                                              const juce::String& audioFileId, int64_t start, int64_t end,
                                              double sampleRate, juce::String* whyNot, const ChannelLoss& channelLoss)
{
    return renderresults::flatten (edit, projectAudio, trackId, renderedFile, audioFileId, start, end, sampleRate,
                                   channelLoss, whyNot);
}

//==============================================================================
namespace renderresults
{
/** Rebuilds with each file registered under its result's id (withResultIds) or the
    project's id for it. */
bool rebuild (Edit& edit, ProjectAudioService& projectAudio, const juce::String& trackId,
              const std::vector<ClipRenderResult>& results, bool renderAppliedClipGain, bool withResultIds,
              const ChannelLoss& channelLoss, juce::String* whyNot)
{
    if (findAudioTrack (edit, trackId) == nullptr)
        return fail (whyNot, "the track is gone");
    if (results.empty())
        return fail (whyNot, "nothing was rendered");

    // Every file is opened and checked before any is registered: a refusal leaves no record.
    std::vector<std::shared_ptr<AudioFile>> files;
    for (const auto& result : results)
    {
        auto file = openRendered (result.file, whyNot);
        if (file == nullptr ||
            ! keepsChannels (edit, trackId, *file, result.startSample, result.endSample, channelLoss, whyNot))
            return false;
        files.push_back (std::move (file));
    }

    struct Step
    {
        renderresults::RenderedSource source;
        int64_t sourceOffset = 0;
        int64_t start = 0;
        int64_t end = 0;
    };

    Registrations registrations (projectAudio);
    std::vector<Step> steps;
    for (size_t i = 0; i < results.size(); ++i)
    {
        const auto& result = results[i];
        const auto source = registrations.add (
            std::move (files[i]), withResultIds ? std::optional (result.audioFileId) : std::nullopt, whyNot);
        if (! source.has_value())
            return false;
        steps.push_back ({*source, result.sourceOffset, result.startSample, result.endSample});
    }

    // The action keeps its function: where the first run found no clip outlives this call.
    auto missedStart = std::make_shared<std::optional<int64_t>>();
    const bool changed = performOnTrack (
        edit, trackId, "Rebuild Clips",
        [steps = std::move (steps), renderAppliedClipGain, missedStart] (AudioTrack& track)
        {
            // Applied in full, in one commit, or not at all: a result that finds no clip
            // abandons the write and the track stays as it was.
            bool applied = true;
            track.writeClips (
                [&] (AudioTrack::ClipWriter& writer)
                {
                    for (const auto& step : steps)
                    {
                        renderresults::splitLogged (writer, step.start);
                        renderresults::splitLogged (writer, step.end);

                        juce::String clipId;
                        for (const auto& clip : writer.getEditedClips())
                            if (clip != nullptr && clip->getSessionStartSample() == step.start)
                            {
                                clipId = clip->getId();
                                break;
                            }

                        if (clipId.isEmpty() ||
                            ! writer.replaceClipAudioFile (clipId, step.source.file, step.source.audioFileId,
                                                           step.sourceOffset))
                        {
                            juce::Logger::writeToLog ("[RebuildClipsCommand] no clip starts at " +
                                                      juce::String (step.start) + "; the rebuild is taken back");
                            applied = false;
                            *missedStart = step.start;
                            writer.abandon();
                            return;
                        }

                        if (renderAppliedClipGain)
                            if (auto* clip = writer.findForWrite (clipId))
                                clip->resetClipGain();
                    }
                });
            return applied;
        });
    if (missedStart->has_value())
        return fail (whyNot, "the track's clips changed since the render (none starts at sample " +
                                 juce::String (**missedStart) + " now)");
    if (changed)
        registrations.keep();
    return changed;
}
} // namespace renderresults

bool RebuildClipsCommand::run (Edit& edit, ProjectAudioService& projectAudio, const juce::String& trackId,
                               const std::vector<ClipRenderResult>& results, bool renderAppliedClipGain,
                               juce::String* whyNot, const ChannelLoss& channelLoss)
{
    return renderresults::rebuild (edit, projectAudio, trackId, results, renderAppliedClipGain, false, channelLoss,
                                   whyNot);
}

bool RebuildClipsCommand::runWithResultIds (Edit& edit, ProjectAudioService& projectAudio, const juce::String& trackId,
                                            const std::vector<ClipRenderResult>& results, bool renderAppliedClipGain,
                                            juce::String* whyNot, const ChannelLoss& channelLoss)
{
    return renderresults::rebuild (edit, projectAudio, trackId, results, renderAppliedClipGain, true, channelLoss,
                                   whyNot);
}

//==============================================================================
bool ReplaceTrackClipsCommand::run (Edit& edit, ProjectAudioService& projectAudio, const juce::String& trackId,
                                    const juce::File& renderedFile, int64_t start, int64_t end, double sampleRate,
                                    bool fillGaps, const ChannelLoss& channelLoss)
{
    if (findAudioTrack (edit, trackId) == nullptr || ! renderresults::isUsableRange (start, end))
        return false;

    auto file = renderresults::openRendered (renderedFile, nullptr);
    if (file == nullptr || ! renderresults::keepsChannels (edit, trackId, *file, start, end, channelLoss, nullptr))
        return false;
    renderresults::Registrations registrations (projectAudio);
    const auto source = registrations.add (std::move (file), std::nullopt, nullptr);
    if (! source.has_value())
        return false;

    const bool changed = renderresults::performOnTrack (
        edit, trackId, "Replace Track Clips",
        [source = *source, start, end, sampleRate, fillGaps] (AudioTrack& track)
        {
            // One commit for every split, source and gap clip.
            track.writeClips (
                [&] (AudioTrack::ClipWriter& writer)
                {
                    writer.splitClipsAtSample (start);
                    writer.splitClipsAtSample (end);

                    struct Inside
                    {
                        juce::String id;
                        int64_t start = 0;
                        int64_t end = 0;
                    };
                    std::vector<Inside> inside;
                    for (const auto& clip : writer.getEditedClips())
                        if (clip != nullptr && clip->getSessionStartSample() >= start &&
                            clip->getSessionEndSample() <= end)
                            inside.push_back (
                                {clip->getId(), clip->getSessionStartSample(), clip->getSessionEndSample()});
                    std::stable_sort (inside.begin(), inside.end(),
                                      [] (const auto& a, const auto& b) { return a.start < b.start; });

                    for (const auto& clip : inside)
                        writer.replaceClipAudioFile (clip.id, source.file, source.audioFileId, clip.start - start);

                    if (fillGaps)
                    {
                        auto position = start;
                        for (const auto& clip : inside)
                        {
                            if (position < clip.start)
                                renderresults::appendRenderedClip (writer, source, position - start, position,
                                                                   clip.start, sampleRate);
                            position = std::max (position, clip.end);
                        }
                        if (position < end)
                            renderresults::appendRenderedClip (writer, source, position - start, position, end,
                                                               sampleRate);
                    }
                });
            return true;
        });
    if (changed)
        registrations.keep();
    return changed;
}
