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
    // Bytes, not decoded characters: the automation bridge asks for every curve it registers.
    const auto* text = key.toRawUTF8();
    const auto length = std::strlen (text);
    const auto prefixLength = std::strlen (sendPrefix);
    const auto suffixLength = std::strlen (sendVolumeSuffix);
    return length >= prefixLength && length >= suffixLength && std::memcmp (text, sendPrefix, prefixLength) == 0 &&
           std::memcmp (text + length - suffixLength, sendVolumeSuffix, suffixLength) == 0;
}
