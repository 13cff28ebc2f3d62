// Page 2: image services and their server components, the capabilities request and the
// service catalogue.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/Inventory.h"
#include "core/Settings.h"
#include "tests/support/FileBytes.h"
#include "tests/wizard/WizardFixture.h"
#include "wizard/ArcGisConverterStep2Form.h"
#include "wizard/CapabilitiesRequest.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = desktop::RecordedEvent::Kind;

// Exercises the page's image services, each with its own list of server components, and the button
// that asks a server for its capabilities. Actions go in through the controls and are checked in
// Background.ImageServices, where a service's index is its row in the service box and a
// component's index is its row in the component box. The desktop keeps program starts as events,
// which programStarts() turns into argument lists. Page2Capabilities extends this fixture with a
// prepared component and a runtime folder of its own, while the plain tests check the address,
// command and page builders without a form.
class Page2Services : public WizardFixture {
protected:
    // No mode button is pressed here, so the controls must work on the page as PrepareStep2Page
    // leaves it.
    void SetUp() override {
        buildMap();
        context.vars.FocusMap = map;
        context.vars.EventsEnabled = true;
        PrepareStep2Page(context);
    }
    ArcGisConverterStep2Form& page() { return context.form<ArcGisConverterStep2Form>(); }
    forms::Control& c(const char* name) { return page()[name]; }
    // Gives the live vector. A reference to one of its elements holds only until a service is
    // added or removed, so the tests take theirs after the list has settled.
    std::vector<ImageService>& services() { return context.vars.Background.ImageServices; }

    void newService() { c("NewServiceButton").userClick(); }
    void newComponent() { c("NewServerCommandButton").userClick(); }
    void selectService(int row) { c("ImageServiseListComboBox").userSelectRow(row); }
    void selectComponent(int row) { c("ServerNumberComboBox").userSelectRow(row); }
    // Types into a box as a user would, replacing its text.
    void type(const char* box, const std::string& text) {
        // Setting the text empties the box without going through the key filter. The projection
        // box refuses Backspace, so clearing it key by key would leave the old digits in front of
        // the new ones.
        c(box).userSetText("");
        c(box).userType(text);
    }
    // Each inner list holds the program first and its arguments after it, in the order in which
    // the starts were recorded.
    std::vector<std::vector<std::string>> programStarts() const {
        std::vector<std::vector<std::string>> out;
        for (const auto& e : desktop->events(Kind::StartProgram)) {
            out.push_back(e.arguments);
        }
        return out;
    }
};

// Rows are labelled from 1 while indexes start at 0, so the first service shows "1" at index 0.
// The buttons open in steps: a service enables adding a component, but removing a component and
// asking for capabilities have to wait until there is one.
TEST_F(Page2Services, TheFirstServiceIsRowOneWithItsCaption) {
    EXPECT_FALSE(c("NewServerCommandButton").enabled());
    newService();
    EXPECT_THAT(c("ImageServiseListComboBox").items(), ElementsAre("1"));
    EXPECT_EQ(c("ImageServiseListComboBox").listIndex(), 0);
    EXPECT_EQ(c("ServiceCaptionTextBox").text(), "New Service 1");
    EXPECT_EQ(c("ServiceTypeComboBox").text(), "ArcIMS");
    ASSERT_EQ(context.vars.Background.ServiceCount(), 1);
    const auto& service = services()[0];
    EXPECT_EQ(service.ServiceCaption, "New Service 1");
    EXPECT_EQ(service.ServiceType, 0);
    EXPECT_FALSE(service.IsDefault);
    EXPECT_EQ(service.ServerCount(), 0);
    EXPECT_TRUE(c("RemoveServiceButton").enabled());
    EXPECT_TRUE(c("NewServerCommandButton").enabled());
    EXPECT_FALSE(c("RemoveServerCommandButton").enabled());
    EXPECT_FALSE(c("CapabilityButton").enabled());

    // Type and caption are the service's own.
    c("ServiceTypeComboBox").userSetText("WMS");
    type("ServiceCaptionTextBox", "Relief");
    // ServiceType is a number, not the text of the box: ArcIMS was 0 above and WMS is 1.
    EXPECT_EQ(service.ServiceType, 1);
    EXPECT_EQ(service.ServiceCaption, "Relief");

    // With events off nothing on the tab acts.
    context.vars.EventsEnabled = false;
    newService();
    EXPECT_EQ(context.vars.Background.ServiceCount(), 1);
}

