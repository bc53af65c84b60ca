// Writes the seed corpora of the fuzz targets: small, valid files of each kind a target
// reads, made by the same writers the tests use (the video tests' media writer for the video
// files, good and bad), and projects saved through the persistence service. Usage: MakeFuzzSeeds <folder>; the seeds of target T go to <folder>/T.

#include "../../Tests/Fixtures/PersistenceCrashChild/GeneratedProject.h"
#include "../../Tests/Video/TestMedia.h"
#include "../FuzzSupport.h"

#include "Model/PeakFileBuilder.h"
#include "Model/Shot.h"
#include "Model/Video.h"
#include "Model/VideoFile.h"
#include "Model/VideoTrackState.h"
#include "Persistence/PersistenceService.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
float seedSample (int channel, int sample)
{
    return 0.8f * std::sin (0.05f * (float) (sample + 1) * (float) (channel + 1));
}

juce::AudioBuffer<float> seedAudio (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, seedSample (c, i));
    return buffer;
}

bool writeAudio (juce::AudioFormat& format, const juce::File& file, int channels, int samples, int bits,
                 const juce::StringPairArray& metadata = {})
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), 48000.0, (unsigned int) channels, bits, metadata, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    const auto audio = seedAudio (channels, samples);
    return writer->writeFromAudioSampleBuffer (audio, 0, samples);
}

bool writePeaks (const juce::File& audioFile, const juce::File& peakFile)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (audioFile));
    return reader != nullptr && PeakFileBuilder().build (*reader, peakFile);
}

/** Saves the edit as a project through the persistence service, as the application does,
    and keeps its files as seeds: the whole folder packed for ProjectOpenFuzz, and each file
    for the target that reads it alone. */
bool writeProjectSeeds (PersistenceService& service, const Edit& edit, const juce::File& scratch,
                        const juce::File& seeds, const juce::String& name)
{
    const auto root = scratch.getChildFile (name).getChildFile ("exports");
    juce::String error;
    if (! service.saveEdit (edit, root, &error))
    {
        std::fprintf (stderr, "MakeFuzzSeeds: saving %s failed: %s\n", name.toRawUTF8(), error.toRawUTF8());
        return false;
    }

    juce::MemoryBlock packed;
    for (const auto& file : fuzz::projectFiles())
    {
        juce::MemoryBlock bytes;
        const auto folder = seeds.getChildFile (file.target);
        if (! root.getChildFile (file.fileName).loadFileAsData (bytes) || ! folder.createDirectory().wasOk() ||
            ! folder.getChildFile (name + ".json").replaceWithData (bytes.getData(), bytes.getSize()))
            return false;
        if (packed.getSize() > 0)
            packed.append (fuzz::projectFileSeparator.data(), fuzz::projectFileSeparator.size());
        packed.append (bytes.getData(), bytes.getSize());
    }
    const auto folder = seeds.getChildFile ("ProjectOpenFuzz");
    return folder.createDirectory().wasOk() &&
           folder.getChildFile (name + ".project").replaceWithData (packed.getData(), packed.getSize());
}

/** Saved projects: an empty one, and a small one of the benchmark's kind (group folders,
    folders, clips with fades, gain points and crossfades, automation lanes, audio records),
    once as it is and once with a mounted video of two shots. */
bool writeSavedProjectSeeds (const juce::File& scratch, const juce::File& seeds)
{
    generatedproject::Shape shape;
    shape.tracks = 31; // 7 group folders, 21 folders, 3 audio tracks
    shape.clips = 8;
    shape.lanes = 2;
    shape.files = 2;
    shape.pointsPerLane = 3;

    PersistenceService service;
    const auto media = scratch.getChildFile ("media");
    if (! writeProjectSeeds (service, Edit(), scratch, seeds, "empty") ||
        ! generatedproject::writeMedia (media, shape) ||
        ! generatedproject::registerMedia (service.getProjectAudioService(), media, shape))
        return false;

    const auto edit = generatedproject::makeEdit (shape, 0);
    if (! writeProjectSeeds (service, *edit, scratch, seeds, "clips"))
        return false;

    auto file = std::make_shared<VideoFile> ("v0", juce::File ("/media/picture.mov"), "picture");
    Video video ("71", file, 10, 110, 0, 100, 110);
    auto wide = std::make_shared<Shot> ("71", 0, 40, "Wide");
    auto close = std::make_shared<Shot> ("71", 40, 100, "Close");
    return wide->setIdForRestore ("81") && close->setIdForRestore ("82") && video.setShotsForRestore ({wide, close}) &&
           edit->getVideoTrackState().setVideos ({std::move (video)}) &&
           writeProjectSeeds (service, *edit, scratch, seeds, "clips-and-video");
}

/** Tiny video files of each codec, container and shape the decoder's tests use, a few frames
    each, and the tests' bad files: audio only, cover art only, a header claiming 100000 x
    100000, a file cut off halfway. */
