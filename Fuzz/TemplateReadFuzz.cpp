// Guarded reading of a template text into a new edit, then an export of what was read,
// which must load again.

#include "Model/Edit.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/TemplateExporter.h"
#include "Persistence/TemplateLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto value = GuardedJsonReader::parse (
        juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));
    if (! value)
        return 0;

    const auto edit = TemplateLoader::loadFromVar (*value);
    if (edit == nullptr)
        return 0;

    juce::String error;
    const auto exported = TemplateExporter::toVar (*edit, "fuzz", true, &error);
    if (error.isNotEmpty() || TemplateLoader::loadFromVar (exported) == nullptr)
        __builtin_trap();
    return 0;
}
