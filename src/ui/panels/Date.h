// The test date dialog: picks a date, starting from today.
#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QPushButton;

namespace Dorvo {

class TFormDate : public QDialog {
    Q_OBJECT
public:
    explicit TFormDate(QWidget *parent = nullptr);

    // Resets the picker to today, clears the confirmed flag and focuses Cancel.
    void prepare();
    // Shows the dialog modally; true when a date was confirmed.
    bool execute();
    bool confirmed() const { return confirmed_; }
    QDate date() const;
    void BitBtnTodayClick();
    void ButtonOKClick();

    QDateEdit *DatePicker1 = nullptr;
    QPushButton *BitBtnToday = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool confirmed_ = false;
};

} // namespace Dorvo
