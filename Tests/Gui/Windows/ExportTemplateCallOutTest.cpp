/*
 * Drives the export-template call-out as a user would, by typing a name and pressing Export, and
 * judges it by its message label, the number of close requests and the files left on disk. The
 * fixture feeds a fresh temporary folder through the chooser hook, so a chosen folder takes the
 * same path into the call-out as one picked in a dialog. Some tests let the real exporter write
 * and read the result back with the template loader, while others install an exporter hook that
 * counts calls or fails on purpose. The replace test depends on the order of its exports, because
 * the call-out remembers which existing file it last warned about.
 */
#include "Gui/Windows/ExportTemplateCallOut.h"
#include "Model/Edit.h"
#include "Model/EditTestSupport.h"
#include "Persistence/TemplateExporter.h"
#include "Persistence/TemplateLoader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The export-template call-out writing real template files into a temporary folder (the
// folder chooser is stood in for), read back with the template loader; names that would be
// paths, an existing file and a failing exporter.

namespace export_template_test
{
// The constructor body runs after the members below are built, so the close callback can count
// into closes and the temporary folder already exists when it is handed to the call-out.
struct Fixture
{
    Fixture()
    {
        // The edit gets one track, so the exported template has some content.
        edittest::addTrack (edit, TrackType::Audio, "Dialogue", edittest::groupFolder (edit));
        callOut.setOnCloseRequested ([this] { ++closes; });
        chooseFolder (folder.getFolder());
    }

    /** The chooser hands back the folder (an empty file: cancelled). */
    void chooseFolder (const juce::File& chosen)
    {
        callOut.setDirectoryChooser ([chosen] (const juce::File&, std::function<void (const juce::File&)> done)
                                     { done (chosen); });
        callOut.handleChooseDirectory();
    }

    // Sets the text without a change notification and then triggers the primary action, so the
    // name has to be taken from the editor at the moment of export.
    void exportAs (const juce::String& name)
    {
        callOut.getNameEditor().setText (name, false);
        callOut.triggerPrimaryAction();
    }

    juce::String message() const { return callOut.getMessageLabel().getText(); }

