#pragma once

#include "Model/VideoFile.h"
#include "Video/VideoThumbnailProvider.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <list>
#include <unordered_map>
#include <vector>

/** The design both still caches share: one worker thread makes stills one at a time;
    requests for the same key before its still arrives share one job; finished stills are
    kept, least recently used first out, within a byte budget; every answer, a cached one
    too, reaches its callback through the message queue, never inside the request. A
    cancel bumps the generation: results of older generations reach no callback and no
    cache. A failed still (null) is answered but not kept.

    Requests, cancel and destruction: message thread. Jobs: the worker thread. The lock
    guards the stills, the pending map and the provider's file. */
template <typename Key, typename Hash = std::hash<Key>>
class StillCache
{
public:
    using Callback = std::function<void (const juce::Image&)>;

    StillCache (juce::String jobNameToUse, size_t byteBudgetToUse)
        : jobName (std::move (jobNameToUse)),
          byteBudget (byteBudgetToUse),
          provider (createVideoThumbnailProvider ([] {
              auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
              return job != nullptr && job->shouldExit();
          }))
    {
        // The worker readies its heap as it starts, long before a still is asked for.
        pool.addJob ([] {
            auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
            prepareStillWorkerThread ([job] { return job != nullptr && job->shouldExit(); });
        });
    }

    ~StillCache() { cancelPending(); }

    bool hasProvider() const noexcept { return provider != nullptr; }

    /** Answers from the stills or queues a job for the key. */
    void request (const Key& key, const juce::File& file, double seconds, Callback callback)
    {
        bool first = false;
        const auto generationNow = generation->load();
        {
            const juce::ScopedLock sl (lock);
            if (auto found = stills.find (key); found != stills.end())
            {
                order.splice (order.begin(), order, found->second.position);
                juce::MessageManager::callAsync ([callback = std::move (callback), still = found->second.image,
                                                  requestGeneration = generationNow, current = generation] {
                    if (current->load() == requestGeneration)
                        callback (still);
                });
                return;
            }
            auto& entry = pending[key];
            if (entry.callbacks.empty())
            {
                first = true;
                entry.file = file;
                entry.seconds = seconds;
            }
            entry.callbacks.push_back (std::move (callback));
        }
        if (first)
        {
            ++jobCount;
            pool.addJob (new Job (*this, key, file, seconds, generationNow), true);
        }
    }

    /** Removes queued jobs, lets the running one stop and waits for it; the callbacks of
        every pending request are dropped. */
    void cancelPending()
    {
        pool.removeAllJobs (true, 10000);
        const juce::ScopedLock sl (lock);
        pending.clear();
        ++*generation;
    }

    /** Drops every kept still (a change of file). */
    void clearStills()
    {
        const juce::ScopedLock sl (lock);
        stills.clear();
        order.clear();
        bytes = 0;
    }

    /** Stills are made no larger than this, aspect kept (0: full size). */
    void setMaxStillSize (int width, int height)
    {
        maxWidth.store (width);
        maxHeight.store (height);
    }

    size_t getCachedBytes() const
    {
        const juce::ScopedLock sl (lock);
        return bytes;
    }

    size_t getCachedCount() const
    {
        const juce::ScopedLock sl (lock);
        return stills.size();
    }

    /** Jobs queued so far (diagnostics). */
    int getJobCount() const noexcept { return jobCount.load(); }

    bool isCached (const Key& key) const
    {
        const juce::ScopedLock sl (lock);
        return stills.count (key) != 0;
    }

