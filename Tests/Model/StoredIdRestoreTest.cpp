/*
 * Checks that ids read from storage are taken only when well formed. One test drives five id
 * setters of clips, audio files, crossfades and shots through a shared table of set and get
 * functions, feeding good ids first and bad ids after, and reads the id back each time. The other
 * damages one id at a time in a track content snapshot and expects the restore to fail with the
 * track left as it was.
 */
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/AudioTrackContentSnapshot.h"
#include "Model/Shot.h"
#include "Model/TrackCrossfade.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

// Ids restored from files follow the rule tracks use (Track::setIdForImport): well-formed
// stored ids only, refused otherwise with the object's own id kept.

namespace
{
// Each entry breaks the rule in its own way: nothing at all, path characters, colons and a dot, a
// space, one character beyond 64, and a non-ASCII letter.
const char* const malformedStoredIds[] = {
    "",
    "../../etc/passwd",
    "track:0a:native.volume",
    "clip 1",
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0", // 65 characters
    "caf\xc3\xa9",
};
// Hex digits in either case and hyphens pass, and one character is enough.
const char* const wellFormedStoredIds[] = {"0f8e4c2a-1b3d-4e5f-8a9b-0c1d2e3f4a5b", "ABCDEF0123", "a", "0-0"};

struct StoredIdSetter
{
    const char* name;
    std::function<bool (const juce::String&)> set;
    std::function<juce::String()> get;
};
} // namespace

TEST (StoredIdRestore, EverySetterOfAStoredIdTakesOnlyWellFormedIds)
{
    const test::TemporaryFolder folder;
    const auto wav = folder.getChildFile ("a.wav");
    ASSERT_TRUE (test::writeFloatWavFile (wav, 1, 10, 48000.0, [] (int, juce::int64) { return 0.0f; }));
    const auto audio = AudioFile::get (wav);
    ASSERT_NE (audio, nullptr);

    AudioClip clip (nullptr);
    TrackCrossfade crossfade ("0a", "0b", 100, 10, FadeCurveType::Linear, 2.0f);
    Shot shot ("0c", 0, 10, "Shot 1");

    // The lambdas hold references to the objects above, so these must outlive the table.
    const StoredIdSetter setters[] = {
        {"AudioClip::setIdForRestore", [&] (const juce::String& id) { return clip.setIdForRestore (id); },
         [&] { return clip.getId(); }},
        {"AudioClip::setAudioFileId", [&] (const juce::String& id) { return clip.setAudioFileId (id); },
         [&] { return clip.getAudioFileId(); }},
        {"AudioFile::bindAudioFileId", [&] (const juce::String& id) { return audio->bindAudioFileId (id); },
         [&] { return audio->getBoundAudioFileId().value_or (""); }},
        {"TrackCrossfade::setIdForRestore", [&] (const juce::String& id) { return crossfade.setIdForRestore (id); },
         [&] { return crossfade.getId(); }},
        {"Shot::setIdForRestore", [&] (const juce::String& id) { return shot.setIdForRestore (id); },
         [&] { return shot.getId(); }},
    };

    for (const auto& setter : setters)
    {
        SCOPED_TRACE (setter.name);
        for (const auto* id : wellFormedStoredIds)
        {
            EXPECT_TRUE (setter.set (id)) << id;
            EXPECT_EQ (setter.get(), juce::String (id));
        }
        // The good ids ran in order, so this is the last of them, "0-0".
        const auto kept = setter.get();
        for (const auto* id : malformedStoredIds)
        {
            // The last entry holds the two UTF-8 bytes of one letter; the plain juce::String
            // constructor expects ASCII.
            EXPECT_FALSE (setter.set (juce::String::fromUTF8 (id))) << id;
            EXPECT_EQ (setter.get(), kept);
        }
    }
}

TEST (StoredIdRestore, AContentSnapshotWithAMalformedIdRestoresNothing)
{
    AudioTrack track ("T");
    track.replaceClips ({AudioClip::createUnresolved ("0f", 0, 0, 1000)});
    const auto before = serializeAudioTrackContent (track);
    // The cases below index clips[0].
    ASSERT_EQ (before.clips.size(), 1u);

    const struct
    {
        const char* name;
        std::function<void (AudioTrackContentSnapshot&)> damage;
    } cases[] = {
        {"clip id", [] (AudioTrackContentSnapshot& s) { s.clips[0].clipId = "../x"; }},
        {"audio-file id", [] (AudioTrackContentSnapshot& s) { s.clips[0].audioFileId = "a:b"; }},
        {"crossfade id",
         [] (AudioTrackContentSnapshot& s) {
             // Both sides name the existing clip, so the crossfade's own id is the malformed one.
             s.crossfades.push_back ({"not an id", s.clips[0].clipId, s.clips[0].clipId, 500, 10,
                                      FadeCurveType::Linear, 2.0f});
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh copy for each case keeps the damage from adding up.
        auto damaged = before;
        damaged.clips[0].sessionStartSample = 200; // would show if anything were restored
        c.damage (damaged);
        EXPECT_FALSE (restoreAudioTrackContent (track, damaged));
        ASSERT_EQ (track.getClips().size(), 1u);
        EXPECT_EQ (track.getClips()[0]->getSessionStartSample(), 0);
    }
}
