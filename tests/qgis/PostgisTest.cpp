// The base layer from a PostGIS view keyed by row_number(), the common way to give a view a
// key, through a whole export on a server of the test's own. A search for values alone lets
// PostgreSQL drop the view's join, so its rows come in another order and are numbered anew:
// feature id k names another region in each search. The "b" values must still stand beside
// a.xml's regions.

#include <gtest/gtest.h>
#include <qgsdatasourceuri.h>
#include <qgslayertree.h>

#include <map>
#include <optional>
#include <sstream>

#include "tests/qgis/PostgisCluster.h"
#include "tests/qgis/QgisFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/WriterLogLines.h"
#include "tests/support/XmlCheck.h"

namespace qv::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr int RegionCount = 1500;  // as the schema makes them

// Regions in a grid of 100 m squares, POP distinct and unrelated to the id; both tables
// stored out of id order, `extra` holding notes for nine regions in ten. For QGIS's cursor,
// which asks for a fast start, the planner joins them in id order (a merge join over the two
// keys, clearly cheaper than a hash join at this size); without e.note it drops the join and
// reads `regions` as stored.
const char* const Schema = R"(
CREATE TABLE regions (id integer PRIMARY KEY, name text NOT NULL, pop integer NOT NULL,
                      geom geometry(Polygon, 32633) NOT NULL);
INSERT INTO regions
SELECT i, 'Region ' || i, 100000 + (i * 7919) % 100000,
       ST_MakeEnvelope(500000 + (i % 40) * 100, 5300000 + (i / 40) * 100,
                       500090 + (i % 40) * 100, 5300090 + (i / 40) * 100, 32633)
FROM generate_series(1, 1500) AS i ORDER BY md5(i::text);
CREATE TABLE extra (rid integer PRIMARY KEY, note text);
INSERT INTO extra SELECT i, 'note ' || i FROM generate_series(1, 1500) AS i
WHERE i % 10 <> 0 ORDER BY md5('extra' || i);
ANALYZE regions;
ANALYZE extra;
CREATE VIEW v AS
SELECT row_number() OVER () AS vid, r.name AS "NAME", r.pop AS "POP", e.note, r.geom
FROM regions r LEFT JOIN extra e ON e.rid = r.id;
)";

class PostgisExport : public QgisProjectTest {
protected:
    void SetUp() override {
        QgisProjectTest::SetUp();
        try {
            cluster_.emplace();
            cluster_->run(Schema);
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
        QgsDataSourceUri uri;
        uri.setConnection(QString::fromStdString(cluster_->socketFolder()),
                          QString::number(cluster_->port()),
                          QString::fromStdString(cluster_->database()),
                          QString::fromStdString(cluster_->user()), QString());
        uri.setDataSource(QStringLiteral("public"), QStringLiteral("v"), QStringLiteral("geom"),
                          QString(), QStringLiteral("vid"));
        auto* layer = new QgsVectorLayer(uri.uri(false), "Regions", QStringLiteral("postgres"));
        ASSERT_TRUE(layer->isValid()) << uri.uri(false).toStdString();
        project().addMapLayer(layer, false);
        project().layerTreeRoot()->addLayer(layer);
    }

    void TearDown() override {
        // The layers' connections close before their server goes.
        project().removeAllMapLayers();
        QgisProjectTest::TearDown();
    }

    // The POP of every feature by its object id (the view's key, at position 0), in the host's
    // full search or its search for POP alone.
    std::map<std::int64_t, host::Value> popById(bool valuesOnly) {
        auto featureClass = layer("Regions")->asFeatureLayer()->featureClass();
        auto fields = layer("Regions")->asLayerFields();
        int pop = -1;
        for (int i = 0; i < fields->fieldCount(); ++i) {
            if (fields->field(i).displayName == "POP") {
                pop = i;
            }
        }
        EXPECT_GE(pop, 2);
        const int wanted[] = {0, pop};
        auto cursor = valuesOnly ? featureClass->searchValues(wanted) : featureClass->search();
        std::map<std::int64_t, host::Value> out;
        while (auto feature = cursor->next()) {
            out[std::get<std::int64_t>(feature->value(0))] = feature->value(pop);
        }
        return out;
    }

    // A whole export of the view as the base layer, labelled by NAME, with one group of POP;
    // the progress log.
    Lines exportBase() {
        return exportBaseLayer("Regions", {{"G", {"POP"}}}, output_.path() + "/");
    }

    // The lines of an output file, without their CR LF.
    Lines lines(const std::string& name) {
        return test::outputFileLines(output_.path() + "/" + name);
    }

    std::optional<PostgisCluster> cluster_;
    test::OutputFolder output_{"qv-postgis"};  // every XML file in it is parsed at the end
};

TEST_F(PostgisExport, TheValuesOfAViewKeyedByRowNumberStandBesideTheirRegions) {
    // The fixture shows the fault: one id names another region in the two searches.
    const auto full = popById(false);
    const auto valuesOnly = popById(true);
    ASSERT_EQ(full.size(), static_cast<std::size_t>(RegionCount));
    ASSERT_EQ(valuesOnly.size(), full.size());
    int moved = 0;
    for (const auto& [id, pop] : full) {
        moved += valuesOnly.at(id) != pop ? 1 : 0;
    }
    ASSERT_GT(moved, RegionCount * 9 / 10) << "the two searches come in the same order";

    const Lines log = exportBase();

    EXPECT_EQ(log, Lines(test::CompletionLines.begin(), test::CompletionLines.begin() + 3));
    const Lines names = regionNamesOf(lines("a.xml"));
    ASSERT_EQ(names.size(), static_cast<std::size_t>(RegionCount));
    EXPECT_NE(test::fileBytes(output_.path() + "/layers.xml")
                  .find("<n>" + std::to_string(names.size()) + "</n>"),
              std::string::npos);

    std::map<std::string, std::string> popOf;
    std::istringstream rows(cluster_->query("SELECT name || '|' || pop FROM regions"));
    for (std::string row; std::getline(rows, row);) {
        popOf[row.substr(0, row.find('|'))] = row.substr(row.find('|') + 1);
    }
    const Lines b0 = lines("b0.xml");
    ASSERT_EQ(b0.size(), 4u);
    const std::string head = "<v><name>POP</name><values>";
    ASSERT_TRUE(b0[2].starts_with(head)) << b0[2];
    const Lines values = groupValuesOf(b0[2]);
    EXPECT_EQ(values.size(), names.size());
    int wrong = 0;
    std::string firstWrong;
    for (std::size_t k = 0; k < std::min(values.size(), names.size()); ++k) {
        const auto pop = popOf.find(names[k]);
        const std::string expected = pop == popOf.end() ? "(no such region)" : pop->second;
        if (values[k] != expected && wrong++ == 0) {
            firstWrong = "value " + std::to_string(k) + " is " + values[k] + " beside " + names[k] +
                         ", whose POP is " + expected;
        }
    }
    EXPECT_EQ(wrong, 0) << "the first: " << firstWrong;
}

}  // namespace
}  // namespace qv::testing
