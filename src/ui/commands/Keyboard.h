// Keyboard-only work in the windows and dialogs: refused keys are made visible, Enter
// presses the focused button, and a window gets the keyboard back after a modal dialog.
#pragma once

class QAbstractButton;
class QString;
class QWidget;

namespace Dorvo {

// Refuses a typed key where the user notices it: a beep, the rule in the main
// window's help bar (until the next refresh rewrites it) and beside the control.
void refuseKey(QWidget *control, const QString &rule);

// Enter or Return on a focused push or tool button presses it, as Space does: root
// itself when it is one, and the buttons it holds when called.
void enterPressesButtons(QWidget *root);

// A "···" button: its tool tip and accessible name say what it chooses.
void describeChooser(QAbstractButton *button, const QString &what);

// When a modal dialog over the window closes and no window is active, the window is
// activated again. Without that its edits get keys but no focus changes, so an edit
// left by Enter, Tab or a click is never written.
void regainFocusAfterModal(QWidget *window);

// The mouse wheel over a drop-down list or spin box that does not have the focus scrolls
// the page it sits on instead of changing (and so posting) its value. For the whole program.
void wheelScrollsPastUnfocusedChoices();

} // namespace Dorvo
