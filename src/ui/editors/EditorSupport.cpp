#include "ui/editors/EditorSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace Dorvo {

namespace {

// Presses the focused button on Enter; the buttons of these windows are not default
// buttons, so Qt itself would drop the key.
class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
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

} // namespace

void regainFocusAfterModal(QWidget *window)
{
    window->installEventFilter(new ModalEnd(window));
}

void pressButtonsOnEnter(QWidget *window)
{
    const QString name = QStringLiteral("EnterPressesButtons");
    QObject *filter = window->findChild<QObject *>(name, Qt::FindDirectChildrenOnly);
    if (!filter) {
        filter = new EnterPresses(window);
        filter->setObjectName(name);
    }
    for (QPushButton *b : window->findChildren<QPushButton *>()) {
        b->removeEventFilter(filter);
        b->installEventFilter(filter);
    }
}

void describeChooser(QPushButton *button, const QString &what)
{
    button->setToolTip(what);
    button->setAccessibleName(what);
}

} // namespace Dorvo
