/*
 * Looks up a stem's label, identifier and default colour in one constant table, through a shared
 * range check. A value outside the table yields an empty label, the identifier "unknown" and
 * opaque red.
 */
#include "Model/StemType.h"

#include <iterator>

namespace
{
struct StemRow
{
    const char* label;
    const char* identifier;
    juce::uint32 argb;
};

// Indexed by the enum's integer value, so the rows must stay in enumerator order. With seven rows,
// 6 finds the last and 7 gives null.
constexpr StemRow stemRows[] = {
    {"Dial", "dial", 0xff00cc66},   {"ADR", "adr", 0xffd89b00},           {"Voice-over", "workspace", 0xffff6e52},
    {"Foley", "foley", 0xff00bfff}, {"Ambience", "ambience", 0xffd16bff}, {"Effects", "effects", 0xffff6382},
    {"Music", "music", 0xff4c8cff},
};

constexpr int numStems = (int) std::size (stemRows);

const StemRow* findRow (StemType stem) noexcept
{
    const auto value = (int) stem;
    return value >= 0 && value < numStems ? &stemRows[value] : nullptr;
}
} // namespace

juce::String stemTypeLabel (StemType stem)
{
    const auto* row = findRow (stem);
    return row != nullptr ? juce::String (row->label) : juce::String();
}

juce::Identifier stemTypeIdentifier (StemType stem)
{
    const auto* row = findRow (stem);
    return row != nullptr ? juce::Identifier (row->identifier) : juce::Identifier ("unknown");
}

juce::Colour defaultStemColor (StemType stem)
{
    const auto* row = findRow (stem);
    return juce::Colour (row != nullptr ? row->argb : 0xffff0000);
}
