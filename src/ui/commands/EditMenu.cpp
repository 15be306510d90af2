/*
 * Builds the library editors' Edit menu and keeps its Undo and Redo entries in step with the
 * store's undo stack. A notice from the stack, or a step just run, leads to update(), which has
 * nameUndoActions() set caption and enabled state; a triggered action goes through run() to the
 * store. passUndoKeysToMenu() stands apart: it sees a key before the edit does and decides whether
 * the edit or the menu's shortcut takes it.
 */
#include "ui/commands/EditMenu.h"
#include "libraries/LibraryStore.h"
#include "model/UndoStack.h"
#include "storage/Prompter.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace Dorvo {

QString undoActionText(const QString &verb, const QString &caption)
{
    // Works on a copy, as the caption belongs to the caller: "Delete A&B" becomes "&Undo Delete
    // A&&B", which the menu shows with one plain ampersand.
    return caption.isEmpty() ? verb : verb + u' ' + QString(caption).replace(u'&', QStringLiteral("&&"));
}

void nameUndoActions(QAction *undo, QAction *redo, const UndoStack &stack, bool on)
{
    const bool canUndo = on && stack.canUndo(), canRedo = on && stack.canRedo();
    undo->setEnabled(canUndo);
    redo->setEnabled(canRedo);
    undo->setText(undoActionText(QStringLiteral("&Undo"), canUndo ? stack.undoCaption() : QString()));
    redo->setText(undoActionText(QStringLiteral("&Redo"), canRedo ? stack.redoCaption() : QString()));
}

bool passUndoKeysToMenu(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool undo = key->matches(QKeySequence::Undo);
    // The platform's own Redo keys need not include Ctrl+Y, which the menu does bind, so it is
    // tested by hand.
    const bool redo = key->matches(QKeySequence::Redo) ||
                      (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier);
    if (!undo && !redo)
        return false;
    // Stays true for other kinds of widget, which so keep their undo keys; a read-only edit keeps
    // them too, even with nothing to undo.
    bool own = true;
    if (auto *line = qobject_cast<QLineEdit *>(watched))
        own = line->isReadOnly() || (undo ? line->isUndoAvailable() : line->isRedoAvailable());
    else if (auto *text = qobject_cast<QPlainTextEdit *>(watched))
        own = text->isReadOnly() ||
              (undo ? text->document()->isUndoAvailable() : text->document()->isRedoAvailable());
    if (own)
        return false;
    // Not taken by the edit: the shortcut goes to the menu.
    event->ignore();
    // Stops the event here; passed on, the edit would accept the override and get the key as
    // ordinary input.
    return true;
}

LibraryEditMenu::LibraryEditMenu(QMenuBar *bar, LibraryStore &store, Prompter &prompter)
    : QObject(bar), store_(store), prompter_(prompter)
{
    menu_ = new QMenu(QStringLiteral("&Edit"), bar);
    menu_->setObjectName(QStringLiteral("MenuEdit"));
    // Right after the File menu.
    const QList<QAction *> menus = bar->actions();
    // Action 1 is whatever follows the first menu, so inserting before it gives second place; with
    // one menu or none the new one is appended.
    if (menus.size() > 1)
        bar->insertMenu(menus.at(1), menu_);
    else
        bar->addMenu(menu_);
    undo_ = menu_->addAction(QStringLiteral("&Undo"));
    undo_->setObjectName(QStringLiteral("MenuItemEditUndo"));
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = menu_->addAction(QStringLiteral("&Redo"));
    redo_->setObjectName(QStringLiteral("MenuItemEditRedo"));
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(undo_, &QAction::triggered, this, [this] { run(true); });
    connect(redo_, &QAction::triggered, this, [this] { run(false); });
    follow_ = store_.undoStack().subscribe([this](const int &) { update(); });
    update();
}

void LibraryEditMenu::update()
{
    nameUndoActions(undo_, redo_, store_.undoStack(), true);
}

void LibraryEditMenu::run(bool undo)
{
    prompter_.guard([&] {
        const EditResult r = undo ? store_.undo() : store_.redo();
        if (!r)
            prompter_.error(r.message());
    });
    update();
}

} // namespace Dorvo
