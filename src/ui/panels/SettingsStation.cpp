/*
 * Edits the test's station as two numbers, hundreds and feet, that are kept in one text field
 * joined by "+". execute() fills the edits from the current record before the modal loop starts.
 * OK then checks both parts, marks the first bad one, or writes the joined text to the record in
 * one named commit and closes the dialog.
 */
#include "ui/panels/SettingsStation.h"
#include "ui/commands/Keyboard.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/Prompter.h"
#include "ui/navigation/NavigatorDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Dorvo {

TFormSettingsStation::TFormSettingsStation(TDataModuleDorvo &data, Prompter &prompter, QWidget *parent)
    : QDialog(parent), data_(data), prompter_(prompter)
{
    setObjectName(QStringLiteral("FormSettingsStation"));
    setWindowTitle(QStringLiteral("Station"));
    auto *panel = new QWidget;
    PaintBoxStation = new TErrorFramePaintBox(panel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 12, 12, 12);
    EditStation1 = new TDialogEdit(TDialogEdit::Keys::Digits, 3, QString());
    EditStation1->setObjectName(QStringLiteral("EditStation1"));
    EditStation1->setPattern(QStringLiteral("0"));
    EditStation2 = new TDialogEdit(TDialogEdit::Keys::Decimal, 5, QString());
    EditStation2->setObjectName(QStringLiteral("EditStation2"));
    EditStation2->setPattern(QStringLiteral("00.00"));
    const int digit = EditStation1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (TDialogEdit *e : {EditStation1, EditStation2}) {
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Leaves room for one digit more than the edit accepts, plus 16 pixels: with digits 8
        // pixels wide and a maxLength() of 3, that is 8 * 4 + 16 = 48.
        e->setFixedWidth(digit * (e->maxLength() + 1) + 16);
    }
    row->addWidget(EditStation1);
    row->addWidget(new QLabel(QStringLiteral("+")));
    row->addWidget(EditStation2);
    row->addStretch();

    ButtonOK = new QPushButton(QStringLiteral("&OK"));
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"));
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Push buttons in a QDialog are auto-default, so Enter in an edit would click one; with that
    // off, Enter is left to enterPressesButtons().
    ButtonOK->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(panel);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    enterPressesButtons(this);
}

void TFormSettingsStation::prepare()
{
    PaintBoxStation->eraseAll();
    EditStation1->clear();
    EditStation2->clear();
    const QString station = data_.ClientDataSetDorvo.asString(testFields().TestStation);
    if (station.isEmpty())
        return;
    // "12+34.50" is split into "12" and "34.50". Text without a plus goes whole into the first
    // edit and leaves the second empty, which OK refuses until it is filled.
    const qsizetype plus = station.indexOf(u'+');
    if (plus < 0) {
        EditStation1->setText(station);
    } else {
        EditStation1->setText(station.left(plus));
        EditStation2->setText(station.mid(plus + 1));
    }
    EditStation1->rewrite();
}

void TFormSettingsStation::execute(const QPoint &pos)
{
    prepare();
    move(pos);
    EditStation1->setFocus();
    exec();
}

// Returns false so that a failed check can report and leave in one statement. The focus is set
// after the message, so typing continues in the marked edit.
bool TFormSettingsStation::fail(QWidget *control)
{
    PaintBoxStation->mark(control);
    prompter_.information(QStringLiteral("Enter Station."));
    control->setFocus();
    return false;
}

bool TFormSettingsStation::ButtonOKClick()
{
    // Marks of an earlier try go first, and both edits are rewritten before their text is read,
    // since that text is what gets checked and stored. Feet of 99.99 pass and 100.00 fails,
    // because 12+100.00 is the same place as 13+00.00.
    PaintBoxStation->eraseAll();
    EditStation1->rewrite();
    EditStation2->rewrite();
    if (EditStation1->text().trimmed().isEmpty() || !EditStation1->holdsNumber())
        return fail(EditStation1);
    // Feet must stay below the next hundred, or the station would read as another one.
    if (EditStation2->text().trimmed().isEmpty() || !EditStation2->holdsNumber() ||
        EditStation2->text().toDouble() >= 100.0)
        return fail(EditStation2);
    // The record may already be in edit mode from the panel, so edit() is called only when needed;
    // post() belongs inside the commit so the change is stored as one step.
    Table &t = data_.ClientDataSetDorvo;
    const EditResult r = data_.commit([&] {
        if (!t.editing())
            t.edit();
        t.setString(testFields().TestStation, EditStation1->text() + u'+' + EditStation2->text());
        t.post();
    }, QStringLiteral("Entry Station"));
    if (!r)
        prompter_.error(r.message());
    if (!r.applied())
        return false;
    accept();
    return true;
}

} // namespace Dorvo