    // The folder is declared first and so destroyed last, after the call-out and the edit. The
    // edit has to come before the call-out, which is constructed from it.
    test::TemporaryFolder folder;
    Edit edit;
    ExportTemplateCallOut callOut { edit };
    int closes = 0;
};

TEST (ExportTemplateCallOut, ExportsMyTemplateIntoTheChosenFolderAndCloses)
{
    // The defaults are checked on a call-out of their own, because the fixture has already
    // replaced the target folder by the time its constructor ends.
    Edit edit;
    ExportTemplateCallOut fresh (edit);
    EXPECT_EQ (fresh.getTitle(), "Export template");
    EXPECT_EQ (fresh.getNameEditor().getText(), "My Template");
    EXPECT_EQ (fresh.getTargetFolder(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_EQ (fresh.getFolderLabel().getText(), fresh.getTargetFolder().getFullPathName());
    EXPECT_FALSE (fresh.getIncludePluginsCheckbox().getToggleState());

    Fixture f;
    EXPECT_EQ (f.callOut.getFolderLabel().getText(), f.folder.getFolder().getFullPathName());
    // Return has to do the same as the Export button, here with the default name left untouched.
    f.callOut.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    const auto file = f.folder.getChildFile ("My Template.bmtemplate");
    ASSERT_TRUE (file.existsAsFile()) << f.message();
    EXPECT_EQ (TemplateLoader::readTemplateName (file), "My Template");
    ASSERT_NE (TemplateLoader::load (file), nullptr);
    EXPECT_EQ (f.closes, 1);
}

TEST (ExportTemplateCallOut, NamesAreTrimmedAndNeverLeadOutOfTheFolder)
{
    // The message is the text expected in the label after the export, empty on success. A null
    // written means that the name must be refused before the exporter is reached.
    const struct
    {
        const char* typed;
        const char* message;
        const char* written; ///< the file in the folder, or null
    } cases[] = {
        { "   ", "Please enter a template name.", nullptr },
        { "  Spotting Session  ", "", "Spotting Session" },
        { "../../escaped", "Template names cannot contain /, \\ or ..", nullptr },
        { "Reel 1/Dialogue", "Template names cannot contain /, \\ or ..", nullptr },
        { "Reel 1\\Dialogue", "Template names cannot contain /, \\ or ..", nullptr },
        { "..", "Template names cannot contain /, \\ or ..", nullptr },
        { "Bell\x07name", "Template names cannot contain /, \\ or ..", nullptr },
        { "Tab\tname", "Template names cannot contain /, \\ or ..", nullptr },
        { "v1.2 final", "", "v1.2 final" },
        { "~Reel", "", "~Reel" }, // a file name, not a home folder
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed).quoted());
        Fixture f;
        // The target is a subfolder, so that a name climbing one level would still land where the
        // recursive search below finds it. "../../escaped" would climb above the temporary folder
        // and out of the search, and there the count of exporter calls is what shows the refusal.
        const auto inside = f.folder.getChildFile ("inside");
        ASSERT_TRUE (inside.createDirectory());
        f.chooseFolder (inside);
        int exporterCalls = 0;
        // Counts the call and passes it on to the real exporter, so accepted names still produce a
        // file that can be read back.
        f.callOut.setExporter ([&] (const Edit& e, const juce::File& file, const juce::String& name, bool plugins, juce::String* error)
                               {
                                   ++exporterCalls;
                                   return TemplateExporter::exportTemplate (e, file, name, plugins, error);
                               });
        f.exportAs (c.typed);
        EXPECT_EQ (f.message(), c.message);
        juce::Array<juce::File> everything;
        // The search takes files and no folders, so the subfolder itself does not count and an
        // empty result means that nothing was written.
        f.folder.getFolder().findChildFiles (everything, juce::File::findFiles, true);
        if (c.written == nullptr)
        {
            EXPECT_EQ (exporterCalls, 0);
            EXPECT_TRUE (everything.isEmpty()) << everything[0].getFullPathName();
            EXPECT_EQ (f.closes, 0);
            continue;
        }
        // Joined as text because getChildFile takes a name starting with ~ for an absolute path on
        // POSIX systems, and "~Reel" would then point outside the folder.
        const juce::File file (inside.getFullPathName() + "/" + c.written + ".bmtemplate");
        ASSERT_EQ (everything.size(), 1);
        EXPECT_EQ (everything[0], file);
        EXPECT_EQ (TemplateLoader::readTemplateName (file), c.written);
        EXPECT_EQ (f.closes, 1);
    }
}

TEST (ExportTemplateCallOut, AnExistingFileIsReplacedOnlyByASecondExportOfTheSameNameAndFolder)
{
    Fixture f;
    const auto file = f.folder.getChildFile ("Reel 1.bmtemplate");
    // Plain text instead of a template, so that an untouched file can be told from a replaced one
    // by its content.
    ASSERT_TRUE (file.replaceWithText ("keep me"));

    f.exportAs ("Reel 1");
    EXPECT_EQ (f.message(), "A template with this name exists here; press Export again to replace it.");
    EXPECT_EQ (file.loadFileAsString(), "keep me");
    EXPECT_EQ (f.closes, 0);

    // Another name in between asks again for the first.
    const auto other = f.folder.getChildFile ("Reel 2.bmtemplate");
    ASSERT_TRUE (other.replaceWithText ("keep me too"));
    // This warning is about Reel 2, so it has to cancel the pending confirmation of Reel 1. The
    // export after it is the second one for Reel 1 and must still ask again.
    f.exportAs ("Reel 2");
    f.exportAs ("Reel 1");
    EXPECT_EQ (file.loadFileAsString(), "keep me");
    EXPECT_EQ (f.message(), "A template with this name exists here; press Export again to replace it.");

    // Now the same name follows its own warning directly, which counts as the confirmation. Reel 2
    // was warned about once and never confirmed, so it keeps its text.
    f.exportAs ("Reel 1");
    EXPECT_EQ (TemplateLoader::readTemplateName (file), "Reel 1") << "replaced";
    EXPECT_EQ (other.loadFileAsString(), "keep me too");
    EXPECT_EQ (f.closes, 1);
}

TEST (ExportTemplateCallOut, FailuresStayOpenWithTheExportersTextOrExportFailed)
{
    // An exporter may fail without giving a reason. The empty string stands for that case and must
    // lead to the general text instead of a blank label.
    for (const auto& error : { juce::String(), juce::String ("Failed to write template file") })
    {
        Fixture f;
        f.callOut.setExporter ([error] (const Edit&, const juce::File&, const juce::String&, bool, juce::String* text)
                               {
                                   // The error pointer may be null by the exporter's signature, so
                                   // it is checked before it is written.
                                   if (text != nullptr)
                                       *text = error;
                                   return false;
                               });
        f.exportAs ("Reel 1");
        EXPECT_EQ (f.message(), error.isEmpty() ? "Export failed." : error);
        EXPECT_EQ (f.closes, 0);
    }
}

TEST (ExportTemplateCallOut, ACancelledChooserKeepsTheFolderAndAMissingFolderIsCreated)
{
    Fixture f;
    // An empty File is how the chooser reports a cancel, and it must not overwrite the folder
    // picked before.
    f.chooseFolder (juce::File());
    EXPECT_EQ (f.callOut.getTargetFolder(), f.folder.getFolder());

    // Two levels that do not exist yet, so creating just the last one would not be enough. The
    // label shows the path as soon as it is chosen, and the export has to succeed there with the
    // plugins option switched on.
    const auto missing = f.folder.getChildFile ("Documents/Templates");
    f.chooseFolder (missing);
    EXPECT_EQ (f.callOut.getFolderLabel().getText(), missing.getFullPathName());
    f.callOut.getIncludePluginsCheckbox().setToggleState (true, juce::dontSendNotification);
    f.exportAs ("With plugins");
    EXPECT_TRUE (missing.getChildFile ("With plugins.bmtemplate").existsAsFile()) << f.message();
}
} // namespace export_template_test
