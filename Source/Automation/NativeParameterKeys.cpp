#include "Automation/NativeParameterKeys.h"

#include <cstring>

namespace
{
constexpr const char* sendPrefix = "native.send.";
constexpr const char* sendVolumeSuffix = ".volume";
} // namespace

juce::String NativeParameterKeys::sendVolume (const juce::String& destinationTrackId)
{
    // One allocation: a graph build makes one key per send.
    juce::String key;
    key.preallocateBytes (std::strlen (sendPrefix) + destinationTrackId.getNumBytesAsUTF8() +
                          std::strlen (sendVolumeSuffix));
    key << sendPrefix << destinationTrackId << sendVolumeSuffix;
    return key;
}

bool NativeParameterKeys::isSendVolume (const juce::String& key)
{
    return key.startsWith (sendPrefix) && key.endsWith (sendVolumeSuffix);
}
