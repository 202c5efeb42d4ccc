// The component library's XML reader against pugixml on two 10 MB documents: a settings-like file
// (nested objects, properties with attributes and texts, collections) and a file of many small
// elements. Prints the ratio of the two times per document; the goal is at most 2.
#include "zk/util/Xml_simple_dom.h"
#include "zk/util/Zk_config.h"

#include "bench/Ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr size_t kSize = 10 * 1024 * 1024;

const std::string& settingsDocument() {
    static const std::string doc = [] {
        std::string d = "<?xml version=\"1.0\"  encoding=\"none\"?>\n\n<Object>\n";
        for (int i = 0; d.size() < kSize; ++i) {
            d += "   <Property Name=\"windowsGeometry\" Type=\"14\">\n      <Items>\n";
            for (int k = 0; k < 8; ++k) {
                d += "         <Item>\n";
                d += "            <Property Name=\"Id\" Type=\"18\">form" + std::to_string(i * 8 + k) +
                     "</Property>\n";
                d += "            <Property Name=\"Left\" Type=\"2\">120</Property>\n";
                d += "            <Property Name=\"Width\" Type=\"3\">900</Property>\n";
                d += "            <Property Name=\"Data\" Type=\"18\">columns &amp; widths: "
                     "1;2;3</Property>\n";
                d += "         </Item>\n";
            }
            d += "      </Items>\n   </Property>\n";
            d += "   <Property Name=\"filterHighlightResults\" Type=\"8\">0</Property>\n";
        }
        d += "</Object>";
        return d;
    }();
    return doc;
}

const std::string& smallElementsDocument() {
    static const std::string doc = [] {
        std::string d = "<r>";
        for (int i = 0; d.size() < kSize; ++i)
            d += "<e i=\"" + std::to_string(i) + "\">v</e><f/>";
        d += "</r>";
        return d;
    }();
    return doc;
}

void zk(benchmark::State& state, const std::string& doc) {
    for (auto _ : state) {
        Xml_Tree tree(ZK_config::documentNames());
        if (!tree.parse_memory(doc.data(), doc.size()))
            state.SkipWithError(tree.error().c_str());
        benchmark::DoNotOptimize(tree.count);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * doc.size()));
}

void pugi_(benchmark::State& state, const std::string& doc) {
    for (auto _ : state) {
        pugi::xml_document d;
        if (!d.load_buffer(doc.data(), doc.size()))
            state.SkipWithError("pugixml refused the document");
        benchmark::DoNotOptimize(d.first_child());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * doc.size()));
}

void BM_ZkSettings(benchmark::State& s) {
    zk(s, settingsDocument());
}
void BM_PugiSettings(benchmark::State& s) {
    pugi_(s, settingsDocument());
}
void BM_ZkSmallElements(benchmark::State& s) {
    zk(s, smallElementsDocument());
}
void BM_PugiSmallElements(benchmark::State& s) {
    pugi_(s, smallElementsDocument());
}

BENCHMARK(BM_ZkSettings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiSettings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZkSmallElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiSmallElements)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* peer, const char* what) {
        if (reporter.times.count(ours) && reporter.times.count(peer))
            std::printf("%s: library reader / pugixml = %.2f (goal: at most 2)\n", what,
                        reporter.times[ours] / reporter.times[peer]);
    };
    ratio("BM_ZkSettings", "BM_PugiSettings", "settings-like 10 MB");
    ratio("BM_ZkSmallElements", "BM_PugiSmallElements", "small elements 10 MB");
    benchmark::Shutdown();
    return 0;
}
