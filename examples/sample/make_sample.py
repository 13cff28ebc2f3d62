#!/usr/bin/python3
"""Makes the sample map: a fictional region in WGS 84 / UTM zone 33N.

    /usr/bin/python3 examples/sample/make_sample.py [output folder]

Writes sample.gpkg (districts, lakes, rivers, roads, in UTM 33N), towns.geojson (in
WGS 84, so that an export must project it), orthophoto.tif (a small georeferenced
image) and sample.qgs with their styles. Everything is computed from a fixed seed, so a
new run gives the same data. Needs the QGIS Python bindings (python3-qgis) and GDAL's
(python3-gdal).
"""

import math
import os
import random
import sys

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

from osgeo import gdal, osr  # noqa: E402
from qgis.core import (  # noqa: E402
    QgsApplication, QgsCategorizedSymbolRenderer, QgsCoordinateReferenceSystem,
    QgsCoordinateTransform, QgsFeature, QgsFillSymbol, QgsGeometry, QgsLineSymbol,
    QgsMarkerSymbol, QgsPointXY, QgsProject, QgsRasterLayer, QgsRectangle,
    QgsReferencedRectangle, QgsRendererCategory, QgsSingleSymbolRenderer, QgsVectorFileWriter,
    QgsVectorLayer)

UTM = "EPSG:32633"
X0, Y0 = 480000.0, 5280000.0   # lower-left corner of the region
CELL_W, CELL_H = 15000.0, 13000.0
COLS, ROWS = 4, 3

rng = random.Random(20240501)


def jitter(amount):
    return rng.uniform(-amount, amount)


# ---- districts: a jittered 4 x 3 grid whose neighbours share their edges exactly ----

nodes = {}
for r in range(ROWS + 1):
    for c in range(COLS + 1):
        x = X0 + c * CELL_W + (0 if c in (0, COLS) else jitter(2500))
        y = Y0 + r * CELL_H + (0 if r in (0, ROWS) else jitter(2200))
        nodes[(c, r)] = (round(x), round(y))

edges = {}


def edge(a, b):
    """The shared border from node a to node b, with wiggles between them."""
    key = (a, b) if a < b else (b, a)
    if key not in edges:
        (x1, y1), (x2, y2) = nodes[key[0]], nodes[key[1]]
        border = key[0][0] in (0, COLS) and key[1][0] == key[0][0] or \
            key[0][1] in (0, ROWS) and key[1][1] == key[0][1]
        points = [(x1, y1)]
        for i in range(1, 4):
            t = i / 4
            nx, ny = y2 - y1, x1 - x2
            length = math.hypot(nx, ny)
            off = jitter(300 if border else 900)
            points.append((round(x1 + (x2 - x1) * t + nx / length * off),
                           round(y1 + (y2 - y1) * t + ny / length * off)))
        points.append((x2, y2))
        edges[key] = points
    points = edges[key]
    return points if key == (a, b) else list(reversed(points))


def cell_ring(c, r):
    corners = [(c, r), (c + 1, r), (c + 1, r + 1), (c, r + 1), (c, r)]
    ring = []
    for a, b in zip(corners, corners[1:]):
        ring.extend(edge(a, b)[:-1])
    ring.append(ring[0])
    return ring


def circle(cx, cy, radius, count, clockwise=False, wobble=0.0):
    ring = []
    for i in range(count):
        a = 2 * math.pi * i / count * (-1 if clockwise else 1)
        rr = radius * (1 + jitter(wobble))
        ring.append((round(cx + rr * math.cos(a)), round(cy + rr * math.sin(a))))
    ring.append(ring[0])
    return ring


def wkt_ring(ring):
    return "(" + ", ".join("%d %d" % p for p in ring) + ")"


