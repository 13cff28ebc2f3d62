#include <qgsellipsesymbollayer.h>
#include <qgsexpressioncontextutils.h>
#include <qgsfillsymbol.h>
#include <qgsfillsymbollayer.h>
#include <qgslinesymbol.h>
#include <qgslinesymbollayer.h>
#include <qgsmarkersymbol.h>
#include <qgsmarkersymbollayer.h>
#include <qgsrenderer.h>
#include <qgssymbol.h>
#include <qgssymbollayer.h>
#include <qgsvectorlayer.h>

#include <QColor>

#include "qgis/host/QgisInternal.h"

namespace qv::host {

double toPoints(double value, QgsUnitTypes::RenderUnit unit) {
    switch (unit) {
        case QgsUnitTypes::RenderPoints:
            return value;
        case QgsUnitTypes::RenderPixels:
            return value * 72.0 / 96.0;  // a pixel at 96 per inch
        case QgsUnitTypes::RenderInches:
            return value * 72.0;
        case QgsUnitTypes::RenderMillimeters:
        default:
            // Map units and percentages depend on a scale the converter never has; they are
            // read as millimetres, QGIS's default unit.
            return value * 72.0 / 25.4;
    }
}

namespace {

Rgb toRgb(const QColor& color) {
    return Rgb::fromComponents(color.red(), color.green(), color.blue());
}

using SymbolRef = std::shared_ptr<const QgsSymbol>;

// The first layer that QGIS draws: a disabled symbol layer draws nothing.
const QgsSymbolLayer* firstLayer(const QgsSymbol& symbol) {
    for (int i = 0; i < symbol.symbolLayerCount(); ++i) {
        const QgsSymbolLayer* layer = symbol.symbolLayer(i);
        if (layer != nullptr && layer->enabled()) {
            return layer;
        }
    }
    return nullptr;
}

struct Stroke {
    Rgb color;
    double width = 0;  // points
};

// Kinds whose stroke has a style: drawn unless the style is "no pen".
template <class Kind>
std::optional<Stroke> styledStroke(const Kind& layer) {
    if (layer.strokeStyle() == Qt::NoPen) {
        return std::nullopt;
    }
    return Stroke{toRgb(layer.strokeColor()),
                  toPoints(layer.strokeWidth(), layer.strokeWidthUnit())};
}

// Font and SVG markers draw a stroke only with a width.
template <class Kind>
std::optional<Stroke> widthStroke(const Kind& layer) {
    if (layer.strokeWidth() <= 0) {
        return std::nullopt;
    }
    return Stroke{toRgb(layer.strokeColor()),
                  toPoints(layer.strokeWidth(), layer.strokeWidthUnit())};
}

// The stroke that a symbol layer draws around its shape, of every kind that draws one.
std::optional<Stroke> strokeOf(const QgsSymbolLayer* layer) {
    if (const auto* fill = dynamic_cast<const QgsSimpleFillSymbolLayer*>(layer)) {
        return styledStroke(*fill);
    }
    if (const auto* line = dynamic_cast<const QgsSimpleLineSymbolLayer*>(layer)) {
        if (line->penStyle() == Qt::NoPen) {
            return std::nullopt;
        }
        return Stroke{toRgb(line->color()), toPoints(line->width(), line->widthUnit())};
    }
    if (const auto* simple = dynamic_cast<const QgsSimpleMarkerSymbolLayer*>(layer)) {
        return styledStroke(*simple);
    }
    if (const auto* ellipse = dynamic_cast<const QgsEllipseSymbolLayer*>(layer)) {
        return styledStroke(*ellipse);
    }
    if (const auto* font = dynamic_cast<const QgsFontMarkerSymbolLayer*>(layer)) {
        return widthStroke(*font);
    }
    if (const auto* svg = dynamic_cast<const QgsSvgMarkerSymbolLayer*>(layer)) {
        return widthStroke(*svg);
    }
    // A filled marker is drawn by its fill symbol, whose stroke is its own.
    if (const auto* filled = dynamic_cast<const QgsFilledMarkerSymbolLayer*>(layer)) {
        // subSymbol() only reads, but QGIS declares it non-const.
        const QgsSymbol* fillSymbol = const_cast<QgsFilledMarkerSymbolLayer*>(filled)->subSymbol();
        return fillSymbol != nullptr ? strokeOf(firstLayer(*fillSymbol)) : std::nullopt;
    }
    return std::nullopt;  // raster markers, gradient and pattern fills, ...
}

class QgisLineSymbolValue : public LineSymbol {
public:
    QgisLineSymbolValue(Rgb color, double width) : color_(color), width_(width) {}
    Rgb color() const override { return color_; }
    double width() const override { return width_; }

private:
    Rgb color_;
    double width_;
};

class QgisLineSymbol : public LineSymbol {
public:
    explicit QgisLineSymbol(SymbolRef symbol) : symbol_(std::move(symbol)) {}
    Rgb color() const override {
        const QgsSymbolLayer* layer = firstLayer(*symbol_);
        return toRgb(layer != nullptr ? layer->color() : symbol_->color());
    }
    double width() const override {
        const auto* layer = dynamic_cast<const QgsLineSymbolLayer*>(firstLayer(*symbol_));
        if (layer == nullptr) {
            return 0;
        }
        return toPoints(layer->width(), layer->widthUnit());
    }

private:
    SymbolRef symbol_;
};

class QgisFillSymbol : public FillSymbol {
public:
    explicit QgisFillSymbol(SymbolRef symbol) : symbol_(std::move(symbol)) {}
    Rgb color() const override {
        const QgsSymbolLayer* layer = firstLayer(*symbol_);
        return toRgb(layer != nullptr ? layer->color() : symbol_->color());
    }
    // The outline is the stroke of the first symbol layer, when it draws one.
    std::shared_ptr<LineSymbol> outline() const override {
        const std::optional<Stroke> stroke = strokeOf(firstLayer(*symbol_));
        if (!stroke) {
            return nullptr;
        }
        return std::make_shared<QgisLineSymbolValue>(stroke->color, stroke->width);
    }

private:
    SymbolRef symbol_;
};

class QgisMarkerSymbol : public MarkerSymbol {
public:
    explicit QgisMarkerSymbol(SymbolRef symbol) : symbol_(std::move(symbol)) {
        const QgsSymbolLayer* layer = firstLayer(*symbol_);
        color_ = toRgb(layer != nullptr ? layer->color() : symbol_->color());
        if (const std::optional<Stroke> stroke = strokeOf(layer)) {
            outlined_ = true;
            outlineColor_ = stroke->color;
            outlineSize_ = stroke->width;
        }
    }
    Rgb color() const override { return color_; }
    bool isOutlined() const override { return outlined_; }
    Rgb outlineColor() const override { return outlineColor_; }
    double outlineSize() const override { return outlineSize_; }

private:
    SymbolRef symbol_;
    Rgb color_;
    bool outlined_ = false;
    Rgb outlineColor_;
    double outlineSize_ = 0;
};

class QgisSymbol : public Symbol {
public:
    explicit QgisSymbol(SymbolRef symbol) : symbol_(std::move(symbol)) {}
    std::shared_ptr<FillSymbol> asFillSymbol() override {
        if (dynamic_cast<const QgsFillSymbol*>(symbol_.get()) == nullptr) {
            return nullptr;
        }
        return std::make_shared<QgisFillSymbol>(symbol_);
    }
    std::shared_ptr<LineSymbol> asLineSymbol() override {
        if (dynamic_cast<const QgsLineSymbol*>(symbol_.get()) == nullptr) {
            return nullptr;
        }
        return std::make_shared<QgisLineSymbol>(symbol_);
    }
    std::shared_ptr<MarkerSymbol> asMarkerSymbol() override {
        if (dynamic_cast<const QgsMarkerSymbol*>(symbol_.get()) == nullptr) {
            return nullptr;
        }
        return std::make_shared<QgisMarkerSymbol>(symbol_);
    }

private:
    SymbolRef symbol_;
};

}  // namespace

std::shared_ptr<Symbol> makeSymbol(const QgsSymbol& symbol) {
    return std::make_shared<QgisSymbol>(SymbolRef(symbol.clone()));
}

QgisRenderer::QgisRenderer(ProjectRef project, QgsVectorLayer& layer)
    : project_(std::move(project)), renderer_(layer.renderer()->clone()) {
    if (!renderer_) {
        throw HostError("Cannot read the renderer of layer " + toUtf8(layer.name()));
    }
    context_.setExpressionContext(
        QgsExpressionContext(QgsExpressionContextUtils::globalProjectLayerScopes(&layer)));
    // No scale: every rule counts whatever its scale limits, so a rule-based renderer gives
    // the symbol of its first matching rule instead of none at a scale no canvas shows.
    context_.setRendererScale(0);
    renderer_->startRender(context_, layer.fields());
}

QgisRenderer::~QgisRenderer() {
    renderer_->stopRender(context_);
}

std::shared_ptr<Symbol> QgisRenderer::symbolForFeature(const Feature& feature) {
    const auto* ours = dynamic_cast<const QgisFeature*>(&feature);
    if (ours == nullptr) {
        throw HostError("The feature does not belong to this host");
    }
    context_.expressionContext().setFeature(ours->feature());
    // The first of the symbols QGIS draws the feature with: a rule-based renderer answers
    // only through the list.
    const QgsSymbolList symbols = renderer_->symbolsForFeature(ours->feature(), context_);
    if (symbols.isEmpty() || symbols.front() == nullptr) {
        return nullptr;
    }
    return makeSymbol(*symbols.front());
}

}  // namespace qv::host
