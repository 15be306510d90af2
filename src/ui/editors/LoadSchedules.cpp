/*
 * Shows the load schedule library in one window: a list, the steps of the current schedule and its
 * procedure text, or a help bar when the library is empty. The table's cursor is the shared state:
 * a click in the list only moves it, and refresh() redraws the panels from the record under it. A
 * listener drives those refreshes once the constructor has built all controls. execute() runs
 * prepare() and then the modal loop. New hands over to a second dialog that works on the same
 * table.
 */
#include "ui/editors/LoadSchedules.h"
#include "ui/commands/EditMenu.h"
#include "ui/commands/HelpBar.h"
#include "libraries/DataLoads.h"
#include "model/Common.h"
#include "ui/commands/Keyboard.h"
#include "ui/editors/LoadSchedulesID.h"
#include "ui/editors/ScheduleList.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace Dorvo {

namespace {

constexpr int kWidth = 1180, kHeight = 740;

const QString kHelpText =
    QStringLiteral("There are no Load Schedules stored on this computer. ") +
    QStringLiteral("Select Import Load Schedules on the File menu, or select New on the Load Schedule menu. ") +
    QStringLiteral("The current Belmarch Standard Specification Load Schedules are available on the Dorvo website.");

QLabel *label(const QString &name, const QString &text = QString(), Qt::Alignment align = Qt::AlignLeft)
{
    auto *l = new QLabel(text);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setTextFormat(Qt::PlainText); // values from files are shown as they stand
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

QLabel *bold(QLabel *l)
{
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TFormLoadSchedules::TFormLoadSchedules(TDataModuleLoads &loads, Prompter &prompter, QWidget *parent)
    : QDialog(parent), loads_(loads), prompter_(prompter)
{
    setObjectName(QStringLiteral("FormLoadSchedules"));
    setWindowTitle(QStringLiteral("Load Schedules Editor"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    buildMenus();
    // Needs buildMenus() to have run: MainMenu is null until then.
    MenuEdit = new LibraryEditMenu(MainMenu, loads_, prompter_);
    v->setMenuBar(MainMenu);

    LabelHelpBar = label(QStringLiteral("LabelHelpBar"), kHelpText);
    PanelHelpBar = helpBarAround(LabelHelpBar);
    v->addWidget(PanelHelpBar);

    auto *body = new QWidget;
    auto *g = new QGridLayout(body);
    g->setContentsMargins(14, 10, 14, 14);
    g->setHorizontalSpacing(14);
    g->setVerticalSpacing(14);
    PanelList = buildList();
    PanelSchedule = buildSchedule();
    PanelProcedure = new QWidget;
    PanelProcedure->setObjectName(QStringLiteral("PanelProcedure"));
    auto *pl = new QVBoxLayout(PanelProcedure);
    pl->setContentsMargins(0, 0, 0, 0);
    MemoProcedure = new QTextEdit;
    MemoProcedure->setObjectName(QStringLiteral("MemoProcedure"));
    MemoProcedure->setReadOnly(true);
    MemoProcedure->setLineWrapMode(QTextEdit::WidgetWidth);
    MemoProcedure->setAcceptRichText(false);
    MemoProcedure->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MemoProcedure->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pl->addWidget(MemoProcedure);
    g->addWidget(PanelList, 0, 0);
    g->addWidget(PanelProcedure, 1, 0);
    g->addWidget(PanelSchedule, 0, 1, 2, 1, Qt::AlignTop);
    g->setRowStretch(1, 1);
    g->setColumnStretch(0, 1);
    v->addWidget(body, 1);

    connect(DBGridLoadSchedules, &TScheduleList::picked, this,
            [this](int row) { prompter_.guard([this, row] { loads_.ClientDataSetLoads.moveTo(row); }); });

    // One dialog is kept for the life of the window and reset on each use. It has both a Qt parent
    // and a unique_ptr without being deleted twice: members are destroyed before the QObject base
    // deletes its children, and the dialog takes itself off that list as it goes.
    identity_ = std::make_unique<TFormLoadSchedulesID>(loads_, prompter_, this);
    // Kept near the end because refresh() uses the panels, list, labels and memo without null
    // checks, so they must all exist before a notification can arrive.
    listener_ = loads_.addRefreshListener([this] { refresh(); });
    loads_.setRefreshEnabled(true);

    resize(kWidth, kHeight);
    regainFocusAfterModal(this);
}

TFormLoadSchedules::~TFormLoadSchedules()
{
    // Ends the subscription before any member or child widget goes, so no late notification can
    // run refresh() on deleted controls.
    listener_.reset();
}

void TFormLoadSchedules::buildMenus()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MenuFile = MainMenu->addMenu(QStringLiteral("&File"));
    MenuFile->setObjectName(QStringLiteral("MenuFile"));
    MenuItemImport = MenuFile->addAction(QStringLiteral("&Import Load Schedules"));
    MenuItemImport->setObjectName(QStringLiteral("MenuItemImport"));
    MenuItemExport = MenuFile->addAction(QStringLiteral("&Export Load Schedules"));
    MenuItemExport->setObjectName(QStringLiteral("MenuItemExport"));
    MenuFile->addSeparator();
    MenuItemExit = MenuFile->addAction(QStringLiteral("E&xit"));
    MenuItemExit->setObjectName(QStringLiteral("MenuItemExit"));
    MenuLoadSchedule = MainMenu->addMenu(QStringLiteral("&Load Schedule"));
    MenuLoadSchedule->setObjectName(QStringLiteral("MenuLoadSchedule"));
    MenuItemNew = MenuLoadSchedule->addAction(QStringLiteral("&New"));
    MenuItemNew->setObjectName(QStringLiteral("MenuItemNew"));
    connect(MenuItemImport, &QAction::triggered, this, [this] { prompter_.guard([this] { MenuItemImportClick(); }); });
    connect(MenuItemExport, &QAction::triggered, this, [this] { prompter_.guard([this] { MenuItemExportClick(); }); });
    connect(MenuItemExit, &QAction::triggered, this, &QDialog::reject);
    connect(MenuItemNew, &QAction::triggered, this, [this] { prompter_.guard([this] { MenuItemNewClick(); }); });
}

QWidget *TFormLoadSchedules::buildList()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelList"));
    auto *l = new QGridLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    l->setVerticalSpacing(4);
    l->addWidget(bold(label(QStringLiteral("LabelLoadSchedules"), QStringLiteral("Load Schedules"))), 0, 0);
    auto *readOnly = bold(label(QStringLiteral("LabelReadOnly"), QStringLiteral("** Read Only **"), Qt::AlignRight));
    QPalette pal = readOnly->palette();
    pal.setColor(QPalette::WindowText, QColor(192, 0, 0));
    readOnly->setPalette(pal);
    l->addWidget(readOnly, 0, 1);
    l->addWidget(label(QStringLiteral("LabelDrag"), QStringLiteral("Drag column headings to sort")), 1, 0, 1, 2);
    DBGridLoadSchedules = new TScheduleList(loads_, QStringLiteral("DBGridLoadSchedules"));
    DBGridLoadSchedules->setMinimumHeight(170);
    DBGridLoadSchedules->setMaximumHeight(230);
    l->addWidget(DBGridLoadSchedules, 2, 0, 1, 2);
    return panel;
}

QWidget *TFormLoadSchedules::buildSchedule()
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("PanelSchedule"));
    panel->setFrameShape(QFrame::StyledPanel);
    // Without this the frame would not paint its own background and the white below would not
    // show. The labels inside inherit the black text.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(pal);
    auto *g = new QGridLayout(panel);
    g->setContentsMargins(10, 8, 10, 8);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(2);
    DBTextSubject = bold(label(QStringLiteral("DBTextSubject"), QString(), Qt::AlignHCenter));
    LabelType = bold(label(QStringLiteral("LabelType"), QString(), Qt::AlignHCenter));
    g->addWidget(DBTextSubject, 0, 0, 1, 4);
    g->addWidget(LabelType, 1, 0, 1, 4);
    auto *loadTitle = bold(label(QStringLiteral("LabelLoadIncrement"), QStringLiteral("Load Increment"), Qt::AlignHCenter));
    auto *holdTitle =
        bold(label(QStringLiteral("LabelHoldTime"), QStringLiteral("Hold Time (minutes)"), Qt::AlignHCenter));
    g->addWidget(loadTitle, 2, 1, 1, 2);
    g->addWidget(holdTitle, 2, 3);
    g->setRowMinimumHeight(2, fontMetrics().height() + 10);
    // Steps count from 1, so slot 0 of the three 22-entry arrays stays null and must not be used.
    // Rows 0 and 1 hold the titles and row 2 the column headings, so step 1 lands in grid row 3
    // and step 21 in row 23.
    for (int i = 1; i <= 21; ++i) {
        const auto k = static_cast<size_t>(i);
        const int row = i + 2;
        g->addWidget(label(familyName(QStringLiteral("LabelStep"), i), QString::number(i), Qt::AlignRight), row, 0);
        DBTextLoadIncrement[k] = label(familyName(QStringLiteral("DBTextLoadIncrement"), i), QString(), Qt::AlignRight);
        DBTextLoadIncrement[k]->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000.00")));
        LabelUnit[k] = label(familyName(QStringLiteral("LabelUnit"), i));
        LabelUnit[k]->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("PTL abc")));
        DBTextHoldTime[k] = label(familyName(QStringLiteral("DBTextHoldTime"), i), QString(), Qt::AlignHCenter);
        g->addWidget(DBTextLoadIncrement[k], row, 1);
        g->addWidget(LabelUnit[k], row, 2);
        g->addWidget(DBTextHoldTime[k], row, 3);
    }
    return panel;
}

