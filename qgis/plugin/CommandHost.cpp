/*
 * Bridges QGIS's plugin interface to COM-style command libraries. initGui makes the toolbar and
 * one shared application object, then walks the registrations: each library is opened once per
 * path, its class factory makes the command, and OnCreate decides whether it gets a button.
 * Failures are logged and skip just that entry. Clicks go straight to the command, after which its
 * state is read again. unload undoes all of this in reverse dependency order, and the exported
 * functions at the end let QGIS describe, create and delete the plugin.
 */
#include "qgis/plugin/CommandHost.h"

#include <dlfcn.h>
#include <qgisinterface.h>
#include <qgsmessagelog.h>

#include <QAction>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>
#include <QtGlobal>
#include <cstdio>

#include "platform/com/Bstr.h"
#include "platform/com/HostApplication.h"
#include "platform/com/Registry.h"
#include "qgis/host/QgisHost.h"
#include "qgis/plugin/SelfTest.h"

namespace qv::plugin {

namespace {

using GetClassObject = com::HRESULT (*)(const com::CLSID&, const com::IID&, void**);
using CanUnloadNow = com::HRESULT (*)();

// Every problem the host meets goes to QGIS's message log, under the host's own tab.
void logProblem(const std::string& text) {
    QgsMessageLog::logMessage(QString::fromStdString(text), QStringLiteral("Quarvel"),
                              Qgis::MessageLevel::Warning);
}

// HRESULTs are customarily written as eight hex digits, so a signed -2147467262 is logged as
// 0x80004002. The result needs 11 bytes with its terminator and fits the buffer.
std::string hexCode(com::HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return code;
}

// The member pointer selects the getter, so one function serves caption, name, tooltip and
// message. A failing getter gives an empty text, not an error.
QString text(com::ICommand* command, com::HRESULT (com::ICommand::*slot)(com::BSTR*)) {
    com::Bstr value;
    if (com::failed((command->*slot)(value.out()))) {
        return {};
    }
    return QString::fromStdString(value.text());
}

// The value starts as the fallback, so a getter that reports success without writing anything also
// yields it. Anything other than VARIANT_FALSE counts as true.
bool flag(com::ICommand* command, com::HRESULT (com::ICommand::*slot)(com::VARIANT_BOOL*),
          bool fallback) {
    com::VARIANT_BOOL value = fallback ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    if (com::failed((command->*slot)(&value))) {
        return fallback;
    }
    return value != com::VARIANT_FALSE;
}

}  // namespace

CommandHost::CommandHost(QgisInterface* iface)
    : QgisPlugin(QStringLiteral("Quarvel command host"),
                 QStringLiteral("Puts the registered commands on a toolbar"),
                 QStringLiteral("Plugins"), QStringLiteral("1.5"), QgisPlugin::UI),
      iface_(iface) {}

// After an earlier unload() this finds empty vectors and null pointers, so running it twice does
// no harm.
CommandHost::~CommandHost() {
    unload();
}

void CommandHost::initGui() {
    toolbar_ = iface_->addToolBar(QStringLiteral("Quarvel Commands"));
    // Qt's main window saves and restores toolbar positions by object name, so changing it loses
    // the user's placement.
    toolbar_->setObjectName(QStringLiteral("QuarvelCommandsToolBar"));
    try {
        // Without this object no command could be started, so a failure here ends the setup with
        // the toolbar still empty.
        hook_ = com::makeHostApplicationObject(host::QgisApplication::live());
    } catch (const std::exception& error) {
        logProblem(std::string("No application object for the commands: ") + error.what());
        return;
    }
    const QString report = QString::fromLocal8Bit(qgetenv("QUARVEL_SELFTEST"));
    if (!report.isEmpty()) {
        recordMessageLog(report);  // before loading, so the report holds what loading said
    }
    loadCommands();
    if (!report.isEmpty()) {
        startSelfTest(commands_.empty() ? nullptr : commands_.front().action.data(),
                      iface_->mainWindow(), report);
    }
}

void CommandHost::loadCommands() {
    for (const auto& entry : com::registeredCommands(com::searchedStores(logProblem), logProblem)) {
        if (entry.category != com::HostCommandCategory) {
            continue;
        }
        // Entries that name the same path share one Library record, and so one handle.
        Library* library = openLibrary(entry.library);
        if (library == nullptr) {
            continue;
        }
        auto getClassObject =
            reinterpret_cast<GetClassObject>(dlsym(library->handle, "DllGetClassObject"));
        if (getClassObject == nullptr) {
            logProblem(entry.library + " has no DllGetClassObject");
            continue;
        }
        void* object = nullptr;
        if (com::failed(getClassObject(entry.classId, com::IID_IClassFactory, &object)) ||
            object == nullptr) {
            logProblem(entry.library + " offers no class " + entry.progId);
            continue;
        }
        auto* factory = static_cast<com::IClassFactory*>(object);
        void* created = nullptr;
        const com::HRESULT hr = factory->CreateInstance(nullptr, com::IID_ICommand, &created);
        // The factory is needed for this one call, so its reference goes back before the result is
        // checked, whether or not creation worked.
        factory->Release();
        if (com::failed(hr) || created == nullptr) {
            logProblem(entry.progId + " did not create a command");
            continue;
        }
        auto* command = static_cast<com::ICommand*>(created);
        // From here the loop owns one reference to the command: a failed start releases it below,
        // a successful one passes it to commands_ through addButton.
        if (const com::HRESULT started = command->OnCreate(hook_); com::failed(started)) {
            // A command that could not set itself up would fail at every click.
            logProblem(entry.progId + " failed to start (OnCreate returned " + hexCode(started) +
                       "); it gets no button");
            command->Release();
            continue;
        }
        addButton(command, entry.description);
    }
}

// The returned pointer stays valid while libraries_ grows, because the vector holds unique_ptrs
// and moves just those.
CommandHost::Library* CommandHost::openLibrary(const std::string& path) {
    for (const auto& library : libraries_) {
        if (library->path == path) {
            return library.get();
        }
    }
    // RTLD_NOW makes an unresolved symbol fail here, where it can be logged, and not at the first
    // call into the library.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        logProblem("Cannot load " + path + ": " + dlerror());
        return nullptr;
    }
    auto library = std::make_unique<Library>();
    library->path = path;
    library->handle = handle;
    // This may be null; unload() then leaves the library loaded.
    library->canUnloadNow = reinterpret_cast<CanUnloadNow>(dlsym(handle, "DllCanUnloadNow"));
    libraries_.push_back(std::move(library));
    return libraries_.back().get();
}

