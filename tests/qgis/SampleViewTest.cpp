// The sample project's first view: opened for the first time, the map shows every layer.

#include <gtest/gtest.h>
#include <qgscoordinatetransform.h>
#include <qgsmaplayer.h>
#include <qgsproject.h>
#include <qgsprojectviewsettings.h>

#include "qgis/host/QgisHost.h"

namespace qv::testing {
namespace {

TEST(SampleView, TheInitialViewHoldsEveryLayerInTheProjectsReference) {
    auto app = host::QgisApplication::load(QV_SOURCE_DIR "/examples/sample/sample.qgs");
    QgsProject& project = *app->project();
    const QgsReferencedRectangle view = project.viewSettings()->defaultViewExtent();
    // A null rectangle means that no view was stored or derived, so there would be nothing to
    // compare below.
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view.crs(), project.crs());
    const auto layers = project.mapLayers();
    // Without this count, a project that loaded no layers would pass, because the loop would have
    // nothing to check.
    ASSERT_EQ(layers.size(), 6);
    for (QgsMapLayer* layer : layers) {
        // Each extent is in its layer's own reference, so it is brought into the project's before
        // the two rectangles are compared.
        const QgsCoordinateTransform toProject(layer->crs(), project.crs(),
                                               project.transformContext());
        EXPECT_TRUE(view.contains(toProject.transformBoundingBox(layer->extent())))
            << layer->name().toStdString();
    }
}

}  // namespace
}  // namespace qv::testing
