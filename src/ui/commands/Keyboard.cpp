#include "ui/commands/Keyboard.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolTip>

namespace Dorvo {

namespace {

// The main window's help bar: the one QLabel of that name in a top-level main window
// (the help bars of the dialogs carry fixed texts and are not labels of that name).
QLabel *mainHelpBar()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow *>(top))
            continue;
        if (auto *bar = top->findChild<QLabel *>(QStringLiteral("PanelHelpBar")))
            return bar;
    }
    return nullptr;
}

class EnterPresses : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        if (k->modifiers() & ~Qt::KeypadModifier)
            return false;
        // Key events reach a button only while it has the focus.
        auto *b = static_cast<QAbstractButton *>(o);
        if (!b->isEnabled() || !b->isVisible())
            return false;
        b->click();
        return true;
    }
};

// Watches a window for the end of a modal dialog over it.
class ModalEnd : public QObject {
public:
    explicit ModalEnd(QWidget *window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::WindowUnblocked)
            // After the dialog's window is gone; a dialog opened right after keeps the keyboard.
            QTimer::singleShot(0, this, [this] {
                QWidget *modal = QApplication::activeModalWidget();
                if (window_->isVisible() && (!modal || modal == window_) && QApplication::activeWindow() != window_)
                    window_->activateWindow();
            });
        return false;
    }

private:
    QWidget *window_;
};

// Hands a wheel turn over an unfocused choice to the widgets below it (the page's scroll area).
class WheelPastChoices : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w->hasFocus() || !(qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)))
            return false;
        // Ignored and filtered: Qt passes the turn on to the parent.
        event->ignore();
        return true;
    }
};

} // namespace

void refuseKey(QWidget *control, const QString &rule)
{
    QApplication::beep();
    if (QLabel *bar = mainHelpBar())
        bar->setText(rule);
    if (control && control->isVisible())
        QToolTip::showText(control->mapToGlobal(QPoint(0, control->height())), rule.trimmed(), control);
}

void enterPressesButtons(QWidget *root)
{
    // One filter per root, found again by its name when the root is covered a second time.
    const QString name = QStringLiteral("EnterPressesButtons");
    auto *filter = dynamic_cast<EnterPresses *>(root->findChild<QObject *>(name, Qt::FindDirectChildrenOnly));
    if (!filter) {
        filter = new EnterPresses(root);
        filter->setObjectName(name);
    }
    QList<QAbstractButton *> buttons = root->findChildren<QAbstractButton *>();
    if (auto *self = qobject_cast<QAbstractButton *>(root))
        buttons.prepend(self);
    for (QAbstractButton *b : buttons) {
        // Check boxes and radio buttons keep Enter for the dialog's default button.
        if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b))
            continue;
        b->removeEventFilter(filter);
        b->installEventFilter(filter);
    }
}

void describeChooser(QAbstractButton *button, const QString &what)
{
    button->setToolTip(what);
    button->setAccessibleName(what);
}

void regainFocusAfterModal(QWidget *window)
{
    window->installEventFilter(new ModalEnd(window));
}

void wheelScrollsPastUnfocusedChoices()
{
    static WheelPastChoices *filter = nullptr;
    if (!filter && qApp) {
        filter = new WheelPastChoices(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace Dorvo
