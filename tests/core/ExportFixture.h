#pragma once

// A converter context over a fake map, with a fresh output folder and readers for the
// written files and the progress log.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ConverterContext.h"
#include "core/ConvertionLogForm.h"
#include "platform/desktop/HeadlessDesktop.h"
#include "tests/support/ChosenLayers.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FileBytes.h"
#include "tests/support/XmlCheck.h"

namespace qv::testing {

class ExportFixture : public ::testing::Test {
protected:
    ExportFixture()
        : desktop(std::make_shared<desktop::HeadlessDesktop>()),
          context(desktop),
          map(std::make_shared<fake::Map>(fake::sr("GCS_WGS_1984"))) {
        ArcGISVariables& v = context.vars;
        v.FocusMap = map;
        v.ProjectOptions.ProjectFolder = folder + "/";
        // A frame as layers.xml would leave it: scale 1, origin at (0, 0), 100 by 100.
        v.MapSpatialRef = map->spatialReference();
        v.MapExtent = host::Envelope{0, 0, 100, 100};
        v.CoordScale = 1;
        v.CoordOffsetX = 0;
        v.CoordOffsetY = 0;
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    // The lines of a written file; every line must end in CR LF.
    std::vector<std::string> lines(const std::string& name) const {
        EXPECT_TRUE(exists(name)) << name << " was not written";
        return test::outputFileLines(path(name));
    }

    ConvertionLogForm& logForm() { return context.form<ConvertionLogForm>(); }
    std::vector<std::string> log() { return logForm().ListBox().items(); }
    forms::Control& bar() { return logForm().ProgressBar1(); }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& e : desktop->events(desktop::RecordedEvent::Kind::MessageBox)) {
            out.push_back(e.text);
        }
        return out;
    }

    std::shared_ptr<desktop::HeadlessDesktop> desktop;
    ConverterContext context;
    std::shared_ptr<fake::Map> map;
    test::OutputFolder output{"qv-export"};  // every XML file in it is parsed at the end
    std::string folder = output.path();
};

inline const std::string Declaration = R"(<?xml version="1.0" encoding="iso-8859-1"?>)";

}  // namespace qv::testing
