/*
 * Creates the data modules and the main window, tears them down in reverse, and keeps the event
 * loop running when a handler throws. DorvoApplication wraps the delivery of each event and turns
 * an escaped exception into a message box, while DorvoProgram owns the modules and lends them to
 * the window.
 */
#include "ui/shell/Program.h"
#include "ui/commands/Keyboard.h"
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "ui/shell/DorvoMain.h"

#include <QMessageBox>
#include <QStyle>
#include <QStyleFactory>

namespace Dorvo {

DorvoApplication::DorvoApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // No display name: the window system would append it to every caption.
    setApplicationName(kAppTitle);
}

bool DorvoApplication::notify(QObject *receiver, QEvent *event)
{
    // Stays empty for an exception of a type not named below; the box then appears without text.
    QString text;
    try {
        return QApplication::notify(receiver, event);
    } catch (const DorvoError &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    // A command that threw while busy may have left its wait cursor on, which would cover the
    // message box.
    if (overrideCursor())
        restoreOverrideCursor();
    QMessageBox box(QMessageBox::Critical, kAppTitle, text, QMessageBox::Ok, activeWindow());
    box.setTextFormat(Qt::PlainText); // the text may quote a path or a value from a file
    box.exec();
    return false;
}

void applyVisualStyle(QApplication &app)
{
    QStyle *style = QStyleFactory::create(QStringLiteral("Windows10"));
    if (!style)
        style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style)
        app.setStyle(style);
}

DorvoProgram::DorvoProgram(const QStringList &arguments, Prompter *prompter)
{
    wheelScrollsPastUnfocusedChoices();
    data_ = std::make_unique<TDataModuleDorvo>();
    calibrations_ = std::make_unique<TDataModuleCalibrations>();
    loads_ = std::make_unique<TDataModuleLoads>();
    main_ = std::make_unique<TFormDorvoMain>(*data_, prompter);
    main_->setLibraries(calibrations_.get(), loads_.get());
    if (!arguments.isEmpty())
        main_->setStartupFile(arguments.first());
}

DorvoProgram::~DorvoProgram()
{
    // The window goes first because it was given references to the modules, which must outlive it.
    main_.reset();
    loads_.reset();
    calibrations_.reset();
    data_.reset();
}

} // namespace Dorvo
