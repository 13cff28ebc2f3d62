// The layer files of one family: background polygons ("d"), area layers ("fr", "r") and line
// layers ("fl", "l"). One line per feature: name, hyperlink, coordinate elements.

#include "core/Export.h"
#include "core/ExportSupport.h"
#include "core/GeometryText.h"
#include "core/NumberText.h"
#include "core/XmlText.h"

namespace qv {

namespace {

// complete() swaps the first text for the second in the log, and errorPath adds the third. The
// final true makes errorPath hide the progress bar as well.
constexpr WriterTexts BackgroundTexts{
    "Writing background area layers ... ",
    "Writing background area layers ... completed. Please wait for remaining layers to convert.",
    "Error writing background area layer XML files!",
    true,
};

constexpr WriterTexts AreaTexts{
    "Writing area layers ...",
    "Writing area layers ... completed. Please wait for remaining layers to convert.",
    "Error writing area layer XML files!",
    true,
};

constexpr WriterTexts LineTexts{
    "Writing line layers ...",
    "Writing line layers ... completed. Please wait for remaining layers to convert.",
    "Error writing line layer XML files!",
    true,
};

// The four references point into the layer record held in the converter state, so a LayerFile must
// not outlive that record. Here it lives only for one writeLayerFile call. The file name is built
// for the call and therefore owned.
struct LayerFile {
    const std::string& layerId;
    const std::string& layerName;
    const std::string& nameField;
    const std::string& urlField;
    std::string fileName;
    std::string_view skipKind;
};

struct Family {
    std::string_view coordinateKind;  // "polygon" or "polyline"
    bool fieldListTest;               // message box when the layer offers no field list
};

void writeLayerFile(WriterFrame& w, const LayerFile& file, const Family& family) {
    ArcGISVariables& v = w.vars();
    w.createFile(file.fileName);
    w.writeLine("<ls>");
    FindFeatureLayer(v, file.layerId, file.layerName);
    v.CurrentFeatureCursor = v.CurrentFeatureClass->search();
    if (family.fieldListTest && !v.CurrentLayer->asLayerFields()) {
        throw MessageBoxExit{"Error in conversion process..."};
    }
    ReadLayerSpatialRef(v);
    w.beginRange(v.CurrentFeatureClass->featureCount() + 2);

    const std::string point = RegionalDecimalPoint();
    const bool hasUrl = UrlFieldSet(file.urlField);
    FieldLookup nameField(file.nameField, file.layerName);
    FieldLookup urlField(file.urlField, file.layerName);
    CoordinateWriter coords(v);
    std::shared_ptr<host::LayerFields> layerFields;
    std::string name;
    while (std::shared_ptr<host::Feature> feature = v.CurrentFeatureCursor->next()) {
        v.CurrentFeature = feature;
        if (!layerFields) {
            // A line layer without field list fails here, at its first feature.
            layerFields = v.CurrentLayer->asLayerFields();
            if (!layerFields) {
                throw host::HostError("the layer offers no field list");
            }
            v.CurrentLayerFields = layerFields;
        }
        const host::LayerFields* fields = layerFields.get();
        name.clear();
        appendFieldText(name, *feature, nameField.index(fields), point);
        std::shared_ptr<host::Geometry> shape = feature->shape();
        if (!shape || shape->isEmpty()) {
            w.skip(file.skipKind, name);
            w.step();
            continue;
        }
        std::string& line = w.newLine();
        line += "<l><name>";
        appendEscapedXml(line, name);
        line += "</name>";
        if (hasUrl) {
            appendUrlElement(line, v, urlField.index(fields));
        }
        v.CurrentGeometry = shape;
        if (!coords.append(line, *shape, family.coordinateKind)) {
            w.skip(file.skipKind, name);  // a vertex not finite or not projected: no usable shape
            w.step();
            continue;
        }
        line += "</l>";
        w.writeLine(line);
        w.step();
    }
    w.step();  // the request that found no more features

    w.writeLine("</ls>");
    w.closeFile();
    w.endRange();
}

// The Foreground group's layers by position, then the optional groups' by FileNumber.
template <class Layers>
void writeGroupedLayers(WriterFrame& w, const Layers& layers, std::string_view foregroundPrefix,
                        std::string_view optionalPrefix, std::string_view foregroundKind,
                        std::string_view optionalKind, const Family& family) {
    // Without a layer the writer leaves no trace in the log, neither start nor completion line.
    if (!HoldsLayer(layers)) {
        return;
    }
    // Comes before the start line, so a missing layers.xml leaves only the error line in the log.
    RequireExportFrame(w.vars());
    w.addStartLine();
    for (std::size_t g = 0; g < layers.Groups.size(); ++g) {
        const auto& group = layers.Groups[g];
        for (std::size_t j = 0; j < group.Layers.size(); ++j) {
            const auto& record = group.Layers[j];
            // For areas, the third layer of group 0 goes to fr2.xml, while a layer of a later
            // group with FileNumber 5 goes to r5.xml, whatever its position.
            writeLayerFile(
                w,
                LayerFile{
                    record.LayerId, record.LayerName, record.NameField, record.UrlField,
                    GroupedLayerFileName(foregroundPrefix, optionalPrefix, g, j, record.FileNumber),
                    g == 0 ? foregroundKind : optionalKind},
                family);
        }
    }
    w.complete();
}

}  // namespace

void WriteBackgroundPolygonsXml(ConverterContext& context) {
    WriterFrame::Run(context, BackgroundTexts, [](WriterFrame& w) {
        const Step2Data& background = w.vars().Background;
        // Images and services get no file here, so only polygons need the frame that layers.xml
        // fixes.
        if (background.PolygonCount() > 0) {
            RequireExportFrame(w.vars());
        }
        if (background.PolygonCount() > 0 || background.LocalImageCount() > 0 ||
            background.ServiceCount() != 0) {
            w.addStartLine();
        }
        if (background.PolygonCount() == 0) {
            return;  // images or services only: the start line stays as it was added
        }
        for (std::size_t i = 0; i < background.Polygons.size(); ++i) {
            const BackgroundPolygon& record = background.Polygons[i];
            // The position in the list numbers the file: the first polygon layer goes to d0.xml,
            // the second to d1.xml.
            writeLayerFile(
                w,
                LayerFile{record.LayerId, record.LayerName, record.NameField, record.UrlField,
                          "d" + InvariantText(static_cast<std::int64_t>(i)) + ".xml",
                          "background polygon"},
                Family{"polygon", true});
        }
        w.complete();
    });
}

void WriteAreaLayersXml(ConverterContext& context) {
    WriterFrame::Run(context, AreaTexts, [](WriterFrame& w) {
        writeGroupedLayers(w, w.vars().AreaLayers, "fr", "r", "foreground polygon", "area feature",
                           Family{"polygon", true});
    });
}

// Unlike the areas, a line layer is not tested for a field list up front, so one without features
// passes even if it offers none.
void WriteLineLayersXml(ConverterContext& context) {
    WriterFrame::Run(context, LineTexts, [](WriterFrame& w) {
        writeGroupedLayers(w, w.vars().LineLayers, "fl", "l", "foreground line", "line feature",
                           Family{"polyline", false});
    });
}

}  // namespace qv