DISTRICTS = [
    # name, web page, population 2000, population 2010, rate
    ("Almbach", "almbach", 18450, 19230, 6.4),
    ("Birkenau", "birkenau", 9120, 8870, 8.1),
    ("Dornfeld", "dornfeld", 12300, 12950, 5.2),
    ("Eschental", "eschental", 7640, 7410, 9.7),
    ("Falkenried", "falkenried", 25110, 27480, 4.8),
    ("Grünau", "gruenau", 14020, 14800, 6.0),
    ("Hirschberg", "hirschberg", 31500, 33920, 5.5),
    ("Au & Moos", "au-moos", 6230, 6010, 11.2),
    ("Kieselbrunn", "kieselbrunn", 10870, 11340, 7.3),
    ("Lindenhof", "lindenhof", 8450, 8620, 6.9),
    ("Mühlstein", "muehlstein", 15760, 16130, 5.9),
    ("Nordhang", "nordhang", 4980, 4720, 12.4),
]

# The district in the middle cell (1, 1) holds Silver Lake as a hole; an island in the lake
# belongs to its eastern neighbour (2, 1), which therefore has two parts.
lake_c = ((nodes[(1, 1)][0] + nodes[(2, 2)][0]) / 2, (nodes[(1, 1)][1] + nodes[(2, 2)][1]) / 2)
LAKE_RING = circle(lake_c[0], lake_c[1], 2600, 24, wobble=0.08)
ISLAND_RING = circle(lake_c[0] + 700, lake_c[1] - 300, 450, 8)

district_wkt = []
for r in range(ROWS):
    for c in range(COLS):
        ring = cell_ring(c, r)
        if (c, r) == (1, 1):
            hole = list(reversed(LAKE_RING))
            district_wkt.append("MULTIPOLYGON((%s, %s))" % (wkt_ring(ring), wkt_ring(hole)))
        elif (c, r) == (2, 1):
            district_wkt.append("MULTIPOLYGON((%s), (%s))" % (wkt_ring(ring), wkt_ring(ISLAND_RING)))
        else:
            district_wkt.append("MULTIPOLYGON((%s))" % wkt_ring(ring))

# ---- lakes ----

lakes = [
    ("Silver Lake", "MULTIPOLYGON((%s, %s))" % (wkt_ring(LAKE_RING),
                                                 wkt_ring(list(reversed(ISLAND_RING))))),
    ("Reed Pond", "MULTIPOLYGON((%s))" % wkt_ring(
        circle(X0 + 0.45 * CELL_W, Y0 + 2.55 * CELL_H, 900, 14, wobble=0.15))),
    ("Black Tarn", "MULTIPOLYGON((%s))" % wkt_ring(
        circle(X0 + 3.5 * CELL_W, Y0 + 0.45 * CELL_H, 650, 12, wobble=0.15))),
]

# ---- rivers: the Alder flows through Silver Lake and is therefore two paths ----


def meander(points, amount, steps):
    out = [points[0]]
    for (x1, y1), (x2, y2) in zip(points, points[1:]):
        for i in range(1, steps + 1):
            t = i / steps
            off = 0 if i == steps else jitter(amount)
            out.append((round(x1 + (x2 - x1) * t + off), round(y1 + (y2 - y1) * t - off)))
    return out


def wkt_path(path):
    return "(" + ", ".join("%d %d" % p for p in path) + ")"


lx, ly = lake_c
alder_in = meander([(X0 - 0, Y0 + 2.9 * CELL_H), (lx - 5000, ly + 3500), (lx - 2450, ly + 700)], 300, 4)
alder_out = meander([(lx + 2500, ly - 800), (lx + 9000, ly - 5000), (X0 + COLS * CELL_W, Y0 + 0.8 * CELL_H)], 300, 4)
rivers = [
    ("Alder", "MULTILINESTRING(%s, %s)" % (wkt_path(alder_in), wkt_path(alder_out))),
    ("Mill Brook", "MULTILINESTRING(%s)" % wkt_path(meander(
        [(X0 + 3.2 * CELL_W, Y0 + ROWS * CELL_H), (X0 + 3.0 * CELL_W, Y0 + 1.6 * CELL_H),
         (lx + 6000, ly - 3300)], 250, 4))),
    ("Cold Creek", "MULTILINESTRING(%s)" % wkt_path(meander(
        [(X0 + 0.3 * CELL_W, Y0), (X0 + 0.6 * CELL_W, Y0 + 0.9 * CELL_H), (lx - 2300, ly - 1200)],
        250, 4))),
]

