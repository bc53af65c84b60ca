#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Windows/CreateNewTrackCallOut.h"

#include <benchmark/benchmark.h>

// The create-tracks call-out with 50 rows in a host of 1200 x 900 px: adding a row (its
// models kept, every row component rebuilt, the host refitting the panel and the rows laid
// out again) and a plain relayout of the 50 rows when the panel changes width. Goal: at most
// 16 ms for either.

namespace
{
struct HostedCallOut
{
    explicit HostedCallOut (int rows)
    {
        host.setSize (1200, 900);
        auto owned = std::make_unique<CreateNewTrackCallOut> (nullptr, CreateNewTrackCallOut::SelectedFolderContext {});
        callOut = owned.get();
        host.showModalPanel (std::move (owned));
        while (callOut->getNumRows() < rows)
            callOut->addRowAfter (callOut->getNumRows() - 1);
    }

    LocalModalLayer host;
    CreateNewTrackCallOut* callOut = nullptr;
};

void BM_CreateTracksAddRowAtFiftyRows (benchmark::State& state)
{
    HostedCallOut hosted (50);
    for (auto _ : state)
    {
        hosted.callOut->addRowAfter (24);
        state.PauseTiming();
        hosted.callOut->removeRow (25);
        state.ResumeTiming();
    }
    state.counters["rows"] = (double) hosted.callOut->getNumRows();
}
BENCHMARK (BM_CreateTracksAddRowAtFiftyRows)->Unit (benchmark::kMillisecond)->MinTime (1.0);

void BM_CreateTracksRelayoutFiftyRows (benchmark::State& state)
{
    HostedCallOut hosted (50);
    int step = 0, widthChanges = 0;
    auto& callOut = *hosted.callOut;
    auto& lastRow = *callOut.getRow (49);
    for (auto _ : state)
    {
        const int before = lastRow.getWidth();
        callOut.setSize (860 + (step++ % 2), callOut.getHeight());
        widthChanges += lastRow.getWidth() != before ? 1 : 0;
    }
    // Every pass gives every row a new width: the whole layout runs.
    state.counters["relaid_out_share"] = benchmark::Counter ((double) widthChanges, benchmark::Counter::kAvgIterations);
}
BENCHMARK (BM_CreateTracksRelayoutFiftyRows)->Unit (benchmark::kMillisecond)->MinTime (1.0);
} // namespace
