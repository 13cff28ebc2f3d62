#pragma once

// The writer frame that all seven writers share:
//  - run() is the error trap: HostError, FsoError, ConversionError (any std::exception)
//    take the writer's error path (error line, repaint, bar hidden unless the writer keeps
//    it); an FsoError, ExportCause or host::SearchError adds its cause as a line below the
//    error line ("Permission denied: /home/user/web/layers.xml"); MessageBoxExit shows its
//    message and ends the writer without a log line. The file in hand is released unclosed
//    and keeps what was written.
//  - createFile() makes ProjectOptions.ProjectFolder + "/" + name (the separator only when
//    the folder is not empty and has none) and writes the XML declaration; a path that
//    exists and is no regular file (folder, FIFO, device) is refused at once.
//  - each line is built in one reused buffer (newLine()) and written once (writeLine()).
//  - the progress protocol (beginRange, step, endRange) and the log-line protocol
//    (addStartLine, complete) as the log window shows them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/ConverterContext.h"
#include "platform/fso/FileSystemObject.h"

namespace qv {

class ConvertionLogForm;

// The first line of every output file.
inline constexpr std::string_view XmlDeclaration = R"(<?xml version="1.0" encoding="iso-8859-1"?>)";

// The fixed log texts of one writer.
struct WriterTexts {
    std::string_view startLine;
    std::string_view completionLine;
    std::string_view errorLine;
    bool hideBarOnError = true;  // false only for the attribute writer
};

// Thrown by a writer when a layer offers no field list: run() shows the text in a message box
// (OK, no title of its own) and ends the writer; no log line, the bar unchanged.
struct MessageBoxExit {
    std::string text;
};

// Thrown by a writer that cannot go on for a reason the user can mend (a chosen layer that is
// gone from the map, for example): run() takes the error path and adds what() as one more log
// line below the writer's error line, so the log says why.
struct ExportCause : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ProjectFolder followed by the file name, with a "/" between them when the folder is not
// empty and does not end in one.
std::string OutputPath(const std::string& projectFolder, std::string_view fileName);

class WriterFrame {
public:
    WriterFrame(ConverterContext& context, const WriterTexts& texts);
    ~WriterFrame();
    WriterFrame(const WriterFrame&) = delete;
    WriterFrame& operator=(const WriterFrame&) = delete;

    ConverterContext& context() const { return context_; }
    ArcGISVariables& vars() const { return context_.vars; }
    ConvertionLogForm& log() const;

    // The error trap around the writer's body; never lets a failure escape.
    void run(const std::function<void()>& body);
    // Convenience: a frame for one writer run.
    static void Run(ConverterContext& context, const WriterTexts& texts,
                    const std::function<void(WriterFrame&)>& body);

    // --- Output file ---------------------------------------------------------------------
    // Creates the file (replacing one of that name) and writes the XML declaration. The file
    // in hand before, if any was not closed, is released as written.
    void createFile(std::string_view fileName);
    const std::string& fileName() const { return fileName_; }
    // The cleared line buffer; build the line in it, then writeLine(line).
    std::string& newLine() {
        line_.clear();
        return line_;
    }
    void writeLine(std::string_view line);
    // Closes the file in hand (a full disk surfaces here as FsoError).
    void closeFile();

    // --- Progress ------------------------------------------------------------------------
    // Minimum 1, maximum total, bar visible, value its minimum read back; counter 1.
    void beginRange(std::int32_t total);
    // Counter + 1, shown on the bar.
    void step();
    // Shows `value` on the bar and makes it the counter (layers.xml sets 2 and 3).
    void setProgress(std::int32_t value);
    // The bar at the range's total.
    void endRange();
    std::int32_t counter() const { return counter_; }
    std::int32_t total() const { return total_; }

    // --- Log lines -----------------------------------------------------------------------
    // Adds the start line at the end of the log (repaints unless told not to).
    void addStartLine(bool repaint = true);
    bool startLineAdded() const { return startIndex_ >= 0; }
    // Removes the own start line, wherever it stands, adds the completion line, repaints.
    void complete();
    // Removes the last line of the log instead (layers.xml's own rule), then as complete().
    void completeReplacingLastLine();
    // Skip line for a feature (LogConversionError with this file's name).
    void skip(std::string_view kind, std::string_view name);

private:
    // The writer's error line, then `cause` as a line of its own when it is not empty.
    void errorPath(const std::string& cause = {});

