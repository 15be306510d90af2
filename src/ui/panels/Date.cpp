/*
 * Builds a modal dialog around a date picker and reports whether the user confirmed the date.
 * execute() resets the dialog through prepare(), runs the modal loop and returns confirmed_, after
 * which the caller reads date(). Today, OK, Escape and Enter in the picker all end in
 * ButtonOKClick(), the one place that sets the flag; Cancel closes the dialog and leaves it false.
 */
#include "ui/panels/Date.h"
#include "ui/commands/Keyboard.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Dorvo {

TFormDate::TFormDate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDate"));
    setWindowTitle(QStringLiteral("Test Date"));
    DatePicker1 = new QDateEdit;
    DatePicker1->setObjectName(QStringLiteral("DatePicker1"));
    DatePicker1->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    DatePicker1->setCalendarPopup(true);
    // The sample text is one digit longer than MM/dd/yyyy, and 40 pixels are added beyond the
    // text.
    DatePicker1->setMinimumWidth(DatePicker1->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
    // The picker's sections read month, day, year; Up and Down change the section under the caret.
    auto *labels = new QHBoxLayout;
    labels->setSpacing(10);
    labels->setContentsMargins(4, 0, 0, 0);
    for (const char *text : {"Month", "Day", "Year"}) {
        auto *l = new QLabel(QString::fromLatin1(text));
        l->setObjectName(QStringLiteral("Label") + QString::fromLatin1(text));
        labels->addWidget(l);
    }
    labels->addStretch();
    BitBtnToday = new QPushButton(QStringLiteral("&Today"));
    BitBtnToday->setObjectName(QStringLiteral("BitBtnToday"));
    ButtonOK = new QPushButton(QStringLiteral("&OK"));
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"));
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press one
    // of them while the focus is in the picker.
    for (QPushButton *b : {BitBtnToday, ButtonOK, ButtonCancel})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnToday);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(labels);
    outer->addWidget(DatePicker1);
    outer->addSpacing(8);
    outer->addLayout(buttons);
    // Keeps the dialog at its size hint, so the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtnToday, &QPushButton::clicked, this, [this] { BitBtnTodayClick(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    enterPressesButtons(this);
}

void TFormDate::prepare()
{
    DatePicker1->setDate(QDate::currentDate());
    confirmed_ = false;
    ButtonCancel->setFocus();
}

// The flag decides the result, not the value of exec().
bool TFormDate::execute()
{
    prepare();
    exec();
    return confirmed_;
}

QDate TFormDate::date() const
{
    return DatePicker1->date();
}

// Takes today's date and closes at once, whatever was picked before.
void TFormDate::BitBtnTodayClick()
{
    DatePicker1->setDate(QDate::currentDate());
    ButtonOKClick();
}

void TFormDate::ButtonOKClick()
{
    // Set before accept(), which emits its signals directly, so a slot that asks confirmed()
    // already gets true.
    confirmed_ = true;
    accept();
}

void TFormDate::keyPressEvent(QKeyEvent *e)
{
    // Escape is the Today button's key here, not Cancel.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        BitBtnTodayClick();
        return;
    }
    // Enter in the picker takes the date typed there, as OK does.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && DatePicker1->hasFocus()) {
        e->accept();
        ButtonOKClick();
        return;
    }
    // Escape with a modifier also ends up here.
    QDialog::keyPressEvent(e);
}

} // namespace Dorvo