# ---- roads, by class ----

towns_utm = [
    # name, x, y, population, type, web page ("" for none)
    ("Hirschberg", X0 + 2.55 * CELL_W, Y0 + 2.45 * CELL_H, 21400, "city", "hirschberg"),
    ("Falkenried", X0 + 0.5 * CELL_W, Y0 + 1.4 * CELL_H, 15200, "city", "falkenried"),
    ("Almbach", X0 + 0.45 * CELL_W, Y0 + 0.4 * CELL_H, 9800, "town", "almbach"),
    ("Grünau", lx + 1200, ly - 4200, 7300, "town", "gruenau"),
    ("Mühlstein", X0 + 2.4 * CELL_W, Y0 + 0.55 * CELL_H, 8100, "town", "muehlstein"),
    ("Kieselbrunn", X0 + 3.45 * CELL_W, Y0 + 1.5 * CELL_H, 5400, "town", ""),
    ("Lindenhof", X0 + 1.5 * CELL_W, Y0 + 2.6 * CELL_H, 2100, "village", "lindenhof"),
    ("Nordhang", X0 + 3.6 * CELL_W, Y0 + 2.7 * CELL_H, 1300, "village", "nordhang"),
    ("Eschental", X0 + 3.55 * CELL_W, Y0 + 0.3 * CELL_H, 1900, "village", "eschental"),
    ("Birkenau", X0 + 1.55 * CELL_W, Y0 + 0.3 * CELL_H, 2600, "village", "birkenau"),
]
T = {t[0]: (t[1], t[2]) for t in towns_utm}


def road(*points):
    return "MULTILINESTRING(%s)" % wkt_path(meander([tuple(p) for p in points], 150, 3))


roads = [
    ("A7", "motorway", road((X0, Y0 + 1.9 * CELL_H), T["Falkenried"], (lx, ly + 3300),
                           T["Hirschberg"], (X0 + COLS * CELL_W, Y0 + 2.2 * CELL_H))),
    ("B12", "main", road((X0, Y0 + 0.5 * CELL_H), T["Almbach"], T["Birkenau"], T["Mühlstein"],
                         T["Eschental"], (X0 + COLS * CELL_W, Y0 + 0.2 * CELL_H))),
    ("B31", "main", road(T["Almbach"], T["Falkenried"])),
    ("B40", "main", road(T["Mühlstein"], T["Grünau"], T["Kieselbrunn"], T["Nordhang"])),
    ("L201", "local", road(T["Hirschberg"], T["Lindenhof"])),
    ("L202", "local", road(T["Hirschberg"], T["Nordhang"])),
    ("L215", "local", road(T["Grünau"], T["Birkenau"])),
    ("L230", "local", road(T["Kieselbrunn"], T["Eschental"])),
]


# ---- writing ----

def memory_layer(geometry, fields, name, crs=UTM):
    return QgsVectorLayer("%s?crs=%s&%s" % (geometry, crs, "&".join("field=" + f for f in fields)),
                          name, "memory")


def add(layer, wkt, values):
    feature = QgsFeature(layer.fields())
    feature.setGeometry(QgsGeometry.fromWkt(wkt))
    feature.setAttributes(values)
    assert layer.dataProvider().addFeatures([feature])


def write(layer, path, table, driver, first):
    options = QgsVectorFileWriter.SaveVectorOptions()
    options.driverName = driver
    options.fileEncoding = "UTF-8"
    if driver == "GPKG":
        options.layerName = table
        options.layerOptions = ["SPATIAL_INDEX=NO"]
        options.actionOnExistingFile = (QgsVectorFileWriter.CreateOrOverwriteFile if first
                                        else QgsVectorFileWriter.CreateOrOverwriteLayer)
    else:
        options.layerOptions = ["RFC7946=YES", "COORDINATE_PRECISION=6", "WRITE_NAME=NO"]
    error = QgsVectorFileWriter.writeAsVectorFormatV3(
        layer, path, QgsProject.instance().transformContext(), options)
    assert error[0] == QgsVectorFileWriter.NoError, error


