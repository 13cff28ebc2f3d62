/*
 * Resets two separate parts of the shared converter state: the lists filled by the wizard pages,
 * and the references to host objects. The two functions touch no common member, so their order
 * does not matter.
 */
#include "core/ArcGISVariables.h"

namespace qv {

void ClearPageRecords(ArcGISVariables& vars) {
    // Counts are the vectors' sizes, so emptying the lists also sets every count to 0.
    vars.BaseLayer.AttributeGroups.clear();
    vars.Background.Polygons.clear();
    vars.Background.ImageServices.clear();
    vars.AreaLayers.Groups.clear();
    vars.LineLayers.Groups.clear();
    vars.PointLayers.Groups.clear();
    vars.Background.LocalImageNames.clear();
    vars.Background.LocalImageIds.clear();
}

// Each reset drops only this holder's reference, so an object shared elsewhere lives on. Calling
// it again is harmless.
void ReleaseArcObjects(ArcGISVariables& vars) {
    vars.HostDocument.reset();
    vars.HostMapDocument.reset();
    vars.FocusMap.reset();
    vars.CurrentLayer.reset();
    vars.CurrentLayerFields.reset();
    vars.CurrentFieldInfo.reset();
    vars.CurrentFeatureClass.reset();
    vars.CurrentFeatureLayer.reset();
    vars.CurrentRenderedLayer.reset();
    vars.CurrentFeature.reset();
    vars.CurrentRenderer.reset();
    vars.CurrentFeatureCursor.reset();
    vars.CurrentGeometry.reset();
    // The index means nothing without its geometry; -1 marks no part in hand.
    vars.CurrentPart = -1;
    vars.CurrentPoint.reset();
    vars.CurrentRasterLayer.reset();
    vars.MapExtent.reset();
    vars.MapSpatialRef.reset();
    vars.LayerSpatialRef.reset();
    vars.LayerGeoDataset.reset();
}

}  // namespace qv
