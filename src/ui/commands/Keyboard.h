// Keyboard-only work in the panels and dialogs: refused keys are made visible, and
// Enter presses the focused button.
#pragma once

class QString;
class QWidget;

namespace Dorvo {

// Refuses a typed key where the user notices it: a beep, the rule in the main
// window's help bar (until the next refresh rewrites it) and beside the control.
void refuseKey(QWidget *control, const QString &rule);

// Enter or Return on a focused push or tool button presses it, as Space does: root
// itself when it is one, and the buttons it holds when called.
void enterPressesButtons(QWidget *root);

} // namespace Dorvo
