// Throughput and memory of the layer writers through the fake host: a generated base layer of
// polygons with an attribute group of three numeric fields, and a line layer of long paths.
// The base layer's writers run on their own and inside an export, where a.xml holds its
// regions against the count that layers.xml announced and gathers the group's values, which
// the "b" writer then writes without a search of its own. Reports vertices per second per
// writer and the process's peak memory (ru_maxrss), which must not grow with the number of
// features beyond the "b" lines that a.xml gathers.
//
//     bench_writers             the full run (Google Benchmark)
//     bench_writers --smoke     a short run for CTest: a few thousand features, checks the files

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ConverterContext.h"
#include "core/ConvertionLogForm.h"
#include "core/Export.h"
#include "core/ExportSupport.h"
#include "platform/desktop/HeadlessDesktop.h"
#include "tests/support/ChosenLayers.h"
#include "tests/support/FakeHost.h"

namespace {

using namespace qv;

constexpr int PolygonVertices = 40;  // stored, closing vertex included
constexpr int PathVertices = 50;

// The figure is the highest resident size the process has reached so far, in kilobytes on Linux.
// It never falls, so a benchmark reports at least the peak of those that ran before it.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The ring's shape around its centre, computed once so the generator costs little.
const std::vector<host::Point>& unitRing() {
    // The lambda runs on the first call alone; later calls return the same vector by reference.
    static const std::vector<host::Point> ring = [] {
        std::vector<host::Point> points;
        for (int k = 0; k < PolygonVertices - 1; ++k) {
            // One stored vertex is the closing one, so 39 corners share the full turn.
            const double a = 2 * M_PI * k / (PolygonVertices - 1);
            points.push_back({40 * std::cos(a), 40 * std::sin(a)});
        }
        // Closing with a copy of the first point makes both ends exactly equal; sin(2 * M_PI) is
        // not exactly 0 in floating point.
        points.push_back(points.front());
        return points;
    }();
    return ring;
}

// Lays features out in rows of 1,000 cells, each 100 units wide: i = 2345 gives the centre (34500,
// 200). With a radius of 40, neighbours stay 20 units apart. The result depends on i alone, so
// repeated passes read identical data.
fake::FeatureData polygonFeature(std::int32_t i) {
    // A copy is needed, because the loop shifts the points and the move then gives the vector
    // away.
    std::vector<host::Point> ring = unitRing();
    const double cx = (i % 1000) * 100.0;
    const double cy = (i / 1000) * 100.0;
    for (host::Point& p : ring) {
        p.X += cx;
        p.Y += cy;
    }
    fake::GeometryData shape = fake::polygon({std::move(ring)});
    shape.centroid = std::optional<host::Point>(host::Point{cx, cy});  // known: no area sums
    // Values follow the order in which Export declares the fields: NAME, A, B, C. Feature 100
    // gives "Region 100", 150.0, 3.0 and 300. Widening i before multiplying keeps the product out
    // of 32-bit arithmetic.
    return {std::move(shape),
            {std::string("Region ") + std::to_string(i), i * 1.5, static_cast<double>(i % 97),
             std::int64_t{i} * 3}};
}

// Starts 500 paths a row, one unit apart, with rows 11 units apart. Path 1234 runs from (234, 22)
// to (601.5, 34.25), as its last point has k = 49.
fake::FeatureData pathFeature(std::int32_t i) {
    std::vector<host::Point> path;
    path.reserve(PathVertices);
    for (int k = 0; k < PathVertices; ++k) {
        path.push_back({k * 7.5 + i % 500, (i / 500) * 11.0 + k * 0.25});
    }
    return {fake::polyline({std::move(path)}), {std::string("Road ") + std::to_string(i)}};
}

// A converter context over a generated map, writing into a temporary folder.
class Export {
public:
    Export(std::int32_t polygons, std::int32_t paths)
        : desktop_(std::make_shared<desktop::HeadlessDesktop>()), context_(desktop_) {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        auto map = std::make_shared<fake::Map>(fake::sr("Unknown"));
        map->addLayer("Regions")
            .field("NAME")
            .field("A", fake::Numeric)
            .field("B", fake::Numeric)
            .field("C", fake::Numeric)
            .generated(polygons, polygonFeature);
        map->addLayer("Roads", host::ShapePolyline).field("NAME").generated(paths, pathFeature);
        ArcGISVariables& v = context_.vars;
        v.FocusMap = map;
        v.MapSpatialRef = map->spatialReference();
        v.MapExtent = host::Envelope{-50, -50, 100000, 100000};
        v.CoordScale = 10;
        v.CoordOffsetX = -500;
        v.CoordOffsetY = -500;
        v.ProjectOptions.ProjectFolder = folder_ + "/";
        v.BaseLayer.LayerName = "Regions";
        v.BaseLayer.NameField = "NAME";
        v.BaseLayer.UrlField = "-not defined-";
        v.BaseLayer.AttributeGroups = {{"Numbers", {"A", "B", "C"}}};
        v.LineLayers.Groups = {{"Foreground", {{.LayerName = "Roads", .NameField = "NAME"}}}};
        testing::chosen(context_);
    }
    ~Export() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ConverterContext& context() { return context_; }
    // The export's state with its region count, as layers.xml leaves it.
    void beginExport() {
        ArcGISVariables& v = context_.vars;
        v.Export.emplace();
        v.Export->LayersXmlWritten = true;
        v.Export->BaseRegionCount = CountBaseRegions(v);
    }
    std::uintmax_t fileSize(const char* name) const {
        std::error_code error;
        const auto size = std::filesystem::file_size(folder_ + "/" + name, error);
        return error ? 0 : size;
    }
    // The log holds only completion lines when every writer succeeded.
    bool logClean() {
        const auto& items = context_.form<ConvertionLogForm>().ListBox().items();
        for (const std::string& line : items) {
            if (line.find("Error") != std::string::npos) {
                return false;
            }
        }
        return !items.empty();
    }

private:
    std::shared_ptr<desktop::HeadlessDesktop> desktop_;
    ConverterContext context_;
    std::string folder_;
};

void reportMemory(benchmark::State& state) {
    state.counters["peak_rss_kb"] = static_cast<double>(peakKilobytes());
}

// How a writer of the base layer runs: on its own (a.xml alone; the "b" writer with a search
// per field); inside an export (a.xml gathering the group's values); or inside an export after
// an untimed a.xml before each run (the "b" writer writing what that a.xml gathered).
enum class Run { OnItsOwn, InExport, InExportAfterBaseLayer };

// Runs `write` over a base layer of state.range(0) polygons and reports `counter` per second,
// `perPolygon` of them for each polygon.
void runBaseWriter(benchmark::State& state, Run how, void (*write)(ConverterContext&),
                   const char* counter, double perPolygon) {
    const auto polygons = static_cast<std::int32_t>(state.range(0));
    Export run(polygons, 0);
    if (how != Run::OnItsOwn) {
        run.beginExport();
    }
    for (auto _ : state) {
        if (how == Run::InExportAfterBaseLayer) {
            state.PauseTiming();
            WriteBaseLayerXml(run.context());
            state.ResumeTiming();
        }
        write(run.context());
    }
    state.counters[counter] =
        benchmark::Counter(perPolygon * polygons * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    reportMemory(state);
}

constexpr double RegionVertices = PolygonVertices - 1;  // written: no closing vertex
constexpr double GroupValues = 3;

void BM_BaseLayer(benchmark::State& state) {
    runBaseWriter(state, Run::OnItsOwn, WriteBaseLayerXml, "vertices_per_s", RegionVertices);
}
void BM_BaseLayerInExport(benchmark::State& state) {
    runBaseWriter(state, Run::InExport, WriteBaseLayerXml, "vertices_per_s", RegionVertices);
}
void BM_AttributeGroups(benchmark::State& state) {
    runBaseWriter(state, Run::OnItsOwn, WriteAttributeGroupsXml, "values_per_s", GroupValues);
}
void BM_AttributeGroupsInExport(benchmark::State& state) {
    runBaseWriter(state, Run::InExportAfterBaseLayer, WriteAttributeGroupsXml, "values_per_s",
                  GroupValues);
}

void BM_LineLayer(benchmark::State& state) {
    const auto paths = static_cast<std::int32_t>(state.range(0));
    Export run(0, paths);
    for (auto _ : state) {
        WriteLineLayersXml(run.context());
    }
    // Paths are open, so all 50 vertices count: 20,000 paths make 1,000,000 a pass.
    state.counters["vertices_per_s"] = benchmark::Counter(
        static_cast<double>(paths) * PathVertices * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    reportMemory(state);
}

// 50,000 first, then 200,000: the peak must stay where the smaller run left it.
BENCHMARK(BM_BaseLayer)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaseLayerInExport)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttributeGroups)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttributeGroupsInExport)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineLayer)->Arg(20000)->Unit(benchmark::kMillisecond);

int smoke() {
    Export run(3000, 1000);
    run.beginExport();
    WriteBaseLayerXml(run.context());
    WriteAttributeGroupsXml(run.context());
    WriteLineLayersXml(run.context());
    const bool ok = run.logClean() && run.fileSize("a.xml") > 0 && run.fileSize("b0.xml") > 0 &&
                    run.fileSize("fl0.xml") > 0;
    std::printf("smoke: a.xml %ju bytes, b0.xml %ju bytes, fl0.xml %ju bytes, peak %ld kB: %s\n",
                run.fileSize("a.xml"), run.fileSize("b0.xml"), run.fileSize("fl0.xml"),
                peakKilobytes(), ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments are searched before Google Benchmark parses them, so --smoke works in any
    // position and no benchmark runs.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            return smoke();
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
