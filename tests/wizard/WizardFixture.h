#pragma once

// A converter context over a small fake map, with a test desktop, a private folder that
// stands for AppPath and the output folder, and short names for the pages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ConverterContext.h"
#include "core/StartWizard.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/XmlCheck.h"
#include "wizard/AboutForm.h"
#include "wizard/ArcGISConverterStep1Form.h"
#include "wizard/ArcGisConverterStep6Form.h"
#include "wizard/WizardPage.h"

namespace qv::test {

inline const Rgb Red = Rgb::fromComponents(200, 10, 10);
inline const Rgb Navy = Rgb::fromComponents(0, 0, 128);
inline const Rgb Teal = Rgb::fromComponents(0, 128, 128);

class WizardFixture : public ::testing::Test {
protected:
    WizardFixture()
        : desktop(makeTestDesktop()),
          context(desktop),
          map(std::make_shared<fake::Map>(fake::sr("GCS_WGS_1984"))) {
        context.vars.AppPath = folder;
        context.vars.HostApplication = fake::application(map);
    }

    // Districts (3 regions, outlined), Lakes (1 region, no outline), then layers of the
    // other kinds and two polygon layers that cannot be offered as base layers.
    void buildMap() {
        map->addLayer("Districts")
            .field("NAME")
            .field("POP", fake::Numeric)
            .field("AREA", fake::Numeric)
            .field("LINK")
            .field("DENSITY", fake::Numeric)
            .fill(Red, Navy, 1.5)
            .extent({0, 0, 100, 50})
            .feature(square(0, 0), {"North", 1200, 3.5, "n.htm", 10.0})
            .feature(square(20, 0), {"South", 800, 2.0, "s.htm", 20.0})
            .feature(square(40, 0), {"East", 400, 1.0, "e.htm", 30.0});
        map->addLayer("Roads", host::ShapePolyline)
            .field("NAME")
            .line(Navy, 2)
            .feature(fake::polyline({{{0, 0}, {10, 10}}}), {"A1"});
        map->addLayer("Lakes")
            .field("NAME")
            .field("DEPTH", fake::Numeric)
            .fill(Teal)
            .feature(square(60, 0), {"Deep", 40.0});
        map->addLayer("Towns", host::ShapePoint)
            .field("NAME")
            .marker(Red)
            .feature(fake::point(5, 5), {"Ville"});
        map->addRaster("Photo", "/data/photo.tif");
        map->addGroup("Group");
        map->addLayer("Broken").field("NAME").noFeatureClass();
        map->addLayer("Bare").classWithoutFields();
    }

    static fake::GeometryData square(double x, double y) {
        return fake::polygon({{{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}}});
    }

    ArcGISConverterStep1Form& page1() { return context.form<ArcGISConverterStep1Form>(); }
    ArcGisConverterStep6Form& page6() { return context.form<ArcGisConverterStep6Form>(); }
    forms::Control& p1(const char* name) { return page1()[name]; }
    forms::Control& on(int page, const char* control) { return wizardPage(context, page)[control]; }
    // The welcome box shown, then Continue: page 1 opens as the user reaches it.
    void continueFromWelcomeBox() {
        auto& about = context.form<AboutForm>();
        about.Frame().setVisible(true);
        about["ContinueButton"].userClick();
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& e : desktop->events(desktop::RecordedEvent::Kind::MessageBox)) {
            out.push_back(e.text);
        }
        return out;
    }
    // The frames open now, by form name.
    std::vector<std::string> openFrames() const {
        std::vector<std::string> out;
        for (auto* frame : desktop->openFrames()) {
            out.push_back(frame->form().name());
        }
        return out;
    }
    bool frameVisible(const std::string& form) const {
        auto* frame = desktop->frameOf(form);
        return frame != nullptr && frame->visible();
    }
    void writeFile(const std::string& path, const std::string& text = "x") const {
        std::ofstream(path) << text;
    }

    std::shared_ptr<TestDesktop> desktop;
    ConverterContext context;
    std::shared_ptr<fake::Map> map;
    test::OutputFolder output{"qv-wizard"};  // every XML file in it is parsed at the end
    std::string folder = output.path();
};

}  // namespace qv::test
