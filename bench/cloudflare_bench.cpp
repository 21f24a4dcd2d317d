// Throughput of formatJSON and of decoding into DNSRecords on the generated
// record list (bench/make_cloudflare_records.py), path in BREL_CF_RECORDS.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "cloudflare/json.hpp"
#include "cloudflare/records.hpp"

namespace {

const std::string& input() {
    static const std::string text = [] {
        const char* path = std::getenv("BREL_CF_RECORDS");
        std::ifstream in(path != nullptr ? path : "build-bench/cloudflare-records.json", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    return text;
}

void BM_FormatJSON(benchmark::State& state) {
    const std::string& text = input();
    if (text.empty()) {
        state.SkipWithError("no input: set BREL_CF_RECORDS");
        return;
    }
    for (auto _ : state) {
        auto f = cloudflare::formatJSON(text);
        if (!f.ok())
            state.SkipWithError(f.Error.c_str());
        benchmark::DoNotOptimize(f.Text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_DecodeDNSRecords(benchmark::State& state) {
    const std::string& text = input();
    if (text.empty()) {
        state.SkipWithError("no input: set BREL_CF_RECORDS");
        return;
    }
    std::size_t entries = 0;
    for (auto _ : state) {
        auto d = cloudflare::DecodeDNSRecords(text);
        if (!d.ok())
            state.SkipWithError(d.Error.c_str());
        entries = d.Answer.Records.Result.size();
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["records"] = static_cast<double>(entries);
}

// The same text in a string with spare capacity after it, as a body read
// into a string reserved with DecodePadding() more: parsed where it is.
void BM_DecodeDNSRecordsInPlace(benchmark::State& state) {
    std::string text = input();
    if (text.empty()) {
        state.SkipWithError("no input: set BREL_CF_RECORDS");
        return;
    }
    text.reserve(text.size() + cloudflare::DecodePadding());
    std::size_t entries = 0;
    for (auto _ : state) {
        auto d = cloudflare::DecodeDNSRecords(text, text.capacity() - text.size());
        if (!d.ok())
            state.SkipWithError(d.Error.c_str());
        entries = d.Answer.Records.Result.size();
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["records"] = static_cast<double>(entries);
}

// The limit: simdjson's own parse of the same text with one parser reused
// and the text padded once, no decoding into records.
void BM_SimdjsonParse(benchmark::State& state) {
    const simdjson::padded_string text(input());
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text).get(root) != simdjson::SUCCESS)
            state.SkipWithError("simdjson refused the input");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_FormatJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDNSRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDNSRecordsInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
