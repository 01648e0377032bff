// URL parsing throughput: this project's parser and libcurl's URL API on the same list of
// 4000 real-looking URLs. Each iteration parses the whole list; items/s counts URLs.
//
//   build/default/tests/bench/url_parse/bench_url_parse
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <memory>

#include "real_looking_urls.h"
#include "url/url.h"

namespace {

const std::vector<std::string>& urls() {
    static const std::vector<std::string> list = real_looking_urls(4000);
    return list;
}

struct CurlUrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// The parser with serialisation: Url::parse always builds the href.
void BM_PennonUrlParse(benchmark::State& state) {
    std::size_t failures = 0;
    for (auto _ : state) {
        for (const std::string& text : urls()) {
            pennon::Result<pennon::url::Url> url = pennon::url::Url::parse(text);
            failures += !url.ok();
            benchmark::DoNotOptimize(url);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * urls().size()));
    state.counters["failed"] = static_cast<double>(failures / state.iterations());
}

// curl_url_set parses and splits the URL; curl_url_get then writes it out normalised, which is
// the work that matches a parsed href.
void BM_CurlUrlSetGet(benchmark::State& state) {
    CurlUrl handle{curl_url()};
    std::size_t failures = 0;
    for (auto _ : state) {
        for (const std::string& text : urls()) {
            CURLUcode set = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0);
            char* href = nullptr;
            if (set == CURLUE_OK &&
                curl_url_get(handle.get(), CURLUPART_URL, &href, 0) == CURLUE_OK) {
                benchmark::DoNotOptimize(href);
                curl_free(href);
            } else {
                ++failures;
            }
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * urls().size()));
    state.counters["failed"] = static_cast<double>(failures / state.iterations());
}

// curl_url_set alone: parsing and splitting, no serialisation.
void BM_CurlUrlSet(benchmark::State& state) {
    CurlUrl handle{curl_url()};
    std::size_t failures = 0;
    for (auto _ : state) {
        for (const std::string& text : urls()) {
            failures += curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * urls().size()));
    state.counters["failed"] = static_cast<double>(failures / state.iterations());
}

BENCHMARK(BM_PennonUrlParse);
BENCHMARK(BM_CurlUrlSetGet);
BENCHMARK(BM_CurlUrlSet);

}  // namespace

BENCHMARK_MAIN();
