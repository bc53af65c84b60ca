#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
/** Where a folder chooser opens to show the folder: the folder itself when it exists, else
    its nearest existing parent (the home folder when none exists). Given a folder that does
    not exist, the framework's chooser shows its parent with the missing name typed into its
    file field, and keeps Open disabled until that name is cleared.

    Message thread (reads the file system). */
juce::File folderChooserStart (const juce::File& folder);
} // namespace ui
