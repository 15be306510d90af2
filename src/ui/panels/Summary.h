// The summary panel: the evaluation of the current test as a report reads it,
// each criterion with its equation and result word, the conclusion and the comments.
#pragma once

#include "ui/panels/PanelForm.h"

#include <array>

class QFrame;
class QGroupBox;
class QTabWidget;

namespace Dorvo {

class TFormSummary : public TPanelForm {
    Q_OBJECT
public:
    TFormSummary(TDataModuleDorvo &data, Prompter *prompter, QWidget *parent = nullptr);
    ~TFormSummary() override;

    void refresh();
    // Whether the panel refreshes on the test table's own events (docked, it follows the shell refresh).
    // Refreshes the panel at every change of the test table; the single-window view resets it
    // (the shell refreshes its pages once per move).
    Subscription tableFollow;
    void setReadOnly(bool on) override;
    void normalView() override;
    void compactView() override;
    void focusFirstEdit() override;

    // The content, placed into the main window's Summary page in the single-window view.
    QWidget *PanelSummary = nullptr;
    QWidget *PanelNormal = nullptr;
    QTabWidget *PageControlSummary = nullptr;
    QGroupBox *GroupBoxPullout = nullptr, *GroupBoxCreep = nullptr, *GroupBoxReinforcement = nullptr,
              *GroupBoxSummary = nullptr;
    QLabel *LabelPullout = nullptr, *DBTextPulloutError = nullptr, *DBTextPulloutEquation = nullptr;
    QWidget *PanelPullout = nullptr;
    std::array<QLabel *, 4> DBTextCreep{}, DBTextCreepError{}, DBTextCreepEquation{}, DT{};
    std::array<QWidget *, 4> PanelCreep{};
    QLabel *DBTextCreepWarning = nullptr;
    QLabel *LabelElongationSpec = nullptr, *DBTextElongationError = nullptr;
    QWidget *PanelElongation = nullptr;
    std::array<QLabel *, 6> ElongationEquation{};
    QLabel *ElongationDeltaM = nullptr, *ElongationDeltaT = nullptr;
    QLabel *LabelCalibrationAge = nullptr;
    // The plausibility findings of the test, under the verdict; hidden when there are none.
    QLabel *LabelChecks = nullptr;
    TDBMemo *DBMemoComments = nullptr;
    // Evaluation boxes 1..4 and their words.
    std::array<QFrame *, 5> PanelEvaluation{};
    std::array<QLabel *, 5> DM{};

private:
    QGroupBox *box(const char *name, const QString &caption);
    QFrame *evaluationBox(int n);
    void buildPullout();
    void buildCreep();
    void buildElongation();
    void buildSummary();
    void placeNormal();
    void placeCompact();

    PanelContext ctx_;
    Table &table_;
    std::array<QGroupBox *, 4> boxes_{};
    std::array<QString, 4> captions_;
    std::array<int, 4> designHeights_{};
};

} // namespace Dorvo
