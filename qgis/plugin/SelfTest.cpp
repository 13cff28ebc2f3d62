/*
 * Drives the plugin's windows from inside QGIS without blocking it. run() queues small steps, and
 * a chain of single-shot timers runs them one by one, so the event loop can open and repaint
 * windows in between. Steps find windows by part of their title and widgets by object name; a
 * button that isn't found becomes a report line and the walk goes on. Report lines and copied log
 * messages are appended to the same file, so they stand in the order they happened.
 */
#include "qgis/plugin/SelfTest.h"

#include <qgsapplication.h>
#include <qgsmessagelog.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace qv::plugin {

namespace {

// Pause between steps; the other delays derive from it: 4500 ms before the first step and 500 ms
// between looks for a message box.
constexpr int StepMs = 1500;

// Opening and closing the file for each line puts it on disk at once, so the report is complete up
// to the last step even if QGIS dies.
void appendLine(const QString& reportFile, const QString& text) {
    QFile file(reportFile);
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream(&file) << text << '\n';
    }
}

class SelfTest {
public:
    SelfTest(QAction* button, QWidget* mainWindow, const QString& reportFile)
        : button_(button), mainWindow_(mainWindow), report_(reportFile) {
        shots_ = QString::fromLocal8Bit(qgetenv("QUARVEL_SELFTEST_SHOTS"));
        output_ = QString::fromLocal8Bit(qgetenv("QUARVEL_SELFTEST_OUTPUT"));
        // Any non-empty value switches the walk on, even "0".
        walk_ = !qgetenv("QUARVEL_SELFTEST_WALK").isEmpty();
    }

    void run() {
        if (button_ == nullptr) {
            line("no button");
            // quit() has no effect before the event loop runs, and this can be called during
            // plugin start-up; the zero timer delays it until the loop is up.
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
            return;
        }
        steps_.push_back([this] {
            line("button: " + button_->text() + " | " + button_->toolTip());
            line("description: " + button_->whatsThis());
            if (auto* toolbar = qobject_cast<QToolBar*>(button_->parent())) {
                for (QAction* action : toolbar->actions()) {
                    line("toolbar: " + action->text());
                }
            }
            button_->trigger();
        });
        steps_.push_back([this] {
            noteWindows();
            shoot("Welcome to Quarvel Converter", "welcome");
            click("Welcome to Quarvel Converter", "ContinueButton");
        });
        steps_.push_back([this] {
            noteWindows();
            if (QWidget* page = window("Step 1")) {
                if (auto* base = page->findChild<QComboBox*>("BaseLayerComboBox");
                    base != nullptr && base->count() > 0) {
                    base->setCurrentIndex(0);
                    // setCurrentIndex does not emit activated, which Qt reserves for a user's
                    // choice, so the step emits it for slots that listen to it.
                    emit base->activated(0);
                }
            }
        });
        if (walk_) {
            for (int step = 1; step <= 5; ++step) {
                // step is captured by value because the loop has ended long before the lambda
                // runs. For step 2 it saves page2.png and presses NextButton in "Step 2"; the
                // fifth press should lead to "Step 6".
                steps_.push_back([this, step] {
                    const QString title = QString("Step %1").arg(step);
                    shoot(title, QString("page%1").arg(step));
                    click(title, "NextButton");
                });
            }
            steps_.push_back([this] {
                shoot("Step 6", "page6");
                QWidget* page = window("Step 6");
                auto* folder =
                    page ? page->findChild<QLineEdit*>("ProjectLocationTextBox") : nullptr;
                if (folder != nullptr && !output_.isEmpty()) {
                    folder->setText(output_);
                    // As with the combo box, setText does not emit textEdited, so it is sent by
                    // hand.
                    emit folder->textEdited(output_);
                }
                // This has to be started before the click: a message box opened by the click runs
                // its own event loop and keeps click() from returning, but timers still fire in
                // that loop.
                answerBoxes();
                click("Step 6", "FinshButton");
            });
            steps_.push_back([this] {
                noteWindows();
                shoot("Conversion Progress Info", "progress");
            });
        } else {
            steps_.push_back([this] { shoot("Step 1", "page1"); });
        }
        steps_.push_back([this] {
            noteWindows();
            line("done");
            QCoreApplication::quit();
        });
        // Without the walk there are 5 steps, so the last runs after about 4500 + 4 * 1500 = 10500
        // ms; with it there are 11, ending at about 19500 ms.
        next(3 * StepMs);  // QGIS loads the project first
    }

private:
    void next(int delay) {
        QTimer::singleShot(delay, [this] {
            if (index_ < steps_.size()) {
                // The following step is scheduled after this one returns, so a step that blocks in
                // a modal dialog holds up the rest. The index moves on before the call.
                steps_[index_++]();
                next(StepMs);
            }
        });
    }