// Ticking the box for one service clears the mark on the other, and unticking it gives the mark to
// nobody. The sequence runs from service 0 marked to service 1 marked to none, so code that looks
// for a default must allow for there being none.
TEST_F(Page2Services, AtMostOneServiceIsTheDefault) {
    newService();
    c("DefaultServiceCheckBox").userClick();
    newService();
    EXPECT_FALSE(c("DefaultServiceCheckBox").value());  // a new service starts cleared
    c("DefaultServiceCheckBox").userClick();
    EXPECT_FALSE(services()[0].IsDefault);
    EXPECT_TRUE(services()[1].IsDefault);
    c("DefaultServiceCheckBox").userClick();
    EXPECT_FALSE(services()[1].IsDefault);
    EXPECT_FALSE(services()[0].IsDefault);
}

// The third service gets a type, a default mark and a component of its own, so that it can be
// recognised after moving from index 2 to 1. Row labels are counted afresh on removal, whereas
// captions are stored text: row "2" then carries "New Service 3".
TEST_F(Page2Services, RemovingAServiceMovesTheLaterOnesUpAndRenumbers) {
    newService();
    newService();
    newService();
    c("ServiceTypeComboBox").userSetText("WMS");
    c("DefaultServiceCheckBox").userClick();
    newComponent();
    type("ServerHostTextBox", "third.example.org");

    selectService(1);
    c("RemoveServiceButton").userClick();

    EXPECT_THAT(c("ImageServiseListComboBox").items(), ElementsAre("1", "2"));
    ASSERT_EQ(context.vars.Background.ServiceCount(), 2);
    // Bound after the removal, because erasing from the vector shifts the later elements and would
    // leave an older reference on the wrong service or past the end.
    const auto& moved = services()[1];
    EXPECT_EQ(moved.ServiceCaption, "New Service 3");  // captions keep their old numbers
    EXPECT_EQ(moved.ServiceType, 1);
    EXPECT_TRUE(moved.IsDefault);
    ASSERT_EQ(moved.ServerCount(), 1);
    EXPECT_EQ(moved.Servers[0].Host, "third.example.org");

    // Row s - 1 is selected and loaded.
    EXPECT_EQ(c("ImageServiseListComboBox").listIndex(), 0);
    EXPECT_EQ(c("ServiceCaptionTextBox").text(), "New Service 1");
    EXPECT_EQ(c("ServiceTypeComboBox").text(), "ArcIMS");
    // Service 1 never got a component, so the component box must be emptied and not keep an entry
    // of the removed service.
    EXPECT_THAT(c("ServerNumberComboBox").items(), IsEmpty());

    // Selecting the moved one shows it with its first component.
    selectService(1);
    EXPECT_EQ(c("ServiceCaptionTextBox").text(), "New Service 3");
    EXPECT_TRUE(c("DefaultServiceCheckBox").value());
    EXPECT_EQ(c("ServerNumberComboBox").listIndex(), 0);
    EXPECT_EQ(c("ServerHostTextBox").text(), "third.example.org");

    // Removing row 0 selects row 0; removing the last empties the editor.
    selectService(0);
    c("RemoveServiceButton").userClick();
    // Row s - 1 would be -1 for s = 0, so the selection stays at 0, which is now the service that
    // followed.
    EXPECT_EQ(c("ImageServiseListComboBox").listIndex(), 0);
    EXPECT_EQ(c("ServiceCaptionTextBox").text(), "New Service 3");
    c("RemoveServiceButton").userClick();
    EXPECT_THAT(services(), IsEmpty());
    EXPECT_EQ(c("ImageServiseListComboBox").listIndex(), -1);
    EXPECT_EQ(c("ServiceCaptionTextBox").text(), "");
    EXPECT_THAT(c("ServerNumberComboBox").items(), IsEmpty());
    EXPECT_EQ(c("ServerHostTextBox").text(), "");
    for (const char* button : {"RemoveServiceButton", "NewServerCommandButton", "CapabilityButton",
                               "RemoveServerCommandButton"}) {
        EXPECT_FALSE(c(button).enabled()) << button;
    }
}

