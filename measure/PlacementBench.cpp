// The placement search, fast and plain side by side on the same wells, and
// the autoplayer tick in which a piece lands (spawn, search, layer removal).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "PlainPlacementSearch.h"
#include "autoplay/MoveController.h"
#include "autoplay/PlacementSearch.h"
#include "game/GameRules.h"
#include "shell/ProcessObjects.h"

namespace {

struct Well {
    const char* name;
    int16_t kind;
    std::vector<int32_t> settled;
};

std::vector<int32_t> EmptyCells() { return std::vector<int32_t>(WellWidth * WellHeight * WellDepth, 0); }

// A mid-game well: the state after a few hundred autoplayed pieces.
std::vector<int32_t> MidGameCells() {
    std::srand(2026);
    settledGrid.Clear();
    fallingPiece.Spawn();
    FindPlacement(true);
    while (gameStats.landings < 300) AutoplayStep();
    return settledGrid.cells;
}

void Load(const Well& well) {
    settledGrid.cells = well.settled;
    fallingPiece.SpawnKind(well.kind);
}

double SecondsOf(void (*search)(bool), int repeats) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) search(true);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

// The slowest well for the fast search among many random ones (each timed
// as the best of several runs, so noise does not pick it).
Well WorstFound() {
    std::mt19937 rng(7);
    Well worst{"worst found", Tee, EmptyCells()};
    double worstTime = 0;
    for (int round = 0; round < 400; ++round) {
        Well candidate{"worst found", static_cast<int16_t>(rng() % PieceKindCount), EmptyCells()};
        for (int x = 0; x < WellWidth; ++x)
            for (int z = 0; z < WellDepth; ++z) {
                const int top = static_cast<int>(rng() % 18);
                for (int y = 0; y < top; ++y)
                    if (rng() % 4) candidate.settled[BlockGrid::CellIndex(x, y, z)] = SettledCell;
            }
        Load(candidate);
        double best = 1e9;
        for (int run = 0; run < 5; ++run) best = std::min(best, SecondsOf(&FindPlacement, 20));
        if (best > worstTime) worstTime = best, worst = candidate;
    }
    return worst;
}

const std::vector<Well>& Wells() {
    static const std::vector<Well> wells = [] {
        std::vector<Well> w;
        w.push_back({"empty well, Tee", Tee, EmptyCells()});
        w.push_back({"empty well, Skew (falls back)", Skew, EmptyCells()});
        w.push_back({"mid-game, Tee", Tee, MidGameCells()});
        w.push_back({"mid-game, Brick", Brick, MidGameCells()});
        w.push_back(WorstFound());
        return w;
    }();
    return wells;
}

void BM_Search(benchmark::State& state, void (*search)(bool)) {
    const Well& well = Wells()[state.range(0)];
    Load(well);
    for (auto _ : state) {
        search(true);
        benchmark::DoNotOptimize(AutoplayTarget);
    }
    // Ratio to the plain search on the same well, measured once.
    if (search == &FindPlacement) {
        const double plain = SecondsOf(&FindPlacementPlain, 20);
        const double fast = SecondsOf(&FindPlacement, 20000);
        state.counters["plain/fast"] = plain / fast;
    }
    state.SetLabel(well.name);
}

void BM_FastSearch(benchmark::State& state) { BM_Search(state, &FindPlacement); }
void BM_PlainSearch(benchmark::State& state) { BM_Search(state, &FindPlacementPlain); }
BENCHMARK(BM_FastSearch)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSearch)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The tick in which a Tee lands on a mid-game well: landing, next piece,
// its search and the removal of full layers.
void BM_AutoplayStepLanding(benchmark::State& state) {
    const std::vector<int32_t> midGame = MidGameCells();
    for (auto _ : state) {
        state.PauseTiming();
        settledGrid.cells = midGame;
        fallingPiece.SpawnKind(Tee);
        FindPlacement(true);
        // Line it up and bring it down to one step above its resting place.
        fallingPiece.x = AutoplayTarget.x;
        fallingPiece.z = AutoplayTarget.z;
        fallingPiece.orientation = static_cast<int16_t>(AutoplayTarget.orientation);
        fallingPiece.y = AutoplayTarget.y;
        fallingPiece.Rasterise();
        state.ResumeTiming();
        AutoplayStep();
    }
}
BENCHMARK(BM_AutoplayStepLanding)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
