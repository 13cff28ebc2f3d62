#pragma once

// The command host: loads every command library listed in the registration stores (the
// user's, then the system's) for the host's command category, creates its commands through
// their class factories, and gives each one whose OnCreate succeeds a toolbar button. The
// command's own properties label the button, the library's description is its "What's This"
// text; a click calls OnClick. Every problem goes to QGIS's message log. Unloading releases
// the commands and the libraries that allow it.

#include <qgisplugin.h>

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Command.h"

class QAction;
class QToolBar;
class QgisInterface;

namespace qv::plugin {

class CommandHost : public QObject, public QgisPlugin {
public:
    explicit CommandHost(QgisInterface* iface);
    ~CommandHost() override;

    void initGui() override;
    void unload() override;

private:
    struct Library {
        std::string path;
        void* handle = nullptr;
        com::HRESULT (*canUnloadNow)() = nullptr;
    };
    struct Command {
        com::ICommand* command = nullptr;
        QPointer<QAction> action;
    };

    void loadCommands();
    Library* openLibrary(const std::string& path);
    void addButton(com::ICommand* command, const std::string& libraryDescription);
    void updateButton(const Command& command);
    void runSelfTest();

    QgisInterface* iface_;
    QPointer<QToolBar> toolbar_;
    com::IUnknown* hook_ = nullptr;  // the application object handed to OnCreate
    std::vector<std::unique_ptr<Library>> libraries_;
    std::vector<Command> commands_;
};

}  // namespace qv::plugin