    ConverterContext& context_;
    WriterTexts texts_;
    fso::FileSystemObject fso_;
    std::unique_ptr<fso::TextStream> file_;
    std::string fileName_;
    std::string line_;
    std::int32_t counter_ = 0;
    std::int32_t total_ = 0;
    int startIndex_ = -1;
};

// Inside an export whose layers.xml failed, the coordinate frame and the file numbers are not
// this export's: a writer with files to write calls this first and takes its error path
// instead of writing them.
void RequireExportFrame(const ArcGISVariables& vars);
// The same for a writer of one chosen layer (the base layer): when that layer is gone, which
// is what made layers.xml fail, the writer gives the cause that layers.xml gave.
void RequireExportFrame(const ArcGISVariables& vars, const std::string& layerId,
                        const std::string& layerName);

// How many features of the base layer give regions: a.xml's own test over a search of all
// its features, in the coordinate frame already set. layers.xml writes it as <n> and keeps it
// in the export's state, where a.xml holds its own count against it.
std::int32_t CountBaseRegions(ArcGISVariables& vars);

// The chosen layer of a record, found again by its id (FindLayerById). Throws ExportCause,
// naming the layer by `layerName`, when the record holds no id (nothing was chosen) or the
// layer is no top-level layer of the map any more: the cause tells a layer moved into a group
// and a layer replaced by another of its name from one that is gone. The export never takes
// another layer's data in its place.
std::shared_ptr<host::Layer> RequireChosenLayer(const ArcGISVariables& vars,
                                                const std::string& layerId,
                                                const std::string& layerName);
// The chosen layer taken as a feature layer with its feature class: sets CurrentFeatureLayer,
// CurrentFeatureClass and CurrentLayer. Throws ExportCause when the layer is gone, HostError
// when it is no feature layer or has no feature class.
void FindFeatureLayer(ArcGISVariables& vars, const std::string& layerId,
                      const std::string& layerName);
// LayerGeoDataset and LayerSpatialRef of CurrentLayer; HostError when it has none.
void ReadLayerSpatialRef(ArcGISVariables& vars);

// Whether any group of a page's record holds a layer.
template <class Layers>
bool HoldsLayer(const Layers& layers) {
    for (const auto& group : layers.Groups) {
        if (!group.Layers.empty()) {
            return true;
        }
    }
    return false;
}

// The file of layer j of group g: a Foreground layer is named by its position, an
// optional-group layer by its FileNumber.
std::string GroupedLayerFileName(std::string_view foregroundPrefix, std::string_view optionalPrefix,
                                 std::size_t g, std::size_t j, std::int16_t fileNumber);

// A URL field is set when it is neither empty nor "-not defined-".
bool UrlFieldSet(const std::string& urlField);

// The cause a writer gives for a chosen field that the layer no longer offers (its alias was
// changed or the field removed in the host since it was chosen), naming both as chosen.
ExportCause FieldNoLongerOffered(const std::string& fieldName, const std::string& layerName);

// A field of the layer in hand, looked up by display name (FindFieldIndexByName) at its first
// use and kept for the rest of the layer. index() throws FieldNoLongerOffered when the layer
// offers no field of that name.
class FieldLookup {
public:
    FieldLookup(const std::string& name, const std::string& layerName)
        : name_(name), layerName_(layerName) {}
    // The names are held by reference: they must outlive the lookup.
    FieldLookup(std::string&&, const std::string&) = delete;
    FieldLookup(const std::string&, std::string&&) = delete;
    std::int16_t index(const host::LayerFields* fields);

private:
    const std::string& name_;
    const std::string& layerName_;
    std::int16_t index_ = 0;
    bool known_ = false;
};

// Regional text of the feature's value at the index, appended; Null is the empty text.
// Throws ConversionError for index -1 (the layer no longer offers the field).
void appendFieldText(std::string& out, const host::Feature& feature, std::int16_t index,
                     std::string_view decimalPoint);
// Number text of the feature's value at the index (appendNumberText), appended: a value that
// is no number is the empty text. Throws ConversionError for index -1.
void appendFieldNumber(std::string& out, const host::Feature& feature, std::int16_t index);

}  // namespace qv
