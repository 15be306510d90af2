// What the editor windows and their dialogs share: keyboard rules, the "···" buttons'
// descriptions, and getting the keyboard back after a modal dialog.
#pragma once

class QPushButton;
class QString;
class QWidget;

namespace Dorvo {

// Enter or Return on a focused push button of the window presses it, as Space does.
// Buttons added to the window later are covered when this runs again.
void pressButtonsOnEnter(QWidget *window);

// A "···" button: its tool tip and accessible name say what it chooses.
void describeChooser(QPushButton *button, const QString &what);

// When a modal dialog over the window closes and no window is active, the window is
// activated again. Without that its edits get keys but no focus changes, so an edit
// left by Enter, Tab or a click is never written.
void regainFocusAfterModal(QWidget *window);

} // namespace Dorvo
