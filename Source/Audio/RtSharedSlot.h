#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

/** One shared object handed from a single publisher to any number of readers without a
    lock: readers copy the current reference, the publisher swaps in a new one.

    The standard library's atomic access to a shared reference takes a mutex from a global
    pool; this slot takes none. It keeps three cells: the current one and two that the
    publisher may fill. A reader pins the cell it saw as current, checks that it is still
    current, copies the reference and unpins; the publisher only ever writes or releases a
    cell that is neither current nor pinned. A reader retries only when a publication
    happened during its few instructions. The publisher would wait only if readers on other
    threads pinned both spare cells at once, which the render path (publisher and reader on
    one thread) never does.

    Releasing a reference that the publisher replaces lowers a count; callers whose objects
    must not be freed on the publishing thread keep another reference elsewhere (the
    automation bridge's curve pool does).

    Threads: publish from one thread at a time; read from any thread; both lock-free and
    allocation-free.
*/
template <typename T>
class RtSharedSlot
{
public:
    RtSharedSlot() = default;

    /** Makes the object current; releases the references no reader holds any more. */
    void publish (std::shared_ptr<const T> object) noexcept
    {
        const auto current = currentCell.load();
        int target = -1;
        while (target < 0)
        {
            for (int i = 0; i < numCells && target < 0; ++i)
                if (i != current && pins[(size_t) i].load() == 0)
                    target = i;
            if (target < 0)
                std::this_thread::yield(); // only readers of other threads can pin both spares
        }

        cells[(size_t) target] = std::move (object);
        currentCell.store (target);
        version.fetch_add (1);

        for (int i = 0; i < numCells; ++i)
            if (i != target && pins[(size_t) i].load() == 0)
                cells[(size_t) i].reset();
    }

    /** The current object; empty before the first publication. */
    std::shared_ptr<const T> read() const noexcept
    {
        for (;;)
        {
            const auto cell = currentCell.load();
            pins[(size_t) cell].fetch_add (1);
            if (currentCell.load() == cell)
            {
                auto copy = cells[(size_t) cell];
                pins[(size_t) cell].fetch_sub (1);
                return copy;
            }
            pins[(size_t) cell].fetch_sub (1);
        }
    }

    /** Brings a reader's own reference up to date: reads the slot again only when something
        was published since the reference was taken (seenVersion, 0 with no reference yet),
        and otherwise costs one atomic load. For a reader that looks every block, such as the
        render thread: it keeps its reference between blocks instead of copying it each
        time. The reference it drops only lowers a count, as with publish. */
    void refresh (std::shared_ptr<const T>& held, uint64_t& seenVersion) const noexcept
    {
        // The version is read first: the object read after it is at least as new.
        const auto current = version.load();
        if (current == seenVersion)
            return;
        held = read();
        seenVersion = current;
    }

    /** Starts loading what refresh reads first, so that a reader with several slots to
        look at waits for their memory once instead of once per slot. Changes nothing. */
    void prefetch() const noexcept { __builtin_prefetch (&version); }

    /** Counts publications. */
    uint64_t getVersion() const noexcept { return version.load(); }

private:
    static constexpr int numCells = 3;

    std::array<std::shared_ptr<const T>, numCells> cells;
    mutable std::array<std::atomic<int>, numCells> pins {};
    std::atomic<int> currentCell {0};
    std::atomic<uint64_t> version {0};

    static_assert (std::atomic<int>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free);
};
