// Reading benchmark of the QGIS host: a generated GeoPackage of polygons (40 vertices each,
// UTM 33N) exported as the base layer (a.xml) and as a Foreground area layer (fr0.xml),
// once in the project's own reference and once with the project in WGS 84, so that every
// vertex is projected. The same run times ogr2ogr writing the file as GeoJSON, and measures
// the peak memory of an export of the file and of one four times larger.
//
//     bench_qgis_read [--polygons N] [--large M]     (defaults 50000 and 200000)
//     bench_qgis_read --smoke                        (a few thousand, no targets checked)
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

extern char** environ;

namespace {

constexpr int VerticesPerPolygon = 40;  // the closing vertex included
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Polygons on a grid of 200 m cells, each a wobbly ring of 39 vertices plus its closing one.
void writeGeoPackage(const std::string& path, int polygons) {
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
    const int columns = static_cast<int>(std::ceil(std::sqrt(polygons)));
    ds->StartTransaction();
    for (int i = 0; i < polygons; ++i) {
        const double cx = 400000 + (i % columns) * 200.0 + 100;
        const double cy = 5000000 + (i / columns) * 200.0 + 100;
        OGRLinearRing ring;
        ring.setNumPoints(VerticesPerPolygon);
        for (int k = 0; k < VerticesPerPolygon - 1; ++k) {
            const double a = 2 * M_PI * k / (VerticesPerPolygon - 1);
            const double r = 80 + 10 * std::sin(5 * a + i);
            ring.setPoint(k, cx + r * std::cos(a), cy + r * std::sin(a));
        }
        ring.setPoint(VerticesPerPolygon - 1, ring.getX(0), ring.getY(0));
        OGRPolygon polygon;
        polygon.addRing(&ring);
        OGRFeature* feature = OGRFeature::CreateFeature(layer->GetLayerDefn());
        feature->SetField("NAME", ("P" + std::to_string(i)).c_str());
        feature->SetField("VALUE", i % 1000);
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
    double area = 0;
};

// One export of the file into `out`: layers.xml for the frame, then a.xml and fr0.xml, timed.
Times exportOnce(qv::ConverterContext& context, const std::string& out, int polygons) {
    std::filesystem::create_directories(out);
    qv::ArcGISVariables& v = context.vars;
    v.ProjectOptions.ProjectFolder = out + "/";
    qv::WriteLayersXml(context);
    Times t;
    Clock::time_point start = Clock::now();
    qv::WriteBaseLayerXml(context);
    t.base = secondsSince(start);
    start = Clock::now();
    qv::WriteAreaLayersXml(context);
    t.area = secondsSince(start);

    for (const std::string& line : context.form<qv::ConvertionLogForm>().ListBox().items()) {
        if (line.rfind("Error", 0) == 0) {
            throw std::runtime_error("export failed: " + line);
        }
    }
    const std::size_t expected = static_cast<std::size_t>(polygons) + 3;
    if (countLines(out + "/a.xml") != expected || countLines(out + "/fr0.xml") != expected) {
        throw std::runtime_error("an output file lacks lines in " + out);
    }
    return t;
}

// The child: loads the file into a project and exports it twice; writes its times.
int child(const std::string& gpkg, int polygons, const std::string& out,
          const std::string& results) {
    qv::host::startQgisHeadless();
    Times own, projected;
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

        own = exportOnce(context, out + "/own", polygons);
        raw->setCrs(QgsCoordinateReferenceSystem(QStringLiteral("EPSG:4326")));
        projected = exportOnce(context, out + "/wgs84", polygons);
    }
    std::ofstream(results) << own.base << ' ' << own.area << ' ' << projected.base << ' '
                           << projected.area << '\n';
    std::fflush(nullptr);
    // QGIS's own shutdown is not what is measured.
    std::_Exit(0);
}

struct ChildResult {
    Times own, projected;
    double peakMb = 0;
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
    in >> r.own.base >> r.own.area >> r.projected.base >> r.projected.area;
    if (!in) {
        throw std::runtime_error("no results from the export of " + gpkg);
    }
    r.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 5 && args[0] == "--child") {
            return child(args[1], std::stoi(args[2]), args[3], args[4]);
        }
        int polygons = 50000;
        int large = 200000;
        bool smoke = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--smoke") {
                smoke = true;
                polygons = 2000;
                large = 4000;
            } else if (args[i] == "--polygons" && i + 1 < args.size()) {
                polygons = std::stoi(args[++i]);
            } else if (args[i] == "--large" && i + 1 < args.size()) {
                large = std::stoi(args[++i]);
            } else {
                std::cerr << "usage: bench_qgis_read [--polygons N] [--large M] | --smoke\n";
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
        writeGeoPackage(gpkg, polygons);
        writeGeoPackage(largeGpkg, large);

        const double ogr = run({"ogr2ogr", "-f", "GeoJSON", "-lco", "COORDINATE_PRECISION=0",
                                work + "/parcels.geojson", gpkg});
        const ChildResult small = measure(self, gpkg, polygons, work);
        const ChildResult big = measure(self, largeGpkg, large, work);

        const double vertices = static_cast<double>(polygons) * VerticesPerPolygon;
        auto rate = [&](double seconds) { return vertices / seconds / 1e6; };
        std::printf("%d polygons, %.0f vertices\n", polygons, vertices);
        std::printf("ogr2ogr GeoJSON:              %8.3f s\n", ogr);
        std::printf(
            "a.xml, own reference:         %8.3f s  %6.2f M vertices/s  (%.2f of ogr2ogr)\n",
            small.own.base, rate(small.own.base), small.own.base / ogr);
        std::printf("fr0.xml, own reference:       %8.3f s  %6.2f M vertices/s\n", small.own.area,
                    rate(small.own.area));
        std::printf(
            "a.xml, projected to WGS 84:   %8.3f s  %6.2f M vertices/s  (%.2f of ogr2ogr)\n",
            small.projected.base, rate(small.projected.base), small.projected.base / ogr);
        std::printf("fr0.xml, projected to WGS 84: %8.3f s  %6.2f M vertices/s\n",
                    small.projected.area, rate(small.projected.area));
        std::printf("peak memory: %.1f MB (%d polygons), %.1f MB (%d polygons), growth %.1f MB\n",
                    small.peakMb, polygons, big.peakMb, large, big.peakMb - small.peakMb);
        std::filesystem::remove_all(work);
        if (smoke) {
            return 0;
        }
        const bool fast = small.own.base <= ogr / 5 && small.projected.base <= ogr / 3;
        const bool lean = big.peakMb - small.peakMb < 10;
        std::printf(
            "targets: unprojected <= 1/5 and projected <= 1/3 of ogr2ogr: %s; "
            "memory growth < 10 MB: %s\n",
            fast ? "met" : "MISSED", lean ? "met" : "MISSED");
        return fast && lean ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "bench_qgis_read: " << e.what() << '\n';
        return 2;
    }
}
