/*
 * Collects a list of test IDs and copies the current test to them in one step. prepare checks the
 * table, shows the source ID and empties the controls; ButtonAddClick turns a prefix and a number
 * range into list entries, and ButtonCreateCopiesClick passes the whole list to
 * edits_.duplicateTest. The dialog stays open after a batch, so several can be made in one
 * session, and copied_ remembers whether one with IDs in it was applied. Closing goes through
 * reject, which asks before a list that is still waiting is dropped.
 */
#include "ui/navigation/NavigatorTestDuplicate.h"
#include "ui/commands/Keyboard.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "storage/DataFile.h"
#include "storage/Prompter.h"
#include "ui/navigation/NavigatorTest.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Dorvo {

namespace {
const QString kHelp = QStringLiteral(
    "Use the buttons below to prepare a list of Test ID's that will be duplicates of the Copy Test. If a Test ID "
    "already exists, it will be updated with data from the Copy Test. Select Create Copies to create / update the "
    "Test ID's.");
const QString kEnterNumber = QStringLiteral("Enter a one to three digit number.");
} // namespace

// edits_ is built on table_, so table_ has to be declared before it in the class: members are
// initialised in the order of their declaration.
TFormNavigatorTestDuplicate::TFormNavigatorTestDuplicate(TDataModuleDorvo &data, DataFile &file, Prompter &prompter,
                                                         NavigatorDialogHooks hooks, QWidget *parent)
    : QDialog(parent), table_(data.ClientDataSetDorvo), prompter_(&prompter),
      hooks_(std::move(hooks)), edits_(table_, file)
{
    setObjectName(QStringLiteral("FormNavigatorTestDuplicate"));
    setWindowTitle(QStringLiteral("Copy Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *help = new QFrame;
    help->setObjectName(QStringLiteral("PanelHelpBar"));
    help->setFrameShape(QFrame::StyledPanel);
    help->setAutoFillBackground(true);
    help->setBackgroundRole(QPalette::Base);
    PanelHelpBar = help;
    auto *helpText = new QLabel(kHelp);
    helpText->setWordWrap(true);
    auto *hl = new QVBoxLayout(help);
    hl->setContentsMargins(8, 8, 8, 8);
    hl->addWidget(helpText);

    LabelCopyTestID = new QLabel;
    LabelCopyTestID->setObjectName(QStringLiteral("LabelCopyTestID"));
    LabelCopyTestID->setTextFormat(Qt::PlainText);

    PanelAdd = new QWidget;
    PanelAdd->setObjectName(QStringLiteral("PanelAdd"));
    PaintBoxAdd = new TErrorFramePaintBox(PanelAdd);
    PaintBoxAdd->setObjectName(QStringLiteral("PaintBoxAdd"));
    ComboBoxIdentificationPrefix = new QComboBox;
    ComboBoxIdentificationPrefix->setObjectName(QStringLiteral("ComboBoxIdentificationPrefix"));
    ComboBoxIdentificationPrefix->setToolTip(QStringLiteral("ID Prefix."));
    ComboBoxIdentificationPrefix->addItems(testIdPrefixes());
    enterMovesOn(ComboBoxIdentificationPrefix);
    const int w3 = fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16;
    EditIdentificationNumber1 =
        new TDialogEdit(TDialogEdit::Keys::Digits, 3, QStringLiteral("ID begining number."));
    EditIdentificationNumber1->setObjectName(QStringLiteral("EditIdentificationNumber1"));
    EditIdentificationNumber2 = new TDialogEdit(
        TDialogEdit::Keys::Digits, 3, QStringLiteral("ID ending number. Leave blank to create one ID with begining number."));
    EditIdentificationNumber2->setObjectName(QStringLiteral("EditIdentificationNumber2"));
    // Both numbers are padded to three digits on leaving, the form they have in the finished IDs.
    for (TDialogEdit *e : {EditIdentificationNumber1, EditIdentificationNumber2}) {
        e->setPattern(QStringLiteral("000"));
        e->setFixedWidth(w3);
    }
    auto *add = new QHBoxLayout(PanelAdd);
    add->setContentsMargins(6, 6, 6, 6);
    add->setSpacing(6);
    add->addWidget(ComboBoxIdentificationPrefix);
    add->addWidget(new QLabel(QStringLiteral("_")));
    add->addWidget(EditIdentificationNumber1);
    add->addWidget(new QLabel(QStringLiteral("to")));
    add->addWidget(EditIdentificationNumber2);
    add->addStretch();

    ListBox1 = new QListWidget;
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Sorted as text, which matches the numeric order within a prefix because the numbers are
    // padded: "B_009" comes before "B_010".
    ListBox1->setSortingEnabled(true);
    // Lets several IDs be selected and removed together.
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setToolTip(QStringLiteral("List of New Test ID's"));
    ListBox1->setFixedHeight(150);

    auto button = [](const QString &text, const char *name) {
        auto *b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit
        // would then press one of them.
        b->setAutoDefault(false);
        return b;
    };
    ButtonAdd = button(QStringLiteral("&Add to List"), "ButtonAdd");
    ButtonRemove = button(QStringLiteral("&Remove from List"), "ButtonRemove");
    ButtonClear = button(QStringLiteral("Clear &List"), "ButtonClear");
    ButtonCreateCopies = button(QStringLiteral("Create Co&pies"), "ButtonCreateCopies");
    ButtonCancel = button(QStringLiteral("&Cancel"), "ButtonCancel");

    auto *copyRow = new QHBoxLayout;
    copyRow->addWidget(new QLabel(QStringLiteral("Copy Test:")));
    copyRow->addWidget(LabelCopyTestID);
    copyRow->addStretch();

    auto *listButtons = new QVBoxLayout;
    listButtons->addWidget(ButtonAdd);
    listButtons->addWidget(ButtonRemove);
    listButtons->addWidget(ButtonClear);
    listButtons->addStretch();
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(ListBox1, 1);
    listRow->addLayout(listButtons);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ButtonCreateCopies);
    bottom->addWidget(ButtonCancel);

    auto *v = new QVBoxLayout(this);
    // Keeps the dialog at the size its layout asks for, so it cannot be resized by hand.
    v->setSizeConstraint(QLayout::SetFixedSize);
    v->setContentsMargins(14, 14, 14, 14);
    // The help text wraps, so its height depends on its width; fixing the width settles both.
    help->setFixedWidth(380);
    v->addWidget(help);
    v->addLayout(copyRow);
    v->addWidget(new QLabel(QStringLiteral("New / Updated Test ID's:")));
    v->addWidget(PanelAdd);
    v->addLayout(listRow);
    v->addLayout(bottom);

    connect(ButtonAdd, &QPushButton::clicked, this, [this] { ButtonAddClick(); });
    connect(ButtonRemove, &QPushButton::clicked, this, [this] { ButtonRemoveClick(); });
    connect(ButtonClear, &QPushButton::clicked, this, [this] { ButtonClearClick(); });
    connect(ButtonCreateCopies, &QPushButton::clicked, this, [this] { ButtonCreateCopiesClick(); });
    // reject is virtual, so this connection reaches the override below with its question.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    enterPressesButtons(this);
}

// Returns whether copies were made. The result of exec is ignored because no button here accepts
// the dialog: it closes by rejection even after successful copies.
bool TFormNavigatorTestDuplicate::execute()
{
    if (!prepare())
        return false;
    centreOnScreen(this);
    exec();
    return copied_;
}

// Has to succeed before the dialog is shown; false means the table cannot be changed or the
// current record has no test to copy.
bool TFormNavigatorTestDuplicate::prepare()
{
    if (!table_.active() || table_.readOnly())
        return false;
    // A result can carry a message although the change was applied. The message is shown in either
    // case, but just a result that was not applied stops here.
    if (const EditResult r = edits_.run([this] { table_.checkBrowseMode(); }); !r) {
        prompter_->error(r.message());
        if (!r.applied())
            return false;
    }
    const QString id = table_.asString(testFields().TestID);
    if (id.isEmpty())
        return false;
    // Cleared for a new session, so an earlier success is not reported again.
    copied_ = false;
    LabelCopyTestID->setText(id);
    ListBox1->clear();
    // The list has just been emptied, so there is nothing to create yet.
    ButtonCreateCopies->setEnabled(false);
    PaintBoxAdd->eraseAll();
    ComboBoxIdentificationPrefix->setCurrentIndex(-1);
    ComboBoxIdentificationPrefix->setFocus();
    EditIdentificationNumber1->clear();
    EditIdentificationNumber2->clear();
    return true;
}

// Returns the IDs in the list's sorted order, which is also the order in which duplicateTest
// receives them.
QStringList TFormNavigatorTestDuplicate::copyList() const
{
    QStringList out;
    for (int i = 0; i < ListBox1->count(); ++i)
        out << ListBox1->item(i)->text();
    return out;
}

// Reads one or two numbers as an inclusive range and adds an ID for each number in it that is not
// listed yet.
void TFormNavigatorTestDuplicate::ButtonAddClick()
{
    PaintBoxAdd->eraseAll();
    // Pasted text that is not a number is refused rather than read as nothing.
    for (TDialogEdit *e : {EditIdentificationNumber1, EditIdentificationNumber2}) {
        e->rewrite();
        // An empty edit is allowed, since one number is enough; other text has to be a number. The
        // first bad edit is framed and keeps its text, and nothing is added.
        if (!e->text().trimmed().isEmpty() && !e->holdsNumber()) {
            PaintBoxAdd->mark(e);
            prompter_->information(kEnterNumber);
            e->setFocus();
            return;
        }
    }
    const QString a = EditIdentificationNumber1->text().trimmed();
    const QString b = EditIdentificationNumber2->text().trimmed();
    // An upper end below the lower one is an empty range, so with both edits blank the loop below
    // does not run.
    int from = 0, to = -1;
    if (!a.isEmpty() && !b.isEmpty()) {
        // The ends may be given in either order: 5 and 3 give 3 to 5. toInt reads base 10, so the
        // zeros in "005" do no harm.
        from = std::min(a.toInt(), b.toInt());
        to = std::max(a.toInt(), b.toInt());
    } else if (!b.isEmpty()) {
        // A single number in either edit makes a range of one.
        from = to = b.toInt();
    } else if (!a.isEmpty()) {
        from = to = a.toInt();
    }
    if (ComboBoxIdentificationPrefix->currentIndex() >= 0) {
        const QString prefix = ComboBoxIdentificationPrefix->currentText();
        // One snapshot is enough, because the numbers in the loop differ and cannot produce the
        // same ID twice.
        const QStringList present = copyList();
        for (int n = from; n <= to; ++n) {
            // Prefix "B" with 3 to 5 gives "B_003", "B_004" and "B_005"; if "B_004" is already
            // listed, two are added.
            const QString id = prefix + u'_' + TDialogEdit::formatPattern(n, QStringLiteral("000"));
            if (!present.contains(id))
                ListBox1->addItem(id);
        }
    }
    ComboBoxIdentificationPrefix->setCurrentIndex(-1);
    ComboBoxIdentificationPrefix->setFocus();
    EditIdentificationNumber1->clear();
    EditIdentificationNumber2->clear();
    ButtonCreateCopies->setEnabled(true);
}

// Asks first, then disables Create Copies if the list ended up empty.
void TFormNavigatorTestDuplicate::ButtonRemoveClick()
{
    if (!prompter_->askOkCancel(QStringLiteral("Delete selected ID's?")))
        return;
    // Deleting a QListWidgetItem also takes it out of its list. selectedItems returns a separate
    // list of pointers, so the loop is not disturbed.
    qDeleteAll(ListBox1->selectedItems());
    if (ListBox1->count() == 0)
        ButtonCreateCopies->setEnabled(false);
}

void TFormNavigatorTestDuplicate::ButtonClearClick()
{
    if (!prompter_->askOkCancel(QStringLiteral("Delete all ID's?")))
        return;
    ListBox1->clear();
    ButtonCreateCopies->setEnabled(false);
}

// Applies the list as one change. The table is checked again because the dialog has been open
// since prepare looked at it.
void TFormNavigatorTestDuplicate::ButtonCreateCopiesClick()
{
    if (!table_.active() || table_.readOnly())
        return;
    if (const EditResult r = edits_.run([this] { table_.checkBrowseMode(); }); !r) {
        prompter_->error(r.message());
        if (!r.applied())
            return;
    }
    const QStringList ids = copyList();
    // Paints at once, because the copying that follows keeps the event loop from doing so.
    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const EditResult result = edits_.duplicateTest(ids);
    // Restored before a message can appear, so the user does not answer it under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!result)
        prompter_->error(result.message());
    // When nothing was applied the list stays, and the user can try again.
    if (!result.applied())
        return;
    // Keeps an earlier success: a later batch must not turn true back into false, and an empty
    // list does not count as a copy.
    copied_ = copied_ || !ids.isEmpty();
    // The IDs are done with; clearing them also lets the dialog close without the question in
    // reject.
    ListBox1->clear();
    ButtonCreateCopies->setEnabled(false);
    hooks_.shell();
    hooks_.allRecords();
}

// Escape and the window's close button arrive here as well as Cancel. Refusing the question
// returns without calling the base class, which keeps the dialog open with its list.
void TFormNavigatorTestDuplicate::reject()
{
    if (ListBox1->count() > 0 && !prompter_->askOkCancel(QStringLiteral("Close without creating new tests?")))
        return;
    QDialog::reject();
}

} // namespace Dorvo
