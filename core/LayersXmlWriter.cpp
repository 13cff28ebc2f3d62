// layers.xml, the project file: the coordinate frame of the whole export, the globals, one
// "l" element per layer the viewer shows and one "g" element per optional group. It runs
// first because it fixes the frame and the FileNumber of every optional-group layer, which
// the later writers read.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ConvertionLogForm.h"
#include "core/Export.h"
#include "core/ExportSupport.h"
#include "core/Inventory.h"
#include "core/NumberText.h"
#include "core/ProjectFileText.h"
#include "core/Settings.h"
#include "core/XmlText.h"

namespace qv {

namespace {

const WriterTexts kLayersXmlTexts{
    "Writing layers.xml file ... ",
    "Writing layers.xml file ... completed. Please wait as map layers are converted to XML.",
    "Error writing layers.xml file!",
    true,
};

// A record colour that was never read or chosen has no components to write.
void appendColour(std::string& out, const Colour& colour) {
    // Throwing here, and not leaving the place empty, keeps the comma-separated parts of a rend
    // text in their positions.
    if (!colour) {
        throw ConversionError("a layer colour is not set");
    }
    out += MakeColorText(*colour);
}

// border "," width ",0," fill "," opacity: the base layer, background polygons, area layers.
template <class Record>
void appendAreaRend(std::string& out, const Record& record) {
    appendColour(out, record.BorderColor);
    out += ',';
    appendInvariant(out, record.LineWidth);
    out += ",0,";
    appendColour(out, record.FillColor);
    out += ',';
    appendEscapedXml(out, record.Opacity);  // list texts; escaped all the same
}

// Two parts, colour and width, serve both the Foreground and the optional line layers, since
// writeLayerKind gets this one function for both.
void appendLineRend(std::string& out, const LineLayer& layer) {
    appendColour(out, layer.LineColor);
    out += ',';
    appendInvariant(out, layer.LineWidth);
}

// Kinds 0 and 1 are drawn shapes: form, size, fill, border, width. The fill stands before the
// border here, the reverse of appendAreaRend. Any other SymbolKind takes the image branch and
// yields just the file and the size, so a new drawn kind needs its own case above the else.
void appendPointRend(std::string& out, const PointLayer& layer) {
    if (layer.SymbolKind == 0 || layer.SymbolKind == 1) {
        out += layer.SymbolKind == 0 ? "oval," : "rect,";
        // The cast names the 64-bit overload. A narrower integer would convert equally well to
        // int64_t, double and float, and the call would be ambiguous.
        appendInvariant(out, static_cast<std::int64_t>(layer.SizeStep));
        out += ',';
        appendColour(out, layer.FillColor);
        out += ',';
        appendColour(out, layer.BorderColor);
        out += ',';
        appendInvariant(out, layer.LineWidth);
    } else {
        appendEscapedXml(out, layer.ImageFile);
        out += ',';
        appendInvariant(out, static_cast<std::int64_t>(layer.SizeStep));
    }
}

// The interval count is a list text; anything that is no number fails the writer.
double intervalCountValue(const std::string& text) {
    // Only spaces are trimmed, so a tab makes the text fail below. For " +5 " first is 1 and last
    // is 2, which leaves "+5" to parse. A text of spaces alone has no first position and must be
    // refused before the pointers are formed.
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    if (first == std::string::npos) {
        throw ConversionError("the interval count is empty");
    }
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars takes a leading minus but no leading plus, so the plus is stepped over by hand.
    if (*begin == '+') {
        ++begin;
    }
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    // Comparing ptr with end refuses a text that merely starts with a number, such as "5 classes"
    // or "5,5". The isfinite test is needed because from_chars also reads "inf" and "nan".
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        throw ConversionError("the interval count is no number: " + text);
    }
    return value;
}

// The scaled difference of an image corner, rounded with halves to the even neighbour.
double imageCorner(double difference, double scale) {
    // With 0 decimals the result is whole: a difference of 1.25 at scale 2 is 2.5 and becomes 2,
    // while 1.75 at scale 2 is 3.5 and becomes 4.
    return RoundHalfEven(difference * scale, 0);
}

// A chosen layer's extent in the map's spatial reference; one that cannot be projected into
// it ends the writer with a cause that names the layer.
host::Envelope areaInMap(const host::Layer& layer, const std::string& layerName) {
    try {
        return layer.areaOfInterest();
    } catch (const host::ProjectionError&) {
        throw ExportCause("The extent of layer \"" + layerName +
                          "\" cannot be projected into the map's spatial reference.");
    }
}

// Each loop below that calls frame_.step() once per item has its term in this sum, so a new loop
// with steps needs a term too. Servers and local images are both counted, although UseLocalImages
// lets only one of them be written; the steps taken can therefore stay under the total.
std::int32_t progressTotal(const ArcGISVariables& vars) {
    std::int32_t total = std::int32_t{vars.Background.LocalImageCount()} +
                         vars.Background.PolygonCount() + vars.BaseLayer.AttributeGroupCount() +
                         vars.Background.ServiceCount() + 6;
    for (const auto& group : vars.AreaLayers.Groups) {
        total += group.LayerCount();
    }
    for (const auto& group : vars.LineLayers.Groups) {
        total += group.LayerCount();
    }
    for (const auto& group : vars.PointLayers.Groups) {
        total += group.LayerCount();
    }
    return total;
}

class LayersXml {
public:
    explicit LayersXml(WriterFrame& frame) : frame_(frame), vars_(frame.vars()) {}