// Shows that values travel both ways: a new component starts from what the boxes show, and from
// then on each box writes to the selected component. The reference stays valid because no further
// component is added.
TEST_F(Page2Services, ComponentBoxesStoreIntoTheSelectedComponent) {
    newService();
    // There is no component yet to store this in. The text waits in the box and is picked up when
    // the component is made, so the projection box cannot insist on a selected component as the
    // host box does.
    type("ProjectionTextBox", "3857");
    newComponent();
    ASSERT_EQ(services()[0].ServerCount(), 1);
    auto& component = services()[0].Servers[0];
    // A new component takes what the boxes show, the projection as it was typed.
    EXPECT_EQ(component.Projection, "3857");
    EXPECT_EQ(component.ImageFormat, "image/gif");
    EXPECT_EQ(component.Opacity, "0.2");
    EXPECT_TRUE(c("CapabilityButton").enabled());
    EXPECT_TRUE(c("RemoveServerCommandButton").enabled());

    type("ServerHostTextBox", "maps.example.org");
    type("ServerServiceTextBox", "Relief");
    type("ServerLayersTextBox", "a,b");
    type("ServerLegendTextBox", "legend.gif");
    type("ProjectionTextBox", "4326");
    c("OutputComboBox").userSetText("PNG");
    c("ServerOpacityComboBox").userSetText("0.7");
    EXPECT_EQ(component.Host, "maps.example.org");
    EXPECT_EQ(component.ServiceName, "Relief");
    EXPECT_EQ(component.ServerLayers, "a,b");
    EXPECT_EQ(component.Legend, "legend.gif");
    EXPECT_EQ(component.Projection, "4326");
    EXPECT_EQ(component.ImageFormat, "PNG");
    EXPECT_EQ(component.Opacity, "0.7");

    // An opacity that matches no entry is not stored.
    c("ServerOpacityComboBox").userSetText("0.75");
    EXPECT_EQ(component.Opacity, "0.7");
}

// With a component before the removed one, that one is selected; when row 0 goes, the one that
// moves up into row 0 is. Every selection has to load the boxes again, or text of the removed
// component would stay visible and could be stored into another.
TEST_F(Page2Services, RemovingAComponentSelectsTheOneBefore) {
    newService();
    newComponent();
    c("ServerServiceTextBox").userSetText("first");
    newComponent();
    EXPECT_EQ(c("ServerServiceTextBox").text(), "");
    c("ServerServiceTextBox").userSetText("second");
    c("ServerOpacityComboBox").userSetText("1");

    selectComponent(0);
    EXPECT_EQ(c("ServerServiceTextBox").text(), "first");
    EXPECT_EQ(c("ServerOpacityComboBox").text(), "0.2");
    // Removes "first" at row 0. "second" moves from index 1 to 0, is renumbered "1" and has its
    // opacity of "1" loaded in place of "0.2".
    c("RemoveServerCommandButton").userClick();

    ASSERT_EQ(services()[0].ServerCount(), 1);
    EXPECT_THAT(c("ServerNumberComboBox").items(), ElementsAre("1"));
    EXPECT_EQ(c("ServerNumberComboBox").listIndex(), 0);
    EXPECT_EQ(c("ServerServiceTextBox").text(), "second");
    EXPECT_EQ(c("ServerOpacityComboBox").text(), "1");

    // A new component after a removal shows and stores an empty service name.
    newComponent();
    EXPECT_EQ(c("ServerServiceTextBox").text(), "");
    EXPECT_EQ(services()[0].Servers[1].ServiceName, "");

    // The first click removes the new component at row 1 and selects row 0; the second removes
    // that one. With none left the opacity and format boxes return to their defaults, which the
    // next component would take over.
    c("RemoveServerCommandButton").userClick();
    c("RemoveServerCommandButton").userClick();
    EXPECT_THAT(services()[0].Servers, IsEmpty());
    EXPECT_EQ(c("ServerNumberComboBox").listIndex(), -1);
    EXPECT_FALSE(c("CapabilityButton").enabled());
    EXPECT_FALSE(c("RemoveServerCommandButton").enabled());
    EXPECT_EQ(c("ServerServiceTextBox").text(), "");
    EXPECT_EQ(c("ServerOpacityComboBox").text(), "0.2");
    EXPECT_EQ(c("OutputComboBox").text(), "image/gif");
}

