// a.xml (the base layer's regions) and the "b" files (the attribute groups' values).

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// Data that changed since the export's plan was made (an edit, a file cut short) would put
// values beside the wrong regions: the writer stops instead.
[[noreturn]] void baseLayerChanged() {
    throw ExportCause("The base layer changed during the export.");
}

const BaseRegionPlan* planOf(const ArcGISVariables& v) {
    return v.Export && v.Export->BaseRegions ? &*v.Export->BaseRegions : nullptr;
}

// Whether the feature is the one at `next` of the plan's ids.
bool isNext(const std::vector<std::int64_t>& ids, std::size_t next, std::int64_t id) {
    return next < ids.size() && ids[next] == id;
}

// a.xml's features held against the plan: the features it writes must be the plan's regions
// and the ones it skips the plan's skipped features, each in the plan's order. Without a plan
// (a writer run on its own, outside an export) there is nothing to hold them against.
class PlanCheck {
public:
    explicit PlanCheck(const ArcGISVariables& v) : plan_(planOf(v)) {}
    // The feature that a.xml writes as its next region, or skips.
    void confirm(const host::Feature& feature, bool region) {
        if (!plan_) {
            return;
        }
        const std::vector<std::int64_t>& ids = region ? plan_->RegionIds : plan_->SkippedIds;
        std::size_t& next = region ? regions_ : skipped_;
        if (!isNext(ids, next++, feature.id())) {
            baseLayerChanged();
        }
    }
    // At the cursor's end: every planned feature was seen.
    void finish() const {
        if (plan_ &&
            (regions_ != plan_->RegionIds.size() || skipped_ != plan_->SkippedIds.size())) {
            baseLayerChanged();
        }
    }

private:
    const BaseRegionPlan* plan_;
    std::size_t regions_ = 0;
    std::size_t skipped_ = 0;
};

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
    FieldLookup nameField(base.NameField);
    FieldLookup urlField(base.UrlField);
    CoordinateWriter coords(v);
    PlanCheck plan(v);
    std::string name;
    while (std::shared_ptr<host::Feature> feature = v.CurrentFeatureCursor->next()) {
        v.CurrentFeature = feature;
        name.clear();
        appendFieldText(name, *feature, nameField.index(fields.get()), point);
        std::shared_ptr<host::Geometry> shape = feature->shape();
        if (!shape || shape->isEmpty()) {
            plan.confirm(*feature, false);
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
        plan.confirm(*feature, usable);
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

// The values of one field after another, each appended to its line in a.xml's region order:
// value k is the value of region k, whatever order the field's search gives. While the
// features come in the plan's order (the common case) each value goes straight into the line;
// from the first one out of that order on, the values wait in their regions' places, found by
// the features' ids, and join the line at the end. Without a plan (a writer run on its own,
// outside an export) every feature gives a value, in the search's order.
class RegionValues {
public:
    explicit RegionValues(const ArcGISVariables& v) : plan_(planOf(v)) {}

    // Starts a field's values at the end of `line`.
    void begin(std::string& line) {
        line_ = &line;
        written_ = 0;
        skipped_ = 0;
        waiting_ = false;
    }

    void add(const host::Feature& feature, std::int16_t field) {
        if (!plan_) {
            append(feature, field);
            return;
        }
        const std::int64_t id = feature.id();
        if (!waiting_) {
            if (isNext(plan_->RegionIds, written_, id)) {
                append(feature, field);
                return;
            }
            if (isNext(plan_->SkippedIds, skipped_, id)) {
                ++skipped_;
                return;
            }
            wait();
        }
        place(id, feature, field);
    }

    // At the search's end: every region got its value, every skipped feature was seen.
    void finish() {
        if (!plan_) {
            return;
        }
        if (waiting_) {
            for (const Place& place : places_) {
                if (place.begin == Empty) {
                    baseLayerChanged();
                }
                separate();
                line_->append(texts_, place.begin, place.end - place.begin);
            }
        }
        if (written_ != plan_->RegionIds.size() || skipped_ != plan_->SkippedIds.size()) {
            baseLayerChanged();
        }
    }

private:
    static constexpr std::size_t Empty = std::string::npos;
    struct Place {
        std::size_t begin = Empty;  // the value's text in texts_, Empty until it came
        std::size_t end = 0;
    };
    static constexpr std::int32_t Skipped = -1;  // the region of a feature a.xml skips

    void separate() {
        if (written_++ > 0) {
            *line_ += ',';
        }
    }
    void append(const host::Feature& feature, std::int16_t field) {
        separate();
        appendFieldNumber(*line_, feature, field);
    }

    // The regions not written yet wait for their values.
    void wait() {
        waiting_ = true;
        if (regionOf_.empty()) {
            const std::vector<std::int64_t>& regions = plan_->RegionIds;
            regionOf_.reserve(regions.size() + plan_->SkippedIds.size());
            for (std::size_t k = 0; k < regions.size(); ++k) {
                regionOf_.emplace_back(regions[k], static_cast<std::int32_t>(k));
            }
            for (const std::int64_t id : plan_->SkippedIds) {
                regionOf_.emplace_back(id, Skipped);
            }
            std::sort(regionOf_.begin(), regionOf_.end());
        }
        places_.assign(plan_->RegionIds.size() - written_, Place{});
        texts_.clear();
    }

    // A feature the plan does not know, or a region's second value, means other data.
    void place(std::int64_t id, const host::Feature& feature, std::int16_t field) {
        const auto found =
            std::lower_bound(regionOf_.begin(), regionOf_.end(), std::pair{id, Skipped});
        if (found == regionOf_.end() || found->first != id) {
            baseLayerChanged();
        }
        if (found->second == Skipped) {
            ++skipped_;
            return;
        }
        const auto region = static_cast<std::size_t>(found->second);
        if (region < written_ || places_[region - written_].begin != Empty) {
            baseLayerChanged();
        }
        Place& place = places_[region - written_];
        place.begin = texts_.size();
        appendFieldNumber(texts_, feature, field);
        place.end = texts_.size();
    }

    const BaseRegionPlan* plan_;
    std::string* line_ = nullptr;
    std::size_t written_ = 0;  // values in the line
    std::size_t skipped_ = 0;  // skipped features seen
    bool waiting_ = false;
    // Once features came out of order: the region of every feature of the plan, by id.
    std::vector<std::pair<std::int64_t, std::int32_t>> regionOf_;
    std::vector<Place> places_;  // region written_ + i at i
    std::string texts_;          // the waiting values' texts
};

void writeAttributeGroups(WriterFrame& w) {
    ArcGISVariables& v = w.vars();
    const Step1Data& base = v.BaseLayer;
    const int groupCount = base.AttributeGroupCount();
    if (groupCount <= 0) {
        return;
    }
    RequireExportFrame(v, base.LayerId, base.LayerName);
    w.addStartLine();
    RegionValues values(v);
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
            // Value k belongs to region k of a.xml: the features it skips have no value here.
            // A new search per field, for that field's values alone; the line is written only
            // once every value was read. Only numbers, always with ".": with a comma a value
            // could not be told from two, and a text could hold one.
            const int wanted[] = {field};
            std::unique_ptr<host::FeatureCursor> cursor =
                v.CurrentFeatureClass->searchValues(wanted);
            values.begin(line);
            while (std::shared_ptr<host::Feature> feature = cursor->next()) {
                values.add(*feature, field);
            }
            values.finish();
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
        if (plan.RegionIds.size() + plan.SkippedIds.size() == INT32_MAX) {
            throw ConversionError("the base layer has too many features");
        }
        scratch.clear();
        const bool region = appendRegionShape(scratch, v, coords, feature->shape());
        (region ? plan.RegionIds : plan.SkippedIds).push_back(feature->id());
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