    void write() {
        frame_.beginRange(progressTotal(vars_));
        frame_.addStartLine(false);
        frame_.createFile("layers.xml");
        frame_.writeLine(R"(<project><globals ext="" lt="default">)");
        // Has to run before the lines that follow: writeExtentLines and writeLocalImage
        // dereference MapExtent, and writeOptionLines dereferences MapSpatialRef.
        fixCoordinateFrame();
        writeExtentLines();
        writeOptionLines();
        writeImageServers();
        frame_.writeLine("</globals>");
        writeBaseLayer();
        // The counterpart of the test in writeImageServers, which returns at once when local
        // images are used. The background polygons depend on this flag as well, because
        // writeBackground is the one place that writes them.
        if (vars_.Background.UseLocalImages) {
            writeBackground();
        }
        writeAreaLayers();
        writeLineLayers();
        writePointLayers();
        // Comes after the three layer writers because it lists the FileNumber values that they
        // assign.
        writeGroups();
        frame_.writeLine("</project>");
        frame_.closeFile();
        frame_.endRange();
        frame_.completeReplacingLastLine();
        // The flag is set last, after the file is closed and the log line replaced, so a failure
        // in an earlier step never sets it. Export may be null, in which case there is no record
        // to mark.
        if (vars_.Export) {
            vars_.Export->LayersXmlWritten = true;
        }
    }

private:
    void fixCoordinateFrame() {
        const Step6Data& options = vars_.ProjectOptions;
        if (options.MapExtentLayerId.empty()) {
            // Page 6 selects the base layer's row; no row is selected when the base layer had
            // left the map before, and what became of it is the cause.
            RequireChosenLayer(vars_, vars_.BaseLayer.LayerId, vars_.BaseLayer.LayerName);
        }
        // RequireChosenLayer has failed already when there is no focused map.
        auto layer = RequireChosenLayer(vars_, options.MapExtentLayerId, options.MapExtentLayer);
        const auto& map = *vars_.FocusMap;
        vars_.CurrentFeatureLayer = layer->asFeatureLayer();
        if (!vars_.CurrentFeatureLayer) {
            throw host::HostError("the map extent layer is no feature layer");
        }
        vars_.MapExtent = areaInMap(*layer, options.MapExtentLayer);
        vars_.MapSpatialRef = map.spatialReference();
        if (!vars_.MapSpatialRef) {
            throw host::HostError("the map has no spatial reference");
        }

        const auto& extent = *vars_.MapExtent;
        const double width = extent.Width();
        const double height = extent.Height();
        const double smaller = width < height ? width : height;
        const auto scale = CoordScaleForSide(smaller);
        if (!scale) {
            // A point or a line of features (or an empty extent) has no scale.
            throw ConversionError("the map extent has no area");
        }
        vars_.CoordScale = *scale;
        vars_.CoordOffsetX = vars_.CoordScale * extent.XMin;
        vars_.CoordOffsetY = vars_.CoordScale * extent.YMin;
        frame_.setProgress(2);
    }

