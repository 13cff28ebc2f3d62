// Reading benchmark of the QGIS host: generated GeoPackages of polygons (UTM 33N) exported as
// the base layer (a.xml), as a group of ten numeric fields (b0.xml) and as a Foreground area
// layer (fr0.xml), once in the project's own reference and once with the project in WGS 84,
// so that every vertex is projected. Two layers: 40 vertices a polygon, and heavy polygons of
// 1,000 vertices. Each writer is set beside the host's own floor, a bare read loop over the
// same layer (each feature's shape decoded and its parts read, no output), and the same loop
// with the centroids. a.xml gathers the group's values as it writes the regions, and the "b"
// writer, timed after it, writes what a.xml gathered. The run also times ogr2ogr writing the
// first file as GeoJSON, and measures the peak memory of an export of that file and of one
// four times larger beside the size of their "b" files, the lines that a.xml holds.
//
//     bench_qgis_read [--polygons N] [--large M] [--heavy H]   (defaults 50000, 200000, 2000)
//     bench_qgis_read --smoke                      (a few thousand, no targets checked)
//
// Each export runs in a child process of its own, so that its peak memory is its own.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <qgscoordinatereferencesystem.h>
#include <qgslayertree.h>
#include <qgsproject.h>
#include <qgsvectorlayer.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/ConverterContext.h"
#include "core/ConvertionLogForm.h"
#include "core/Export.h"
#include "platform/desktop/HeadlessDesktop.h"
#include "qgis/host/QgisHost.h"
#include "qgis/host/QgisRuntime.h"
#include "tests/support/ThreadsAtExit.h"

extern char** environ;

namespace {

constexpr int VerticesPerPolygon = 40;  // the closing vertex included
constexpr int VerticesPerHeavyPolygon = 1000;
constexpr int NumericFields = 10;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string numericField(int k) {
    return "V" + std::to_string(k);
}

// Polygons on a grid of 200 m cells, each a wobbly ring of `vertices` - 1 vertices plus its
// closing one, with a name, a value and ten numeric fields.
void writeGeoPackage(const std::string& path, int polygons, int vertices) {
    GDALAllRegister();
    std::filesystem::remove(path);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    if (driver == nullptr) {
        throw std::runtime_error("GDAL has no GPKG driver");
    }
    GDALDataset* ds = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (ds == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    OGRSpatialReference srs;
    srs.importFromEPSG(32633);
    OGRLayer* layer = ds->CreateLayer("parcels", &srs, wkbPolygon, nullptr);
    OGRFieldDefn name("NAME", OFTString);
    OGRFieldDefn value("VALUE", OFTInteger);
    layer->CreateField(&name);
    layer->CreateField(&value);
    for (int k = 0; k < NumericFields; ++k) {
        OGRFieldDefn numeric(numericField(k).c_str(), OFTReal);
        layer->CreateField(&numeric);
    }
    const int columns = static_cast<int>(std::ceil(std::sqrt(polygons)));
    ds->StartTransaction();
    for (int i = 0; i < polygons; ++i) {
        const double cx = 400000 + (i % columns) * 200.0 + 100;
        const double cy = 5000000 + (i / columns) * 200.0 + 100;
        OGRLinearRing ring;
        ring.setNumPoints(vertices);
        for (int k = 0; k < vertices - 1; ++k) {
            const double a = 2 * M_PI * k / (vertices - 1);
            const double r = 80 + 10 * std::sin(5 * a + i);
            ring.setPoint(k, cx + r * std::cos(a), cy + r * std::sin(a));
        }
        ring.setPoint(vertices - 1, ring.getX(0), ring.getY(0));
        OGRPolygon polygon;
        polygon.addRing(&ring);
        OGRFeature* feature = OGRFeature::CreateFeature(layer->GetLayerDefn());
        feature->SetField("NAME", ("P" + std::to_string(i)).c_str());
        feature->SetField("VALUE", i % 1000);
        for (int k = 0; k < NumericFields; ++k) {
            feature->SetField(numericField(k).c_str(), (i % 1000) * 0.25 + k);
        }
        feature->SetGeometry(&polygon);
        if (layer->CreateFeature(feature) != OGRERR_NONE) {
            throw std::runtime_error("cannot write a polygon");
        }
        OGRFeature::DestroyFeature(feature);
    }
    ds->CommitTransaction();
    GDALClose(ds);
}

// Runs a program by its argument vector; returns the child's wall time, and its rusage.
double run(const std::vector<std::string>& args, rusage* usage = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    int status = 0;
    rusage own{};
    if (wait4(pid, &status, 0, usage != nullptr ? usage : &own) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error(args[0] + " failed");
    }
    return secondsSince(start);
}

std::size_t countLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::size_t lines = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++lines;
    }
    return lines;
}

