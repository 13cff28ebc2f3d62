// a.xml (the base layer's regions) and the "b" files (the attribute groups' values).

#include "core/ConvertionLogForm.h"
#include "core/Export.h"
#include "core/ExportSupport.h"
#include "core/GeometryText.h"
#include "core/NumberText.h"
#include "core/XmlText.h"

namespace qv {

namespace {

constexpr WriterTexts BaseLayerTexts{
    "Writing base thematic layer ... ",
    "Writing base thematic layer ... completed. Please wait for remaining layers to convert. ",
    "Error writing base thematic layer XML file!",
    true,
};

constexpr WriterTexts AttributeTexts{
    "Writing base thematic layer attributes ...",
    "Writing base thematic layer attributes ... completed. Please wait for remaining layers to "
    "convert.",
    "Error writing base thematic layer attribute XML files!",
    false,  // this writer leaves the bar as it was
};

const host::Envelope& mapExtent(const ArcGISVariables& vars) {
    if (!vars.MapExtent) {
        throw host::HostError("the map extent is not set");
    }
    return *vars.MapExtent;
}

void writeBaseLayer(WriterFrame& w) {
    ArcGISVariables& v = w.vars();
    const Step1Data& base = v.BaseLayer;
    w.createFile("a.xml");
    w.writeLine("<rs>");

    FindFeatureLayer(v, base.LayerId, base.LayerName);
    v.CurrentFeatureCursor = v.CurrentFeatureClass->search();
    ReadLayerSpatialRef(v);
    std::shared_ptr<host::LayerFields> fields = v.CurrentLayer->asLayerFields();
    if (!fields) {
        throw MessageBoxExit{"Error in conversion process..."};
    }
    w.beginRange(v.CurrentFeatureClass->featureCount() + 2);
    w.addStartLine();
    v.CurrentLayerFields = fields;

    const std::string point = RegionalDecimalPoint();
    const bool hasUrl = UrlFieldSet(base.UrlField);
    FieldLookup nameField(base.NameField);
    FieldLookup urlField(base.UrlField);
    CoordinateWriter coords(v);
    std::string name;
    while (std::shared_ptr<host::Feature> feature = v.CurrentFeatureCursor->next()) {
        v.CurrentFeature = feature;
        name.clear();
        appendFieldText(name, *feature, nameField.index(fields.get()), point);
        std::shared_ptr<host::Geometry> shape = feature->shape();
        if (!shape || shape->isEmpty()) {
            w.skip("base polygon", name);
            w.step();
            continue;
        }

        std::string& line = w.newLine();
        line += "<r><name>";
        appendEscapedXml(line, name);
        line += "</name>";
        const std::size_t urlAt = line.size();
        if (hasUrl) {
            appendUrlElement(line, v, urlField.index(fields.get()));
        }
        if (line.size() == urlAt) {
            line += "<URL></URL>";
        }

        v.CurrentGeometry = shape;
        const std::optional<host::Point> centre =
            shape->partCount() == 1 ? shape->centroid() : shape->partCentroid(0);
        if (!centre) {
            w.skip("base polygon", name);
            w.step();
            continue;
        }
        const host::Point label = coords.toMap(*centre);
        const host::Envelope& extent = mapExtent(v);
        const double x = (label.X - extent.XMin) * 100 / extent.Width();
        const double y = (extent.YMax - label.Y) * 100 / extent.Height();
        line += "<labelpos>";
        appendInvariant(line, RoundHalfEven(x, 2));
        line += ',';
        appendInvariant(line, RoundHalfEven(y, 2));
        line += "</labelpos>";
        coords.append(line, *shape, "polygon");
        line += "</r>";
        w.writeLine(line);
        w.step();
    }
    w.step();  // the request that found no more features

    w.writeLine("</rs>");
    w.closeFile();
    w.endRange();
    w.complete();
}

void writeAttributeGroups(WriterFrame& w) {
    ArcGISVariables& v = w.vars();
    const Step1Data& base = v.BaseLayer;
    const int groupCount = base.AttributeGroupCount();
    if (groupCount <= 0) {
        return;
    }
    w.addStartLine();
    std::string value;
    for (int g = 0; g < groupCount; ++g) {
        const AttributeGroup& group = base.AttributeGroups[static_cast<std::size_t>(g)];
        w.createFile("b" + InvariantText(static_cast<std::int64_t>(g)) + ".xml");
        w.writeLine("<vs>");
        FindFeatureLayer(v, base.LayerId, base.LayerName);
        std::shared_ptr<host::LayerFields> fields = v.CurrentLayer->asLayerFields();
        if (!fields) {
            throw MessageBoxExit{"Error in base layer attribute conversion!"};
        }
        w.beginRange(group.FieldCount() + 2);
        v.CurrentLayerFields = fields;

        for (const std::string& fieldName : group.FieldNames) {
            std::string& line = w.newLine();
            line += "<v><name>";
            appendEscapedXml(line, fieldName);
            line += "</name><values>";
            FieldLookup field(fieldName);
            bool first = true;
            // A new search per field, for that field's values alone; the line is written only
            // once every value was read.
            const int wanted[] = {field.index(fields.get())};
            std::unique_ptr<host::FeatureCursor> cursor =
                v.CurrentFeatureClass->searchValues(wanted);
            while (std::shared_ptr<host::Feature> feature = cursor->next()) {
                if (!first) {
                    line += ',';
                }
                first = false;
                value.clear();
                // Always ".": with a comma a value could not be told from two.
                appendFieldText(value, *feature, field.index(fields.get()), ".");
                appendEscapedXml(line, value);
            }
            v.CurrentFeatureCursor = std::move(cursor);
            line += "</values></v>";
            w.writeLine(line);
            w.step();
        }
        w.writeLine("</vs>");
        w.closeFile();
        w.endRange();
    }
    w.complete();
}

}  // namespace

void WriteBaseLayerXml(ConverterContext& context) {
    WriterFrame::Run(context, BaseLayerTexts, writeBaseLayer);
}

void WriteAttributeGroupsXml(ConverterContext& context) {
    WriterFrame::Run(context, AttributeTexts, writeAttributeGroups);
}

}  // namespace qv