    void writeExtentLines() {
        const auto& extent = *vars_.MapExtent;
        const double scale = vars_.CoordScale;
        auto& line = frame_.newLine();
        line += "<inicoor><x>";
        // Whole units, cut downwards: a width of 12.75 at scale 10 is 127.5 and is written as 127.
        appendInvariant(line, std::floor(extent.Width() * scale));
        line += "</x><y>";
        appendInvariant(line, std::floor(extent.Height() * scale));
        line += "</y></inicoor>";
        frame_.writeLine(line);

        // The later writers subtract the unrounded offsets, not these floored values.
        auto& shift = frame_.newLine();
        shift += "<shift><x>";
        // floor goes towards minus infinity, also below zero: XMin -3.25 at scale 10 is -32.5 and
        // is written as -33.
        appendInvariant(shift, std::floor(extent.XMin * scale));
        shift += "</x><y>";
        appendInvariant(shift, std::floor(extent.YMin * scale));
        shift += "</y></shift>";
        frame_.writeLine(shift);

        auto& factor = frame_.newLine();
        factor += "<factor>";
        appendInvariant(factor, scale);
        factor += "</factor>";
        frame_.writeLine(factor);

        auto& disp = frame_.newLine();
        disp += "<disp><wid>650</wid><hei>";
        // The display is 650 wide and its height follows the shape of the extent: 200 by 100 gives
        // 325. A width of 0 would make the quotient infinite or NaN, which appendInvariant refuses
        // with a ConversionError.
        appendInvariant(disp, std::floor(extent.Height() / extent.Width() * 650));
        disp += "</hei><left>0</left><top>40</top></disp>";
        frame_.writeLine(disp);

        frame_.writeLine("<leg><left>10</left><wid>40</wid><hei>5</hei><textoffset>3</textoffset>");
        frame_.writeLine("<vertpad>18</vertpad><boxwid>240</boxwid></leg>");
    }

    void writeOptionLines() {
        const auto& options = vars_.ProjectOptions;
        auto& header = frame_.newLine();
        header += "<header><txt>";
        // Title, logo file, annotation and opacity are free strings and go through the escaper, so
        // that a "&" or "<" in them cannot break the elements around them.
        appendEscapedXml(header, options.MapTitle);
        header += "</txt><flag>";
        appendInvariant(header, static_cast<std::int64_t>(options.AppearanceIndex));
        header += "</flag><icon>";
        appendEscapedXml(header, options.LogoFile);
        header += "</icon><exi>main.htm</exi></header>";
        frame_.writeLine(header);

        auto& annot = frame_.newLine();
        annot += "<annot>";
        appendEscapedXml(annot, options.Annotation);
        annot += "</annot>";
        frame_.writeLine(annot);

        auto& visib = frame_.newLine();
        visib += "<visib><leg>";
        appendInvariant(visib, static_cast<std::int64_t>(options.LegendVisible));
        visib += "</leg><anno>";
        appendInvariant(visib, static_cast<std::int64_t>(options.AnnotationVisible));
        visib += "</anno><labl>";
        appendInvariant(visib, static_cast<std::int64_t>(options.LabelsVisible));
        visib += "</labl><speak>";
        appendInvariant(visib, static_cast<std::int64_t>(options.SpeechEnabled));
        visib += "</speak><opac>";
        appendEscapedXml(visib, options.ObjectOpacity);
        visib += "</opac></visib>";
        frame_.writeLine(visib);

        // The projection kind and the zone are both taken from this one name, so they describe the
        // same system. The proj id is a constant and does not follow the map.
        const std::string refName = vars_.MapSpatialRef->name();
        auto& proj = frame_.newLine();
        proj += R"(<proj id="4326"><typ>)";
        proj += GetProjectionKind(refName);
        proj += "</typ><zon>";
        // The zone is a piece of the host's name for the system, which may hold "&" or "<".
        appendEscapedXml(proj, GetUtmZone(refName));
        proj += "</zon></proj>";
        frame_.writeLine(proj);

        auto& opts = frame_.newLine();
        opts += "<opts><numint>";
        // The text is parsed and written afresh, so " +5 " goes out as 5 and "5.50" as 5.5. A text
        // that is no number ends the writer here, when the file has already been begun.
        appendInvariant(opts, intervalCountValue(options.IntervalCount));
        opts += "</numint><method>";
        appendInvariant(opts, static_cast<std::int64_t>(options.ClassMethodIndex));
        opts += "</method></opts>";
        frame_.writeLine(opts);

        frame_.writeLine(
            "<colorlist>#FFFF99,#FFFF33,#FFCC33,#FF9900,#FF6600,#FF3300,#CC3300,#990000,#660000"
            "</colorlist>");
        auto& clrs = frame_.newLine();
        clrs += "<clrs>";
        clrs += PaletteText(options.ColorPaletteIndex);
        clrs += "</clrs>";
        frame_.writeLine(clrs);
        frame_.setProgress(3);
    }

