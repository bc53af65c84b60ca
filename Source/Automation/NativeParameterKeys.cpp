#include "Automation/NativeParameterKeys.h"

namespace
{
constexpr const char* sendPrefix = "native.send.";
constexpr const char* sendVolumeSuffix = ".volume";
} // namespace

juce::String NativeParameterKeys::sendVolume (const juce::String& destinationTrackId)
{
    return sendPrefix + destinationTrackId + sendVolumeSuffix;
}

bool NativeParameterKeys::isSendVolume (const juce::String& key)
{
    return key.startsWith (sendPrefix) && key.endsWith (sendVolumeSuffix);
}