struct Times {
    double base = 0;
    double group = 0;
    double area = 0;
};

// One export of the file into `out`, as RunConversion runs it: layers.xml for the frame and
// the region count, then a.xml, b0.xml and fr0.xml, timed.
Times exportOnce(qv::ConverterContext& context, const std::string& out, int polygons) {
    std::filesystem::create_directories(out);
    qv::ArcGISVariables& v = context.vars;
    v.ProjectOptions.ProjectFolder = out + "/";
    v.Export.emplace();
    qv::WriteLayersXml(context);
    Times t;
    Clock::time_point start = Clock::now();
    qv::WriteBaseLayerXml(context);
    t.base = secondsSince(start);
    start = Clock::now();
    qv::WriteAttributeGroupsXml(context);
    t.group = secondsSince(start);
    start = Clock::now();
    qv::WriteAreaLayersXml(context);
    t.area = secondsSince(start);
    v.Export.reset();

    for (const std::string& line : context.form<qv::ConvertionLogForm>().ListBox().items()) {
        if (line.rfind("Error", 0) == 0) {
            throw std::runtime_error("export failed: " + line);
        }
    }
    const std::size_t expected = static_cast<std::size_t>(polygons) + 3;
    if (countLines(out + "/a.xml") != expected || countLines(out + "/fr0.xml") != expected ||
        countLines(out + "/b0.xml") != NumericFields + 3) {
        throw std::runtime_error("an output file lacks lines in " + out);
    }
    return t;
}

// The host's floor: every feature's shape decoded and its parts read through the host roles,
// nothing written; with `centroids`, also the label centroid that a.xml takes.
double bareRead(const qv::host::Map& map, bool centroids) {
    const Clock::time_point start = Clock::now();
    std::unique_ptr<qv::host::FeatureCursor> cursor =
        map.layer(0)->asFeatureLayer()->featureClass()->search();
    std::vector<qv::host::Point> part;
    double sum = 0;
    while (std::shared_ptr<qv::host::Feature> feature = cursor->next()) {
        const std::shared_ptr<qv::host::Geometry> shape = feature->shape();
        const int parts = shape->partCount();
        for (int p = 0; p < parts; ++p) {
            shape->readPart(p, part);
            sum += part.back().X;
        }
        if (centroids) {
            const auto centre = parts == 1 ? shape->centroid() : shape->partCentroid(0);
            sum += centre ? centre->Y : 0;
        }
    }
    const double seconds = secondsSince(start);
    if (!std::isfinite(sum)) {
        throw std::runtime_error("the bare read gave no coordinates");
    }
    return seconds;
}

