#include "Gui/Windows/ImportClipsWindowContent.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ImportClipsWindowContent, AChosenAudioFileBecomesTheWholeDraftAndAnythingElseSaysWhy)
{
    test::TemporaryFolder folder;
    const auto wav = folder.getChildFile ("take.wav");
    ASSERT_TRUE (test::writeWavFile (wav, 2, 44100 * 3 + 17, 44100.0,
                                     [] (int channel, juce::int64 i) { return 0.1f * (float) channel + 1.0e-5f * (float) (i % 7); }));
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio at all"));
    const auto empty = folder.getChildFile ("empty.wav");
    ASSERT_TRUE (empty.create());

    Edit edit;
    ImportClipsWindowContent content (edit, nullptr);

    ASSERT_TRUE (content.importWholeFile (wav));
    auto draft = edit.getEditState().getImportClipDraft();
    ASSERT_TRUE (draft.has_value());
    EXPECT_EQ (draft->sourceFile, wav);
    EXPECT_EQ (draft->sampleIn, 0);
    EXPECT_EQ (draft->sampleOut, 44100 * 3 + 17);
    EXPECT_EQ (draft->sampleRate, 44100.0);
    EXPECT_TRUE (content.getMessage().isEmpty());

    // A refused file keeps the draft that was there and says why.
    const struct
    {
        juce::File file;
        const char* message;
    } refused[] = {
        {text, "Could not read notes.wav as audio"},
        {empty, "Could not read empty.wav as audio"},
        {folder.getChildFile ("gone.wav"), "No such file: gone.wav"},
        {folder.getFolder(), "No such file: "},
    };
    for (const auto& c : refused)
    {
        EXPECT_FALSE (content.importWholeFile (c.file)) << c.file.getFullPathName();
        EXPECT_TRUE (content.getMessage().startsWith (c.message)) << content.getMessage();
        draft = edit.getEditState().getImportClipDraft();
        ASSERT_TRUE (draft.has_value());
        EXPECT_EQ (draft->sourceFile, wav);
    }

    // A good file clears the message again.
    EXPECT_TRUE (content.importWholeFile (wav));
    EXPECT_TRUE (content.getMessage().isEmpty());
}
