#include "Gui/Components/Track/ResolveClipCrossfadeData.h"

#include "Model/AudioTrack.h"

std::optional<ClipCrossfadeData> resolveClipCrossfadeData (const AudioTrack*, const juce::String&)
{
    return std::nullopt;
}
