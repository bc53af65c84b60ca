#include "Model/ClipCrossfadeIndex.h"

#include <cstring>

namespace
{
/** A hash of the id's first 16 bytes and their count. Uuids differ there; ids that share a
    longer prefix only collide, which costs a comparison, never a wrong answer. */
uint32_t hashClipId (const juce::String& clipId) noexcept
{
    // Never reads past the terminator: a short id may end anywhere in its allocation.
    const auto* text = clipId.getCharPointer().getAddress();
    const auto length = strnlen (text, 16);

    uint64_t low = 0, high = 0;
    if (length == 16)
    {
        std::memcpy (&low, text, 8);
        std::memcpy (&high, text + 8, 8);
    }
    else
    {
        std::memcpy (&low, text, length < 8 ? length : 8);
        if (length > 8)
            std::memcpy (&high, text + 8, length - 8);
    }

    auto h = (low ^ 0x9e3779b97f4a7c15ull) * 0xbf58476d1ce4e5b9ull;
    h ^= h >> 29;
    h = (h ^ high ^ (uint64_t) length) * 0x94d049bb133111ebull;
    h ^= h >> 32;
    return (uint32_t) h;
}
} // namespace

ClipCrossfadeIndex::ClipCrossfadeIndex (const std::vector<TrackCrossfade>& list) noexcept : crossfades (list)
{
    const auto count = crossfades.size();
    if (count <= maxLinearCrossfades || count > maxHashedCrossfades)
        return;

    // At most two ids per crossfade: a table of at least four slots per crossfade keeps
    // probing short (the cap keeps it within the capacity).
    size_t size = 16;
    while (size < count * 4 && size < tableCapacity)
        size *= 2;

    mask = size - 1;
    std::memset (slots.data(), 0, size * sizeof (Slot));
    hashed = true;

    // In list order, so that later crossfades overwrite earlier ones.
    for (size_t i = 0; i < count; ++i)
    {
        const auto indexPlusOne = (uint16_t) (i + 1);
        insert (crossfades[i].getRightClipId(), indexPlusOne, true);
        insert (crossfades[i].getLeftClipId(), indexPlusOne, false);
    }
}

const juce::String& ClipCrossfadeIndex::slotId (const Slot& slot) const noexcept
{
    return slot.incoming != 0 ? crossfades[slot.incoming - 1u].getRightClipId()
                              : crossfades[slot.outgoing - 1u].getLeftClipId();
}

void ClipCrossfadeIndex::insert (const juce::String& clipId, uint16_t listIndexPlusOne, bool asIncoming) noexcept
{
    const auto hash = hashClipId (clipId);

    for (auto position = (size_t) hash & mask;; position = (position + 1) & mask)
    {
        auto& slot = slots[position];
        const auto empty = slot.incoming == 0 && slot.outgoing == 0;

        if (empty || (slot.hash == hash && ClipCrossfadeContext::idsMatch (slotId (slot), clipId)))
        {
            slot.hash = hash;
            (asIncoming ? slot.incoming : slot.outgoing) = listIndexPlusOne;
            return;
        }
    }
}

ClipCrossfadeContext ClipCrossfadeIndex::find (const juce::String& clipId) const noexcept
{
    if (crossfades.empty())
        return {};

    if (! hashed)
        return ClipCrossfadeContext::find (crossfades, clipId);

    const auto hash = hashClipId (clipId);

    for (auto position = (size_t) hash & mask;; position = (position + 1) & mask)
    {
        const auto& slot = slots[position];
        if (slot.incoming == 0 && slot.outgoing == 0)
            return {};

        if (slot.hash == hash && ClipCrossfadeContext::idsMatch (slotId (slot), clipId))
        {
            ClipCrossfadeContext context;
            if (slot.incoming != 0)
                context.incoming = &crossfades[slot.incoming - 1u];
            if (slot.outgoing != 0)
                context.outgoing = &crossfades[slot.outgoing - 1u];
            return context;
        }
    }
}