    void line(const QString& text) { appendLine(report_, text); }

    std::vector<QWidget*> ours() const {
        std::vector<QWidget*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Leaves out QGIS's main window as well as hidden and untitled top-level widgets.
            if (widget != mainWindow_ && widget->isVisible() && !widget->windowTitle().isEmpty()) {
                windows.push_back(widget);
            }
        }
        return windows;
    }

    // Matches by substring and returns the first hit, or nullptr when no such window is open;
    // callers must check.
    QWidget* window(const QString& titlePart) const {
        for (QWidget* widget : ours()) {
            if (widget->windowTitle().contains(titlePart)) {
                return widget;
            }
        }
        return nullptr;
    }

    void noteWindows() {
        for (QWidget* widget : ours()) {
            line("window: " + widget->windowTitle());
        }
    }

    void shoot(const QString& titlePart, const QString& name) {
        QWidget* widget = window(titlePart);
        // Pictures are optional: no folder or no window means no picture and no report line.
        if (widget == nullptr || shots_.isEmpty()) {
            return;
        }
        QDir().mkpath(shots_);
        widget->grab().save(QDir(shots_).filePath(name + ".png"));
    }

    void click(const QString& titlePart, const char* button) {
        if (QWidget* widget = window(titlePart)) {
            if (auto* push = widget->findChild<QPushButton*>(button)) {
                push->click();
                return;
            }
        }
        line(QString("missing: ") + button + " in " + titlePart);
    }

    // Questions during the export (an existing project file) are answered Yes.
    void answerBoxes(int tries = 20) {
        // Looks every 500 ms, 20 times by default, so about 10 s in all. It goes on after
        // answering a box, because another may follow; each look answers at most one.
        QTimer::singleShot(StepMs / 3, [this, tries] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                line("message: " + box->text());
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                    yes->click();
                } else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                    ok->click();
                }
            }
            if (tries > 1) {
                answerBoxes(tries - 1);
            }
        });
    }

    QAction* button_;
    QWidget* mainWindow_;
    QString report_, shots_, output_;
    bool walk_ = false;
    std::vector<std::function<void()>> steps_;
    // Index of the next step to run.
    std::size_t index_ = 0;
};

}  // namespace

void recordMessageLog(const QString& reportFile) {
    QFile::remove(reportFile);
    using Received = void (QgsMessageLog::*)(const QString&, const QString&, Qgis::MessageLevel);
    // The log signal is overloaded, hence the cast. No context object is given, so the connection
    // lasts as long as QGIS's message log.
    QObject::connect(QgsApplication::messageLog(),
                     static_cast<Received>(&QgsMessageLog::messageReceived),
                     [reportFile](const QString& message, const QString& tag, Qgis::MessageLevel) {
                         // Must equal the tag that logProblem in CommandHost.cpp uses, or the
                         // report loses the host's lines.
                         if (tag == QLatin1String("Quarvel")) {
                             appendLine(reportFile, "log: " + message);
                         }
                     });
}

void startSelfTest(QAction* button, QWidget* mainWindow, const QString& reportFile) {
    static std::unique_ptr<SelfTest> test;  // lives until QGIS ends
    // The timer callbacks hold a bare this, so the object has to outlive this function.
    test = std::make_unique<SelfTest>(button, mainWindow, reportFile);
    test->run();
}

}  // namespace qv::plugin
