#include "Gui/Windows/NewProjectFolderCheck.h"

#include "Persistence/UnsavedProjectFolder.h"

namespace
{
bool hasControlCharacter (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            return true;
    }
    return false;
}
} // namespace

juce::String NewProjectFolderCheck::projectFolderPath (const juce::File& location, const juce::String& name)
{
    auto path = location.getFullPathName();
    if (name.isEmpty())
        return path;
    if (! path.endsWith (juce::File::getSeparatorString()))
        path << juce::File::getSeparatorString();
    return path + name;
}

juce::File NewProjectFolderCheck::projectFolder (const juce::File& location, const juce::String& name)
{
    // Not File::getChildFile, which reads a leading "~" as the home folder.
    return juce::File (projectFolderPath (location, name));
}

juce::String NewProjectFolderCheck::check (const juce::File& location, const juce::String& name)
{
    if (name.trim().isEmpty())
        return "Enter a project name.";
    if (name == "." || name == "..")
        return "\"" + name + "\" cannot name a project: choose another name.";
    if (name.containsChar ('/'))
        return "A project name cannot contain \"/\".";
    if (hasControlCharacter (name))
        return "A project name cannot contain control characters.";
    if ((int) name.getNumBytesAsUTF8() > maxNameBytes)
        return "The project name is too long: at most " + juce::String (maxNameBytes) + " bytes.";

    if (location == juce::File() || ! location.isDirectory() || ! location.hasWriteAccess())
        return "The location is not a writable folder: " + location.getFullPathName();

    // A folder left by a project that was never saved is free: the rule the first save
    // follows, so a project made here can be saved here.
    const auto folder = projectFolder (location, name);
    if (! UnsavedProjectFolder::isFreeForNewProject (folder))
        return "\"" + folder.getFullPathName() + "\" already exists and is not an empty folder.";
    return {};
}
