/*
 * Holds one process-wide QgsApplication: starting creates it unless some instance already exists,
 * and stopping tears down only the one created here.
 */
#include "qgis/host/QgisRuntime.h"

#include <qgsapplication.h>

#include <cstdlib>
#include <memory>

namespace qv::host {

namespace {
// Static because Qt keeps references to argc and argv for the application's whole life.
int argcStore = 1;
char argv0[] = "quarvel";
char* argvStore[] = {argv0, nullptr};
QgsApplication* application = nullptr;
}  // namespace

void startQgisHeadless() {
    if (application != nullptr || QgsApplication::instance() != nullptr) {
        return;
    }
    // Never overwrite a platform the caller chose (xvfb runs set their own).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QgsApplication::setPrefixPath(QStringLiteral("/usr"), true);
    application = new QgsApplication(argcStore, argvStore, false);
    QgsApplication::initQgis();
}

void stopQgis() {
    if (application == nullptr) {
        return;
    }
    QgsApplication::exitQgis();
    delete application;
    // Cleared so that a second stop returns early instead of deleting twice.
    application = nullptr;
}

}  // namespace qv::host
