// Edit > Undo and Redo: their captions name the action they take back or do again, and
// they are enabled only while there is one. The library editors' Edit menu.
#pragma once

#include "model/Subscription.h"

#include <QObject>
#include <QString>

class QAction;
class QEvent;
class QMenu;
class QMenuBar;

namespace Dorvo {

class LibraryStore;
class Prompter;
class UndoStack;

// "&Undo Delete Wall 53E-0012", or "&Undo" when there is nothing to take back; an
// ampersand of the user's text is no access key.
QString undoActionText(const QString &verb, const QString &caption);
// Names and enables the pair after what the stack offers (nothing when off).
void nameUndoActions(QAction *undo, QAction *redo, const UndoStack &stack, bool on);

// For an application-wide event filter: Ctrl+Z (Ctrl+Y) in an edit with nothing of its own
// to take back (do again) reaches the Edit menu instead of being swallowed by the edit.
bool passUndoKeysToMenu(QObject *watched, QEvent *event);

// An Edit menu after the File menu of a library editor, on the library's own steps.
class LibraryEditMenu : public QObject {
    Q_OBJECT
public:
    LibraryEditMenu(QMenuBar *bar, LibraryStore &store, Prompter &prompter);
    QMenu *menu() const { return menu_; }
    QAction *undoAction() const { return undo_; }
    QAction *redoAction() const { return redo_; }
    void update();

private:
    void run(bool undo);

    LibraryStore &store_;
    Prompter &prompter_;
    QMenu *menu_;
    QAction *undo_, *redo_;
    Subscription follow_;
};

} // namespace Dorvo