    void writeImageServers() {
        const auto& background = vars_.Background;
        // No element at all is written in these cases, not an empty one. A background with local
        // images leaves its services unused.
        if (background.UseLocalImages || background.ServiceCount() < 1) {
            return;
        }
        // The position of the first default service, counted from 1; 0 means that none is marked.
        // With flags false, true, true the loop stops at the second and writes 2.
        std::int64_t defaultService = 0;
        for (std::size_t i = 0; i < background.ImageServices.size(); ++i) {
            if (background.ImageServices[i].IsDefault) {
                defaultService = static_cast<std::int64_t>(i) + 1;
                break;
            }
        }
        auto& open = frame_.newLine();
        open += R"(<imageservers imageScript="http://)";
        appendEscapedXml(open, ScriptHost());  // a setting: never lets a quote end the value
        open += R"(/asp/getmap.asp" isdefault=")";
        appendInvariant(open, defaultService);
        open += R"(">)";
        frame_.writeLine(open);

        for (const auto& service : background.ImageServices) {
            auto& is = frame_.newLine();
            is += R"(<is type=")";
            is += service.ServiceType == 0 ? "ArcIMS" : "WMS";
            is += R"(" name=")";
            appendEscapedXml(is, service.ServiceCaption);
            is += R"(">)";
            frame_.writeLine(is);
            for (const auto& server : service.Servers) {
                writeServerComponent(server, service.ServiceType == 1);
            }
            frame_.writeLine("</is>");
            frame_.step();
        }
        frame_.writeLine("</imageservers>");
    }

    // Only a WMS service (type 1) names an image format.
    void writeServerComponent(const ServerComponent& server, bool wms) {
        constexpr std::string_view scheme = "http://";
        std::string_view host = server.Host;
        if (host.starts_with(scheme)) {
            host.remove_prefix(scheme.size());
        }
        auto& part = frame_.newLine();
        part += R"(<is_part host=")";
        appendEscapedXml(part, host);
        part += R"(" service=")";
        appendEscapedXml(part, server.ServiceName);
        part += R"(" proj="4326")";
        // An empty layer list leaves the attribute out altogether, as an empty legend does further
        // down.
        if (!server.ServerLayers.empty()) {
            part += R"( layers=")";
            appendEscapedXml(part, server.ServerLayers);
            part += '"';
        }
        part += R"( opacity=")";
        appendEscapedXml(part, server.Opacity);  // typed by the user: a quote must not end it
        part += '"';
        if (wms) {
            part += R"( format=")";
            appendEscapedXml(part, server.ImageFormat);
            // The ampersands are written as entities because this literal bypasses the escaper; an
            // XML reader gets "&Styles=&transparent=TRUE" as the value.
            part += R"(" other="&amp;Styles=&amp;transparent=TRUE")";
        }
        if (!server.Legend.empty()) {
            part += R"( legend=")";
            appendEscapedXmlUrl(part, server.Legend);
            part += '"';
        }
        part += "/>";
        frame_.writeLine(part);
    }

    void writeBaseLayer() {
        const auto& base = vars_.BaseLayer;
        // The number of regions a.xml will hold, not the count taken when the layer was
        // chosen: features without a usable shape get none, and the data may have changed.
        const std::int32_t regionCount = CountBaseRegions(vars_);
        if (vars_.Export) {
            vars_.Export->BaseRegionCount = regionCount;
        }
        auto& line = frame_.newLine();
        line += R"(<l lt="base"><s>a</s><n>)";
        appendInvariant(line, static_cast<std::int64_t>(regionCount));
        line += "</n><rend>";
        appendAreaRend(line, base);
        line += "</rend>";
        frame_.writeLine(line);
        for (std::size_t i = 0; i < base.AttributeGroups.size(); ++i) {
            auto& group = frame_.newLine();
            group += "<v><name>";
            appendEscapedXml(group, base.AttributeGroups[i].GroupName);
            group += "</name><s>b";
            appendInvariant(group, static_cast<std::int64_t>(i));
            group += "</s></v>";
            frame_.writeLine(group);
            frame_.step();
        }
        frame_.writeLine("</l>");
    }

    void writeBackground() {
        const auto& background = vars_.Background;
        // Polygons come first, named "d0", "d1" by position, and the images follow; both lists
        // keep their stored order.
        for (std::size_t i = 0; i < background.Polygons.size(); ++i) {
            auto& line = frame_.newLine();
            line += R"(<l lt="backr"><s>d)";
            appendInvariant(line, static_cast<std::int64_t>(i));
            line += "</s><rend>";
            appendAreaRend(line, background.Polygons[i]);
            line += "</rend></l>";
            frame_.writeLine(line);
            frame_.step();
        }
        for (std::size_t i = 0; i < background.LocalImageNames.size(); ++i) {
            const std::string& imageName = background.LocalImageNames[i];
            // The id list may be shorter than the name list. An image without an id passes an
            // empty string, which leaves FindChosenLayer just the name to go by.
            writeLocalImage(imageName, i < background.LocalImageIds.size()
                                           ? background.LocalImageIds[i]
                                           : std::string());
            frame_.step();
        }
    }

    void writeLocalImage(const std::string& imageName, const std::string& imageId) {
        auto layer = RequireChosenLayer(vars_, imageId, imageName);
        vars_.CurrentRasterLayer = layer->asRasterLayer();
        if (!vars_.CurrentRasterLayer) {
            throw host::HostError("the layer found for the image " + imageName +
                                  " is no raster layer");
        }
        const auto area = areaInMap(*layer, imageName);
        const auto& extent = *vars_.MapExtent;
        const double scale = vars_.CoordScale;
        auto& line = frame_.newLine();
        line += R"(<l lt="backr"><s>)";
        appendEscapedXml(
            line, fso::FileSystemObject::GetFileName(vars_.CurrentRasterLayer->dataFilePath()));
        line += "</s><rend>image,";
        appendInvariant(line, imageCorner(area.XMin - extent.XMin, scale));
        line += ',';
        appendInvariant(line, imageCorner(area.YMin - extent.YMin, scale));
        line += ',';
        appendInvariant(line, imageCorner(area.XMax - extent.XMin, scale));
        line += ',';
        appendInvariant(line, imageCorner(area.YMax - extent.YMin, scale));
        line += "</rend></l>";
        frame_.writeLine(line);
    }

    // The Foreground layers are named by their position; the optional-group layers get a
    // running FileNumber per kind, which names their files in the later writers.
    template <class Groups, class AppendRend>
    void writeLayerKind(Groups& groups, std::string_view foregroundType,
                        std::string_view foregroundFile, std::string_view optionalType,
                        std::string_view optionalFile, AppendRend appendRend) {
        // front() below needs at least one group. Group 0 is the Foreground group; the groups from
        // 1 on are the optional ones.
        if (groups.empty()) {
            return;
        }
        const auto& foreground = groups.front().Layers;
        // These layers get neither an id nor a name element, and their FileNumber is not touched;
        // the position alone makes the file name, as in "fr0".
        for (std::size_t i = 0; i < foreground.size(); ++i) {
            auto& line = frame_.newLine();
            line += R"(<l lt=")";
            line += foregroundType;
            line += R"("><s>)";
            line += foregroundFile;
            appendInvariant(line, static_cast<std::int64_t>(i));
            line += "</s><rend>";
            appendRend(line, foreground[i]);
            line += "</rend></l>";
            frame_.writeLine(line);
            frame_.step();
        }
        // The number runs on across the groups of a kind and is not reset: with two optional
        // groups of 2 and 3 layers, the first gets 0 and 1 and the second 2, 3 and 4. Each call
        // starts again at 0, so the prefix in optionalFile keeps the kinds apart.
        std::int32_t n = 0;
        for (std::size_t g = 1; g < groups.size(); ++g) {
            for (auto& layer : groups[g].Layers) {
                // FileNumber is 16-bit: a wrapped number would name another layer's file.
                if (n > INT16_MAX) {
                    // Numbers 0 to 32767 fit, which allows 32768 layers of one kind; the next one
                    // stops here before its FileNumber is set.
                    throw ConversionError("too many optional-group layers of one kind");
                }
                // Stored in the layer itself, which is why Groups is taken by non-const reference.
                // The same number goes into the file name and the id element below.
                layer.FileNumber = static_cast<std::int16_t>(n);
                auto& line = frame_.newLine();
                line += R"(<l lt=")";
                line += optionalType;
                line += R"("><s>)";
                line += optionalFile;
                appendInvariant(line, static_cast<std::int64_t>(n));
                line += "</s><id>";
                appendInvariant(line, static_cast<std::int64_t>(n));
                line += "</id><name>";
                appendEscapedXml(line, layer.MenuName);
                line += "</name><rend>";
                appendRend(line, layer);
                line += "</rend></l>";
                frame_.writeLine(line);
                ++n;
                frame_.step();
            }
        }
    }

    void writeAreaLayers() {
        // appendAreaRend is a template, so its bare name cannot be deduced as the callable; the
        // lambda fixes the record type. The line and point versions are plain functions and can be
        // passed by name.
        writeLayerKind(
            vars_.AreaLayers.Groups, "forer", "fr", "region", "r",
            [](std::string& out, const AreaLayer& layer) { appendAreaRend(out, layer); });
    }
    void writeLineLayers() {
        writeLayerKind(vars_.LineLayers.Groups, "forel", "fl", "line", "l", appendLineRend);
    }
    void writePointLayers() {
        writeLayerKind(vars_.PointLayers.Groups, "forep", "fp", "point", "p", appendPointRend);
    }

    template <class Groups>
    void writeGroupLines(const Groups& groups, std::string_view groupType) {
        // Starts at 1 because the Foreground group has no menu entry of its own here. An empty
        // list writes nothing, and a group without layers gets an empty ids element.
        for (std::size_t g = 1; g < groups.size(); ++g) {
            auto& line = frame_.newLine();
            line += R"(<g gt=")";
            line += groupType;
            line += R"("><name>)";
            appendEscapedXml(line, groups[g].GroupName);
            line += "</name><ids>";
            bool first = true;
            for (const auto& layer : groups[g].Layers) {
                if (!first) {
                    line += ',';
                }
                first = false;
                // The ids repeat the numbers from writeLayerKind: for groups of 2 and 3 layers the
                // two lists read "0,1" and "2,3,4".
                appendInvariant(line, static_cast<std::int64_t>(layer.FileNumber));
            }
            line += "</ids></g>";
            frame_.writeLine(line);
        }
    }

    // Point groups first, then line groups, then area groups: the reverse of the layers.
    void writeGroups() {
        // File numbers start at 0 in each kind, so an id is unique only together with the gt value
        // given here.
        writeGroupLines(vars_.PointLayers.Groups, "point");
        frame_.step();
        writeGroupLines(vars_.LineLayers.Groups, "line");
        frame_.step();
        writeGroupLines(vars_.AreaLayers.Groups, "region");
    }

    WriterFrame& frame_;
    // Refers to the state shared with the later writers, so what is stored here outlives this
    // object.
    ArcGISVariables& vars_;
};

}  // namespace

// Run calls the lambda with the frame, and the LayersXml object lives for that one call.
void WriteLayersXml(ConverterContext& context) {
    WriterFrame::Run(context, kLayersXmlTexts,
                     [](WriterFrame& frame) { LayersXml(frame).write(); });
}

}  // namespace qv
