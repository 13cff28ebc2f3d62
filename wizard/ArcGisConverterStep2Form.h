#pragma once

// Page 2: the background. Two modes, switched by the two option buttons at the top: remote
// image services (the "Image Servers" page of the tab control) or local raster images and
// background polygon layers of the map (the "Local Images" page). The tab control shows no
// tabs; the mode buttons are the only way between its pages.

#include "wizard/WizardPage.h"

namespace qv {

class ArcGisConverterStep2Form : public WizardPage {
public:
    explicit ArcGisConverterStep2Form(ConverterContext& context);

    // Pages of MultiPageControl.
    static constexpr int ImageServerPage = 0;
    static constexpr int LocalImagePage = 1;
};

}  // namespace qv
