// Loading a ~1 MB material plist and a ~1 MB json catalogue through the object models,
// next to the bare parse of the same bytes by pugixml and RapidJSON, and the catalogue
// from a file (OVRapidJson::Load against a whole-file read and the bare parse). After the
// run the ratios (object model / bare parse, real time) are printed.
//
// Every benchmark runs twice: /0 with the C library's default heap, where each 1 MB
// buffer is a fresh mapping whose pages the kernel clears on every load (this dominates
// the bare parses), and /1 with a warm heap (no mapping, no trimming), which measures the
// parsing and tree building alone.
#include <malloc.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <pugixml.hpp>
#include <rapidjson/document.h>

#include "config/OVPugiPlist.h"
#include "config/OVRapidJson.h"
#include "platform/Log.h"

namespace {

// Builds two synthetic documents once per process and times loading them in pairs, bare library
// against object model, under two heap settings. The benchmarks fetch their text or file path from
// function-local statics, pick the heap through SetHeap and report throughput. RatioReporter
// stores real times by benchmark name, and main reads them back by composing the same names, so a
// benchmark renamed here must be renamed there too.
constexpr size_t kTargetBytes = 1 << 20;

// mallopt acts on the whole process and outlasts the benchmark, so both branches set both
// thresholds. Without the else branch, a /0 run that follows a /1 run would inherit the warm
// settings.
void SetHeap(benchmark::State& state) {
    if (state.range(0) == 1) {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
    } else {
        // Setting these explicitly also turns off glibc's habit of raising the mapping threshold
        // when a mapped block is freed. Otherwise the first freed 1 MB buffer would move later
        // ones onto the ordinary heap. 128 << 10 is 131072 bytes, well below the size of the
        // documents.
        mallopt(M_MMAP_THRESHOLD, 128 << 10);  // the library's defaults
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
    }
    state.SetLabel(state.range(0) == 1 ? "warm heap" : "default heap");
}

// A material in the dialect: plist > array > dict with a "FacePart" array of parts.
const std::string& MaterialPlist() {
    // The lambda runs on the first call and later calls return the same string, so the references
    // the benchmarks hold stay valid until the process exits.
    static const std::string text = [] {
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n<dict>\n"
            "\t<key>RecordStartReset</key><integer>1</integer>\n\t<key>BGM</key><string>bgm.mp3</string>\n"
            "\t<key>FacePart</key>\n\t<array>\n";
        // Size is tested between parts, so a dict is not cut in the middle and the text ends
        // slightly above kTargetBytes. The number makes parts differ: part 12 gets layer 12, alpha
        // 0.12 and images/part12.png.
        for (int part = 0; xml.size() < kTargetBytes; ++part) {
            const std::string n = std::to_string(part);
            xml += "\t\t<dict>\n"
                   "\t\t\t<key>Type</key><string>Static</string>\n"
                   "\t\t\t<key>Layer</key><integer>" + n + "</integer>\n"
                   "\t\t\t<key>Trigger</key><integer>0</integer>\n"
                   "\t\t\t<key>TriggerInfo</key><string>1,2,3;4</string>\n"
                   "\t\t\t<key>FaceIDs</key><string>0,1,2,3</string>\n"
                   "\t\t\t<key>Alpha</key><real>0." + n + "</real>\n"
                   "\t\t\t<key>FilterType</key><integer>3</integer>\n"
                   "\t\t\t<key>Rectangle</key><string>0.5, 0.25, 100, 200</string>\n"
                   "\t\t\t<key>ImagePath</key><string>images/part" + n + ".png</string>\n"
                   "\t\t\t<key>Loop</key><true/>\n"
                   "\t\t\t<key>NeedMask</key><integer>1</integer>\n"
                   "\t\t\t<key>Images</key>\n\t\t\t<array>\n"
                   "\t\t\t\t<string>seq/f000.png</string>\n\t\t\t\t<string>seq/f001.png</string>\n"
                   "\t\t\t</array>\n"
                   "\t\t\t<key>Sub</key>\n\t\t\t<array>\n"
                   "\t\t\t\t<dict><key>Index</key><string>12,13,14,15,16</string>"
                   "<key>Color</key><string>100,255,128,64,255</string></dict>\n"
                   "\t\t\t</array>\n"
                   "\t\t</dict>\n";
        }
        xml += "\t</array>\n</dict>\n</array>\n</plist>\n";
        return xml;
    }();
    return text;
}

// A makeup catalogue: an object with an array of material objects.
const std::string& CatalogueJson() {
    static const std::string text = [] {
        std::string json = "{\n  \"Version\": 3,\n  \"Materials\": [\n";
        for (int id = 0; json.size() < kTargetBytes; ++id) {
            const std::string n = std::to_string(id);
            // JSON allows no comma after the last element, so the separator goes in front of every
            // object but the first.
            if (id > 0) json += ",\n";
            json += "    {\"ID\": " + n + ", \"Name\": \"\\u7ea2\\u8272 " + n +
                    "\", \"Realtime\": true, \"MouthType\": -1, \"Alpha\": 0." + n +
                    ", \"Filters\": [\"soft\", \"warm\"], \"Parts\": [{\"position\": 1, \"Path\": \"Eye/" + n +
                    ".ovdata\", \"DefaultAlpha\": 80}, {\"position\": 2, \"Path\": \"Mouth/" + n +
                    ".ovdata\", \"DefaultAlpha\": 60}]}";
        }
        json += "\n  ]\n}\n";
        return json;
    }();
    return text;
}

void BM_PugixmlParse(benchmark::State& state) {
    const std::string& xml = MaterialPlist();
    SetHeap(state);
    for (auto _ : state) {
        // Declared inside the loop, so building and freeing the tree both count, as they do for
        // the object model in BM_OVPugiPlistLoad.
        pugi::xml_document document;
        // load_buffer parses a private copy, which leaves the shared text intact for the next pass
        // and makes that copy part of the measured time.
        const pugi::xml_parse_result result = document.load_buffer(xml.data(), xml.size());
        if (!result) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
// The arguments become the name suffixes /0 and /1 that main looks up. An option that extends the
// name, such as UseRealTime, would make the lookup miss and the ratio print as 0.
BENCHMARK(BM_PugixmlParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OVPugiPlistLoad(benchmark::State& state) {
    const std::string& xml = MaterialPlist();
    SetHeap(state);
    for (auto _ : state) {
        Orvix::OVPugiPlist plist;
        if (!plist.LoadBuffer(xml.data(), xml.size())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(plist.GetRoot());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_OVPugiPlistLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RapidJsonParse(benchmark::State& state) {
    const std::string& json = CatalogueJson();
    SetHeap(state);
    for (auto _ : state) {
        rapidjson::Document document;
        // This overload takes the length and does not parse in place, so the shared catalogue is
        // unchanged after the pass.
        document.Parse(json.data(), json.size());
        if (document.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_RapidJsonParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OVRapidJsonLoad(benchmark::State& state) {
    const std::string& json = CatalogueJson();
    SetHeap(state);
    for (auto _ : state) {
        Orvix::OVRapidJson document;
        if (!document.LoadBuffer(json.data(), json.size())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(document.GetRoot());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_OVRapidJsonLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same catalogue as a file: read whole with stdio into a string and parsed, against
// OVRapidJson::Load of the path (as a material list is loaded).
const std::string& CatalogueFile() {
    // Created on the first call and reused after that. The path is empty if the file could not be
    // created or written in full, and the benchmarks then report an error when opening it.
    static const std::string path = [] {
        // mkstemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/config_bench_XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0) return std::string();
        const std::string& json = CatalogueJson();
        // A short write counts as failure, because a truncated catalogue would not parse.
        const bool ok = write(fd, json.data(), json.size()) == static_cast<ssize_t>(json.size());
        close(fd);
        return ok ? std::string(pattern) : std::string();
    }();
    return path;
}

void BM_RapidJsonParseFile(benchmark::State& state) {
    const std::string& path = CatalogueFile();
    SetHeap(state);
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            state.SkipWithError("no file");
            // SkipWithError records the error but does not leave the loop body. Without the break
            // the null handle would reach fseek.
            break;
        }
        std::fseek(file, 0, SEEK_END);
        std::string text(static_cast<size_t>(std::ftell(file)), '\0');
        // The size was found by seeking to the end, so the position must go back to the start or
        // fread would return nothing.
        std::rewind(file);
        const bool read = std::fread(text.data(), 1, text.size(), file) == text.size();
        std::fclose(file);
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        if (!read || document.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CatalogueJson().size()));
}
BENCHMARK(BM_RapidJsonParseFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OVRapidJsonLoadFile(benchmark::State& state) {
    const std::string& path = CatalogueFile();
    SetHeap(state);
    for (auto _ : state) {
        Orvix::OVRapidJson document;
        if (!document.Load(path)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(document.GetRoot());
    }
    // The file holds exactly the bytes of CatalogueJson, so its size serves for the throughput
    // without asking the file system.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CatalogueJson().size()));
}
BENCHMARK(BM_OVRapidJsonLoadFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Console output as usual, and the real time per iteration of each benchmark kept.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps the time of plain runs and skips aggregates and failed ones. With repetitions the last
    // run of a name overwrites the earlier ones. The call to the base class is what still prints
    // the table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Gives 0 when either name has no stored time, for example because a filter left it out, or
    // when the bare time is not positive. Otherwise 12 ms against 8 ms gives 1.5. Both times must
    // be in the same unit, which holds while the paired benchmarks register the same Unit.
    double Ratio(const std::string& model, const std::string& bare) const {
        const auto a = mTimes.find(model);
        const auto b = mTimes.find(bare);
        if (a == mTimes.end() || b == mTimes.end() || b->second <= 0) return 0;
        return a->second / b->second;
    }

private:
    std::map<std::string, double> mTimes;
};

}  // namespace

int main(int argc, char** argv) {
    Orvix::Log::SetQuiet(true);
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv, so whatever is left here is a mistyped or
    // unsupported one.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Asking for the sizes also builds both texts before the first benchmark starts.
    std::printf("material plist: %zu bytes, json catalogue: %zu bytes\n", MaterialPlist().size(),
                CatalogueJson().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These strings must match the Arg values of the registrations, since they form the end of the
    // names under which the times are stored.
    for (const char* heap : {"0", "1"}) {
        const std::string suffix = std::string("/") + heap;
        const char* label = heap[0] == '1' ? "warm heap" : "default heap";
        std::printf("ratio OVPugiPlist::LoadBuffer / pugixml parse (%s): %.2fx\n", label,
                    reporter.Ratio("BM_OVPugiPlistLoad" + suffix, "BM_PugixmlParse" + suffix));
        std::printf("ratio OVRapidJson::LoadBuffer / RapidJSON parse (%s): %.2fx\n", label,
                    reporter.Ratio("BM_OVRapidJsonLoad" + suffix, "BM_RapidJsonParse" + suffix));
        std::printf("ratio OVRapidJson::Load / file read and RapidJSON parse (%s): %.2fx\n", label,
                    reporter.Ratio("BM_OVRapidJsonLoadFile" + suffix, "BM_RapidJsonParseFile" + suffix));
    }
    if (!CatalogueFile().empty()) std::remove(CatalogueFile().c_str());
    benchmark::Shutdown();
    return 0;
}
