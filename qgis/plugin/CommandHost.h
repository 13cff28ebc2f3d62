#pragma once

// The command host: loads every command library listed in the registration store for the
// host's command category, creates its commands through their class factories, and gives
// each one a toolbar button. The command's own properties label the button; a click calls
// OnClick. Unloading releases the commands and the libraries that allow it.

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
    void addButton(com::ICommand* command);
    void updateButton(const Command& command);
    void runSelfTest();

    QgisInterface* iface_;
    QPointer<QToolBar> toolbar_;
    com::IUnknown* hook_ = nullptr;  // the application object handed to OnCreate
    std::vector<std::unique_ptr<Library>> libraries_;
    std::vector<Command> commands_;
};

}  // namespace qv::plugin
