/*
 * Tests the converter command inside the test program, from its creation through the welcome box
 * to page 1 of the wizard. A test passes a fake host application to create(), shows the box with
 * click(), presses buttons by control name, then reads the outcome from context.vars and the
 * events the test desktop recorded. The order counts: welcomeBox() and press() dereference a box
 * that exists only after a successful OnCreate. The fixture owns one reference to the command, and
 * after the test body it checks that nothing still keeps the library loaded. The last test stands
 * apart and checks how a library file name becomes a folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "core/ConverterContext.h"
#include "core/QuarvelConverter.h"
#include "core/Settings.h"
#include "platform/com/HostApplication.h"
#include "tests/command/TestEnv.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestDesktop.h"
#include "tests/wizard/LayoutCheck.h"
#include "wizard/AboutForm.h"
#include "wizard/ArcGISConverterStep1Form.h"

namespace qv {
namespace {

using desktop::RecordedEvent;
using Kind = RecordedEvent::Kind;

// A command on a context of its own, created and hooked up as the command host does it.
class CommandTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the command goes while its context and
    // desktop still exist. A factory, command or lock left behind by the test body makes the
    // unload check fail here.
    void TearDown() override {
        // The pointer is null when a test made no command or released it itself; such a test must
        // also null it, or this would release it twice.
        if (command != nullptr) {
            command->Release();
        }
        EXPECT_TRUE(canUnloadNow());
    }

    // Overwrites the command pointer without releasing an earlier command, so a test that calls
    // this twice must release the first one in between. A null app takes the path where the host
    // passes no hook. A failed ASSERT here leaves only this helper, and the test body goes on.
    void create(std::shared_ptr<host::Application> app) {
        command = new QuarvelConverter(context);
        if (!app) {
            ASSERT_EQ(command->OnCreate(nullptr), com::S_OK);
            return;
        }
        // The hook comes with one reference owned by this function. It is given back right after
        // OnCreate, so whatever the command needs later it must hold by itself.
        com::IUnknown* hook = com::makeHostApplicationObject(std::move(app));
        ASSERT_EQ(command->OnCreate(hook), com::S_OK);
        hook->Release();
    }
    void click() { ASSERT_EQ(command->OnClick(), com::S_OK); }
    // Has no null check, so a test that expects no box asks command->welcomeBox() instead.
    forms::Form& welcomeBox() { return *command->welcomeBox(); }
    void press(const char* button) { welcomeBox()[button].userClick(); }

    // Reduces the recorded events to their kinds in order, so that a test can compare a whole
    // sequence, such as a window closing before a message appears.
    std::vector<Kind> kinds() const {
        std::vector<Kind> result;
        for (const RecordedEvent& e : desktop->events()) {
            result.push_back(e.kind);
        }
        return result;
    }

    // Must stay above the context, which is initialised with it. Members are destroyed in reverse,
    // so the context goes before this pointer does.
    std::shared_ptr<test::TestDesktop> desktop = test::makeTestDesktop();
    ConverterContext context{desktop};
    // A counted reference held as a plain pointer; TearDown gives it back.
    QuarvelConverter* command = nullptr;
};

// The polyline layer comes first so that a test can see it passed over: page 1 then lists
// Districts alone. The polygon's ring repeats its first point to close, and the feature's values
// follow the order of the fields, "North" for NAME and 1200 for POP.
std::shared_ptr<fake::Map> mapWithDistricts() {
    auto map = std::make_shared<fake::Map>(fake::sr("WGS_1984_UTM_Zone_33N"));
    map->addLayer("Roads", host::ShapePolyline).field("NAME");
    map->addLayer("Districts")
        .field("NAME")
        .field("POP", fake::Numeric)
        .fill(Rgb::fromComponents(200, 10, 10), Rgb{0}, 1.5)
        .feature(fake::polygon({{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}), {"North", 1200});
    return map;
}

TEST_F(CommandTest, PropertiesHaveTheirFixedValuesWhateverTheState) {
    // Made directly and not through create(), because the first check has to run before OnCreate.
    command = new QuarvelConverter(context);
    auto check = [&] {
        // In COM true is -1 and false is 0, so a start value of 1 is neither, and a getter that
        // writes nothing is noticed.
        com::VARIANT_BOOL flag = 1;
        EXPECT_EQ(command->get_Enabled(&flag), com::S_OK);
        EXPECT_EQ(flag, com::VARIANT_TRUE);
        EXPECT_EQ(command->get_Checked(&flag), com::S_OK);
        EXPECT_EQ(flag, com::VARIANT_FALSE);
        std::int32_t number = -1;
        EXPECT_EQ(command->get_HelpContextID(&number), com::S_OK);
        EXPECT_EQ(number, 0);
        // The getter before left 0 here, which is also the value expected next, so without the
        // reset a getter that wrote nothing would pass.
        number = -1;
        EXPECT_EQ(command->get_Bitmap(&number), com::S_OK);
        EXPECT_EQ(number, 0);

        using Getter = com::HRESULT (com::ICommand::*)(com::BSTR*);
        // Pointers to the interface's methods let one loop test the text getters alike, both with
        // a place for the text and with a null pointer.
        const std::pair<Getter, const char*> texts[] = {
            {&com::ICommand::get_Name, "Quarvel"},
            {&com::ICommand::get_Caption, "[Quarvel]"},
            {&com::ICommand::get_Tooltip, "Launch Quarvel converter"},
            {&com::ICommand::get_Message,
             "Converts ArcMAP Layers into XML Documents for Use with Quarvel"},
            {&com::ICommand::get_HelpFile, ""},
            {&com::ICommand::get_Category, "Quarvel Converter"},
        };
        for (const auto& [getter, expected] : texts) {
            // A new string for each getter, so text left by the one before cannot satisfy the
            // comparison.
            com::Bstr text;
            EXPECT_EQ((command->*getter)(text.out()), com::S_OK);
            EXPECT_EQ(text.text(), expected);
            EXPECT_EQ((command->*getter)(nullptr), com::E_POINTER);
        }
    };
    check();
    // The same while a wizard run is under way.
    com::IUnknown* hook = com::makeHostApplicationObject(fake::application(mapWithDistricts()));
    ASSERT_EQ(command->OnCreate(hook), com::S_OK);
    hook->Release();
    click();
    press("ContinueButton");
    // Stops the test if the run did not start, since the second check would then only repeat the
    // first state.
    ASSERT_TRUE(context.vars.EventsEnabled);
    check();
}

TEST_F(CommandTest, OffersOnlyUnknownAndCommand) {
    command = new QuarvelConverter(context);
    void* object = nullptr;
    ASSERT_EQ(command->QueryInterface(com::IID_ICommand, &object), com::S_OK);
    // The caller casts the void pointer straight back to ICommand with no adjustment, so it has to
    // be the address of that base and not merely of the object.
    EXPECT_EQ(object, static_cast<com::ICommand*>(command));
    // A successful query adds a reference that the caller owns. Left unreleased, it would keep the
    // command alive and fail the check in TearDown.
    static_cast<com::ICommand*>(object)->Release();
    ASSERT_EQ(command->QueryInterface(com::IID_IUnknown, &object), com::S_OK);
    static_cast<com::IUnknown*>(object)->Release();
    EXPECT_EQ(command->QueryInterface(com::IID_IClassFactory, &object), com::E_NOINTERFACE);
    // The variable still held the pointer from the query for IUnknown, so null here shows that a
    // refused query clears it.
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(command->QueryInterface(com::IID_ICommand, nullptr), com::E_POINTER);
}

TEST_F(CommandTest, FactoryMakesCommandsAndCountsWhatKeepsTheLibrary) {
    auto* factory = new QuarvelConverterFactory(context);
    EXPECT_FALSE(canUnloadNow());

    // Starts as its own address, a value that is not null, so the null check below proves that the
    // failing call cleared it.
    void* object = &object;
    // A non-null first argument asks for aggregation; the factory passes itself merely to have
    // one.
    EXPECT_EQ(factory->CreateInstance(factory, com::IID_ICommand, &object),
              com::CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, com::IID_IClassFactory, &object),
              com::E_NOINTERFACE);
    EXPECT_EQ(factory->CreateInstance(nullptr, com::IID_ICommand, nullptr), com::E_POINTER);
    ASSERT_EQ(factory->CreateInstance(nullptr, com::IID_ICommand, &object), com::S_OK);
    auto* made = static_cast<com::ICommand*>(object);

    factory->LockServer(true);
    // Release returns the references left, so the zeros show that the factory and then the command
    // are gone and only the lock can hold the library.
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(made->Release(), 0u);
    EXPECT_FALSE(canUnloadNow());  // the lock still holds
    // The lock was taken through a factory that no longer exists and is dropped through a new one,
    // so the count is shared between factories. The new factory counts too and must go before the
    // check.
    auto* again = new QuarvelConverterFactory(context);
    again->LockServer(false);
    again->Release();
    EXPECT_TRUE(canUnloadNow());
}

TEST_F(CommandTest, OnCreateKeepsTheApplicationAndMakesTheWelcomeBox) {
    auto app = fake::application(mapWithDistricts());
    create(app);
    // Compares shared pointers, so it must be the same application object and not an equal one.
    EXPECT_EQ(context.vars.HostApplication, app);
    ASSERT_NE(command->welcomeBox(), nullptr);
    EXPECT_EQ(welcomeBox().caption(), "Quarvel Converter");
    EXPECT_TRUE(desktop->events().empty());  // nothing is shown before a click
}

TEST_F(CommandTest, OnCreateRefusesAHookThatIsNoApplication) {
    command = new QuarvelConverter(context);
    // Another factory serves as the hook: a proper COM object that does not offer the application
    // interface.
    auto* other = new QuarvelConverterFactory(context);
    EXPECT_EQ(command->OnCreate(other), com::E_NOINTERFACE);
    other->Release();
    EXPECT_EQ(command->welcomeBox(), nullptr);
    EXPECT_EQ(command->OnClick(), com::E_FAIL);  // no box to show, and no crash
    EXPECT_TRUE(desktop->events().empty());
}

TEST_F(CommandTest, ClickShowsTheBoxInOneWindowAndSetsAppPath) {
    create(fake::application(mapWithDistricts()));
    click();
    ASSERT_EQ(desktop->openFrames().size(), 1u);
    desktop::ModelessFrame* frame = desktop->frameOf("AboutForm");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->caption(), "Welcome to Quarvel Converter");
    EXPECT_TRUE(frame->visible());
    EXPECT_TRUE(welcomeBox().visible());

    // This code runs inside the test program here, so its folder is AppPath.
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string folder = std::filesystem::path(self).parent_path().string();
    EXPECT_EQ(context.vars.AppPath, folder);

    // A wrong value planted between two clicks shows that the second click sets the folder again,
    // while the window is reused: same frame, still one creation event.
    context.vars.AppPath = "stale";
    click();
    EXPECT_EQ(desktop->frameOf("AboutForm"), frame);
    EXPECT_EQ(desktop->events(Kind::FrameCreated).size(), 1u);
    EXPECT_EQ(context.vars.AppPath, folder);
}

TEST_F(CommandTest, CancelClosesTheWindowAndTheNextClickShowsTheSameBox) {
    create(fake::application(mapWithDistricts()));
    click();
    AboutForm* box = command->welcomeBox();
    // The changed caption is a mark that a newly built box would not carry. After Cancel the next
    // click opens a second frame, hence two creation events, around the same box.
    box->find("QuarvelLabel")->setCaption("changed");
    press("CancelButton");
    EXPECT_TRUE(desktop->openFrames().empty());

    click();
    EXPECT_EQ(command->welcomeBox(), box);
    EXPECT_EQ(welcomeBox()["QuarvelLabel"].caption(), "changed");
    EXPECT_EQ(desktop->events(Kind::FrameCreated).size(), 2u);
    EXPECT_TRUE(desktop->frameOf("AboutForm")->visible());
}

TEST_F(CommandTest, WelcomeBoxHasItsDesignTimeContent) {
    create(fake::applicationWithoutDocument());
    forms::Form& box = welcomeBox();
    EXPECT_EQ(box["QuarvelLabel"].caption(), "Quarvel 1.5 Converter");
    EXPECT_EQ(box["Label1"].caption(), "Version for ArcGIS 9");
    EXPECT_EQ(box["ContinueButton"].caption(), "Continue");
    EXPECT_EQ(box["CancelButton"].caption(), "Cancel");
    EXPECT_EQ(box["HelpButton"].caption(), "Help");
    EXPECT_EQ(box["HelpButton"].fontName(), "Arial");
    EXPECT_EQ(box["AboutFrame"].kind(), forms::ControlKind::Frame);
    for (const char* picture : {"AboutImage", "ToolImage"}) {
        EXPECT_EQ(box[picture].kind(), forms::ControlKind::Picture);
        EXPECT_FALSE(box[picture].picture().empty());
    }
    EXPECT_EQ(box["ToolImage"].rect().width, 32);
    EXPECT_EQ(box["ToolImage"].rect().height, 32);
    EXPECT_THAT(test::layoutProblems(box), ::testing::IsEmpty());
}

TEST_F(CommandTest, ContinueWithoutDocumentOrMapTellsAfterTheWindowClosed) {
    struct Case {
        const char* name;
        std::shared_ptr<host::Application> app;
        const char* message;
    };
    const Case cases[] = {
        {"no document", fake::applicationWithoutDocument(),
         "There are no open documents in the ArcMAP project "},
        {"no focused map", fake::applicationWithoutFocusMap(),
         "There is no focused map in the ArcMAP project"},
        // OnCreate given no hook at all: there is no document either.
        {"no application", nullptr, "There are no open documents in the ArcMAP project "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->clearEvents();
        create(c.app);
        click();
        // Drops the events of showing the box, so that the comparison below sees only what
        // Continue caused, in its exact order.
        desktop->clearEvents();
        press("ContinueButton");

        EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::FrameClosed, Kind::MessageBox}));
        const auto boxes = desktop->events(Kind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].title, "");
        EXPECT_EQ(boxes[0].buttons, desktop::MessageButtons::Ok);
        EXPECT_FALSE(context.vars.EventsEnabled);
        EXPECT_EQ(context.loaded<ArcGISConverterStep1Form>(), nullptr);

        click();  // the box comes back
        EXPECT_TRUE(desktop->frameOf("AboutForm")->visible());
        // The next round's create() overwrites the pointer, so this round's reference is given
        // back first.
        command->Release();
        command = nullptr;
    }
}

TEST_F(CommandTest, ContinueOpensPageOneAndAgainKeepsItsListsInOneWindow) {
    create(fake::application(mapWithDistricts()));
    click();
    press("ContinueButton");
    EXPECT_TRUE(context.vars.EventsEnabled);
    EXPECT_NE(context.vars.FocusMap, nullptr);
    EXPECT_EQ(desktop->frameOf("AboutForm"), nullptr);
    desktop::ModelessFrame* page = desktop->frameOf("ArcGISConverterStep1Form");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->caption(), "Quarvel Converter, Step 1: Base Thematic Layer");
    EXPECT_TRUE(page->visible());
    auto& step1 = context.form<ArcGISConverterStep1Form>();
    EXPECT_EQ(step1["BaseLayerComboBox"].items(), std::vector<std::string>{"Districts"});
    EXPECT_EQ(context.vars.BaseLayer.LayerName, "Districts");

    // Continue while the run is under way: page 1 keeps its lists and its one window.
    step1["OpacityComboBox"].setText("0.3");
    click();
    press("ContinueButton");
    EXPECT_EQ(desktop->frameOf("ArcGISConverterStep1Form"), page);
    // Counted by form name because the two clicks also created frames for the welcome box, which
    // would spoil a plain count of creation events.
    int pageFrames = 0;
    for (const RecordedEvent& e : desktop->events(Kind::FrameCreated)) {
        pageFrames += e.form == "ArcGISConverterStep1Form" ? 1 : 0;
    }
    EXPECT_EQ(pageFrames, 1);
    EXPECT_EQ(step1["BaseLayerComboBox"].listCount(), 1);
    EXPECT_EQ(step1["OpacityComboBox"].text(), "0.3");
}

TEST_F(CommandTest, ReleasingTheCommandClosesTheBoxAndReleasesTheMap) {
    auto app = fake::application(mapWithDistricts());
    create(app);
    click();
    press("ContinueButton");
    // Makes sure there was a document to let go of; otherwise the null checks after the release
    // would prove nothing.
    ASSERT_NE(context.vars.HostDocument, nullptr);
    desktop->clearEvents();

    command->Release();
    command = nullptr;
    EXPECT_EQ(context.vars.HostDocument, nullptr);
    EXPECT_EQ(context.vars.HostMapDocument, nullptr);
    EXPECT_EQ(context.vars.FocusMap, nullptr);
    EXPECT_EQ(context.vars.HostApplication, app);  // stays while the library is loaded
    EXPECT_NE(desktop->frameOf("ArcGISConverterStep1Form"), nullptr);  // pages are the run's

    // Released while its window is open: the window closes.
    create(app);
    click();
    // Leaves the FrameClosed event of the release as the only one to count.
    desktop->clearEvents();
    command->Release();
    command = nullptr;
    ASSERT_EQ(desktop->events(Kind::FrameClosed).size(), 1u);
    EXPECT_EQ(desktop->events(Kind::FrameClosed)[0].form, "AboutForm");
}

TEST_F(CommandTest, HelpOpensThePageAsOneArgumentOrTellsItIsMissing) {
    create(fake::applicationWithoutDocument());
    click();
    // A folder whose name a shell would split and run.
    test::TempFolder temp;
    const std::string folder = temp / "help dir; touch pwned '\"";
    std::filesystem::create_directory(folder);
    // The temporary stream closes at the end of this statement, so the page is complete on disk
    // before the button looks for it.
    std::ofstream(folder + "/qv0hlp.htm") << "<html></html>";

    // Set after click(), because a click sets AppPath to the program's own folder and would undo
    // this.
    context.vars.AppPath = folder;
    press("HelpButton");
    press("HelpButton");
    const auto starts = desktop->events(Kind::StartProgram);
    // Each press starts the opener again. The arguments are compared as a list of two, so a path
    // split at its spaces or quotes would show up as extra entries.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].arguments,
              (std::vector<std::string>{helpOpener(), folder + "/qv0hlp.htm"}));
    EXPECT_TRUE(desktop->events(Kind::MessageBox).empty());

    // This folder was not created. The press must end in a message, and the number of started
    // programs stays at 2.
    context.vars.AppPath = temp / "missing";
    press("HelpButton");
    const auto boxes = desktop->events(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Help file " + temp / "missing" + "/qv0hlp.htm" +
                                 " not found. \n\rHelp files must be in the converter's "
                                 "directory.");
    EXPECT_EQ(boxes[0].title, "");
    EXPECT_EQ(desktop->events(Kind::StartProgram).size(), 2u);
}

TEST(AppPath, IsTheLibraryFolderWithoutItsTrailingSlash) {
    // The name is cut at its last slash, so "build/lib/libquarvel.so" gives "build/lib". A bare
    // name gives "." and not an empty string, because adding "/qv0hlp.htm" to an empty string
    // would point to the root folder.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/lib/quarvel/libquarvel.so", "/usr/lib/quarvel"},
        {"/libquarvel.so", ""},  // at the root: help paths read "/qv0hlp.htm"
        {"build/lib/libquarvel.so", "build/lib"},
        {"libquarvel.so", "."},
    };
    for (const auto& [file, folder] : cases) {
        EXPECT_EQ(AppPathOf(file), folder) << file;
    }
}

}  // namespace
}  // namespace qv
