// a.xml (the base layer's regions) and the "b" files (the attribute groups' values).

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ConvertionLogForm.h"
#include "core/Export.h"
#include "core/ExportSupport.h"
#include "core/GeometryText.h"
#include "core/Inventory.h"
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

// The part of a region's line that its shape gives: label position and coordinate elements.
// False when the feature gives no region: no shape or an empty one, no label point, or a
// coordinate that is not finite or cannot be projected into the map's system. a.xml and the
// region count of layers.xml both ask this one question, so that <n> counts a.xml's regions.
bool appendRegionShape(std::string& line, ArcGISVariables& v, CoordinateWriter& coords,
                       const std::shared_ptr<host::Geometry>& shape) {
    if (!shape || shape->isEmpty()) {
        return false;
    }
    v.CurrentGeometry = shape;
    const std::optional<host::Point> centre =
        shape->partCount() == 1 ? shape->centroid() : shape->partCentroid(0);
    if (!centre) {
        return false;
    }
    const std::optional<host::Point> label = coords.toMap(*centre);
    if (!label) {
        return false;  // outside the map system's domain, as a vertex may be (coords.append)
    }
    const host::Envelope& extent = mapExtent(v);
    const double x = RoundHalfEven((label->X - extent.XMin) * 100 / extent.Width(), 2);
    const double y = RoundHalfEven((extent.YMax - label->Y) * 100 / extent.Height(), 2);
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    line += "<labelpos>";
    appendInvariant(line, x);
    line += ',';
    appendInvariant(line, y);
    line += "</labelpos>";
    return coords.append(line, *shape, "polygon");
}

// The attribute groups' values, gathered region by region while a.xml writes its regions, so
// that the "b" files need no search of their own: a second search may come in another order,
// and a feature id need not name the same feature in it (a view keyed by row numbers,
// repeated ids). Only numbers, always with ".": with a comma a value could not be told from
// two, and a text could hold one.
class ValueGatherer {
public:
    ValueGatherer(const Step1Data& base, const host::LayerFields* fields) {
        values_.Fields.resize(base.AttributeGroups.size());
        for (std::size_t g = 0; g < values_.Fields.size(); ++g) {
            const std::vector<std::string>& names = base.AttributeGroups[g].FieldNames;
            values_.Fields[g].resize(names.size());  // sized once: the columns point into it
            for (std::size_t j = 0; j < names.size(); ++j) {
                const std::int16_t index = FindFieldIndexByName(names[j], fields);
                // A field that is gone is the "b" writer's failure, not a.xml's: it stays
                // without values.
                if (index >= 0) {
                    std::optional<std::string>& text = values_.Fields[g][j];
                    text.emplace();
                    columns_.push_back({index, &*text});
                }
            }
        }
    }
    // The values of the feature that a.xml wrote as its next region (`first`: region 0).
    void add(const host::Feature& feature, bool first) {
        for (const Column& column : columns_) {
            if (!first) {
                *column.text += ',';
            }
            appendFieldNumber(*column.text, feature, column.field);
        }
    }
    BaseLayerValues take() { return std::move(values_); }

private:
    struct Column {
        std::int16_t field;
        std::string* text;  // into values_
    };
    BaseLayerValues values_;
    std::vector<Column> columns_;
};

// The base layer gave a.xml another number of regions than layers.xml announced (an edit, a
// file cut short): <n> would not match a.xml, so the writer stops instead.
[[noreturn]] void baseLayerChanged() {
    throw ExportCause("The base layer changed during the export.");
}

void writeBaseLayer(WriterFrame& w) {
    ArcGISVariables& v = w.vars();
    const Step1Data& base = v.BaseLayer;
    RequireExportFrame(v, base.LayerId, base.LayerName);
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
    FieldLookup nameField(base.NameField, base.LayerName);
    FieldLookup urlField(base.UrlField, base.LayerName);
    CoordinateWriter coords(v);
    // Inside an export the "b" files take their values from this search; on its own the
    // writer writes a.xml alone.
    std::optional<ValueGatherer> values;
    if (v.Export) {
        values.emplace(base, fields.get());
    }
    std::int64_t regions = 0;  // held against layers.xml's 32-bit count at the end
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

        if (!appendRegionShape(line, v, coords, shape)) {
            w.skip("base polygon", name);
            w.step();
            continue;
        }
        line += "</r>";
        if (values) {
            values->add(*feature, regions == 0);
        }
        ++regions;
        w.writeLine(line);
        w.step();
    }
    if (v.Export && v.Export->BaseRegionCount && regions != *v.Export->BaseRegionCount) {
        baseLayerChanged();
    }
    w.step();  // the request that found no more features

    w.writeLine("</rs>");
    w.closeFile();
    w.endRange();
    if (values) {
        v.Export->BaseValues = values->take();
    }
    w.complete();
}

