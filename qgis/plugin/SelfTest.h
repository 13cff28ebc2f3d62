#pragma once

// A self-test for the smoke test, started when QUARVEL_SELFTEST names a report file: it notes
// the host's lines in QGIS's message log; once QGIS is up it clicks the first command's button,
// notes the windows that appeared, walks the wizard when QUARVEL_SELFTEST_WALK is set (picture of
// each window into the folder QUARVEL_SELFTEST_SHOTS, export into QUARVEL_SELFTEST_OUTPUT), writes
// the report and quits.

#include <QString>

class QAction;
class QWidget;

namespace qv::plugin {

// Starts the report afresh and copies the host's message-log lines into it from now on.
void recordMessageLog(const QString& reportFile);
// button: nullptr when no command got one (the report says so and QGIS quits).
void startSelfTest(QAction* button, QWidget* mainWindow, const QString& reportFile);

}  // namespace qv::plugin
