// The settings panel: describes the current test (subject and type, date and
// testers, location, construction, soil nail or ground anchor data, equipment).
#pragma once

#include "ui/panels/PanelForm.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QGridLayout;
class QGroupBox;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace Dorvo {

class TDataModuleCalibrations;
class TFormDate;
class TFormSettingsCalibration;
class TFormSettingsStation;

class TFormSettings : public TPanelForm {
    Q_OBJECT
public:
    // calibrations may be null (no library: the picker button says how to get one).
    TFormSettings(TDataModuleDorvo &data, TDataModuleCalibrations *calibrations, Prompter *prompter,
                  QWidget *parent = nullptr);
    ~TFormSettings() override;

    // The calibration library, once it is open (the start-up timer opens it after the window exists).
    void setCalibrations(TDataModuleCalibrations *calibrations);
    // Whether the panel refreshes on the test table's own events; docked in the main
    // window it follows the shell refresh instead.
    // Refreshes the panel at every change of the test table; the single-window view resets it
    // (the shell refreshes its pages once per move).
    Subscription tableFollow;
    // Opens the calibration editor when the library holds no sheet; unset, a message says how to import one.
    void setCalibrationEditor(std::function<void()> open) { openCalibrationEditor_ = std::move(open); }

    // Refresh from the current record (the shell refresh and the drop-down lists call it).
    void refresh();
    void setReadOnly(bool on) override;
    void normalView() override;
    void compactView() override;
    // Brings the panel's first edit into focus (keyboard entry from the Panels menu).
    void focusFirstEdit() override;

    // Handlers.
    void ComboBoxTestSubjectChange();
    void ComboBoxTestTypeChange(TDBComboBox *combo);
    void ComboBoxChange(TDBComboBox *combo);
    void ButtonTestDateClick();
    void ButtonTestStationClick();
    void ButtonEquipmentIdentificationClick();

    TFormDate *dateDialog() const { return date_.get(); }
    TFormSettingsStation *stationDialog() const { return station_.get(); }
    TFormSettingsCalibration *calibrationDialog() const { return calibration_.get(); }

    // The content, placed into the main window's Settings page in the single-window view.
    QWidget *PanelSettings = nullptr;
    QWidget *PanelNormal = nullptr;
    QTabWidget *PageControlSettings = nullptr;
    QGroupBox *GroupBoxTest = nullptr, *GroupBoxLocation = nullptr, *GroupBoxConstruction = nullptr,
              *GroupBoxSoilNail = nullptr, *GroupBoxGroundAnchor = nullptr, *GroupBoxEquipment = nullptr;
    TDBComboBox *ComboBoxTestSubject = nullptr, *ComboBoxTestTypeSN = nullptr, *ComboBoxTestTypeGA = nullptr;
    TDBComboBox *ComboBoxConstructionMethod = nullptr, *ComboBoxConstructionWater = nullptr,
                *ComboBoxSoilNailBar = nullptr;
    TDBText *DBTextTestDate = nullptr, *DBTextRWLWLStation = nullptr, *DBTextLatitude = nullptr,
            *DBTextLongitude = nullptr, *DBTextRow = nullptr, *DBTextSoilNailT = nullptr, *DBTextDataSheet = nullptr,
            *DBTextTestMethod = nullptr;
    QToolButton *ButtonTestDate = nullptr, *ButtonTestStation = nullptr, *ButtonEquipmentIdentification = nullptr;
    TDBEdit *DBEditTestFirstName = nullptr, *DBEditTestLastName = nullptr;
    TDBEdit *DBEditTestElevation = nullptr, *DBEditTestNorthing = nullptr, *DBEditTestEasting = nullptr;
    TDBEdit *DBEditConstructionAngle = nullptr, *DBEditConstructionHole = nullptr,
            *DBEditConstructionShotcrete = nullptr;
    TDBEdit *DBEditSoilNailBarGrade = nullptr, *DBEditSoilNailGrout = nullptr, *DBEditSoilNailLength = nullptr,
            *DBEditSoilNailLb = nullptr, *DBEditSoilNailQb = nullptr;
    TDBEdit *DBEditNumberOfStrands = nullptr, *DBEditAreaOfOneStrand = nullptr,
            *DBEditInitialGroutPressure = nullptr, *DBEditPostGroutPressureGA = nullptr,
            *DBEditUnbondedLength = nullptr, *DBEditBondedLength = nullptr, *DBEditSkew = nullptr,
            *DBEditFTL = nullptr;
    QWidget *PanelDataSheet = nullptr;
    QTabWidget *PageControlTestEquipment = nullptr;
    QWidget *TabSheetInformation = nullptr, *TabSheetReadings = nullptr;
    QWidget *PanelDataHeader = nullptr;
    QLabel *LabelHeaderX = nullptr, *LabelHeaderY = nullptr;
    QLabel *LabelCalibrationAge = nullptr;

private:
    QGroupBox *box(const char *name, const QString &caption);
    TDBEdit *edit(QGridLayout *g, const char *name, const QString &label, int field, TDBEdit::Kind kind,
                  const QString &unit = QString());
    TDBText *text(QGridLayout *g, const QString &label, int field, const QString &unit = QString(),
                  Qt::Alignment align = Qt::AlignLeft);
    TDBComboBox *combo(QGridLayout *g, const char *name, const QString &label, int field, const QStringList &items);
    void buildTest();
    void buildLocation();
    void buildConstruction();
    void buildSoilNail();
    void buildGroundAnchor();
    void buildEquipment();
    void placeNormal();
    void placeCompact();
    void refreshValues();

    PanelContext ctx_;
    Table &table_;
    TDataModuleCalibrations *calibrations_;
    std::function<void()> openCalibrationEditor_;
    std::unique_ptr<TFormDate> date_;
    std::unique_ptr<TFormSettingsStation> station_;
    std::unique_ptr<TFormSettingsCalibration> calibration_;
    std::vector<TDBEdit *> edits_;
    std::vector<TDBText *> texts_;
    std::vector<TDBComboBox *> combos_;
    std::array<QWidget *, 3> compactPages_{};
    bool refreshing_ = false;
};

} // namespace Dorvo
