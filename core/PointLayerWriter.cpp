// The point layer files ("fp", "p"): the additional fields' titles, then one line per point
// with its name, viewer position, hyperlink and additional values.

#include <cmath>

#include "core/Export.h"
#include "core/ExportSupport.h"
#include "core/GeometryText.h"
#include "core/NumberText.h"
#include "core/XmlText.h"

namespace qv {

namespace {

constexpr WriterTexts PointTexts{
    "Writing point layers ...",
    "Writing point layers ... completed. Please wait for remaining layers to convert.",
    "Error writing point layer XML files!",
    true,
};

// The two UTF-8 bytes of the character. They are appended as they stand, outside the escaping,
// because they hold nothing that XML reserves.
constexpr std::string_view BrokenBar = "\xC2\xA6";  // U+00A6

// Escaped text in which "|" becomes the broken bar: the viewer splits the element at "|".
void appendSeparatedPiece(std::string& out, std::string_view text) {
    // Each round escapes the piece before a bar, adds the broken bar and moves start just past it.
    // For "a|b" the loop writes "a" and the broken bar, and the call after it writes "b".
    std::size_t start = 0;
    for (std::size_t bar = text.find('|'); bar != std::string_view::npos;
         bar = text.find('|', start)) {
        appendEscapedXml(out, text.substr(start, bar - start));
        out += BrokenBar;
        start = bar + 1;
    }
    // Writes the whole text when it holds no bar. After a bar in last place start equals the size,
    // for which substr gives an empty piece and does not throw.
    appendEscapedXml(out, text.substr(start));
}

void writePointFile(WriterFrame& w, const PointLayer& record, std::string fileName) {
    ArcGISVariables& v = w.vars();
    w.createFile(fileName);
    w.writeLine("<ps>");
    std::string& titles = w.newLine();
    titles += "<titles>";
    for (std::size_t k = 0; k < record.AddFields.size(); ++k) {
        if (k > 0) {
            titles += '|';
        }
        appendSeparatedPiece(titles, record.AddFields[k]);
    }
    titles += "</titles>";
    w.writeLine(titles);

    FindFeatureLayer(v, record.LayerId, record.LayerName);
    v.CurrentFeatureCursor = v.CurrentFeatureClass->search();
    std::shared_ptr<host::LayerFields> layerFields = v.CurrentLayer->asLayerFields();
    if (!layerFields) {
        throw MessageBoxExit{"Error in point layer conversion..."};
    }
    ReadLayerSpatialRef(v);
    w.beginRange(v.CurrentFeatureClass->featureCount() + 2);
    v.CurrentLayerFields = layerFields;
    const host::LayerFields* fields = layerFields.get();

    const std::string point = RegionalDecimalPoint();
    const bool hasUrl = UrlFieldSet(record.UrlField);
    FieldLookup nameField(record.NameField, record.LayerName);
    FieldLookup urlField(record.UrlField, record.LayerName);
    std::vector<FieldLookup> addFields;
    addFields.reserve(record.AddFields.size());
    for (const std::string& field : record.AddFields) {
        addFields.emplace_back(field, record.LayerName);
    }
    CoordinateWriter coords(v);
    std::string name;
    std::string value;
    while (std::shared_ptr<host::Feature> feature = v.CurrentFeatureCursor->next()) {
        v.CurrentFeature = feature;
        name.clear();
        appendFieldText(name, *feature, nameField.index(fields), point);
        std::shared_ptr<host::Geometry> shape = feature->shape();
        if (!shape || shape->isEmpty()) {
            w.skip("point", name);
            w.step();
            continue;
        }
        std::string& line = w.newLine();
        line += "<p><name>";
        appendEscapedXml(line, name);
        line += "</name>";
        const std::optional<host::Point> position = shape->asPoint();
        if (!position) {
            throw host::HostError("the shape is no point");
        }
        v.CurrentPoint = coords.toMap(*position);
        const double x = v.CurrentPoint ? ViewerX(v, v.CurrentPoint->X) : NAN;
        const double y = v.CurrentPoint ? ViewerY(v, v.CurrentPoint->Y) : NAN;
        if (!std::isfinite(x) || !std::isfinite(y)) {
            w.skip("point", name);  // no usable position: not finite, or not projected
            w.step();
            continue;
        }
        line += "<c>";
        appendViewerCoordinate(line, x);
        line += ',';
        appendViewerCoordinate(line, y);
        line += "</c>";
        if (hasUrl) {
            appendUrlElement(line, v, urlField.index(fields));
        }
        line += "<v>";
        for (std::size_t k = 0; k < addFields.size(); ++k) {
            if (k > 0) {
                line += '|';
            }
            value.clear();
            appendFieldText(value, *feature, addFields[k].index(fields), point);
            appendSeparatedPiece(line, value);
        }
        line += "</v></p>";
        w.writeLine(line);
        w.step();
    }
    w.step();  // the request that found no more features

    w.writeLine("</ps>");
    w.closeFile();
    w.endRange();
}

}  // namespace

// Without a layer the work ends before the start line and before complete. Otherwise there is one
// file per layer, named from its group index, its index in the group and its file number, and
// complete is reached only when no file threw.
void WritePointLayersXml(ConverterContext& context) {
    WriterFrame::Run(context, PointTexts, [](WriterFrame& w) {
        const Step5Data& layers = w.vars().PointLayers;
        if (!HoldsLayer(layers)) {
            return;
        }
        RequireExportFrame(w.vars());
        w.addStartLine();
        for (std::size_t g = 0; g < layers.Groups.size(); ++g) {
            const PointGroup& group = layers.Groups[g];
            for (std::size_t j = 0; j < group.Layers.size(); ++j) {
                const PointLayer& record = group.Layers[j];
                writePointFile(w, record, GroupedLayerFileName("fp", "p", g, j, record.FileNumber));
            }
        }
        w.complete();
    });
}

}  // namespace qv