// The first refresh brings the controls up to the library before the list sorts it; the second
// shows whichever record is current afterwards.
void TFormLoadSchedules::prepare()
{
    refresh();
    prompter_.guard([this] { DBGridLoadSchedules->sortLibrary(); });
    refresh();
    // Comfortable on a 1280 x 800 screen, never larger than the screen.
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        // With 1024 x 728 available the window becomes 1004 x 688; with 1280 x 760 it becomes 1180
        // x 720.
        resize(qMin(kWidth, avail.width() - 20), qMin(kHeight, avail.height() - 40));
        // Must follow the resize, because rect() has to be the new size: its centre taken from the
        // screen's centre gives the top left corner.
        move(avail.center() - rect().center());
    }
}

void TFormLoadSchedules::execute()
{
    prepare();
    exec();
}

// Exit, Esc and the close button all end here through reject(). The edit is posted before the base
// class ends the modal loop.
void TFormLoadSchedules::done(int r)
{
    // Closing posts a pending edit of the library.
    prompter_.guard([this] { loads_.ClientDataSetLoads.checkBrowseMode(); });
    QDialog::done(r);
}

// Reads everything from the table again, so it can be repeated at will. When it returns early,
// shown_ keeps its old value along with the controls.
void TFormLoadSchedules::refresh()
{
    Table &t = loads_.ClientDataSetLoads;
    if (t.controlsDisabled())
        return;
    const bool empty = t.rowCountAll() == 0;
    PanelHelpBar->setVisible(empty);
    PanelList->setVisible(!empty && !newOpen_); // New hides the list while its dialog is open
    PanelSchedule->setVisible(!empty);
    PanelProcedure->setVisible(!empty);
    MenuItemImport->setVisible(true);
    MenuItemExport->setVisible(!empty);
    // The title in the menu bar belongs to the menu's action, so hiding that action is what takes
    // the menu out of the bar.
    MenuLoadSchedule->menuAction()->setVisible(empty);
    MenuItemNew->setVisible(empty);

    DBGridLoadSchedules->follow();
    const LoadScheduleFields &s = loadScheduleFields();
    const Record rec = t.currentRecord();
    DBTextSubject->setText(rec.asString(s.Subject));
    LabelType->setText(rec.asString(s.Type) + QStringLiteral(" Test Loading Schedule"));
    for (int i = 1; i <= 21; ++i) {
        const auto k = static_cast<size_t>(i);
        DBTextLoadIncrement[k]->setText(rec.asString(s.LoadIncrement[k]));
        DBTextHoldTime[k]->setText(rec.asString(s.HoldTime[k]));
    }

    shown_ = procedureKind(rec);
    // Without a procedure the unit texts keep what they last showed.
    if (shown_ != ProcedureKind::None)
        for (int i = 1; i <= 21; ++i)
            LabelUnit[static_cast<size_t>(i)]->setText(stepUnitText(rec, i, shown_));
    fillProcedure(procedureLines(rec));
}

