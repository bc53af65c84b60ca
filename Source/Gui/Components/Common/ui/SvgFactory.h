#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <utility>

// The application's 23 icons, embedded as SVG text, and the factory that turns them into
// drawables. Message thread (drawables are components).

enum class SVG_Assets : int
{
    audio = 0,                    ///< "audio_svg": waveform bars
    aux = 1,                      ///< "aux_svg": looped patch cable
    check = 2,                    ///< "check_svg": check mark
    closedFolder = 3,             ///< "closedfolder_svg"
    faderButton = 4,              ///< "faderbutton_svg": the vertical fader's cap
    fader = 5,                    ///< "fader_svg": the vertical fader's track, never tinted
    file = 6,                     ///< "file_svg"
    folder = 7,                   ///< "folder_svg": open folder
    lock = 8,                     ///< "lock_svg"
    marker = 9,                   ///< "marker_svg": import marker pin
    rotatingFader = 10,           ///< "rotatingfader_svg": the knob
    moveLeft = 11,                ///< "moveleft_svg"
    moveRight = 12,               ///< "moveright_svg"
    move = 13,                    ///< "move_svg": move tool
    insertionFollowsPlayback = 14, ///< "insertionfollowsplayback_svg"
    insertClipSquare = 15,        ///< "insertclipsquare_svg"
    pointer = 16,                 ///< "pointer_svg": pointer tool
    play = 17,                    ///< "play_svg"
    record = 18,                  ///< "record_svg"
    rewind = 19,                  ///< "rewind_svg"
    stop = 20,                    ///< "stop_svg"
    volume = 21,                  ///< "volume_svg"
    timelineCursor = 22           ///< "TimelineCursor_svg"
};

class SvgFactory
{
public:
    /** The embedded bytes of the asset; nothing for a value outside 0..22, a missing
        resource or one of size 0. */
    static std::optional<std::pair<const char*, size_t>> getData (SVG_Assets asset);

    /** A new drawable of the asset, with every "currentColor" replaced by the tint as
        "#RRGGBB" (alpha dropped) when one is given; null when there is no data or the text
        is not XML. Nothing is cached. */
    static std::unique_ptr<juce::Drawable> load (SVG_Assets asset, std::optional<juce::Colour> tint);

    /** The resource name of the asset; null outside 0..22. */
    static const char* getResourceName (SVG_Assets asset);

    /** The tint as the SVG text that replaces "currentColor". */
    static juce::String tintText (juce::Colour tint);
};