// The child: loads the file into a project, reads it bare and exports it twice; writes its
// times.
int child(const std::string& gpkg, int polygons, const std::string& out,
          const std::string& results) {
    qv::host::startQgisHeadless();
    Times own, projected;
    double floor = 0;
    double floorWithCentroids = 0;
    {
        auto project = std::make_unique<QgsProject>();
        project->setCrs(QgsCoordinateReferenceSystem(QStringLiteral("EPSG:32633")));
        auto* layer = new QgsVectorLayer(QString::fromStdString(gpkg + "|layername=parcels"),
                                         QStringLiteral("Parcels"), QStringLiteral("ogr"));
        if (!layer->isValid()) {
            throw std::runtime_error("cannot load " + gpkg);
        }
        project->addMapLayer(layer);
        QgsProject* raw = project.get();
        auto app = std::make_shared<qv::host::QgisApplication>(std::move(project));

        qv::ConverterContext context(std::make_shared<qv::desktop::HeadlessDesktop>());
        qv::ArcGISVariables& v = context.vars;
        v.FocusMap = app->document()->asMapDocument()->focusMap();
        const std::string parcelsId = layer->id().toStdString();
        v.BaseLayer.LayerName = "Parcels";
        v.BaseLayer.LayerId = parcelsId;
        v.BaseLayer.NameField = "NAME";
        v.BaseLayer.Opacity = "0.7";
        v.BaseLayer.FillColor = qv::Rgb::fromComponents(255, 235, 175);
        v.BaseLayer.BorderColor = qv::Rgb::fromComponents(110, 90, 60);
        qv::AttributeGroup ten;
        ten.GroupName = "Ten";
        for (int k = 0; k < NumericFields; ++k) {
            ten.FieldNames.push_back(numericField(k));
        }
        v.BaseLayer.AttributeGroups.push_back(ten);
        v.ProjectOptions.MapExtentLayer = "Parcels";
        v.ProjectOptions.MapExtentLayerId = parcelsId;
        v.ProjectOptions.IntervalCount = "5";
        v.ProjectOptions.ObjectOpacity = "0.2";
        qv::AreaGroup foreground;
        foreground.GroupName = "Foreground";
        qv::AreaLayer area;
        area.LayerName = "Parcels";
        area.LayerId = parcelsId;
        area.NameField = "NAME";
        area.Opacity = "0.2";
        area.FillColor = qv::Rgb::fromComponents(150, 200, 240);
        area.BorderColor = qv::Rgb::fromComponents(40, 110, 180);
        foreground.Layers.push_back(area);
        v.AreaLayers.Groups.push_back(foreground);

        floor = bareRead(*v.FocusMap, false);
        floorWithCentroids = bareRead(*v.FocusMap, true);
        own = exportOnce(context, out + "/own", polygons);
        raw->setCrs(QgsCoordinateReferenceSystem(QStringLiteral("EPSG:4326")));
        projected = exportOnce(context, out + "/wgs84", polygons);
    }
    std::ofstream(results) << own.base << ' ' << own.group << ' ' << own.area << ' '
                           << projected.base << ' ' << projected.group << ' ' << projected.area
                           << ' ' << floor << ' ' << floorWithCentroids << '\n';
    std::fflush(nullptr);
    // QGIS's own shutdown is not what is measured.
    std::_Exit(0);
}

struct ChildResult {
    Times own, projected;
    double floor = 0;               // bare read
    double floorWithCentroids = 0;  // bare read and centroids
    double peakMb = 0;
    double valuesMb = 0;  // the "b" files of one export: what a.xml gathers
};

ChildResult measure(const std::string& self, const std::string& gpkg, int polygons,
                    const std::string& work) {
    const std::string results = work + "/results-" + std::to_string(polygons) + ".txt";
    rusage usage{};
    run({self, "--child", gpkg, std::to_string(polygons), work + "/out-" + std::to_string(polygons),
         results},
        &usage);
    ChildResult r;
    std::ifstream in(results);
    in >> r.own.base >> r.own.group >> r.own.area >> r.projected.base >> r.projected.group >>
        r.projected.area >> r.floor >> r.floorWithCentroids;
    if (!in) {
        throw std::runtime_error("no results from the export of " + gpkg);
    }
    r.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    r.valuesMb = static_cast<double>(std::filesystem::file_size(
                     work + "/out-" + std::to_string(polygons) + "/own/b0.xml")) /
                 (1024.0 * 1024.0);
    return r;
}

