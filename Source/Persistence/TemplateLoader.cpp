/*
 * Builds a new edit from a template's JSON, or picks out just its name. The text goes through one
 * bounded read and the parser; load then hands the value to loadFromVar, which checks the root and
 * does the building. Tracks are all made and attached first, and only then are outputs and sends
 * looked up by stored id, since a record may refer to a track listed after it. The hierarchy is
 * read before any track is made, so a malformed one fails early, but it is applied last, when the
 * tracks it names exist.
 */
#include "Persistence/TemplateLoader.h"

#include "Model/Edit.h"
#include "Model/ProjectSettingsDto.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedTextFile.h"
#include "Persistence/PersistedValueReader.h"
#include "Persistence/PersistenceError.h"
#include "Persistence/TrackRecordCodec.h"

namespace
{
/** The file's text, or empty when it is missing, no regular file, unreadable or beyond the
    reader's limit. A template is a file the user chose, so a link to one is read. */
juce::String readTemplateText (const juce::File& file)
{
    juce::String text;
    PersistedTextFile::readText (file, GuardedJsonReader::maxTextBytes, platform::SymbolicLinks::follow, text);
    return text;
}
} // namespace

juce::String TemplateLoader::readTemplateName (const juce::File& file)
{
    const auto text = readTemplateText (file);
    if (text.isEmpty())
        return {};
    const auto value = GuardedJsonReader::parse (text);
    if (! value || value->getDynamicObject() == nullptr)
        return {};
    return persistedValues::readStringProperty (*value, "templateName", {});
}

std::shared_ptr<Edit> TemplateLoader::load (const juce::File& file, juce::String* error,
                                            const ProjectSettingsDto* settings)
{
    const auto text = readTemplateText (file);
    if (text.isEmpty())
    {
        failWith (error, "Template file is empty or unreadable");
        return {};
    }
    // A failed parse becomes a void value, which the first check in loadFromVar reports as no
    // valid JSON object.
    return loadFromVar (GuardedJsonReader::parse (text).value_or (juce::var()), error, settings);
}

std::shared_ptr<Edit> TemplateLoader::loadFromVar (const juce::var& value, juce::String* error,
                                                   const ProjectSettingsDto* settings)
{
    // A juce::var that holds an array also answers isObject, so arrays are ruled out separately.
    if (! value.isObject() || value.isArray())
    {
        failWith (error, "Template file is not a valid JSON object");
        return {};
    }
    if (value.getDynamicObject() == nullptr)
    {
        failWith (error, "Template root is null");
        return {};
    }
    // A root without a version reads as 0 and is refused like any version other than 1.
    if (persistedValues::readIntProperty (value, "schemaVersion", 0) != 1)
    {
        failWith (error, "Unsupported template schemaVersion");
        return {};
    }

    // Held only here until the end: an early return drops the half-built edit, and the caller gets
    // an empty pointer.
    auto edit = std::make_shared<Edit>();
    if (settings != nullptr)
    {
        edit->getEditState().getProjectSettings().applyDto (*settings);
        edit->adoptProjectSettings();
    }
    const juce::String owner ("Template");
    trackRecords::StoredHierarchy hierarchy;
    if (! trackRecords::readHierarchy (value, owner, hierarchy, error)
        || ! trackRecords::readAuxBusFamilies (value, owner, *edit, error))
        return {};

    trackRecords::ReadTracks read;
    if (! trackRecords::readTracks (value, owner, *edit, read, error))
        return {};
    for (const auto& [track, record] : read.tracks)
    {
        // Stored plug-in settings are not looked for, since the insert content asked for is
        // identities only.
        trackRecords::applyOutput (*track, record, read);
        if (! trackRecords::applyInsertsAndSends (*track, record, read, *edit, trackRecords::InsertContent::identities,
                                                 error))
            return {};
    }

    if (! trackRecords::readRegisteredPluginParameters (value, owner, *edit, error)
        || ! trackRecords::applyHierarchy (hierarchy, *edit, error))
        return {};
    return edit;
}
