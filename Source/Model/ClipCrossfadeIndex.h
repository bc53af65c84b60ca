#pragma once

#include "Model/ClipCrossfadeContext.h"
#include "Model/TrackCrossfade.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/** The crossfade contexts of every clip id in one crossfade list, built once per rendered
    block so that looking up each clip costs O(1) instead of a pass over the list. Gives
    exactly what ClipCrossfadeContext::find gives.

    Render thread: no allocation and no lock. The table lives inside the object (32 KB),
    which is meant to sit on the stack for one block; lists too long for it, and very
    short ones, are searched linearly instead. The list must not change while the index
    is in use (the track's clip lock is held for the whole render).
*/
class ClipCrossfadeIndex
{
public:
    /** Indexes the list (by reference: it must outlive the index). */
    explicit ClipCrossfadeIndex (const std::vector<TrackCrossfade>& crossfades) noexcept;

    /** The context of the clip with the given id. */
    ClipCrossfadeContext find (const juce::String& clipId) const noexcept;

    /** Lists up to this many crossfades are hashed; longer ones are searched linearly. */
    static constexpr size_t maxHashedCrossfades = 1536;

    /** Lists up to this many crossfades are searched linearly: cheaper than hashing. */
    static constexpr size_t maxLinearCrossfades = 4;

private:
    //==============================================================================
    // One slot per distinct clip id; the indices are list index + 1, 0 for none, so an
    // empty slot has both at 0. The slot's id is read back from the crossfade it names.
    struct Slot
    {
        uint32_t hash;
        uint16_t incoming;
        uint16_t outgoing;
    };

    static constexpr size_t tableCapacity = 4096; // twice 1536 ids at most: load <= 0.75

    const juce::String& slotId (const Slot& slot) const noexcept;
    void insert (const juce::String& clipId, uint16_t listIndexPlusOne, bool asIncoming) noexcept;

    const std::vector<TrackCrossfade>& crossfades;
    bool hashed = false;
    size_t mask = 0;
    std::array<Slot, tableCapacity> slots; // only the first mask + 1 are initialised

    JUCE_DECLARE_NON_COPYABLE (ClipCrossfadeIndex)
};
