// The identity dialog of the calibration editor: new, rename, delete and lock of a
// calibration data sheet, the mode chosen by the caption.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Dorvo {

class Prompter;
class TDataModuleCalibrations;
class TErrorFramePaintBox;

class TFormCalibrationsID : public QDialog {
    Q_OBJECT
public:
    static inline const QString kNew = QStringLiteral("New Data Sheet");
    static inline const QString kEdit = QStringLiteral("Edit Data Sheet");
    static inline const QString kDelete = QStringLiteral("Delete Data Sheet");
    static inline const QString kLock = QStringLiteral("Lock Data Sheet");

    TFormCalibrationsID(TDataModuleCalibrations &calibrations, Prompter &prompter, QWidget *parent = nullptr);

    // Prepares the controls for the mode named by the caption; false for a caption the
    // dialog does not know, or a mode that needs a current sheet when there is none.
    bool prepare(const QString &caption);
    // prepare, then modal and centred on the screen; true when the library changed.
    bool execute(const QString &caption);
    // Runs the mode's change; the dialog closes only when it was made.
    void ButtonOKClick();

    bool changed() const { return changed_; }
    // The sheet to select afterwards: the new or renamed ID; empty for the first sheet.
    QString selectID() const { return selectID_; }

    QWidget *PanelNewEdit = nullptr;
    TErrorFramePaintBox *PaintBoxNewEdit = nullptr;
    QLabel *LabelDataSheet = nullptr; // "Data Sheet:" / "Data Sheet " / "Lock Data Sheet:"
    QLineEdit *EditID = nullptr;
    QLabel *LabelID = nullptr;        // the current ID in the delete and lock modes
    QPushButton *ButtonOK = nullptr, *ButtonCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool validate();
    // Whether a sheet holds exactly this ID; the current sheet stays current.
    bool exists(const QString &id) const;
    void createSheet(const QString &id);

    TDataModuleCalibrations &calibrations_;
    Prompter &prompter_;
    QString mode_;
    QString remembered_;
    bool changed_ = false;
    QString selectID_;
};

} // namespace Dorvo
