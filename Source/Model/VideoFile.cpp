/*
 * Moves the caller's by-value id, file and name into the members.
 */
#include "Model/VideoFile.h"

#include <utility>

VideoFile::VideoFile (juce::String idToUse, juce::File fileToUse, juce::String nameToUse)
    : id (std::move (idToUse)), file (std::move (fileToUse)), name (std::move (nameToUse))
{
}
