#pragma once

#include <juce_core/juce_core.h>

// Whether a new project may be made as the folder `name` inside `location`. The name is
// typed by the user and becomes one path component, so anything that would leave the
// location, reuse another folder or fail on the file system is refused before anything is
// created. Message thread (reads the file system).

class NewProjectFolderCheck
{
public:
    /** Longest project name in UTF-8 bytes: a folder name on the common file systems. */
    static constexpr int maxNameBytes = 255;

    /** The path of the folder `name` inside `location`, joined as text so that it shows
        what was typed ("..", a leading "~"); the location's own path for an empty name. */
    static juce::String projectFolderPath (const juce::File& location, const juce::String& name);

    /** The folder `name` inside `location`. Only a name that check accepts is one folder
        inside the location. */
    static juce::File projectFolder (const juce::File& location, const juce::String& name);

    /** Empty when the project folder can be made; otherwise the message to show.
        Refused: an empty or blank name, "." and "..", a name with "/" or a control
        character or longer than maxNameBytes; a location that is not an existing writable
        folder; a project folder that exists and holds anything but what a project that was
        never saved leaves (UnsavedProjectFolder::isFreeForNewProject). */
    static juce::String check (const juce::File& location, const juce::String& name);
};
