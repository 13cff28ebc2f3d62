#pragma once

// Chooses the Qt desktop services when the process runs a GUI application (inside QGIS
// Desktop, or any QApplication on a real or virtual display). No Qt include here, so that
// the command can call it without pulling Qt into core/.

#include <memory>

#include "platform/desktop/DesktopServices.h"

namespace qv::qtui {

// The Qt desktop services, or nullptr unless a QApplication with a GUI exists.
std::shared_ptr<qv::desktop::DesktopServices> makeDesktopIfGui();

}  // namespace qv::qtui
