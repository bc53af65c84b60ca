#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

// The stems of a film mix: what the user sees, the key of per-stem preferences and
// the default colour. Any thread.

enum class StemType : int32_t
{
    Dial = 0,      ///< "Dial", key "dial"
    ADR = 1,       ///< "ADR", key "adr"
    VoiceOver = 2, ///< "Voice-over", key "workspace" (stored preferences use that key)
    Foley = 3,     ///< "Foley", key "foley"
    Ambience = 4,  ///< "Ambience", key "ambience"
    Effects = 5,   ///< "Effects", key "effects"
    Music = 6      ///< "Music", key "music"
};

/** The seven stems in order, for walking every stem. */
inline constexpr std::array<StemType, 7> kAllStemTypes { StemType::Dial,     StemType::ADR,     StemType::VoiceOver,
                                                         StemType::Foley,    StemType::Ambience, StemType::Effects,
                                                         StemType::Music };

/** The label shown to the user; empty for a value outside 0..6. */
juce::String stemTypeLabel (StemType stem);

/** The key of the stem's settings in the user preferences (stem colours, default insert
    chains); "unknown" for a value outside 0..6. */
juce::Identifier stemTypeIdentifier (StemType stem);

/** The stem's default colour; opaque red (FFFF0000) for a value outside 0..6. */
juce::Colour defaultStemColor (StemType stem);