// The "b" files, group by group: `startGroup` runs once the group's file is begun,
// `appendValues` appends the values text of field j of group g to its line.
void writeGroupFiles(
    WriterFrame& w, const std::function<void(std::size_t g)>& startGroup,
    const std::function<void(std::size_t g, std::size_t j, std::string& line)>& appendValues) {
    const Step1Data& base = w.vars().BaseLayer;
    for (std::size_t g = 0; g < base.AttributeGroups.size(); ++g) {
        const AttributeGroup& group = base.AttributeGroups[g];
        w.createFile("b" + InvariantText(static_cast<std::int64_t>(g)) + ".xml");
        w.writeLine("<vs>");
        startGroup(g);
        w.beginRange(group.FieldCount() + 2);
        for (std::size_t j = 0; j < group.FieldNames.size(); ++j) {
            std::string& line = w.newLine();
            line += "<v><name>";
            appendEscapedXml(line, group.FieldNames[j]);
            line += "</name><values>";
            appendValues(g, j, line);  // the line is written once every value is in it
            line += "</values></v>";
            w.writeLine(line);
            w.step();
        }
        w.writeLine("</vs>");
        w.closeFile();
        w.endRange();
    }
}

// Inside an export: the values that a.xml gathered.
void writeGatheredGroups(WriterFrame& w, BaseLayerValues& gathered) {
    const Step1Data& base = w.vars().BaseLayer;
    writeGroupFiles(
        w, [](std::size_t) {},
        [&](std::size_t g, std::size_t j, std::string& line) {
            std::optional<std::string>& values = gathered.Fields.at(g).at(j);
            if (!values) {
                throw FieldNoLongerOffered(base.AttributeGroups[g].FieldNames[j], base.LayerName);
            }
            line += *values;
            std::string().swap(*values);  // in the line: its memory goes back at once
        });
}

// On its own, outside an export: a search per field, every feature's value in the search's
// order, as no a.xml of this run names the regions.
void searchGroups(WriterFrame& w) {
    ArcGISVariables& v = w.vars();
    const Step1Data& base = v.BaseLayer;
    std::shared_ptr<host::LayerFields> fields;
    writeGroupFiles(
        w,
        [&](std::size_t) {
            FindFeatureLayer(v, base.LayerId, base.LayerName);
            fields = v.CurrentLayer->asLayerFields();
            if (!fields) {
                throw MessageBoxExit{"Error in base layer attribute conversion!"};
            }
            v.CurrentLayerFields = fields;
        },
        [&](std::size_t g, std::size_t j, std::string& line) {
            const std::int16_t field =
                FieldLookup(base.AttributeGroups[g].FieldNames[j], base.LayerName)
                    .index(fields.get());
            const int wanted[] = {field};
            std::unique_ptr<host::FeatureCursor> cursor =
                v.CurrentFeatureClass->searchValues(wanted);
            bool first = true;
            while (std::shared_ptr<host::Feature> feature = cursor->next()) {
                if (!first) {
                    line += ',';
                }
                first = false;
                appendFieldNumber(line, *feature, field);
            }
            v.CurrentFeatureCursor = std::move(cursor);
        });
}

void writeAttributeGroups(WriterFrame& w) {
    ArcGISVariables& v = w.vars();
    const Step1Data& base = v.BaseLayer;
    if (base.AttributeGroupCount() <= 0) {
        return;
    }
    RequireExportFrame(v, base.LayerId, base.LayerName);
    w.addStartLine();
    if (v.Export) {
        // Without a.xml's regions, values would pair with nothing: no "b" file is written.
        if (!v.Export->BaseValues) {
            throw ExportCause(
                "The base layer's regions were not written, so its attribute values cannot be "
                "written either.");
        }
        writeGatheredGroups(w, *v.Export->BaseValues);
        v.Export->BaseValues.reset();
    } else {
        searchGroups(w);
    }
    w.complete();
}

}  // namespace

std::int32_t CountBaseRegions(ArcGISVariables& v) {
    FindFeatureLayer(v, v.BaseLayer.LayerId, v.BaseLayer.LayerName);
    std::unique_ptr<host::FeatureCursor> cursor = v.CurrentFeatureClass->search();
    ReadLayerSpatialRef(v);
    CoordinateWriter coords(v);
    std::int32_t regions = 0;
    std::string scratch;  // the shape's text is built as a.xml builds it, then dropped
    while (std::shared_ptr<host::Feature> feature = cursor->next()) {
        scratch.clear();
        if (appendRegionShape(scratch, v, coords, feature->shape())) {
            if (regions == INT32_MAX) {
                throw ConversionError("the base layer has too many regions");
            }
            ++regions;
        }
    }
    return regions;
}

void WriteBaseLayerXml(ConverterContext& context) {
    WriterFrame::Run(context, BaseLayerTexts, writeBaseLayer);
}

void WriteAttributeGroupsXml(ConverterContext& context) {
    WriterFrame::Run(context, AttributeTexts, writeAttributeGroups);
}

}  // namespace qv
