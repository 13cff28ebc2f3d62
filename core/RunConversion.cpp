#include "core/Export.h"

namespace qv {

void RunConversion(ConverterContext& context) {
    // layers.xml first: it fixes the coordinate frame and the file numbers the others use.
    WriteLayersXml(context);
    WriteBaseLayerXml(context);
    WriteAttributeGroupsXml(context);
    WriteBackgroundPolygonsXml(context);
    WriteAreaLayersXml(context);
    WriteLineLayersXml(context);
    WritePointLayersXml(context);
}

}  // namespace qv
