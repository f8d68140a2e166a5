/*
 * Measures what the preferences cost as the playlist grows: conversion to and from JSON, saving,
 * adding a video, shuffling and loading at start-up. Each benchmark sets up a simulated platform
 * and its test data before the timed loop, so only the loop body is measured. The playlist length
 * comes from the Arg values in the registrations at the end, read back through state.range(0).
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/common/QorinCommon.h"
#include "core/common/RandomList.h"
#include "core/settings/PreferencesModel.h"
#include "platform/sim/SimPlatform.h"

namespace {

using parvonel::PreferencesModel;

// Gives the model distinct names counting up from 1_154884390000161.mp4, a number too large for 32
// bits, and four second-screen entries whatever the playlist length.
void fillPlaylist(PreferencesModel& model, int entries) {
    PreferencesModel::StringList list;
    for (int i = 0; i < entries; ++i)
        list.push_back("1_" + std::to_string(154884390000161LL + i) + ".mp4");
    model.setPlaylistArray(std::move(list));
    for (int i = 0; i < 4; ++i)
        model.screenVideoPathDict()["second_screen_" + std::to_string(i)] = "a.mp4";
}

// Turning the model into JSON text and reading it back, without the disk.
void toAndFromJson(benchmark::State& state) {
    platform::sim::SimPlatform sim;
    PreferencesModel model;
    fillPlaylist(model, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string text = model.toJSON().dump(2);
        PreferencesModel loaded;
        bool ok = loaded.updateFromJSON(parvonel::Json::parse(text));
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
}

// One save: JSON, temporary file, fsync and rename.
void savePreferences(benchmark::State& state) {
    platform::sim::SimPlatform sim;
    PreferencesModel model;
    fillPlaylist(model, static_cast<int>(state.range(0)));
    for (auto _ : state)
        model.savePreferences();
    state.SetItemsProcessed(state.iterations());
}

// A playlist operation: the name moves to the front and the file is written.
void addVideoToPlaylist(benchmark::State& state) {
    platform::sim::SimPlatform sim;
    PreferencesModel model;
    fillPlaylist(model, static_cast<int>(state.range(0)));
    int i = 0;
    // The names cycle through new_0 to new_7, so from the ninth call on a name that was already
    // added comes round again.
    for (auto _ : state)
        model.addVideoToPlaylist("Tavrelle/Videos/new_" + std::to_string(i++ % 8) + ".mp4");
    state.SetItemsProcessed(state.iterations());
}

// The shuffled copy of the playlist, made at every load and playlist edit.
void randomList(benchmark::State& state) {
    platform::sim::SimPlatform sim;
    std::vector<std::string> list;
    for (int i = 0; i < state.range(0); ++i)
        list.push_back("1_" + std::to_string(154884390000161LL + i) + ".mp4");
    for (auto _ : state) {
        auto shuffled = parvonel::randomList(list);
        benchmark::DoNotOptimize(shuffled.data());
    }
    // Counts list entries, not shuffles, so the rates of the three list lengths can be compared
    // per entry.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Start-up with a large playlist: reading the file, building the model and
// its shuffled copy.
void loadPreferences(benchmark::State& state) {
    platform::sim::SimPlatform sim;
    {
        // The inner scope ends this model before timing starts; the loop has only the saved file
        // to read from.
        PreferencesModel model;
        fillPlaylist(model, static_cast<int>(state.range(0)));
        model.savePreferences();
    }
    for (auto _ : state) {
        PreferencesModel loaded;
        auto value =
            parvonel::QorinCommon::readJsonDictionaryFromFile(PreferencesModel::preferencesPath());
        // A failed read leaves value empty, and the && then skips the update instead of
        // dereferencing it.
        bool ok = value && loaded.updateFromJSON(*value);
        auto shuffled = parvonel::randomList(loaded.playlistArray());
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(shuffled.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// Each Arg makes a separate run, here with 10000 and then 50000 entries.
BENCHMARK(loadPreferences)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(randomList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(toAndFromJson)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(savePreferences)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(addVideoToPlaylist)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
