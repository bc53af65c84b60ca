/*
 * Accepts or refuses an id text by its length first, then character by character, stopping at the
 * first one outside the allowed set.
 */
#include "Model/StoredIds.h"

namespace storedIds
{
bool isWellFormed (const juce::String& id)
{
    const auto length = id.length();

    if (length < 1 || length > maxLength)
        return false;

    for (auto p = id.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const bool isHexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');

        if (! isHexDigit && c != '-')
            return false;
    }

    return true;
}
} // namespace storedIds
