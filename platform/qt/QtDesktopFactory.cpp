#include "platform/qt/QtDesktopFactory.h"

#include <QApplication>

#include "platform/qt/QtDesktop.h"

namespace qv::qtui {

std::shared_ptr<qv::desktop::DesktopServices> makeDesktopIfGui() {
    // A QCoreApplication (no widgets) or a QGuiApplication cannot host widgets.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    return std::make_shared<QtDesktop>();
}

}  // namespace qv::qtui
