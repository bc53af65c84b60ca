#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

/** One immutable object handed from a publishing thread to real-time readers, which never
    lock, allocate or free: a reader pins the current object for a scope and reads it
    through a plain pointer; the publisher swaps in a new object and keeps the old one in a
    retired list until no reader pins it any more, then frees it on its own thread.

    Pins are hazard pointers: a reader claims one of a few pin cells, stores the object it
    saw as current there and checks that it is still current. The publisher frees a retired
    object only when no pin holds it. A reader would wait only when every pin cell is
    claimed by other readers at once, which the engine (one render worker, a few offline
    jobs) never does.

    Threads: publish and collectRetired from one thread at a time (the message thread);
    read from any thread, lock-free and allocation-free.
*/
template <typename T>
class RtRetiringSlot
{
public:
    RtRetiringSlot() = default;
    ~RtRetiringSlot() { delete current.load(); }

    //==============================================================================
    /** The object pinned for the life of the scope; null before the first publication. */
    class ReadScope
    {
    public:
        explicit ReadScope (const RtRetiringSlot& slotIn) noexcept : slot (slotIn), cell (slot.claimPinCell())
        {
            const T* seen = nullptr;
            do
            {
                seen = slot.current.load();
                slot.pins[(size_t) cell].store (seen);
            } while (slot.current.load() != seen);
            object = seen;
        }

        ~ReadScope()
        {
            slot.pins[(size_t) cell].store (nullptr);
            slot.claimed[(size_t) cell].store (false);
        }

        const T* get() const noexcept { return object; }
        const T* operator->() const noexcept { return object; }

    private:
        const RtRetiringSlot& slot;
        const int cell;
        const T* object = nullptr;

        ReadScope (const ReadScope&) = delete;
        ReadScope& operator= (const ReadScope&) = delete;
    };

    //==============================================================================
    /** Publisher: makes the object current and retires the previous one; frees the retired
        objects no reader pins. */
    void publish (std::unique_ptr<const T> object)
    {
        if (const auto* previous = current.exchange (object.release()))
            retired.emplace_back (previous);
        publications.fetch_add (1);
        collectRetired();
    }

    /** Publisher: frees the retired objects no reader pins. */
    void collectRetired()
    {
        for (auto it = retired.begin(); it != retired.end();)
            it = isPinned (it->get()) ? std::next (it) : retired.erase (it);
    }

    /** Publisher: the current object, which only the publisher itself replaces. */
    const T* getPublished() const noexcept { return current.load(); }

    /** Counts publications. Any thread. */
    uint64_t getVersion() const noexcept { return publications.load(); }

    /** Retired objects still waiting for their readers. Publisher. */
    size_t getNumRetired() const noexcept { return retired.size(); }

private:
    static constexpr int numPinCells = 8;

    int claimPinCell() const noexcept
    {
        for (;;)
        {
            for (int i = 0; i < numPinCells; ++i)
                if (! claimed[(size_t) i].exchange (true))
                    return i;
            std::this_thread::yield(); // only more than numPinCells simultaneous readers get here
        }
    }

    bool isPinned (const T* object) const noexcept
    {
        for (const auto& pin : pins)
            if (pin.load() == object)
                return true;
        return false;
    }

    std::atomic<const T*> current {nullptr};
    std::atomic<uint64_t> publications {0};
    mutable std::array<std::atomic<const T*>, numPinCells> pins {};
    mutable std::array<std::atomic<bool>, numPinCells> claimed {};
    std::vector<std::unique_ptr<const T>> retired; ///< publisher only

    static_assert (std::atomic<const T*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
};