// Two rules are tested. The projection box looks only at the key, while the other boxes also want
// events on and the record they write to selected, because otherwise a typed character would have
// nowhere to go.
TEST_F(Page2Services, KeyFilters) {
    // The projection box takes the main keyboard's digits only, whatever events hold.
    context.vars.EventsEnabled = false;
    struct Case {
        int key;
        bool passes;
    };
    for (const Case& key :
         {Case{forms::KeyCode::Digit0, true}, Case{forms::KeyCode::Digit0 + 9, true},
          Case{forms::KeyCode::Numpad0 + 5, false}, Case{forms::KeyCode::Backspace, false},
          Case{forms::KeyCode::Delete, false}, Case{forms::KeyCode::Left, false},
          Case{forms::KeyCode::A, false}}) {
        int code = key.key;
        int ch = 0;
        EXPECT_EQ(c("ProjectionTextBox").filterKey(code, forms::ShiftState::Shift, ch), key.passes)
            << key.key;
    }
    // Goes through the full key path, not just the filter: the default text keeps its last digit.
    c("ProjectionTextBox").userKey(forms::KeyCode::Backspace);
    EXPECT_EQ(c("ProjectionTextBox").text(), "4326");

    // The service and component boxes take keys only with events on and their record
    // selected.
    context.vars.EventsEnabled = true;
    // userType returns how many keys were taken, so 0 means that the filter refused the character.
    // No service exists at this point.
    EXPECT_EQ(c("ServiceCaptionTextBox").userType("x"), 0);
    newService();
    for (const char* box : {"ServerHostTextBox", "ServerServiceTextBox", "ServerLayersTextBox",
                            "ServerLegendTextBox"}) {
        EXPECT_EQ(c(box).userType("x"), 0) << box;
        EXPECT_EQ(c(box).text(), "") << box;
    }
    newComponent();
    EXPECT_EQ(c("ServerHostTextBox").userType("x"), 1);
    context.vars.EventsEnabled = false;
    EXPECT_EQ(c("ServerHostTextBox").userType("y"), 0);
    EXPECT_EQ(c("ServiceCaptionTextBox").userType("y"), 0);
}

// --- Capabilities request and catalogue ---------------------------------------------------

TEST(CapabilitiesAddress, FromTheTypedHostAndService) {
    struct Case {
        const char* host;
        const char* service;
        const char* address;
    };
    for (const Case& c : {
             Case{"http://maps.example.org/wms?", "WMS",
                  "maps.example.org/wms?&Service=WMS&Request=GetCapabilities"},
             Case{"http://maps.example.org/wms?", "",
                  "maps.example.org/wms?&Request=GetCapabilities"},
             Case{"HTTP://maps.example.org/wms?", "",
                  "HTTP://maps.example.org/wms?&Request=GetCapabilities"},
         }) {
        EXPECT_EQ(wmsCapabilitiesAddress(c.host, c.service), c.address) << c.host;
    }
}

TEST(CapabilitiesAddress, TheBrowserGetsOneArgumentThatIsNeverAnOption) {
    const std::string browser = browserProgram();
    struct Case {
        const char* target;
        const char* argument;
    };
    for (const Case& c : {
             Case{"maps.example.org/wms?&Request=GetCapabilities",
                  "http://maps.example.org/wms?&Request=GetCapabilities"},
             Case{"HTTP://maps.example.org/", "HTTP://maps.example.org/"},
             Case{"/run/user/1/quarvel-1/aimscapabilities.htm",
                  "/run/user/1/quarvel-1/aimscapabilities.htm"},
             Case{"--help", "http://--help"},
             Case{"-x://y", "http://-x://y"},
             Case{"a b\" ; rm -rf ~ &Request=GetCapabilities",
                  "http://a b\" ; rm -rf ~ &Request=GetCapabilities"},
         }) {
        EXPECT_THAT(browserCommand(c.target), ElementsAre(browser, c.argument)) << c.target;
    }
}

