#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "core/Export.h"
#include "core/ExportSupport.h"
#include "tests/core/ExportFixture.h"

namespace qv::testing {
namespace {

using Lines = std::vector<std::string>;

const std::vector<host::Point> Square = {{10, 20}, {35, 20}, {35, 41}, {10, 41}, {10, 20}};

// Every writer but layers.xml, with records that all name the layer `name` ("": none).
void useLayerEverywhere(ArcGISVariables& v, const std::string& name = "L") {
    v.BaseLayer.LayerName = name;
    v.BaseLayer.NameField = "NAME";
    v.BaseLayer.AttributeGroups = {{"G", {"NAME"}}};
    v.Background.Polygons = {{.LayerName = name, .NameField = "NAME"}};
    v.AreaLayers.Groups = {{"Foreground", {{.LayerName = name, .NameField = "NAME"}}}};
    v.LineLayers.Groups = {{"Foreground", {{.LayerName = name, .NameField = "NAME"}}}};
    v.PointLayers.Groups = {{"Foreground", {{.LayerName = name, .NameField = "NAME"}}}};
}

struct WriterCase {
    const char* name;
    void (*write)(ConverterContext&);
    const char* file;
    const char* startLine;  // "" when the writer has none before its first file
    const char* errorLine;
};

const WriterCase Writers[] = {
    {"base", WriteBaseLayerXml, "a.xml", "", "Error writing base thematic layer XML file!"},
    {"attributes", WriteAttributeGroupsXml, "b0.xml", "Writing base thematic layer attributes ...",
     "Error writing base thematic layer attribute XML files!"},
    {"background", WriteBackgroundPolygonsXml, "d0.xml", "Writing background area layers ... ",
     "Error writing background area layer XML files!"},
    {"area", WriteAreaLayersXml, "fr0.xml", "Writing area layers ...",
     "Error writing area layer XML files!"},
    {"line", WriteLineLayersXml, "fl0.xml", "Writing line layers ...",
     "Error writing line layer XML files!"},
    {"point", WritePointLayersXml, "fp0.xml", "Writing point layers ...",
     "Error writing point layer XML files!"},
};

Lines startThen(const WriterCase& c, const char* line) {
    Lines out;
    if (*c.startLine != '\0') {
        out.push_back(c.startLine);
    }
    out.push_back(line);
    return out;
}

// Limits the size of the files this process writes while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

class WriterFrameTest : public ExportFixture {
protected:
    WriterFrameTest() { useLayerEverywhere(context.vars); }
    void resetLog() { context.unload<ConvertionLogForm>(); }
};

TEST_F(WriterFrameTest, LayerWithoutFieldListEndsWithAMessageBoxOrTheErrorPath) {
    output.allowUnfinished();  // error paths leave their file as far as it got
    map->addLayer("L").field("NAME").noFieldList().feature(fake::polygon({Square}),
                                                           {std::string("x")});
    const struct {
        const char* message;  // nullptr: the line writer makes no such test
        Lines kept;
    } expected[] = {
        {"Error in conversion process...", {Declaration, "<rs>"}},
        {"Error in base layer attribute conversion!", {Declaration, "<vs>"}},
        {"Error in conversion process...", {Declaration, "<ls>"}},
        {"Error in conversion process...", {Declaration, "<ls>"}},
        {nullptr, {Declaration, "<ls>"}},
        {"Error in point layer conversion...", {Declaration, "<ps>", "<titles></titles>"}},
    };
    for (std::size_t i = 0; i < std::size(Writers); ++i) {
        const WriterCase& c = Writers[i];
        SCOPED_TRACE(c.name);
        resetLog();
        desktop->clearEvents();
        bar().setVisible(true);
        bar().setProgress(42);
        c.write(chosen(context));
        EXPECT_EQ(lines(c.file), expected[i].kept);
        if (expected[i].message != nullptr) {
            EXPECT_EQ(messages(), Lines{expected[i].message});
            // No log line of its own, the bar as it was, the start line left without completion.
            EXPECT_EQ(log(), *c.startLine ? Lines{c.startLine} : Lines{});
            EXPECT_TRUE(bar().visible());
            EXPECT_EQ(bar().progress(), 42);
        } else {
            EXPECT_TRUE(messages().empty());
            EXPECT_EQ(log(), startThen(c, c.errorLine));
        }
    }
}

TEST_F(WriterFrameTest, UnwritableFolderTakesEachWritersErrorPath) {
    map->addLayer("L").field("NAME");
    context.vars.ProjectOptions.ProjectFolder = folder + "/missing/";
    for (const WriterCase& c : Writers) {
        SCOPED_TRACE(c.name);
        resetLog();
        c.write(chosen(context));
        Lines expected = startThen(c, c.errorLine);
        expected.push_back("No such file or directory: " + folder + "/missing/" + c.file);
        EXPECT_EQ(log(), expected);
        // Every writer hides the bar on its error path, except the attribute writer.
        EXPECT_EQ(bar().visible(), std::string_view(c.name) == "attributes");
    }
    EXPECT_TRUE(desktop->events(desktop::RecordedEvent::Kind::MessageBox).empty());
}

TEST_F(WriterFrameTest, FullDiskTakesTheErrorPath) {
    output.allowUnfinished();  // error paths leave their file as far as it got
    map->addLayer("L").field("NAME").feature(fake::polygon({Square}), {std::string("x")});
    {
        // A file-size limit makes the disk full for this process: writes fail with EFBIG.
        FileSizeLimit full(64);
        WriteBaseLayerXml(chosen(context));
    }
    EXPECT_EQ(log(), (Lines{"Writing base thematic layer ... ",
                            "Error writing base thematic layer XML file!",
                            "File too large: " + path("a.xml")}));
    WriteAttributeGroupsXml(chosen(context));  // the next writer still runs
    EXPECT_EQ(log().back(),
              "Writing base thematic layer attributes ... completed. Please wait for remaining "
              "layers to convert.");
}

// A chosen layer is found by its id, renamed or not; once it is gone from the map every
// writer takes its error path with the cause, and no other layer is written in its place.
TEST_F(WriterFrameTest, ChosenLayerIsFoundRenamedAndNeverReplacedWhenGone) {
    output.allowUnfinished();  // error paths leave their file as far as it got
    map->addLayer("Lakes")
        .field("NAME")
        .field("N", fake::Numeric)
        .feature(fake::polygon({Square}), {std::string("lake"), std::int64_t{1}});
    auto& chosenLayer = map->addLayer("L")
                            .field("NAME")
                            .field("N", fake::Numeric)
                            .feature(fake::polygon({Square}), {std::string("x"), std::int64_t{9}});
    context.vars.BaseLayer.AttributeGroups = {{"G", {"N"}}};  // a group holds numbers
    chosen(context);
    chosenLayer.rename("Renamed in the host");
    for (const WriterCase& c : Writers) {
        if (std::string_view(c.name) == "point") {
            continue;  // a polygon is no point; its lookup is the one the others use
        }
        SCOPED_TRACE(c.name);
        resetLog();
        c.write(context);
        EXPECT_NE(log().back(), c.errorLine);
        ASSERT_EQ(lines(c.file).size(), 4U);
        // The chosen layer's feature: its name, or in b0.xml its value.
        const bool values = std::string_view(c.file) == "b0.xml";
        EXPECT_NE(lines(c.file)[2].find(values ? "<values>9</values>" : "x"), std::string::npos);
    }

    map->removeLayer(1);
    for (const WriterCase& c : Writers) {
        SCOPED_TRACE(c.name);
        resetLog();
        c.write(context);
        EXPECT_EQ(log(), [&] {
            Lines expected = startThen(c, c.errorLine);
            expected.emplace_back("Layer \"L\" is no longer in the map");  // the name chosen
            return expected;
        }());
        for (const std::string& line : lines(c.file)) {
            EXPECT_EQ(line.find("lake"), std::string::npos) << line;
            EXPECT_EQ(line.find("<values>"), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(desktop->events(desktop::RecordedEvent::Kind::MessageBox).empty());
}

// The cause under each writer's error line says what became of the chosen layer.
TEST_F(WriterFrameTest, TheCauseSaysWhatBecameOfTheChosenLayer) {
    output.allowUnfinished();  // error paths leave their file as far as it got
    const struct {
        const char* what;
        std::function<void(fake::Map&)> change;  // nullptr: no layer is chosen at all
        std::string cause;
    } cases[] = {
        {"nothing chosen", nullptr, "No layer was chosen"},
        {"moved into a group", [](fake::Map& m) { m.moveIntoGroup(1, m.addGroup("Admin")); },
         "Layer \"L\" is inside a layer group; only layers at the top of the layers panel can be "
         "exported"},
        {"moved into a group inside a group",
         [](fake::Map& m) {
             fake::Layer& outer = m.addGroup("Admin");
             fake::Layer& inner = m.addGroup("North");
             m.moveIntoGroup(3, outer);
             m.moveIntoGroup(1, inner);
         },
         "Layer \"L\" is inside a layer group; only layers at the top of the layers panel can be "
         "exported"},
        {"removed, and another layer of its name added",
         [](fake::Map& m) {
             m.removeLayer(1);
             m.addLayer("L").field("NAME").feature(fake::polygon({Square}), {std::string("new")});
         },
         "Layer \"L\" is no longer in the map; a new layer \"L\" must be chosen again on its "
         "page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        map = std::make_shared<fake::Map>(fake::sr("GCS_WGS_1984"));
        map->addLayer("Lakes").field("NAME").feature(fake::polygon({Square}),
                                                     {std::string("lake")});
        map->addLayer("L").field("NAME").feature(fake::polygon({Square}), {std::string("x")});
        context.vars.FocusMap = map;
        useLayerEverywhere(context.vars, c.change ? "L" : "");
        chosen(context);
        if (c.change) {
            c.change(*map);
        }
        for (const WriterCase& w : Writers) {
            SCOPED_TRACE(w.name);
            resetLog();
            w.write(context);
            Lines expected = startThen(w, w.errorLine);
            expected.push_back(c.cause);
            EXPECT_EQ(log(), expected);
        }
    }
}

// A search that the data source refuses: every writer shows the host's cause, which names the
// layer, below its error line.
TEST_F(WriterFrameTest, ASearchTheHostRefusesGivesItsCauseBelowTheErrorLine) {
    output.allowUnfinished();  // error paths leave their file as far as it got
    map->addLayer("L").field("NAME").feature(fake::polygon({Square}), {std::string("x")});
    map->failures().refuseSearch("L");
    for (const WriterCase& c : Writers) {
        SCOPED_TRACE(c.name);
        resetLog();
        c.write(chosen(context));
        Lines expected = startThen(c, c.errorLine);
        expected.emplace_back("Cannot read the features of layer \"L\"");
        EXPECT_EQ(log(), expected);
    }
}

TEST(OutputPath, FolderGetsItsSeparatorOnce) {
    EXPECT_EQ(OutputPath("/maps/out/", "a.xml"), "/maps/out/a.xml");
    EXPECT_EQ(OutputPath("/maps/out", "a.xml"), "/maps/out/a.xml");
    EXPECT_EQ(OutputPath("", "a.xml"), "a.xml");  // the current folder
}

TEST_F(WriterFrameTest, TypedFolderWithoutSeparatorAndEmptyFolder) {
    map->addLayer("L").field("NAME");
    context.vars.ProjectOptions.ProjectFolder = folder;
    WriteBaseLayerXml(chosen(context));
    EXPECT_TRUE(exists("a.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder + "a.xml"));

    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::create_directory(folder + "/cwd");
    std::filesystem::current_path(folder + "/cwd");
    context.vars.ProjectOptions.ProjectFolder.clear();
    WriteBaseLayerXml(chosen(context));
    std::filesystem::current_path(before);
    EXPECT_TRUE(exists("cwd/a.xml"));
}

TEST_F(WriterFrameTest, LogRepaintsAfterEachLine) {
    map->addLayer("L")
        .field("NAME")
        .feature(std::nullopt, {std::string("a")})
        .feature(std::nullopt, {host::Value{}});
    WriteAreaLayersXml(chosen(context));
    // The skipped feature whose label is Null shows an empty name.
    EXPECT_EQ(log(), (Lines{"Error converting foreground polygon a in fr0.xml. Skipping...",
                            "Error converting foreground polygon  in fr0.xml. Skipping...",
                            "Writing area layers ... completed. Please wait for remaining "
                            "layers to convert."}));
    // Start, two skips, completion.
    EXPECT_EQ(desktop->events(desktop::RecordedEvent::Kind::Refresh).size(), 4u);
}

TEST_F(WriterFrameTest, CloseActsOnlyWhileEventsAreEnabled) {
    ConvertionLogForm& form = logForm();
    EXPECT_EQ(form.Frame().caption(), "Conversion Progress Info");
    EXPECT_EQ(form.ListBox().fontName(), "Arial");
    EXPECT_EQ(form.CloseButton().caption(), "Close");
    form.addLine("line of an earlier export");

    context.vars.EventsEnabled = false;
    form.CloseButton().userClick();
    ASSERT_NE(context.loaded<ConvertionLogForm>(), nullptr);
    EXPECT_NE(desktop->frameOf("ConvertionLogForm"), nullptr);

    context.vars.EventsEnabled = true;
    form.CloseButton().userClick();
    EXPECT_EQ(context.loaded<ConvertionLogForm>(), nullptr);
    EXPECT_EQ(desktop->frameOf("ConvertionLogForm"), nullptr);
    EXPECT_TRUE(log().empty());  // the next use opens a new window with an empty list
}

}  // namespace
}  // namespace qv::testing
