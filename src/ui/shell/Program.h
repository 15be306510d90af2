// The whole program in its creation order: the data modules, then the windows.
#pragma once

#include <QApplication>
#include <QStringList>
#include <memory>

namespace Dorvo {

class Prompter;
class TDataModuleDorvo;
class TDataModuleCalibrations;
class TDataModuleLoads;
class TFormDorvoMain;

// Shows an exception that escaped an event handler and lets the loop go on.
class DorvoApplication : public QApplication {
public:
    DorvoApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The visual style asked for, or Fusion where the desktop does not have it.
void applyVisualStyle(QApplication &app);

class DorvoProgram {
public:
    // arguments: the command-line arguments after the program name.
    explicit DorvoProgram(const QStringList &arguments, Prompter *prompter = nullptr);
    ~DorvoProgram();

    TDataModuleDorvo &data() { return *data_; }
    TDataModuleCalibrations &calibrations() { return *calibrations_; }
    TDataModuleLoads &loads() { return *loads_; }
    TFormDorvoMain &main() { return *main_; }

private:
    std::unique_ptr<TDataModuleDorvo> data_;
    std::unique_ptr<TDataModuleCalibrations> calibrations_;
    std::unique_ptr<TDataModuleLoads> loads_;
    std::unique_ptr<TFormDorvoMain> main_;
};

} // namespace Dorvo
