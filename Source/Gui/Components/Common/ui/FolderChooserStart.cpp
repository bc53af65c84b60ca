/*
 * Climbs parent by parent until a directory exists.
 */
#include "Gui/Components/Common/ui/FolderChooserStart.h"

namespace ui
{
juce::File folderChooserStart (const juce::File& folder)
{
    for (auto candidate = folder; candidate != juce::File(); candidate = candidate.getParentDirectory())
    {
        if (candidate.isDirectory())
            return candidate;
        // A root is its own parent; without this break, a missing root would loop forever.
        if (candidate.getParentDirectory() == candidate)
            break;
    }
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace ui
