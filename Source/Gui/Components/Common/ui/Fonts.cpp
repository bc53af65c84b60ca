#include "Gui/Components/Common/ui/Fonts.h"

#include "GuiBinaryData.h"

#include <array>
#include <atomic>

namespace Fonts
{
namespace
{
const char* embeddedFontResource (const char* resourceName, int& sizeInBytes)
{
    return GuiBinaryData::getNamedResource (resourceName, sizeInBytes);
}

std::atomic<detail::ResourceLookup> fontResourceLookup { &embeddedFontResource };

juce::Typeface::Ptr loadFontResource (const char* resourceName)
{
    int size = 0;
    const char* data = fontResourceLookup.load() (resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    // Measuring one glyph now starts the framework's debug leak counter for glyphs before
    // this face, so the counter outlives the process-lifetime faces instead of reporting
    // their glyphs as leaked at exit.
    if (face != nullptr)
        face->getStringWidth ("0");
    return face;
}

/** One allocation: the font's own shared state (withHeight would copy it once more). */
juce::Font fontOfFaceAtHeight (const juce::Typeface::Ptr& face, float height)
{
    juce::Font font (face);
    font.setHeight (height);
    return font;
}

Weight checkedFontWeight (Weight weight)
{
    return weight == thin || weight == bold ? weight : regular;
}

/** Roboto in the three weights, indexed by Weight. */
using RobotoFaces = std::array<juce::Typeface::Ptr, 3>;

RobotoFaces loadRobotoFaces()
{
    // Thin, regular, bold, in this order.
    RobotoFaces faces;
    faces[thin] = loadRobotoTypeface (thin);
    faces[regular] = loadRobotoTypeface (regular);
    faces[bold] = loadRobotoTypeface (bold);
    return faces;
}
} // namespace

namespace detail
{
ResourceLookup setResourceLookup (ResourceLookup lookup)
{
    return fontResourceLookup.exchange (lookup != nullptr ? lookup : &embeddedFontResource);
}

juce::Font fontFromTypeface (const juce::Typeface::Ptr& typeface, float height, Weight weight)
{
    if (typeface != nullptr)
        return fontOfFaceAtHeight (typeface, height);
    // A missing thin face falls back to plain, not to a light face.
    return juce::Font (height, weight == bold ? juce::Font::bold : juce::Font::plain);
}

juce::Font timecodeFontFrom (const juce::Typeface::Ptr& typeface, float height)
{
    return typeface != nullptr ? fontOfFaceAtHeight (typeface, height) : p (height, bold);
}

juce::Font trackHeaderToggleFontFrom (const juce::Typeface::Ptr& regularFace, const juce::Typeface::Ptr& boldFace,
                                      float height, Weight weight)
{
    if (regularFace == nullptr)
        return p (height, weight);
    // An embedded face given the bold flag would be dropped for a system face, so bold
    // picks the embedded Bold face instead (the regular one when that is missing).
    const auto& face = (checkedFontWeight (weight) == bold && boldFace != nullptr) ? boldFace : regularFace;
    return fontOfFaceAtHeight (face, height);
}
} // namespace detail

juce::Typeface::Ptr loadRobotoTypeface (Weight weight)
{
    switch (checkedFontWeight (weight))
    {
        case thin:
            return loadFontResource ("RobotoThin_ttf");
        case bold:
            return loadFontResource ("RobotoBold_ttf");
        case regular:
        default:
            return loadFontResource ("RobotoRegular_ttf");
    }
}

juce::Typeface::Ptr loadTimecodeTypeface() { return loadFontResource ("IBMPlexMonoBold_ttf"); }

juce::Typeface::Ptr loadTrackHeaderToggleTypeface()
{
    for (const char* name : { "NunitoSansVariableFont_YTLCopszwdthwght_ttf", "NunitoSansVariableFontYTLCopszwdthwght_ttf",
                              "NunitoSansVariableFont_YTLC_opsz_wdth_wght_ttf" })
        if (auto face = loadFontResource (name))
            return face;
    return {};
}

juce::Typeface::Ptr loadTrackHeaderToggleBoldTypeface() { return loadFontResource ("NunitoSansBold_ttf"); }

juce::Font p (float height, Weight weight)
{
    static const RobotoFaces faces = loadRobotoFaces();
    const auto w = checkedFontWeight (weight);
    return detail::fontFromTypeface (faces[(size_t) w], height, w);
}

juce::Font h3 (Weight weight)
{
    // Its own faces, loaded from the same resources.
    static const RobotoFaces faces = loadRobotoFaces();
    const auto w = checkedFontWeight (weight);
    return detail::fontFromTypeface (faces[(size_t) w], 16.0f, w);
}

juce::Font tc (float height)
{
    static const juce::Typeface::Ptr face = loadTimecodeTypeface();
    return detail::timecodeFontFrom (face, height);
}

juce::Font trackHeaderToggle (float height, Weight weight)
{
    static const juce::Typeface::Ptr regularFace = loadTrackHeaderToggleTypeface();
    static const juce::Typeface::Ptr boldFace = loadTrackHeaderToggleBoldTypeface();
    return detail::trackHeaderToggleFontFrom (regularFace, boldFace, height, weight);
}
} // namespace Fonts