void TFormLoadSchedules::fillProcedure(const std::vector<ProcedureLine> &lines)
{
    QTextDocument *doc = MemoProcedure->document();
    doc->clear();
    QTextCursor c(doc);
    const QFontMetrics fm(MemoProcedure->font());
    // Sub-items start where the text of their item starts, so notes and sub-items line up.
    const int hang = fm.horizontalAdvance(QStringLiteral("4.4. "));
    const int indent = hang;
    bool first = true;
    for (const ProcedureLine &l : lines) {
        // Both formats start fresh for each line, so the bold of a heading does not run on into
        // the items below it.
        QTextBlockFormat bf;
        QTextCharFormat cf;
        switch (l.role) {
        case ProcedureLine::Role::Heading:
            cf.setFontWeight(QFont::Bold);
            if (!first)
                bf.setTopMargin(fm.height());
            bf.setBottomMargin(4);
            break;
        case ProcedureLine::Role::Item:
            // The negative indent pulls the item's first line back while wrapped lines keep the
            // margin. If hang is 30 pixels, a level 0 item starts at 0 and wraps at 30; a level 1
            // item has margin 60, so it starts at 30 and wraps at 60.
            bf.setLeftMargin(l.level * indent + hang);
            bf.setTextIndent(-hang);
            bf.setTopMargin(2);
            break;
        case ProcedureLine::Role::Continuation:
            // The same margin without the pull back, so the line starts straight under its item's
            // text.
            bf.setLeftMargin(l.level * indent + hang);
            break;
        }
        // A cleared document still holds one empty block. The first line takes that block over;
        // inserting another would leave a blank line at the top.
        if (first) {
            c.setBlockFormat(bf);
            c.setBlockCharFormat(cf);
        } else {
            c.insertBlock(bf, cf);
        }
        // Inserted as plain text: field values are never read as markup.
        c.insertText(l.text(), cf);
        first = false;
    }
    // The text went in through a separate cursor; moving the memo's own one scrolls back to the
    // first line of the new procedure.
    MemoProcedure->moveCursor(QTextCursor::Start);
}

void TFormLoadSchedules::MenuItemImportClick()
{
    loads_.importLoadSchedules(prompter_);
    refresh();
}

void TFormLoadSchedules::MenuItemExportClick()
{
    loads_.exportLoadSchedules(prompter_);
}

void TFormLoadSchedules::MenuItemNewClick()
{
    // Set before the dialog opens: once it posts the new row the library is no longer empty, and
    // without this flag refresh() would bring the list back behind the open dialog.
    newOpen_ = true;
    PanelList->hide();
    {
        // Used as a scope guard: the deleter frees nothing, it only clears newOpen_, even when
        // execute() throws. The inner block ends before the last refresh(), which would otherwise
        // still hide the list.
        const std::unique_ptr<bool, void (*)(bool *)> reopen(&newOpen_, [](bool *open) { *open = false; });
        identity_->execute();
    }
    // The list comes back only when there is something to list.
    refresh();
}

} // namespace Dorvo
