// Controls of the data-entry panels bound to one field of the current test
// record: edits with their entry rules, texts, drop-down lists and the memo,
// plus what the panels share (posting, the calibration age line).
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <vector>

#include "model/Subscription.h"

class QDate;
class QMainWindow;
class QMenu;
class QAction;

namespace Dorvo {

class DorvoError;
class Prompter;
class Table;
class TDataModuleDorvo;

// What the bound controls of one panel share: the test data and where messages go.
struct PanelContext {
    TDataModuleDorvo &data;
    Prompter *prompter = nullptr;
    Table &table() const;
    // Shows a failure; the panels' handlers never let an exception escape.
    void error(const QString &text) const;
    void information(const QString &text) const;
    // Posts the record when it is being edited or inserted, as one action (saved once); a
    // failure is shown.
    void postIfEditing() const;
    // One action on the current record: edits it, changes it, posts it and saves once. A
    // change that throws leaves the record as it was; any failure is shown. True when the
    // records hold the change.
    bool commit(const std::function<void(Table &)> &change) const;
};

class TDBEdit;

// Marks an edit can carry: a reading due now (the creep-hold clock) and a plausibility
// finding (its sentence becomes the tool tip). Either shows as an amber frame.
enum class EditMark { Due, Finding };
void setEditMark(QWidget *edit, EditMark mark, bool on, const QString &why = QString());
bool editMarked(const QWidget *edit, EditMark mark);
// The findings of the current test on a panel's edits: each edit of a flagged field is
// marked with its sentences, the others are cleared. Nothing shows without a test.
void showFindings(const std::vector<TDBEdit *> &edits, const PanelContext &ctx);

// Calls refresh after every change of the test table but the start of an edit.
Subscription followTable(Table &table, std::function<void()> refresh);

// The field a bound control shows, and the panel it belongs to.
class FieldBinding {
public:
    int field() const { return field_; }

protected:
    FieldBinding(const PanelContext &ctx, int field) : ctx_(ctx), field_(field) {}
    // The field of the current record as stored; empty with no current record.
    QString storedText() const;
    // The field of the current record in its display format; empty with no current record.
    QString displayedText() const;

    const PanelContext &ctx_;
    const int field_;
};

// How a bound edit shows, filters and writes its field: what the edits of the
// test record and those of the calibration library do differently.
struct BoundEditRules {
    // The field of the current record as the edit shows it (asked only while there is one).
    std::function<QString(const Table &table, int field)> format;
    // Writes the typed text into the field of the record being edited; throws
    // DorvoError for a text that is no value of the field.
    std::function<void(Table &table, int field, const QString &typed)> write;
    // The typed text is trimmed before it is compared with the shown one and written.
    bool trim = false;
    // The keys the edit takes (empty: all). A refused key is told with keyRefused,
    // or swallowed without a word when that is empty.
    std::function<bool(QChar c)> accepts;
    std::function<void()> keyRefused;
    // Tells of a text the field refused; the edit shows the field's value again.
    std::function<void(const QString &typed, const DorvoError &error)> refused;
    // After a text was written into the field.
    std::function<void()> written;
    // After the edit was left and its text written (or there was nothing to write).
    std::function<void()> left;
    // Enter; when empty, the text is written and the focus moves on.
    std::function<void()> enter;
};

// An edit bound to a field of the current record of a table. Entering selects the
// text and remembers it trimmed; Escape puts it back; leaving writes the text to the
// field, only when the user changed it. The rules say how the value is shown and
// written, which keys pass and what follows a write, a leave and Enter.
class TBoundEdit : public QLineEdit {
    Q_OBJECT
public:
    TBoundEdit(Table &table, int field, BoundEditRules rules = {}, QWidget *parent = nullptr);

    int field() const { return field_; }
    BoundEditRules &rules() { return rules_; }
    // Shows the field of the current record; a text the user is changing stays.
    void refresh();
    // Writes a changed text to the field; false when the text was refused.
    bool commit();
    // Whether the key (a typed character) passes the edit's filter.
    bool accepts(QChar c) const;
    // The name a written value has in the Edit menu ("Reading DM05"); empty: one from the field.
    void setActionCaption(const QString &caption) { actionCaption_ = caption; }
    QString actionCaption() const { return actionCaption_; }

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

    Table &table_;
    const int field_;
    BoundEditRules rules_;

private:
    QString shown_;      // the text last shown from the field
    QString remembered_; // for Escape
    QString actionCaption_;
    bool committing_ = false;
};

// An edit bound to a field of the current test record: the field's display rule,
// the entry rule of its kind, and leaving (and, when asked, Enter) posts the record.
class TDBEdit : public TBoundEdit {
    Q_OBJECT
public:
    // The number kinds take the digits and backspace, and "." wherever the stored
    // field holds fractions (a float field, movements in either unit); any other key is
    // refused with a beep and the rule in the help bar, never dropped unnoticed.
    enum class Kind {
        Text,     // all keys
        Integer,  // a whole number
        Number,   // a positive number
        Movement  // a reading typed in the movement unit
    };
    TDBEdit(const PanelContext &ctx, int field, Kind kind, const QString &fieldLabel, QWidget *parent = nullptr);

    void setPostOnEnter(bool on) { postOnEnter_ = on; }
    // The rule a refused key is told with: what the field takes.
    QString keyRule() const;

private:
    const PanelContext &ctx_;
    QString label_;
    bool postOnEnter_ = false;
};

// A text showing a field of the current record.
class TDBText : public QLabel, public FieldBinding {
    Q_OBJECT
public:
    TDBText(const PanelContext &ctx, int field, Qt::Alignment align = Qt::AlignLeft, QWidget *parent = nullptr);
    void refresh();

private:
};

// A drop-down list offering only its items; the entry equal to the field's value
// is shown, none when the value is not among the items. Enter moves on.
class TDBComboBox : public QComboBox, public FieldBinding {
    Q_OBJECT
public:
    TDBComboBox(const PanelContext &ctx, int field, const QStringList &items, QWidget *parent = nullptr);
    void refresh();

private:
};

// The comments memo: Enter moves on instead of breaking the line, Escape puts the
// remembered text back, leaving writes a changed text and posts.
class TDBMemo : public QPlainTextEdit, public FieldBinding {
    Q_OBJECT
public:
    TDBMemo(const PanelContext &ctx, int field, QWidget *parent = nullptr);
    void refresh();
    bool commit();

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString shown_;
    QString remembered_;
};

// Sets a label's text only when it differs (the panels refresh on every move).
void setTextIfChanged(QLabel *label, const QString &text);

// The line shown when the calibration is older than a year before the test or
// dated after it; empty when either date is empty or the age is within the year.
QString calibrationAgeText(const QDate &calibration, const QDate &test);
QString calibrationAgeText(const Table &table);
// The colour of warnings in the panels (dark red).
QColor warningColour();

// The View menu of a panel window: "&Normal" and "&Compact" as one radio group.
struct PanelViewMenu {
    QMenu *MenuItemView = nullptr;
    QAction *MenuItemViewNormal = nullptr;
    QAction *MenuItemViewCompact = nullptr;
};
PanelViewMenu addViewMenu(QMainWindow *window, const std::function<void()> &normal,
                          const std::function<void()> &compact);

// Fits a floating panel window to its content and places it as the panels are placed:
// one tenth of the screen width from the left, centred vertically in the work area.
void fitPanelWindow(QMainWindow *window, QWidget *content);

// Messages for the pickers while their library is empty.
QString emptyCalibrationLibraryMessage();
QString emptyLoadScheduleLibraryMessage();

} // namespace Dorvo
