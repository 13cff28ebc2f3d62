// a.xml (the base layer's regions) and the "b" files (the attribute groups' values).

#include <cmath>
#include <cstdint>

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
// coordinate that is not finite. a.xml and the export's plan both ask this one question, so
// the regions, their count in layers.xml and the values of the "b" files agree.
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
    const host::Point label = coords.toMap(*centre);
    const host::Envelope& extent = mapExtent(v);
    const double x = RoundHalfEven((label.X - extent.XMin) * 100 / extent.Width(), 2);
    const double y = RoundHalfEven((extent.YMax - label.Y) * 100 / extent.Height(), 2);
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

// Data that changed since the export's plan was made (an edit, a file cut short) would put
// values beside the wrong regions: the writer stops instead.
[[noreturn]] void baseLayerChanged() {
    throw ExportCause("The base layer changed during the export.");
}

// Walks the plan's skipped ordinals along the cursor. Without a plan (a writer run on its
// own, outside an export) nothing is known to be skipped.
class PlanWalk {
public:
    explicit PlanWalk(const ArcGISVariables& v)
        : plan_(v.Export && v.Export->BaseRegions ? &*v.Export->BaseRegions : nullptr) {}
    // Whether the plan skips the next feature of the cursor; stops on a feature the plan
    // does not know.
    bool nextSkipped() {
        const std::int32_t ordinal = ordinal_++;
        if (!plan_) {
            return false;
        }
        if (ordinal >= plan_->FeatureCount) {
            baseLayerChanged();
        }
        if (next_ < plan_->Skipped.size() && plan_->Skipped[next_] == ordinal) {
            ++next_;
            return true;
        }
        return false;
    }
    // a.xml's own test of the feature must give what the plan says.
    void confirm(bool planSkips, bool usable) const {
        if (plan_ && planSkips == usable) {
            baseLayerChanged();
        }
    }
    // At the cursor's end: every planned feature was seen.
    void finish() const {
        if (plan_ && ordinal_ != plan_->FeatureCount) {
            baseLayerChanged();
        }
    }

private:
    const BaseRegionPlan* plan_;
    std::int32_t ordinal_ = 0;
    std::size_t next_ = 0;
};

void writeBaseLayer(WriterFrame& w) {
    ArcGISVariables& v = w.vars();
    const Step1Data& base = v.BaseLayer;
    RequireExportFrame(v);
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
    PlanWalk plan(v);
    std::string name;
    while (std::shared_ptr<host::Feature> feature = v.CurrentFeatureCursor->next()) {
        v.CurrentFeature = feature;
        const bool planSkips = plan.nextSkipped();
        name.clear();
        appendFieldText(name, *feature, nameField.index(fields.get()), point);
        std::shared_ptr<host::Geometry> shape = feature->shape();
        if (!shape || shape->isEmpty()) {
            plan.confirm(planSkips, false);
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

        const bool usable = appendRegionShape(line, v, coords, shape);
        plan.confirm(planSkips, usable);
        if (!usable) {
            w.skip("base polygon", name);
            w.step();
            continue;
        }
        line += "</r>";
        w.writeLine(line);
        w.step();
    }
    plan.finish();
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
    RequireExportFrame(v);
    w.addStartLine();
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
            const std::int16_t field = FindFieldIndexByName(fieldName, fields.get());
            bool first = true;
            // Value k belongs to region k of a.xml: the features it skips have no value here.
            PlanWalk plan(v);
            // A new search per field, for that field's values alone; the line is written only
            // once every value was read. Only numbers, always with ".": with a comma a value
            // could not be told from two, and a text could hold one.
            const int wanted[] = {field};
            std::unique_ptr<host::FeatureCursor> cursor =
                v.CurrentFeatureClass->searchValues(wanted);
            while (std::shared_ptr<host::Feature> feature = cursor->next()) {
                if (plan.nextSkipped()) {
                    continue;
                }
                if (!first) {
                    line += ',';
                }
                first = false;
                appendFieldNumber(line, *feature, field);
            }
            plan.finish();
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

BaseRegionPlan DecideBaseRegions(ArcGISVariables& v) {
    FindFeatureLayer(v, v.BaseLayer.LayerId, v.BaseLayer.LayerName);
    std::unique_ptr<host::FeatureCursor> cursor = v.CurrentFeatureClass->search();
    ReadLayerSpatialRef(v);
    BaseRegionPlan plan;
    CoordinateWriter coords(v);
    std::string scratch;  // the shape's text is built as a.xml builds it, then dropped
    while (std::shared_ptr<host::Feature> feature = cursor->next()) {
        scratch.clear();
        if (!appendRegionShape(scratch, v, coords, feature->shape())) {
            plan.Skipped.push_back(plan.FeatureCount);
        }
        if (plan.FeatureCount == INT32_MAX) {
            throw ConversionError("the base layer has too many features");
        }
        ++plan.FeatureCount;
    }
    return plan;
}

void WriteBaseLayerXml(ConverterContext& context) {
    WriterFrame::Run(context, BaseLayerTexts, writeBaseLayer);
}

void WriteAttributeGroupsXml(ConverterContext& context) {
    WriterFrame::Run(context, AttributeTexts, writeAttributeGroups);
}

}  // namespace qv