// One layer's writers beside the host's floor (fr0.xml), the floor with centroids (a.xml)
// and the "b" writer after a.xml (the ten-field group); a.xml also beside ogr2ogr when `ogr` is
// given.
void report(const ChildResult& r, int polygons, int vertices, double ogr = 0) {
    const double count = static_cast<double>(polygons) * vertices;
    auto rate = [&](double seconds) { return count / seconds / 1e6; };
    std::printf("%d polygons of %d vertices, %.0f vertices\n", polygons, vertices, count);
    std::printf("  bare read:                       %8.3f s  %6.2f M vertices/s\n", r.floor,
                rate(r.floor));
    std::printf("  bare read and centroids:         %8.3f s\n", r.floorWithCentroids);
    for (const auto& [name, t] :
         {std::pair{"own reference", r.own}, std::pair{"projected to WGS 84", r.projected}}) {
        std::printf("  %s:\n", name);
        std::printf(
            "    a.xml:                         %8.3f s  %6.2f M vertices/s  %5.2f x bare read "
            "and centroids",
            t.base, rate(t.base), t.base / r.floorWithCentroids);
        if (ogr > 0) {
            std::printf(", %.2f of ogr2ogr", t.base / ogr);
        }
        std::printf("\n");
        std::printf("    b0.xml, ten fields:            %8.3f s  %5.2f x a.xml\n", t.group,
                    t.group / t.base);
        std::printf(
            "    fr0.xml:                       %8.3f s  %6.2f M vertices/s  %5.2f x "
            "bare read\n",
            t.area, rate(t.area), t.area / r.floor);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qv::test::waitAtExitForDetachedThreads();
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 5 && args[0] == "--child") {
            return child(args[1], std::stoi(args[2]), args[3], args[4]);
        }
        int polygons = 50000;
        int large = 200000;
        int heavy = 2000;
        bool smoke = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--smoke") {
                smoke = true;
                polygons = 2000;
                large = 4000;
                heavy = 100;
            } else if (args[i] == "--polygons" && i + 1 < args.size()) {
                polygons = std::stoi(args[++i]);
            } else if (args[i] == "--large" && i + 1 < args.size()) {
                large = std::stoi(args[++i]);
            } else if (args[i] == "--heavy" && i + 1 < args.size()) {
                heavy = std::stoi(args[++i]);
            } else {
                std::cerr << "usage: bench_qgis_read [--polygons N] [--large M] [--heavy H] | "
                             "--smoke\n";
                return 64;
            }
        }
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a work folder");
        }
        const std::string work = pattern;
        const std::string gpkg = work + "/parcels.gpkg";
        const std::string largeGpkg = work + "/parcels-large.gpkg";
        const std::string heavyGpkg = work + "/parcels-heavy.gpkg";
        writeGeoPackage(gpkg, polygons, VerticesPerPolygon);
        writeGeoPackage(largeGpkg, large, VerticesPerPolygon);
        writeGeoPackage(heavyGpkg, heavy, VerticesPerHeavyPolygon);

        const double ogr = run({"ogr2ogr", "-f", "GeoJSON", "-lco", "COORDINATE_PRECISION=0",
                                work + "/parcels.geojson", gpkg});
        const ChildResult small = measure(self, gpkg, polygons, work);
        const ChildResult big = measure(self, largeGpkg, large, work);
        const ChildResult thick = measure(self, heavyGpkg, heavy, work);

        std::printf("ogr2ogr GeoJSON of the first layer: %.3f s\n", ogr);
        report(small, polygons, VerticesPerPolygon, ogr);
        report(thick, heavy, VerticesPerHeavyPolygon);
        const double valuesGrowth = big.valuesMb - small.valuesMb;
        std::printf(
            "peak memory: %.1f MB (%d polygons), %.1f MB (%d polygons), growth %.1f MB; \"b\" "
            "files %.1f MB and %.1f MB, growth %.1f MB\n",
            small.peakMb, polygons, big.peakMb, large, big.peakMb - small.peakMb, small.valuesMb,
            big.valuesMb, valuesGrowth);
        std::filesystem::remove_all(work);
        if (smoke) {
            return 0;
        }
        const bool fast = small.own.base <= ogr / 5 && small.projected.base <= ogr / 3;
        const bool areaNearFloor = small.own.area <= 1.5 * small.floor;
        const bool baseNearFloor = small.own.base <= 1.5 * small.floorWithCentroids;
        const bool groups =
            small.own.group <= 0.25 * small.own.base && thick.own.group <= 0.25 * thick.own.base;
        const bool lean = big.peakMb - small.peakMb < 10 + valuesGrowth;
        const auto met = [](bool target) { return target ? "met" : "MISSED"; };
        std::printf(
            "targets: unprojected <= 1/5 and projected <= 1/3 of ogr2ogr: %s; fr0.xml <= 1.5 x "
            "bare read: %s; a.xml gathering ten fields <= 1.5 x bare read and centroids: %s; "
            "b0.xml after a.xml <= 0.25 x a.xml on both layers: %s; memory growth < 10 MB + "
            "growth of the \"b\" files: %s\n",
            met(fast), met(areaNearFloor), met(baseNearFloor), met(groups), met(lean));
        return fast && areaNearFloor && baseNearFloor && groups && lean ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "bench_qgis_read: " << e.what() << '\n';
        return 2;
    }
}
