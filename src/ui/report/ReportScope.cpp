/*
 * Asks in a modal box whether a document is to cover the current test or its whole wall. Two
 * public functions give their title and question to one shared helper, which returns the choice,
 * or nothing if the user backs out.
 */
#include "ui/report/ReportScope.h"
#include "ui/commands/Keyboard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Dorvo {

namespace {
// An empty testId is the sign that there is no current test. The dialog lives on the stack and
// takes its widgets with it on return.
std::optional<ReportScope> askScope(QWidget *parent, const QString &title, const QString &question,
                                    const QString &wallId, const QString &testId, int wallTests)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FormReportScope"));
    dialog.setWindowTitle(title);
    auto *v = new QVBoxLayout(&dialog);
    auto *label = new QLabel(question);
    // Shown literally; by default QLabel guesses whether a text is rich text.
    label->setTextFormat(Qt::PlainText);
    // Both ids go in by one arg() call, so a "%2" inside the test id is not replaced in turn.
    auto *current = new QRadioButton(QStringLiteral("the current test, %1 of wall %2").arg(testId, wallId));
    current->setObjectName(QStringLiteral("RadioButtonCurrentTest"));
    auto *wall = new QRadioButton(wallTests == 1 ? QStringLiteral("all tests of wall %1 (1 test)").arg(wallId)
                                                 : QStringLiteral("all tests of wall %1 (%2 tests)").arg(wallId).arg(wallTests));
    wall->setObjectName(QStringLiteral("RadioButtonWall"));
    // A wall without a current test (its placeholder) can only be reported whole.
    current->setEnabled(!testId.isEmpty());
    (testId.isEmpty() ? wall : current)->setChecked(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    v->addWidget(label);
    v->addWidget(current);
    v->addWidget(wall);
    v->addWidget(buttons);
    enterPressesButtons(&dialog);
    // Cancel, Escape and the window's close button all end here, so callers must check for an
    // empty result before using it.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Radio buttons with the same parent exclude each other, so testing one is enough.
    return wall->isChecked() ? ReportScope::Wall : ReportScope::CurrentTest;
}
} // namespace

std::optional<ReportScope> askReportScope(QWidget *parent, const QString &wallId, const QString &testId,
                                          int wallTests)
{
    return askScope(parent, QStringLiteral("Report"), QStringLiteral("Write the test report of:"), wallId, testId,
                    wallTests);
}

std::optional<ReportScope> askFieldSheetScope(QWidget *parent, const QString &wallId, const QString &testId,
                                              int wallTests)
{
    return askScope(parent, QStringLiteral("Field Sheet"), QStringLiteral("Write the field sheet of:"), wallId,
                    testId, wallTests);
}

} // namespace Dorvo
