#pragma once

// The export that Finish runs: RunConversion calls the seven writers in their fixed order.
// Each writer traps its own failures (its error path) and reports only through the progress
// log window, the progress bar and, for a layer without field list, a message box.

#include "core/ConverterContext.h"

namespace qv {

// Calls the seven writers below in this order, each whatever the previous one did.
void RunConversion(ConverterContext& context);

// layers.xml: the project file; fixes the coordinate frame and the FileNumber fields.
void WriteLayersXml(ConverterContext& context);
// a.xml: the base layer's regions with label positions and outlines.
void WriteBaseLayerXml(ConverterContext& context);
// b<g>.xml: the values of each attribute group's fields.
void WriteAttributeGroupsXml(ConverterContext& context);
// d<i>.xml: the background polygon layers.
void WriteBackgroundPolygonsXml(ConverterContext& context);
// fr<j>.xml and r<n>.xml: the area layers of the Foreground and of the optional groups.
void WriteAreaLayersXml(ConverterContext& context);
// fl<j>.xml and l<n>.xml: the line layers.
void WriteLineLayersXml(ConverterContext& context);
// fp<j>.xml and p<n>.xml: the point layers.
void WritePointLayersXml(ConverterContext& context);

}  // namespace qv
