// Pieces shared by the project, wall and test dialogs: the hooks through which
// they ask the windows to follow a change, the edits with their entry rules and
// the red error frame. The record edits themselves are in storage/RecordEdits.
#pragma once

#include "model/Table.h"
#include "storage/RecordEdits.h"

#include <QDialog>
#include <QLineEdit>

class QLabel;
class QPushButton;
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <vector>

class QComboBox;

namespace Dorvo {

class DataFile;
class NavigatorLists;
class Prompter;
class TDataModuleDorvo;

// What a dialog asks of the windows after it changed the test table; each hook is optional.
struct NavigatorDialogHooks {
    // The core navigator lists were rebuilt and reselected: mirror them in the drop-down lists.
    std::function<void()> navigatorReselected;
    std::function<void()> shellRefresh;
    std::function<void()> refreshAllRecords;
    std::function<void()> repaintPlots;

    void reselected() const { if (navigatorReselected) navigatorReselected(); }
    void shell() const { if (shellRefresh) shellRefresh(); }
    void allRecords() const { if (refreshAllRecords) refreshAllRecords(); }
    void plots() const { if (repaintPlots) repaintPlots(); }
};

// A line edit with the dialogs' entry rules: entering selects the text and remembers
// it trimmed, Escape puts it back, Enter moves on, and typed keys are filtered.
// Number edits rewrite their text with a fixed pattern on leaving.
class TDialogEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class Keys {
        Any,
        Digits,           // 0-9 and backspace
        Decimal,          // 0-9, "." and backspace
        UpperAlphaNumeric // a-z typed as A-Z; A-Z, 0-9 and backspace
    };
    TDialogEdit(Keys keys, int maxLength, const QString &hint, QWidget *parent = nullptr);

    // Pattern applied on leaving a non-empty edit: "0000" style for whole numbers,
    // "0.00" or "000.00" for decimals.
    void setPattern(const QString &pattern) { pattern_ = pattern; }
    // Rewrites the text with the pattern; a text that is not a number stays as it is.
    void rewrite();
    // Whether the text reads as a number of the edit's kind (digits only, or a decimal without sign).
    bool holdsNumber() const;
    double number() const;

    // Text of a number with a pattern ("00000000", "0000", "000", "0.00", "000.00").
    static QString formatPattern(double value, const QString &pattern);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    Keys keys_;
    QString pattern_;
    QString remembered_;
};

// Places a dialog in the middle of its screen (the dialogs open centred on the screen)
// and keeps it there when it changes size while open.
void centreOnScreen(QWidget *dialog);

// Makes an edit wide enough to show a whole field of that many characters.
void sizeToField(QLineEdit *edit, int characters);

// A label with an object name, for the delete panels.
QLabel *namedLabel(const char *objectName);
// The delete mode's panel ("PanelDelete"): the labels one under the other.
QWidget *deletePanel(const std::vector<QLabel *> &labels);
// Lays a dialog out as its new/edit panel over its delete panel over the "&OK" and
// "&Cancel" row; Cancel rejects the dialog.
void layOutDialog(QDialog *dialog, QWidget *panelNewEdit, QWidget *panelDelete, QPushButton *&ok,
                  QPushButton *&cancel);

// Enter in a drop-down list moves the focus to the next control.
void enterMovesOn(QComboBox *combo);

// The paint box behind a panel's controls: invalid controls get a red 2-pixel frame
// just outside their bounds (1 pixel closer for push buttons); erasing repaints the
// background. It follows the size of its panel.
class TErrorFramePaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TErrorFramePaintBox(QWidget *panel);
    void mark(QWidget *control);
    void eraseAll();
    bool marked(QWidget *control) const;
    bool anyMarked() const { return !marked_.isEmpty(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QList<QPointer<QWidget>> marked_;
};

// Switches the filter off, rebuilds the project list, selects the project (the first
// when empty or missing), applies it, and selects and applies the wall when one is
// given (otherwise the first wall stays selected); then mirrors the lists.
void reselectNavigator(Table &table, NavigatorLists &lists, const NavigatorDialogHooks &hooks,
                       const QString &project, const QString &wall);

// What the project, wall and test dialogs share: the mode chosen by the caption,
// OK running that mode's change, and the error frame with its message.
class TNavigatorModeDialog : public QDialog {
public:
    // Entry point for the navigator and the Data menu: the caption ("New Wall",
    // "Edit Test", ...) sets the mode. Shows the dialog modally; true when the data
    // file was changed. A caption the dialog does not know does nothing.
    bool execute(const QString &caption);
    // Prepares the controls for a mode without showing the dialog (execute runs this
    // first). False when there is nothing to do.
    virtual bool prepare(const QString &caption) = 0;
    void setHooks(NavigatorDialogHooks hooks) { hooks_ = std::move(hooks); }
    void setPrompter(Prompter &p) { prompter_ = &p; }
    void ButtonOKClick();

    QWidget *PanelNewEdit = nullptr;
    TErrorFramePaintBox *PaintBoxNewEdit = nullptr;
    QWidget *PanelDelete = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

protected:
    enum class Mode { None, New, Edit, Delete };
    TNavigatorModeDialog(TDataModuleDorvo &data, DataFile &file, Prompter &prompter, NavigatorDialogHooks hooks,
                         QWidget *parent);
    // The mode of a caption "New <noun>", "Edit <noun>" or "Delete <noun>".
    static Mode modeOf(const QString &caption, const QString &noun);
    // The change of each mode; true when it is done and the dialog may close.
    virtual bool createItem() = 0;
    virtual bool changeItem() = 0;
    virtual bool removeItem() = 0;
    // Frames the control, shows the message and gives the control the focus; false.
    bool fail(QWidget *control, const QString &message);
    // Shows the message of a failed edit; whether the edit was done.
    bool applied(const EditResult &result);
    // After a change: the navigator reselects the project and wall, then the shell and
    // the all-records window refresh.
    void reselect(const QString &project, const QString &wall);
    TDataModuleDorvo &data_;
    DataFile &file_;
    Table &table_;
    NavigatorLists &lists_;
    Prompter *prompter_;
    NavigatorDialogHooks hooks_;
    RecordEdits edits_;
    Mode mode_ = Mode::None;
};

} // namespace Dorvo