// Pins the number of lines and chosen positions, so a line added to the page shifts the indexes
// here. The three arguments are the host, the service and the script address, and each ends up in
// the value attribute of an input field.
TEST(CapabilitiesPage, HasItsLinesWithTheTextsEscapedForTheirAttributes) {
    const auto lines = capabilitiesPageLines("http://h'x", "a\"<b>&", "http://localhost/asp/x.asp");
    ASSERT_EQ(lines.size(), 45u);
    EXPECT_EQ(lines[0], "<html><head>");
    EXPECT_EQ(lines[13], "return true;");
    EXPECT_EQ(lines[20], "return true");
    EXPECT_EQ(lines[27], "<p> Map server: ");
    // The attribute is delimited by single quotes, so a quote in the host would end it early; it
    // becomes &#39;.
    EXPECT_EQ(lines[28],
              "    <input name='host' type='text' id='host' size='50' value='http://h&#39;x'>");
    // The ampersand comes out once as &amp;. Where characters are replaced one after another it
    // has to go first, or the one in &quot; would be escaped a second time.
    EXPECT_EQ(lines[31],
              "<input name='service' type='text' id='service' size='50' "
              "value='a&quot;&lt;b&gt;&amp;'>");
    EXPECT_EQ(lines[35],
              "<input name='txtScriptLocation' type='text' id='txtScriptLocation' "
              "value='http://localhost/asp/x.asp' size='70'>");
    EXPECT_EQ(lines[41], "   </font> </p>");
    EXPECT_EQ(lines[44], "</body></html>");
}

