#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class Edit;
struct ProjectSettingsDto;

/** Reads template files into new edits. Message thread only; the new edit is not shared
    before load returns.
*/
class TemplateLoader
{
public:
    /** The file's "templateName", or empty (nothing is reported). */
    static juce::String readTemplateName (const juce::File& file);

    /** A new edit with the template's structure, or empty with the reason: "Template file is
        empty or unreadable", "Template file is not a valid JSON object", "Template root is
        null", "Unsupported template schemaVersion", "Failed to attach imported track to
        edit", or a list or object member in another shape ("Template tracks must be an
        array", "Track sends must be an array: <track id>"). Unusable records are skipped.

        With settings, the new edit takes them as its project settings and runs at them
        (Edit::adoptProjectSettings) before the first track joins it, so that every track gets
        the controls of the project's output format; without, it keeps a new edit's defaults. */
    static std::shared_ptr<Edit> load (const juce::File& file, juce::String* error = nullptr,
                                       const ProjectSettingsDto* settings = nullptr);

    /** The same from a parsed value. */
    static std::shared_ptr<Edit> loadFromVar (const juce::var& value, juce::String* error = nullptr,
                                              const ProjectSettingsDto* settings = nullptr);
};
