#pragma once

/** Runs a build at once, unless one is running already (something the build calls asking
    for another, on the same thread): such a request is noted, and any number of them make
    one more build right after the running one ends. A build started inside another would
    find the graph half made and leave both builds' nodes in it.

    One thread only (the message thread). */
class RebuildCoalescer
{
public:
    template <typename Build>
    void run (Build&& build)
    {
        if (running)
        {
            requested = true;
            return;
        }

        const Reset reset {*this};
        running = true;
        do
        {
            requested = false;
            build();
        } while (requested);
    }

    bool isRunning() const noexcept { return running; }

private:
    struct Reset
    {
        RebuildCoalescer& owner;
        ~Reset()
        {
            owner.running = false;
            owner.requested = false;
        }
    };

    bool running = false;
    bool requested = false;
};
