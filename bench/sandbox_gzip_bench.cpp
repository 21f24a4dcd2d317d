// What compressing one list page costs the sandbox: a page of 100 records
// written as the sandbox writes them, gzipped as the HTTP library did (zlib's
// default level), at zlib's fastest level, and as the sandbox does now
// (libdeflate's fastest). The "bytes" counter is the compressed size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include "tools/cf-sandbox/compression.hpp"
#include "tools/cf-sandbox/store.hpp"

namespace {

// Records 100 to 199 of a zone shaped as bench/sandbox_bench.py's.
const std::string& page() {
    // Built on the first call and kept, so all three benchmarks compress the same bytes.
    static const std::string text = [] {
        std::string seed = "{\"zones\":[{\"name\":\"big.example\",\"records\":[";
        for (int i = 0; i < 200; ++i) {
            if (i > 0)
                seed += ',';
            seed += "{\"type\":\"A\",\"name\":\"h" + std::to_string(i) + "\",\"content\":\"10.0." +
                    std::to_string(i >> 8) + "." + std::to_string(i & 255) + "\",\"ttl\":3600}";
        }
        seed += "]}]}";
        sandbox::Store store;
        // Load reports failure by a non-empty result; the page is then an empty string.
        if (!store.Load(seed).empty())
            return std::string();
        std::string out = "{\"result\":[";
        store.View([&](const std::vector<sandbox::Zone>& zones) {
            for (int i = 100; i < 200; ++i) {
                if (i > 100)
                    out += ',';
                // Each record goes in as the json text the store holds, not as the seed spelled
                // it.
                out += zones[0].records[static_cast<std::size_t>(i)].json;
            }
        });
        // The totals must agree with the loops above: 200 records at 100 a page make 2 pages, and
        // indexes 100 to 199 are the second.
        return out +
               "],\"result_info\":{\"page\":2,\"per_page\":100,\"count\":100,\"total_count\":200,"
               "\"total_pages\":2},\"success\":true,\"errors\":[],\"messages\":[]}";
    }();
    return text;
}

// Compresses in one call and returns the compressed size. Only that many bytes at the front of out
// are output, since out keeps the length of the worst-case bound.
std::size_t zlibGzip(const std::string& in, int level, std::string& out) {
    z_stream z{};
    // 15 asks for a 32 KB window, and adding 16 selects a gzip header and trailer instead of
    // zlib's.
    deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings just given to the stream, so it comes after deflateInit2.
    // With that much room, a single Z_FINISH call can complete.
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    std::size_t n = z.total_out;
    deflateEnd(&z);
    return n;
}

void BM_GzipPage_ZlibDefault(benchmark::State& state) {
    // Declared outside the loop so that later iterations reuse the buffer.
    std::string out;
    std::size_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = zlibGzip(page(), Z_DEFAULT_COMPRESSION, out));
    state.counters["bytes"] = static_cast<double>(n);
    // Throughput counts uncompressed input bytes, so the three rates compare directly whatever
    // size each output has.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
}

void BM_GzipPage_ZlibFastest(benchmark::State& state) {
    std::string out;
    std::size_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = zlibGzip(page(), Z_BEST_SPEED, out));
    state.counters["bytes"] = static_cast<double>(n);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
}

void BM_GzipPage_Sandbox(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        if (!sandbox::Gzip(page(), out))
            state.SkipWithError("gzip failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Here the string's own length is the compressed size, unlike with zlibGzip.
    state.counters["bytes"] = static_cast<double>(out.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
}

BENCHMARK(BM_GzipPage_ZlibDefault);
BENCHMARK(BM_GzipPage_ZlibFastest);
BENCHMARK(BM_GzipPage_Sandbox);

}  // namespace

BENCHMARK_MAIN();
