/*
 * Passes one parameter list at a time to a thread and brings back the finished tree, or the
 * exception that making it threw. beginMaking sets pending and wakes run, which builds without the
 * lock, stores the outcome and sets done. takeTree waits for done and clears outstanding. Once
 * stopped is set, beginMaking does the same work inline, so takeTree behaves alike either way.
 */
#include "Audio/ParameterTreeWorker.h"

#include <system_error>

ParameterTreeWorker::ParameterTreeWorker() = default;

ParameterTreeWorker::~ParameterTreeWorker()
{
    stop();
}

void ParameterTreeWorker::beginMaking (std::shared_ptr<const ValueTreeManager::ParameterList> list)
{
    if (list == nullptr)
        return;

    // One outstanding tree at a time, so that the worker never replaces (and destroys) one.
    if (outstanding)
    {
        try
        {
            auto stale = takeTree();
        }
        catch (...)
        {
            // Nobody asked for that tree any more.
        }
    }

    // Comes before the branch below because a failed start sets stopped, which that branch reads.
    start();

    const std::lock_guard<std::mutex> guard (lock);
    outstanding = true;
    done = false;
    if (stopped)
    {
        try
        {
            made = ValueTreeManager::makeTree (*list);
        }
        catch (...)
        {
            failure = std::current_exception();
        }
        done = true;
        return;
    }

    pending = std::move (list);
    wake.notify_one();
}

void ParameterTreeWorker::start()
{
    if (stopped || thread.joinable())
        return;

    try
    {
        thread = std::thread ([this] { run(); });
    }
    catch (const std::system_error&)
    {
        stopped = true; // no thread to be had: trees are made here
    }
}

std::unique_ptr<ValueTreeManager::Tree> ParameterTreeWorker::takeTree()
{
    std::unique_lock<std::mutex> guard (lock);
    if (! outstanding)
        return nullptr;

    // The predicate also covers a tree finished before the wait began, whose notification has
    // already passed.
    finished.wait (guard, [this] { return done; });
    outstanding = false;

    // The exchange empties failure, so an error is thrown once and does not reach the next build.
    if (auto error = std::exchange (failure, nullptr))
        std::rethrow_exception (error);

    return std::move (made);
}

void ParameterTreeWorker::stop()
{
    if (thread.joinable())
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            stopRequested = true;
            wake.notify_one();
        }
        // The lock is released by now: run needs it to store its result and to leave, so joining
        // while holding it would deadlock.
        thread.join(); // a tree in progress is finished first
    }
    stopped = true;

    // Dropped here, on the caller's thread.
    const std::lock_guard<std::mutex> guard (lock);
    made.reset();
    failure = nullptr;
    pending.reset();
    outstanding = false;
}

void ParameterTreeWorker::run()
{
    juce::Thread::setCurrentThreadName (threadName);

    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        wake.wait (guard, [this] { return pending != nullptr || stopRequested; });

        if (pending != nullptr)
        {
            const auto list = pending;
            guard.unlock();

            std::unique_ptr<ValueTreeManager::Tree> tree;
            std::exception_ptr error;
            try
            {
                tree = ValueTreeManager::makeTree (*list);
            }
            catch (...)
            {
                error = std::current_exception();
            }

            guard.lock();
            made = std::move (tree);
            failure = error;
            // Cleared under the lock before the loop waits again, or the same list would be built
            // twice.
            pending.reset();
            done = true;
            finished.notify_all();
            continue;
        }

        return; // stop asked with nothing pending
    }
}
