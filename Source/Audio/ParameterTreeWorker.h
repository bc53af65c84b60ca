#pragma once

#include "Audio/ValueTreeManager.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

/** The graph manager's one background thread: makes the parameter tree of a build
    (ValueTreeManager::makeTree) while the message thread builds the strips. Started on
    first use and kept for later builds; stopped by stop() or destruction.

    The message thread always waits for the tree it asked for (takeTree), and making a
    tree runs no plug-in or listener code, so the wait cannot hang. Trees are only ever
    destroyed on the calling (message) thread, never on the worker.

    Message thread only (one caller).
*/
class ParameterTreeWorker
{
public:
    /** The thread's name, as the system lists it. */
    static constexpr const char* threadName = "BM param tree";

    ParameterTreeWorker();

    /** Stops the thread (see stop). */
    ~ParameterTreeWorker();

    /** Starts the thread unless it runs or stop was called; after a failure to start,
        trees are made on the caller's thread. */
    void start();

    /** Starts making the list's tree on the worker thread, starting the thread the first
        time. After stop, or when the thread cannot start, the tree is made here and now.
        A tree begun earlier and not taken is waited for and dropped. */
    void beginMaking (std::shared_ptr<const ValueTreeManager::ParameterList> list);

    /** Waits for the tree last begun and hands it over; null when none is outstanding.
        Rethrows what making it threw. */
    std::unique_ptr<ValueTreeManager::Tree> takeTree();

    /** Lets a tree in progress finish, drops it, and joins the thread. Later trees are
        made on the caller's thread. */
    void stop();

    /** Whether the worker thread exists. */
    bool isThreadRunning() const noexcept { return thread.joinable(); }

private:
    //==============================================================================
    void run();

    std::thread thread;
    bool stopped = false; ///< caller side: no thread any more

    std::mutex lock;
    std::condition_variable wake;     ///< a list is pending or stop is asked
    std::condition_variable finished; ///< the outstanding tree is made
    std::shared_ptr<const ValueTreeManager::ParameterList> pending;
    std::unique_ptr<ValueTreeManager::Tree> made;
    std::exception_ptr failure;
    bool outstanding = false; ///< a tree was begun and not taken
    bool done = false;        ///< the outstanding tree (or its failure) is there
    bool stopRequested = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterTreeWorker)
};