def write_orthophoto(path):
    width, height, pixel = 96, 64, 62.5     # 6 km x 4 km south-west of Hirschberg
    left, top = X0 + 2.2 * CELL_W - 3000, Y0 + 2.45 * CELL_H + 2000
    ds = gdal.GetDriverByName("GTiff").Create(path, width, height, 3, gdal.GDT_Byte,
                                              ["COMPRESS=DEFLATE", "PREDICTOR=2"])
    ds.SetGeoTransform((left, pixel, 0, top, 0, -pixel))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32633)
    ds.SetProjection(srs.ExportToWkt())
    # Fields in strips of green and ochre, a road across.
    bands = [bytearray(width * height) for _ in range(3)]
    for row in range(height):
        for col in range(width):
            strip = (col // 12 + row // 16) % 3
            base = [(110, 150, 70), (180, 170, 90), (80, 120, 60)][strip]
            if abs(row - col * 0.6 - 6) < 1.2:
                base = (200, 200, 200)
            for b in range(3):
                bands[b][row * width + col] = base[b]
    for b in range(3):
        ds.GetRasterBand(b + 1).WriteRaster(0, 0, width, height, bytes(bands[b]))
    ds = None


def fill(rgb, outline, width):
    return QgsFillSymbol.createSimple({"color": "%d,%d,%d" % rgb, "outline_color": "%d,%d,%d" % outline,
                                       "outline_width": str(width), "outline_width_unit": "MM"})


def line(rgb, width):
    return QgsLineSymbol.createSimple({"line_color": "%d,%d,%d" % rgb, "line_width": str(width),
                                       "line_width_unit": "MM"})


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(__file__))
    os.makedirs(out, exist_ok=True)
    QgsApplication.setPrefixPath("/usr", True)
    app = QgsApplication([], False)
    app.initQgis()

    gpkg = os.path.join(out, "sample.gpkg")
    districts = memory_layer("MultiPolygon", ["NAME:string(40)", "URL:string(80)", "POP2000:integer",
                                              "POP2010:integer", "AREA:double", "RATE:double"],
                             "districts")
    for (name, page, pop0, pop1, rate), wkt in zip(DISTRICTS, district_wkt):
        area = round(QgsGeometry.fromWkt(wkt).area() / 1e6, 2)
        add(districts, wkt, [name, "http://www.example.org/districts/%s.htm" % page, pop0, pop1,
                             area, rate])
    write(districts, gpkg, "districts", "GPKG", True)

    lakes_layer = memory_layer("MultiPolygon", ["NAME:string(40)"], "lakes")
    for name, wkt in lakes:
        add(lakes_layer, wkt, [name])
    write(lakes_layer, gpkg, "lakes", "GPKG", False)

    rivers_layer = memory_layer("MultiLineString", ["NAME:string(40)", "LENGTH_KM:double"], "rivers")
    for name, wkt in rivers:
        add(rivers_layer, wkt, [name, round(QgsGeometry.fromWkt(wkt).length() / 1000, 1)])
    write(rivers_layer, gpkg, "rivers", "GPKG", False)

    roads_layer = memory_layer("MultiLineString", ["NAME:string(20)", "CLASS:string(20)"], "roads")
    for name, kind, wkt in roads:
        add(roads_layer, wkt, [name, kind])
    write(roads_layer, gpkg, "roads", "GPKG", False)

    # Towns are stored in WGS 84.
    to_wgs = QgsCoordinateTransform(QgsCoordinateReferenceSystem(UTM),
                                    QgsCoordinateReferenceSystem("EPSG:4326"),
                                    QgsProject.instance().transformContext())
    towns_layer = memory_layer("Point", ["NAME:string(40)", "POP:integer", "TYPE:string(20)",
                                         "URL:string(80)"], "towns", "EPSG:4326")
    for name, x, y, pop, kind, page in towns_utm:
        p = to_wgs.transform(QgsPointXY(x, y))
        url = "http://www.example.org/towns/%s.htm" % page if page else ""
        add(towns_layer, "POINT(%.6f %.6f)" % (p.x(), p.y()), [name, pop, kind, url])
    towns_path = os.path.join(out, "towns.geojson")
    if os.path.exists(towns_path):
        os.remove(towns_path)
    write(towns_layer, towns_path, "towns", "GeoJSON", True)

    ortho_path = os.path.join(out, "orthophoto.tif")
    write_orthophoto(ortho_path)

    # ---- the project ----
    project = QgsProject.instance()
    project.clear()
    project.setTitle("Sample region")
    project.setCrs(QgsCoordinateReferenceSystem(UTM))
    project.setFileName(os.path.join(out, "sample.qgs"))

    def vector(table, name):
        layer = QgsVectorLayer("%s|layername=%s" % (gpkg, table), name, "ogr")
        assert layer.isValid(), table
        return layer

    towns = QgsVectorLayer(towns_path, "Towns", "ogr")
    assert towns.isValid()
    marker = QgsMarkerSymbol.createSimple({"name": "circle", "color": "220,40,40",
                                           "outline_color": "0,0,0", "outline_width": "0.4",
                                           "size": "3"})
    towns.setRenderer(QgsSingleSymbolRenderer(marker))

    roads_map = vector("roads", "Roads")
    categories = [QgsRendererCategory("motorway", line((200, 30, 30), 1.2), "Motorway"),
                  QgsRendererCategory("main", line((240, 150, 30), 0.8), "Main road"),
                  QgsRendererCategory("local", line((120, 120, 120), 0.4), "Local road")]
    roads_map.setRenderer(QgsCategorizedSymbolRenderer("CLASS", categories))

    rivers_map = vector("rivers", "Rivers")
    rivers_map.setRenderer(QgsSingleSymbolRenderer(line((40, 110, 180), 0.6)))

    lakes_map = vector("lakes", "Lakes")
    lakes_map.setRenderer(QgsSingleSymbolRenderer(fill((150, 200, 240), (40, 110, 180), 0.26)))

    districts_map = vector("districts", "Districts")
    districts_map.setRenderer(QgsSingleSymbolRenderer(fill((255, 235, 175), (110, 90, 60), 0.4)))
    districts_map.setFieldAlias(districts_map.fields().indexOf("POP2010"), "Population 2010")

    ortho = QgsRasterLayer(ortho_path, "Orthophoto", "gdal")
    assert ortho.isValid()

    root = project.layerTreeRoot()
    for layer in [towns, roads_map, rivers_map, lakes_map, districts_map, ortho]:  # top first
        project.addMapLayer(layer, False)
        root.addLayer(layer)
    # Opened for the first time, the map shows all of its layers at once.
    full = QgsRectangle()
    full.setMinimal()
    for layer in project.mapLayers().values():
        to_project = QgsCoordinateTransform(layer.crs(), project.crs(), project.transformContext())
        full.combineExtentWith(to_project.transformBoundingBox(layer.extent()))
    full.scale(1.05)  # a margin, so no outline touches the window's edge
    project.viewSettings().setDefaultViewExtent(QgsReferencedRectangle(full, project.crs()))
    backup = project.fileName() + "~"
    assert project.write()
    if os.path.exists(backup):
        os.remove(backup)  # QGIS keeps the replaced file; the generator makes it again
    project.clear()
    app.exitQgis()
    # Reading the image leaves statistics beside it; the map does not need them.
    aux = ortho_path + ".aux.xml"
    if os.path.exists(aux):
        os.remove(aux)


if __name__ == "__main__":
    main()