void CommandHost::addButton(com::ICommand* command, const std::string& libraryDescription) {
    // The toolbar is the action's parent, which the self-test relies on to find the toolbar from
    // the button.
    auto* action = new QAction(text(command, &com::ICommand::get_Caption), toolbar_);
    action->setObjectName(text(command, &com::ICommand::get_Name));
    action->setWhatsThis(QString::fromStdString(libraryDescription));
    commands_.push_back(Command{command, action});
    updateButton(commands_.back());
    toolbar_->addAction(action);
    // The lambda keeps the command pointer and searches commands_ for it, since a reference to the
    // element would dangle once a later push_back moved the vector's storage.
    connect(action, &QAction::triggered, this, [this, command] {
        command->OnClick();
        // The host reads the state again after a click, as the command may change it.
        for (const auto& entry : commands_) {
            if (entry.command == command) {
                updateButton(entry);
            }
        }
    });
}

void CommandHost::updateButton(const Command& command) {
    QAction* action = command.action.data();
    // The QPointer turns null if Qt has already deleted the action.
    if (action == nullptr) {
        return;
    }
    action->setToolTip(text(command.command, &com::ICommand::get_Tooltip));
    action->setStatusTip(text(command.command, &com::ICommand::get_Message));
    action->setEnabled(flag(command.command, &com::ICommand::get_Enabled, true));
    const bool checked = flag(command.command, &com::ICommand::get_Checked, false);
    // Qt ignores setChecked(true) on an action that is not checkable, so this must come first. A
    // click toggles a checkable action by itself; the update after OnClick sets it back to what
    // the command reports.
    action->setCheckable(checked);
    action->setChecked(checked);
}

void CommandHost::unload() {
    // Buttons go before their commands, so no click can reach a released object. Commands and hook
    // go before the libraries are asked, since live objects keep a library in use and their code
    // lies inside it.
    for (auto& entry : commands_) {
        delete entry.action.data();
        entry.command->Release();
    }
    commands_.clear();
    if (hook_ != nullptr) {
        hook_->Release();
        hook_ = nullptr;
    }
    delete toolbar_.data();
    for (auto& library : libraries_) {
        // A library that still serves objects stays loaded.
        if (library->canUnloadNow != nullptr && library->canUnloadNow() == com::S_OK) {
            dlclose(library->handle);
        }
    }
    libraries_.clear();
}

}  // namespace qv::plugin

// --- The plugin's entry points as QGIS Desktop's C++ plugin loader expects them ------------

namespace {
// The entry points return addresses of these strings, so they must live as long as the plugin
// library and cannot be locals.
const QString PluginName = QStringLiteral("Quarvel command host");
const QString PluginDescription =
    QStringLiteral("Puts the commands registered with Quarvel on a toolbar");
const QString PluginCategory = QStringLiteral("Plugins");
const QString PluginVersion = QStringLiteral("1.5");
const QString PluginIcon = QString();
}  // namespace

QGISEXTERN QgisPlugin* classFactory(QgisInterface* iface) {
    return new qv::plugin::CommandHost(iface);
}
QGISEXTERN const QString* name() {
    return &PluginName;
}
QGISEXTERN const QString* description() {
    return &PluginDescription;
}
QGISEXTERN const QString* category() {
    return &PluginCategory;
}
QGISEXTERN int type() {
    return QgisPlugin::UI;
}
QGISEXTERN const QString* version() {
    return &PluginVersion;
}
QGISEXTERN const QString* icon() {
    return &PluginIcon;
}
// Deleting through the virtual destructor runs ~CommandHost, and with it the whole unloading.
QGISEXTERN void unload(QgisPlugin* plugin) {
    delete plugin;
}