bool writeVideoSeeds (const juce::File& seeds)
{
    if (! seeds.createDirectory())
        return false;
    const auto spec = [] (const char* codec, const char* format, int gop)
    {
        testmedia::Spec s;
        s.codec = codec;
        s.format = format;
        s.gop = gop;
        s.frames = 6;
        return s;
    };
    auto rotated = spec ("libx264", "mp4", 3);
    rotated.rotationDegrees = 90;
    auto ntsc = spec ("mjpeg", "mov", 1);
    ntsc.rateNumerator = 30000;
    ntsc.rateDenominator = 1001;
    auto claimed = spec ("mjpeg", "matroska", 1);
    claimed.claimedSide = 100000;

    const auto h264 = seeds.getChildFile ("h264-gop3.mp4");
    return testmedia::writeVideo (seeds.getChildFile ("mjpeg.mp4"), spec ("mjpeg", "mp4", 1)) &&
           testmedia::writeVideo (seeds.getChildFile ("mjpeg.avi"), spec ("mjpeg", "avi", 1)) &&
           testmedia::writeVideo (seeds.getChildFile ("mjpeg-ntsc.mov"), ntsc) &&
           testmedia::writeVideo (h264, spec ("libx264", "mp4", 3)) &&
           testmedia::writeVideo (seeds.getChildFile ("h264-gop1.mkv"), spec ("libx264", "matroska", 1)) &&
           testmedia::writeVideo (seeds.getChildFile ("h264-rotated.mp4"), rotated) &&
           testmedia::writeVideo (seeds.getChildFile ("claims-100000.mkv"), claimed) &&
           testmedia::writeAudioOnly (seeds.getChildFile ("audio-only.m4a"), 0.1) &&
           testmedia::writeAudioWithCoverArt (seeds.getChildFile ("cover-art.mkv")) &&
           testmedia::writeTruncatedCopy (h264, seeds.getChildFile ("truncated.mp4"));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: MakeFuzzSeeds <folder>\n");
        return 2;
    }

    // An edit's automation runs a timer, which wants a message manager and its shutdown.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto audioSeeds = root.getChildFile ("AudioFileFuzz");
    const auto peakSeeds = root.getChildFile ("PeakFileFuzz");
    if (! audioSeeds.createDirectory() || ! peakSeeds.createDirectory())
        return 1;

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;

    // A broadcast-wave chunk, so the parser's metadata paths have a seed too.
    const auto bext = juce::WavAudioFormat::createBWAVMetadata ("seed", "brindlemoor", "seed", juce::Time(), 0, "");

    bool ok = writeAudio (wav, audioSeeds.getChildFile ("mono16.wav"), 1, 300, 16) &&
              writeAudio (wav, audioSeeds.getChildFile ("stereo24.wav"), 2, 200, 24, bext) &&
              writeAudio (wav, audioSeeds.getChildFile ("stereo-float.wav"), 2, 129, 32) &&
              writeAudio (wav, audioSeeds.getChildFile ("quad-extensible.wav"), 4, 64, 16) &&
              writeAudio (aiff, audioSeeds.getChildFile ("stereo16.aiff"), 2, 200, 16) &&
              writeAudio (flac, audioSeeds.getChildFile ("mono16.flac"), 1, 300, 16);

    // The explorer's properties: every format it lists.
    const auto propertySeeds = root.getChildFile ("AudioFilePropertiesFuzz");
    juce::OggVorbisAudioFormat ogg;
    ok = ok && propertySeeds.createDirectory() && audioSeeds.copyDirectoryTo (propertySeeds)
         && writeAudio (ogg, propertySeeds.getChildFile ("stereo.ogg"), 2, 2000, 16)
         && testmedia::writeEncodedAudio (propertySeeds.getChildFile ("mono.mp3"), "mp3", "libmp3lame", 8000, 1, 0.2)
         && testmedia::writeEncodedAudio (propertySeeds.getChildFile ("stereo.m4a"), "ipod", "aac", 8000, 2, 0.2)
         && testmedia::writeEncodedAudio (propertySeeds.getChildFile ("stereo.aac"), "adts", "aac", 8000, 2, 0.2)
         && testmedia::writeEncodedAudio (propertySeeds.getChildFile ("mono.caf"), "caf", "pcm_s16le", 8000, 1, 0.2);
    // Bytes that, read as MP3 by the framework's decoder, made it index past a table: the
    // explorer no longer decodes MP3 that way; the seed keeps the case in every run.
    juce::MemoryOutputStream overrun;
    ok = ok && juce::Base64::convertFromBase64 (
                   overrun, "Y2FmZgABAABkZXNjAAAAAAAAACBAv0AAAAAAAGxwY2FmZgABAABkZXNjAAAAAAAAACBAv0AAAAAAAGxwY20AAGBAABBr6wAAAAIA"
                            "AAACAAAAAQAAAAEAABHgRuEd5gTuC/gCA58NoBb0HNsf/h53Gs4S7Qj+/UvzAgIT9zLtieUC4SXgDONg6WHy3fz1B/wR4xm6"
                            "Hu8fXh1TF4YOAgQG+dvuuOaS4QXgQOIA6Jbw//pxdInlMu0T9wICtQznFVJJRka4BwAAV0FWRUpVTg==")
         && propertySeeds.getChildFile ("mp3-table-overrun.bin").replaceWithData (overrun.getData(), overrun.getDataSize());

    // Peak seeds: the shapes the tests pin down (1 sample, 129 samples, two channels).
    const auto scratch = root.getChildFile ("scratch");
    ok = ok && scratch.createDirectory() && writeAudio (wav, scratch.getChildFile ("one.wav"), 1, 1, 16) &&
         writeAudio (wav, scratch.getChildFile ("short.wav"), 1, 129, 16) &&
         writePeaks (scratch.getChildFile ("one.wav"), peakSeeds.getChildFile ("one.peak")) &&
         writePeaks (scratch.getChildFile ("short.wav"), peakSeeds.getChildFile ("short.peak")) &&
         writePeaks (audioSeeds.getChildFile ("stereo24.wav"), peakSeeds.getChildFile ("stereo.peak")) &&
         writeSavedProjectSeeds (scratch.getChildFile ("projects"), root) &&
         writeVideoSeeds (root.getChildFile ("VideoFileFuzz"));
    scratch.deleteRecursively();

    if (! ok)
        std::fprintf (stderr, "MakeFuzzSeeds: could not write every seed\n");
    return ok ? 0 : 1;
}
