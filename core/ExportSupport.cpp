#include "core/ExportSupport.h"

#include "core/ConvertionLogForm.h"
#include "core/Inventory.h"
#include "core/NumberText.h"

namespace qv {

// "/tmp/out" and "a.xml" give "/tmp/out/a.xml". An empty folder gives "a.xml" alone, a relative
// path, with no slash put in front.
std::string OutputPath(const std::string& projectFolder, std::string_view fileName) {
    std::string path = projectFolder;
    // A typed folder without its separator still names the folder, not a prefix.
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += fileName;
    return path;
}

WriterFrame::WriterFrame(ConverterContext& context, const WriterTexts& texts)
    : context_(context), texts_(texts) {}

WriterFrame::~WriterFrame() = default;

// Looks the form up at each use and creates it if needed, so no reference to an unloaded window is
// kept.
ConvertionLogForm& WriterFrame::log() const {
    return context_.form<ConvertionLogForm>();
}

void WriterFrame::run(const std::function<void()>& body) {
    try {
        body();
    } catch (const MessageBoxExit& exit) {
        try {
            context_.desktop().messageBox(exit.text, desktop::MessageButtons::Ok, "");
        } catch (...) {
            // A failing message box must not end the export.
        }
    } catch (const ExportCause& cause) {
        errorPath(cause.what());
    } catch (const host::SearchError& failure) {
        errorPath(failure.what());
    } catch (const fso::FsoError& failure) {
        // The file system's reason and the file, so the user knows what to mend.
        errorPath(failure.reason + ": " + failure.path);
    } catch (...) {
        errorPath();
    }
    // The file in hand, if the writer ended early, keeps what was written.
    file_.reset();
}

void WriterFrame::Run(ConverterContext& context, const WriterTexts& texts,
                      const std::function<void(WriterFrame&)>& body) {
    WriterFrame frame(context, texts);
    frame.run([&] { body(frame); });
}

// Has its own catch because it runs inside the handlers of run, where a new exception would escape
// to the caller.
void WriterFrame::errorPath(const std::string& cause) {
    try {
        ConvertionLogForm& window = log();
        window.addLine(std::string(texts_.errorLine));
        if (!cause.empty()) {
            window.addLine(cause);
        }
        window.refresh();
        if (texts_.hideBarOnError) {
            window.ProgressBar1().setVisible(false);
        }
    } catch (...) {
        // Nothing more can be reported; the next writer still runs.
    }
}

void WriterFrame::createFile(std::string_view fileName) {
    file_.reset();
    fileName_ = fileName;
    const std::string path = OutputPath(vars().ProjectOptions.ProjectFolder, fileName);
    // A FIFO would block the export, a device would swallow the file and a link would send it
    // elsewhere: none is replaced, and a device is not even opened.
    if (fso_.IsSpecialFile(path)) {
        throw fso::FsoError(path, fso::NotRegularFile);
    }
    file_ = fso_.CreateTextFile(path, true);
    file_->WriteLine(XmlDeclaration);
}

void WriterFrame::writeLine(std::string_view line) {
    if (!file_) {
        throw fso::FsoError(fileName_, "no file is open");
    }
    file_->WriteLine(line);
}

void WriterFrame::closeFile() {
    if (!file_) {
        throw fso::FsoError(fileName_, "no file is open");
    }
    file_->Close();
    file_.reset();
}

// Sets the limits before the value and starts counter_ at the bar's minimum, so step() counts on
// from 1.
void WriterFrame::beginRange(std::int32_t total) {
    forms::Control& bar = log().ProgressBar1();
    total_ = total;
    bar.setMinimum(1);
    bar.setMaximum(static_cast<float>(total));
    bar.setVisible(true);
    bar.setProgress(bar.minimum());
    counter_ = 1;
}

void WriterFrame::step() {
    ++counter_;
    log().ProgressBar1().setProgress(static_cast<float>(counter_));
}

void WriterFrame::setProgress(std::int32_t value) {
    counter_ = value;
    log().ProgressBar1().setProgress(static_cast<float>(value));
}

// Goes straight to the maximum, whatever number of steps was taken.
void WriterFrame::endRange() {
    log().ProgressBar1().setProgress(static_cast<float>(total_));
}

void WriterFrame::addStartLine(bool repaint) {
    ConvertionLogForm& window = log();
    // The count before adding is the new line's index. In a log of 4 lines the start line gets
    // index 4, and skip lines added later follow it.
    startIndex_ = window.lineCount();
    window.addLine(std::string(texts_.startLine));
    if (repaint) {
        window.refresh();
    }
}

void WriterFrame::complete() {
    ConvertionLogForm& window = log();
    // Removes the start line by its index, so the skip lines after it stay in the log. At -1 there
    // is none to remove and only the completion line is added.
    if (startIndex_ >= 0 && startIndex_ < window.lineCount()) {
        window.removeLine(startIndex_);
    }
    startIndex_ = -1;
    window.addLine(std::string(texts_.completionLine));
    window.refresh();
}

// Removes the last line whatever it says, so a line logged after the start line would be the one
// lost.
void WriterFrame::completeReplacingLastLine() {
    ConvertionLogForm& window = log();
    if (window.lineCount() > 0) {
        window.removeLine(window.lineCount() - 1);
    }
    startIndex_ = -1;
    window.addLine(std::string(texts_.completionLine));
    window.refresh();
}

void WriterFrame::skip(std::string_view kind, std::string_view name) {
    LogConversionError(context_, kind, name, fileName_);
}

// Passes when no export is running, so a writer can be called on its own. During an export it
// stops writers whose coordinates would rest on an older frame.
void RequireExportFrame(const ArcGISVariables& vars) {
    if (vars.Export && !vars.Export->LayersXmlWritten) {
        throw ConversionError("layers.xml was not written: the frame is not this export's");
    }
}

void RequireExportFrame(const ArcGISVariables& vars, const std::string& layerId,
                        const std::string& layerName) {
    if (vars.Export && !vars.Export->LayersXmlWritten) {
        RequireChosenLayer(vars, layerId, layerName);
    }
    RequireExportFrame(vars);
}

namespace {

// Whether a top-level layer (no group) of the map bears that name.
bool topLevelLayerNamed(const host::Map& map, const std::string& name) {
    const int count = map.layerCount();
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<host::Layer> layer = map.layer(i);
        if (layer && !layer->id().empty() && layer->name() == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::shared_ptr<host::Layer> RequireChosenLayer(const ArcGISVariables& vars,
                                                const std::string& layerId,
                                                const std::string& layerName) {
    if (!vars.FocusMap) {
        throw host::HostError("there is no focused map");
    }
    // A page stores the layer's id with its name: a name alone identifies no chosen layer.
    if (layerId.empty()) {
        throw ExportCause("No layer was chosen");
    }
    if (std::shared_ptr<host::Layer> layer = FindLayerById(vars, layerId)) {
        return layer;
    }
    const host::Map& map = *vars.FocusMap;
    const std::string named = "Layer \"" + layerName + "\"";
    if (map.holdsInGroup(layerId)) {
        throw ExportCause(named +
                          " is inside a layer group; only layers at the top of the layers panel "
                          "can be exported");
    }
    if (topLevelLayerNamed(map, layerName)) {
        // Another layer of that name (the same data added again) is not the chosen one.
        throw ExportCause(named + " is no longer in the map; a new layer \"" + layerName +
                          "\" must be chosen again on its page");
    }
    throw ExportCause(named + " is no longer in the map");
}

void FindFeatureLayer(ArcGISVariables& vars, const std::string& layerId,
                      const std::string& layerName) {
    std::shared_ptr<host::Layer> layer = RequireChosenLayer(vars, layerId, layerName);
    std::shared_ptr<host::FeatureLayer> featureLayer = layer->asFeatureLayer();
    if (!featureLayer) {
        throw host::HostError("layer " + layer->name() + " is no feature layer");
    }
    std::shared_ptr<host::FeatureClass> featureClass = featureLayer->featureClass();
    if (!featureClass) {
        throw host::HostError("the data of layer " + layer->name() + " is not available");
    }
    vars.CurrentFeatureLayer = std::move(featureLayer);
    vars.CurrentFeatureClass = std::move(featureClass);
    vars.CurrentLayer = std::move(layer);
}

// Works on CurrentLayer, so FindFeatureLayer has to run first. Both results are stored only once
// both were found.
void ReadLayerSpatialRef(ArcGISVariables& vars) {
    if (!vars.CurrentLayer) {
        throw host::HostError("no current layer");
    }
    std::shared_ptr<host::SpatialDataset> dataset = vars.CurrentLayer->asSpatialDataset();
    if (!dataset) {
        throw host::HostError("the layer is no spatial dataset");
    }
    std::shared_ptr<host::SpatialReference> ref = dataset->spatialReference();
    if (!ref) {
        throw host::HostError("the layer has no spatial reference");
    }
    vars.LayerGeoDataset = std::move(dataset);
    vars.LayerSpatialRef = std::move(ref);
}

// Group 0 is numbered by position j, the other groups by FileNumber: with prefixes "fl" and "l", g
// 0 and j 2 give fl2.xml, g 1 and FileNumber 7 give l7.xml.
std::string GroupedLayerFileName(std::string_view foregroundPrefix, std::string_view optionalPrefix,
                                 std::size_t g, std::size_t j, std::int16_t fileNumber) {
    std::string fileName(g == 0 ? foregroundPrefix : optionalPrefix);
    appendInvariant(fileName,
                    g == 0 ? static_cast<std::int64_t>(j) : static_cast<std::int64_t>(fileNumber));
    fileName += ".xml";
    return fileName;
}

bool UrlFieldSet(const std::string& urlField) {
    return !urlField.empty() && urlField != "-not defined-";
}

ExportCause FieldNoLongerOffered(const std::string& fieldName, const std::string& layerName) {
    return ExportCause("Field \"" + fieldName + "\" of layer \"" + layerName +
                       "\" is no longer offered");
}

std::int16_t FieldLookup::index(const host::LayerFields* fields) {
    if (!known_) {
        index_ = FindFieldIndexByName(name_, fields);
        known_ = true;
    }
    if (index_ < 0) {
        throw FieldNoLongerOffered(name_, layerName_);
    }
    return index_;
}

namespace {
void requireOfferedField(std::int16_t index) {
    if (index < 0) {
        throw ConversionError("the field is not offered by the layer");
    }
}
}  // namespace

void appendFieldText(std::string& out, const host::Feature& feature, std::int16_t index,
                     std::string_view decimalPoint) {
    requireOfferedField(index);
    appendRegionalText(out, feature.value(index), decimalPoint);
}

void appendFieldNumber(std::string& out, const host::Feature& feature, std::int16_t index) {
    requireOfferedField(index);
    appendNumberText(out, feature.value(index));
}

}  // namespace qv
