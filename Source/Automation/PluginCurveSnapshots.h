#pragma once

#include "Automation/Automation.h"
#include "Automation/ParameterId.h"
#include "Automation/PluginParameterCurveResolver.h"
#include "Automation/RtRetiringSlot.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

/** What the render thread resolves one automated plug-in parameter's curve from: the
    lane's committed points and the values that may override them, as the message thread
    last published them. Immutable once published. */
struct PluginCurveSource
{
    uint64_t version = 0;                  ///< changes with every publication of this parameter; never 0
    bool stepped = false;                  ///< the parameter is discrete
    std::vector<Automation::Point> points; ///< committed points, normalised, as the lane holds them
    std::optional<float> cachedPreview;    ///< normalised preview-mode value, heard while the preview flag is on
    std::optional<float> gesture;          ///< normalised gesture value, heard in Latch and Touch

    /** The block's curve: the preview value when previewEnabled and one is cached, else the
        gesture value in a writing mode, else the points resolved for the block (empty
        without points). Any thread; no allocation, no lock. */
    std::optional<ResolvedPluginParameterCurve> resolve (bool previewEnabled, bool writingMode,
                                                         juce::int64 blockStart, int blockLength) const noexcept;
};

/** Every automated plug-in parameter's curve source, published by the message thread for
    the render thread, which reads them without taking the automation manager's data mutex.

    The sources live in an immutable table sorted by the parameter's text form; a change
    publishes a new table that shares the unchanged sources. Replaced tables and sources are
    freed on the message thread once no reader pins them, never on a reader's thread.

    Threads: publish, collectRetired and the constructor on the message thread (under the
    automation manager's data mutex); read from any thread, lock-free and allocation-free.
*/
class PluginCurveSnapshots
{
public:
    using SourcePtr = std::shared_ptr<const PluginCurveSource>;

    /** The parameters' sources in key order. Immutable once published. */
    struct Table
    {
        struct Entry
        {
            juce::String key; ///< ParameterId::toString
            SourcePtr source;
        };
        std::vector<Entry> entries;

        /** The parameter's source, or null. No allocation. */
        const PluginCurveSource* find (const ParameterId& id) const noexcept;
    };

    /** A reader's view for one block: pins the current table for its life. */
    class Reader
    {
    public:
        explicit Reader (const PluginCurveSnapshots& owner) noexcept : scope (owner.slot) {}

        /** The parameter's source, or null; valid while the reader lives. */
        const PluginCurveSource* find (const ParameterId& id) const noexcept
        {
            return scope.get() != nullptr ? scope->find (id) : nullptr;
        }

    private:
        RtRetiringSlot<Table>::ReadScope scope;
    };

    /** Message thread: replaces the sources of the given keys (a null source removes the
        key) and publishes the new table. */
    void publish (std::vector<std::pair<juce::String, SourcePtr>> changes);

    /** Message thread: frees replaced tables that no reader pins any more. */
    void collectRetired() { slot.collectRetired(); }

    /** Message thread: a version no source has had. */
    uint64_t makeSourceVersion() noexcept { return ++lastSourceVersion; }

    /** Counts publications: unchanged while no source changed. Any thread. */
    uint64_t getVersion() const noexcept { return slot.getVersion(); }

private:
    RtRetiringSlot<Table> slot;
    uint64_t lastSourceVersion = 0;
};
