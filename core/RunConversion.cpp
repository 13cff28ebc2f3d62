#include "core/Export.h"

namespace qv {

void RunConversion(ConverterContext& context) {
    context.vars.Export.emplace();
    // layers.xml first: it fixes the coordinate frame and the file numbers the others use.
    WriteLayersXml(context);
    WriteBaseLayerXml(context);
    WriteAttributeGroupsXml(context);
    WriteBackgroundPolygonsXml(context);
    WriteAreaLayersXml(context);
    WriteLineLayersXml(context);
    WritePointLayersXml(context);
    context.vars.Export.reset();
}

}  // namespace qv
