#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "core/common/ImplementerSettings.h"
#include "library/catalog/CatalogList.h"
#include "library/catalog/CatalogListJson.h"
#include "library/catalog/QorinDataManager.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"

namespace {

using parvonel::QorinDataManager;

std::string builtInWorkshopBytes() {
    auto path = platform::current().mainBundle().pathForResource("tavrellelist100", "zqt");
    return path ? platform::readFile(*path).value_or("") : "";
}

// The whole local load: file, container, JSON, records.
void BM_LoadBuiltInWorkshopList(benchmark::State& state) {
    platform::sim::SimPlatform sim;
    auto& manager = QorinDataManager::sharedInstance();
    std::size_t records = 0;
    for (auto _ : state) {
        auto list = manager.allVideoListFromLocal();
        records = list->size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_LoadBuiltInWorkshopList)->Unit(benchmark::kMillisecond);

// Opening the container alone: two key derivations, HMAC and AES over the list.
void BM_DecryptBuiltInWorkshopList(benchmark::State& state) {
    platform::sim::SimPlatform sim;
    const std::string data = builtInWorkshopBytes();
    const std::string& password = parvonel::ImplementerSettings::sharedInstance().listPassword;
    for (auto _ : state) {
        auto plain = parvonel::decryptCatalogList(data, password);
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_DecryptBuiltInWorkshopList)->Unit(benchmark::kMillisecond);

// The fixed cost of every read: the two key derivations on the smallest container.
void BM_DecryptSmallestContainer(benchmark::State& state) {
    platform::sim::SimPlatform sim;
    const std::string data = builtInWorkshopBytes();
    const std::string& password = parvonel::ImplementerSettings::sharedInstance().listPassword;
    for (auto _ : state) {
        // A wrong HMAC stops the read right after the derivations.
        auto plain = parvonel::decryptCatalogList(std::string_view(data).substr(0, 82), password);
        benchmark::DoNotOptimize(plain);
    }
}
BENCHMARK(BM_DecryptSmallestContainer)->Unit(benchmark::kMillisecond);

// For comparison: parsing the same plaintext, nothing else.
void BM_ParseWorkshopPlaintextOnly(benchmark::State& state) {
    platform::sim::SimPlatform sim;
    const std::string plain =
        parvonel::decryptCatalogList(builtInWorkshopBytes(),
                                     parvonel::ImplementerSettings::sharedInstance().listPassword)
            .value_or("");
    for (auto _ : state) {
        auto json = nlohmann::json::parse(plain, nullptr, false);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_ParseWorkshopPlaintextOnly)->Unit(benchmark::kMillisecond);

// The reader the records are built from: simdjson, each element handed over
// as a value of its own.
void BM_ReadWorkshopListElements(benchmark::State& state) {
    platform::sim::SimPlatform sim;
    const std::string plain =
        parvonel::decryptCatalogList(builtInWorkshopBytes(),
                                     parvonel::ImplementerSettings::sharedInstance().listPassword)
            .value_or("");
    std::size_t elements = 0;
    for (auto _ : state) {
        elements = 0;
        parvonel::forEachCatalogListElement(plain, [&](const nlohmann::json& e) {
            benchmark::DoNotOptimize(e);
            ++elements;
        });
    }
    state.counters["elements"] = static_cast<double>(elements);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_ReadWorkshopListElements)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