    /** Worker thread: hands the still to the pending callbacks of its key when the job is of
        the current generation, else drops it. */
    void dispatchResult (const Key& key, uint32_t jobGeneration, const juce::Image& still)
    {
        std::vector<Callback> callbacks;
        {
            const juce::ScopedLock sl (lock);
            auto found = pending.find (key);
            if (jobGeneration != generation->load())
            {
                if (found != pending.end())
                    pending.erase (found);
                return;
            }
            if (found != pending.end())
            {
                callbacks = std::move (found->second.callbacks);
                pending.erase (found);
            }
            if (still.isValid())
                keep (key, still);
        }
        if (! callbacks.empty())
            juce::MessageManager::callAsync ([callbacks = std::move (callbacks), still, jobGeneration, current = generation] {
                if (current->load() != jobGeneration)
                    return;
                for (const auto& callback : callbacks)
                    callback (still);
            });
    }

private:
    //==============================================================================
    struct Pending
    {
        juce::File file;
        double seconds = 0.0;
        std::vector<Callback> callbacks;
    };

    struct Kept
    {
        juce::Image image;
        size_t bytes = 0;
        typename std::list<Key>::iterator position;
    };

    class Job : public juce::ThreadPoolJob
    {
    public:
        Job (StillCache& ownerToUse, Key keyToUse, juce::File fileToUse, double secondsToUse, uint32_t generationToUse)
            : juce::ThreadPoolJob (ownerToUse.jobName), owner (ownerToUse), key (std::move (keyToUse)),
              file (std::move (fileToUse)), seconds (secondsToUse), jobGeneration (generationToUse)
        {
        }

        JobStatus runJob() override
        {
            if (shouldExit())
                return jobHasFinished;
            bool switchFile = false;
            {
                const juce::ScopedLock sl (owner.lock);
                if (jobGeneration != owner.generation->load())
                    return jobHasFinished;
                if (file != owner.providerFile)
                {
                    owner.providerFile = file;
                    switchFile = true;
                }
            }
            auto& provider = *owner.provider;
            if (switchFile)
                provider.setVideoFile (VideoFile (file.getFullPathName(), file, file.getFileNameWithoutExtension()));
            juce::Image still;
            if (provider.isReady() && ! shouldExit())
            {
                provider.setMaxStillSize (owner.maxWidth.load(), owner.maxHeight.load());
                still = provider.getFrameAtSeconds (seconds);
            }
            if (shouldExit())
                return jobHasFinished; // cancelled: the generation moves on, nothing to hand out
            owner.dispatchResult (key, jobGeneration, still);
            return jobHasFinished;
        }

    private:
        StillCache& owner;
        Key key;
        juce::File file;
        double seconds;
        uint32_t jobGeneration;
    };

    /** Called with the lock held. */
    void keep (const Key& key, const juce::Image& still)
    {
        if (auto found = stills.find (key); found != stills.end())
        {
            bytes -= found->second.bytes;
            order.erase (found->second.position);
            stills.erase (found);
        }
        const size_t size = (size_t) still.getWidth() * (size_t) still.getHeight() * 4;
        order.push_front (key);
        stills.emplace (key, Kept {still, size, order.begin()});
        bytes += size;
        // The newest still stays even when it alone is over the budget.
        while (bytes > byteBudget && order.size() > 1)
        {
            auto oldest = stills.find (order.back());
            bytes -= oldest->second.bytes;
            stills.erase (oldest);
            order.pop_back();
        }
    }

    juce::String jobName;
    size_t byteBudget;
    juce::ThreadPool pool {1};
    std::unique_ptr<VideoThumbnailProvider> provider;
    juce::File providerFile;
    // Shared with the posted answers, which check it on delivery: an answer already queued
    // when a cancel comes is dropped too, even after the cache is gone.
    std::shared_ptr<std::atomic<uint32_t>> generation = std::make_shared<std::atomic<uint32_t>> (0u);
    std::atomic<int> jobCount {0};
    std::atomic<int> maxWidth {0};
    std::atomic<int> maxHeight {0};
    juce::CriticalSection lock;
    std::unordered_map<Key, Kept, Hash> stills;
    std::list<Key> order; // most recently used first
    size_t bytes = 0;
    std::unordered_map<Key, Pending, Hash> pending;
};