// The request page goes into a private folder under XDG_RUNTIME_DIR, here a test folder.
class Page2Capabilities : public Page2Services {
protected:
    // The variable is redirected before any test presses the button, so that the page is written
    // below the test folder. One service with one component is left selected, still of the type
    // ArcIMS, and a test that wants WMS switches it.
    void SetUp() override {
        Page2Services::SetUp();
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // The value is copied into a string because the pointer from getenv may not survive the
        // setenv that follows. An empty optional stands for a variable that was not set, which
        // differs from one set to an empty text.
        if (runtime != nullptr) {
            savedRuntime_ = runtime;
        }
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        // The name carries the effective user id: for user 1000 it ends in "quarvel-1000". The
        // tests rebuild it here, so it must match the name that the page's code uses.
        privateDir = folder + "/quarvel-" + std::to_string(::geteuid());
        pagePath = privateDir + "/aimscapabilities.htm";
        newService();
        newComponent();
        c("ServerHostTextBox").userSetText("http://maps.example.org/wms?");
        c("ServerServiceTextBox").userSetText("Relief");
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the old state is put back for the tests
        // that follow, including the state of not being set at all.
        if (savedRuntime_) {
            ::setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }
    std::string readPage() const { return fileBytes(pagePath); }
    // Expects one message and no browser start. A failed ASSERT leaves only this helper, so the
    // caller still runs its own checks; call it at most once per test, since the message count is
    // not reset here.
    void expectRefused() {
        c("CapabilityButton").userClick();
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_THAT(messages()[0], ::testing::HasSubstr("not private to you"));
        EXPECT_THAT(programStarts(), IsEmpty());
    }

    std::string privateDir;
    std::string pagePath;

private:
    std::optional<std::string> savedRuntime_;
};

TEST_F(Page2Capabilities, WmsOpensTheRequestAddressInTheBrowser) {
    c("ServiceTypeComboBox").userSetText("WMS");
    c("CapabilityButton").userClick();
    EXPECT_THAT(programStarts(),
                ElementsAre(ElementsAre(browserProgram(),
                                        "http://maps.example.org/wms?&Service=Relief&Request="
                                        "GetCapabilities")));
    EXPECT_EQ(services()[0].Servers[0].Host, "http://maps.example.org/wms?");
    EXPECT_FALSE(std::filesystem::exists(pagePath));
}

TEST_F(Page2Capabilities, ArcImsWritesThePageAsTypedAndOpensIt) {
    // Made in advance with access for the owner alone, to show that an existing folder is accepted
    // when it is private and that the earlier page in it is replaced completely.
    std::filesystem::create_directory(privateDir);
    std::filesystem::permissions(privateDir, std::filesystem::perms::owner_all);
    writeFile(pagePath, "an earlier page");

    c("CapabilityButton").userClick();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(programStarts(), ElementsAre(ElementsAre(browserProgram(), pagePath)));
    const std::string text = readPage();
    const auto lines =
        capabilitiesPageLines("http://maps.example.org/wms?", "Relief", serviceInfoScriptAddress());
    std::string expected;
    for (const auto& line : lines) {
        // Each line ends in CR LF, the last one included, so the comparison is with the exact
        // bytes of the file.
        expected += line + "\r\n";
    }
    EXPECT_EQ(text, expected);
    EXPECT_NE(text.find("value='http://maps.example.org/wms?'"), std::string::npos);
    EXPECT_NE(text.find("value='http://" + ScriptHost() + "/asp/getserviceinfo.asp'"),
              std::string::npos);
}

TEST_F(Page2Capabilities, ThePrivateFolderIsMadeClosedToOthers) {
    c("CapabilityButton").userClick();
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link would show as a link and fail the
    // directory check.
    ASSERT_EQ(::lstat(privateDir.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type and keeps the permission bits; 0700 gives the owner full access
    // and group and others none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(pagePath));
}

TEST_F(Page2Capabilities, ALinkInPlaceOfThePrivateFolderIsRefused) {
    const std::string elsewhere = folder + "/elsewhere";
    std::filesystem::create_directory(elsewhere);
    // The target of the link is private to its owner, so looking only at the target would find
    // nothing to object to. The refusal has to come from the link itself.
    std::filesystem::permissions(elsewhere, std::filesystem::perms::owner_all);
    std::filesystem::create_directory_symlink(elsewhere, privateDir);
    expectRefused();
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/aimscapabilities.htm"));
}

TEST_F(Page2Capabilities, AFolderOpenToOthersIsRefused) {
    std::filesystem::create_directory(privateDir);
    // The sum is 0707: full access for owner and others, none for the group. Owner and file type
    // are as required, so the permission bits alone decide.
    std::filesystem::permissions(
        privateDir, std::filesystem::perms::owner_all | std::filesystem::perms::others_all);
    expectRefused();
    EXPECT_FALSE(std::filesystem::exists(pagePath));
}

// The mode is 0700 as in the accepted case, so ownership is the only thing that differs. Under
// root the effective id is 0, and a folder given to any other id counts as foreign.
TEST_F(Page2Capabilities, AnotherUsersFolderIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing a folder to another user needs root";
    }
    std::filesystem::create_directory(privateDir);
    std::filesystem::permissions(privateDir, std::filesystem::perms::owner_all);
    ASSERT_EQ(::chown(privateDir.c_str(), 65534, 65534), 0);
    expectRefused();
}

// Two different causes lead to the same message. The first lies at the browser start, the second
// earlier, when the folder is made, which is why no program start may be recorded the second time.
TEST_F(Page2Capabilities, FailuresAreTold) {
    // The browser does not start.
    desktop->setStartProgramResult(false);
    c("CapabilityButton").userClick();
    EXPECT_THAT(messages(), ElementsAre("Error sending Capabilities request"));

    // The folder cannot be made.
    desktop->clearEvents();
    desktop->setStartProgramResult(true);
    ::setenv("XDG_RUNTIME_DIR", (folder + "/missing/deeper").c_str(), 1);
    c("CapabilityButton").userClick();
    // Just one message is expected because clearEvents dropped the earlier one. The parent folder
    // does not exist either, and since this fails, missing parents are not created along the way.
    EXPECT_THAT(messages(), ElementsAre("Error sending Capabilities request"));
    EXPECT_THAT(programStarts(), IsEmpty());
}

TEST_F(Page2Capabilities, NothingHappensWithoutAComponentOrWithEventsOff) {
    // Removing the only component disables the button, so it is enabled by force to reach the
    // handler's own check for a component.
    c("RemoveServerCommandButton").userClick();
    c("CapabilityButton").setEnabled(true);
    c("CapabilityButton").userClick();

    // With a component back in place, the events switch is the only thing left that can stop the
    // second click.
    newComponent();
    context.vars.EventsEnabled = false;
    c("CapabilityButton").userClick();
    EXPECT_THAT(programStarts(), IsEmpty());
    // The folder must be absent, not merely empty: both checks have to come before anything is
    // created on disk.
    EXPECT_FALSE(std::filesystem::exists(privateDir));
}

// Browsing needs neither events nor a selected component, and the address arrives as a single
// argument exactly as ServiceCatalogueAddress() returns it.
TEST_F(Page2Capabilities, BrowseOpensTheCatalogueWhateverEventsHold) {
    context.vars.EventsEnabled = false;
    c("BrowseGeographyButton").userClick();
    EXPECT_THAT(programStarts(),
                ElementsAre(ElementsAre(browserProgram(), ServiceCatalogueAddress())));
}

}  // namespace
}  // namespace qv::test
