// What a new user notices first: tool bars within the window at every button size,
// texts from the file shown as typed, grid words not clipped, the all-records grids
// in step, edits as wide as their fields, dialogs in the middle of the screen, and
// file dialogs that never start in a folder whose listing can block.
#include "UiTestSupport.h"
#include "dialogs/DialogFixture.h"
#include "model/DataDorvo.h"
#include "support/TestSupport.h"
#include "ui/navigation/Navigator.h"
#include "ui/navigation/NavigatorAllRecords.h"
#include "ui/navigation/NavigatorProject.h"
#include "ui/navigation/NavigatorWall.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/Program.h"
#include "ui/shell/QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <QtTest>
#include <functional>
#include <memory>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// The project fields are the same in every record, so records differ only in wall, test ID and
// test type. The description holds tags and an ampersand on purpose: fileTextsShownLiterally
// expects it back from the navigator unchanged.
Fields wallTest(const QString &wall, const QString &wallName, const QString &id, const QString &type)
{
    return {{"ProjectShortName", "04-AB123"}, {"ProjectID", "0412345678"},
            {"ProjectDescription", "<b>Route</b> 880 & <i>ramps</i>"},
            {"WallID", wall}, {"WallName", wallName}, {"TestID", id},
            {"TestSubject", "Ground Anchor"}, {"TestType", type}};
}

// The program with a scripted prompter in a fresh user data folder.
struct Harness {
    explicit Harness(const QStringList &args) : program(args, &prompter)
    {
        main().show();
        // In a user folder without a routes database the start-up timer would open the modal
        // Update Routes Database window and block the test.
        main().TimerStartup->stop();
    }
    TFormDorvoMain &main() { return program.main(); }
    // Has to stand before `program`: members are constructed in the order they are declared and
    // destroyed in reverse, so the prompter exists before the program is given its address and
    // outlives it.
    ScriptedPrompter prompter;
    DorvoProgram program;
};

// Runs `check` on the next modal window (file dialog or message box) once it is up.
void onNextModal(std::function<void(QWidget *)> check)
{
    // The call returns at once and the lambda runs from the event loop, which the modal window
    // itself spins while it is open. It must therefore be armed before the call that blocks, and
    // `check` has to close or accept the window to let that call return.
    QTimer::singleShot(0, [check] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            // No modal window yet, so the same check is queued for the next turn of the loop.
            onNextModal(check);
            return;
        }
        check(w);
    });
}

// A label shows its text literally when it takes the room of a plain-text label with that
// text, and the markup reading of the same text would take a different room.
bool showsLiterally(const QLabel *label, const QString &text)
{
    const auto room = [](const QLabel &l) { return l.sizeHint().width(); };
    // Builds a label that matches the tested one in font, wrapping, frame, margin and indent, so
    // that the text format is the only thing left that can change its width.
    const auto reference = [&](Qt::TextFormat format) {
        QLabel l;
        l.setFont(label->font());
        l.setWordWrap(label->wordWrap());
        l.setFrameShape(label->frameShape());
        l.setFrameShadow(label->frameShadow());
        l.setMargin(label->margin());
        l.setIndent(label->indent());
        l.setTextFormat(format);
        l.setText(text);
        return room(l);
    };
    // The last condition keeps the check from passing for nothing. Read as markup, "<B>North</B>
    // wall <i>A</i>" is drawn as the 12 characters "North wall A" instead of the 26 typed, so the
    // widths differ; for a text without tags both would be equal and the label's width would prove
    // nothing.
    return label->text() == text && room(*label) == reference(Qt::PlainText) &&
           reference(Qt::PlainText) != reference(Qt::RichText);
}

bool centredOnScreen(const QWidget *w)
{
    // The area without task bars is compared with the window including its frame. Centres are
    // rounded to whole pixels, which is why one pixel of difference passes: on a screen 1920 wide
    // the centre is x 959, while a window from 760 to 1160 has its centre at 960.
    const QRect work = w->screen()->availableGeometry();
    const QPoint d = w->frameGeometry().center() - work.center();
    if (qAbs(d.x()) > 1 || qAbs(d.y()) > 1)
        qWarning() << "off centre:" << w->frameGeometry() << "on" << work;
    return qAbs(d.x()) <= 1 && qAbs(d.y()) <= 1;
}

} // namespace

// init and cleanup run around every data row, so each row works in a user data folder of its own
// and settings or files left by one row cannot reach the next.
class TestPolish : public QObject {
    Q_OBJECT
private slots:
    void init() { dir = std::make_unique<UserDir>(); }
    // Runs after the test function has returned, so a Harness or dialog local to the test is gone
    // before its folder is released.
    void cleanup() { dir.reset(); }

    void toolBarsStayInTheWindow_data();
    void toolBarsStayInTheWindow();
    void fileTextsShownLiterally();
    void messagesShownLiterally();
    void navigatorGridWordsFit_data();
    void navigatorGridWordsFit();
    void allRecordsGridsScrollTogether_data();
    void allRecordsGridsScrollTogether();
    void editsShowWholeField_data();
    void editsShowWholeField();
    void dialogStaysCentredWhenItWidens();
    void fileDialogStartFolder_data();
    void fileDialogStartFolder();

private:
    QString file(const QString &name) const { return dir->file(name); }
    std::unique_ptr<UserDir> dir;
};

// `rows` is the number of button rows expected at that window width. Large buttons go from one row
// at 1920 to two at 1280 and 800 and to four at 500, while medium and small ones still fit in one
// at 1280.
void TestPolish::toolBarsStayInTheWindow_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rows");
    QTest::newRow("large at 1280") << int(ButtonSize::Large) << 1280 << 2;
    QTest::newRow("medium at 1280") << int(ButtonSize::Medium) << 1280 << 1;
    QTest::newRow("small at 1280") << int(ButtonSize::Small) << 1280 << 1;
    QTest::newRow("large at 800") << int(ButtonSize::Large) << 800 << 2;
    QTest::newRow("large at 500") << int(ButtonSize::Large) << 500 << 4;
    QTest::newRow("large at 1920") << int(ButtonSize::Large) << 1920 << 1;
}

// Chooses a button size and a window width, then walks every visible button of the four tool bars
// and checks it against the window's right edge, the panel's lower edge and all buttons placed
// before it.
void TestPolish::toolBarsStayInTheWindow()
{
    QFETCH(int, size);
    QFETCH(int, width);
    QFETCH(int, rows);
    Harness h({writeDataFile(file("t.dorvo"), {wallTest("53E-0012", "North", "A_001", "Performance")})});
    TFormDorvoMain &m = h.main();
    // The Plot page shows all four tool bars.
    m.findChild<QAction *>("ToolButtonPanelsPlot")->trigger();
    // Without the Plot bar the loop below would pass over its hidden buttons and check an easier
    // layout.
    QVERIFY(m.ToolBarPlot->isVisibleTo(&m));
    // Indexed by the ButtonSize number of the row, so the three entries must stand in the order of
    // the enum's values.
    const auto sizeItem = std::array{m.MenuItemViewButtonSizeSmall, m.MenuItemViewButtonSizeMedium,
                                     m.MenuItemViewButtonSizeLarge}[size_t(size)];
    sizeItem->trigger();
    m.resize(width, 800);
    // Lets the resize and the wrapping of the bars take effect before any position is read.
    QApplication::processEvents();
    screenshot(&m, QStringLiteral("toolbars-%1-%2").arg(size).arg(width));

    const int buttonHeight = m.ToolBarMain->iconSize().height();
    // Collected over all four bars, so a button overlapping one of another bar is found as well.
    QList<QRect> placed;
    for (QToolBar *bar : {m.ToolBarMain, m.ToolBarPanels, m.ToolBarNavigation, m.ToolBarPlot}) {
        for (QAction *a : bar->actions()) {
            QWidget *button = bar->widgetForAction(a);
            if (!a->isVisible() || !button || a->isSeparator())
                continue;
            QVERIFY2(button->isVisibleTo(&m), qPrintable(a->objectName()));
            // Converted to window coordinates, since the positions of buttons in different bars
            // are each relative to their own bar.
            const QRect r(button->mapTo(&m, QPoint(0, 0)), button->size());
            // QRect::right() is the last pixel inside the rectangle: in a window 1280 wide a
            // button may end at 1279, and 1280 is already outside.
            QVERIFY2(r.right() < m.width(), qPrintable(a->objectName()));
            // Nothing of a button hides under the help bar below the tool-bar panel.
            QVERIFY2(button->mapTo(m.PanelToolBar, QPoint(0, button->height())).y() <= m.PanelToolBar->height(),
                     qPrintable(a->objectName()));
            for (const QRect &other : placed)
                QVERIFY2(!other.intersects(r), qPrintable(a->objectName()));
            placed << r;
        }
    }
    QVERIFY(buttonHeight > 0);
    const QRect id(m.DBTextTestID->mapTo(&m, QPoint(0, 0)), m.DBTextTestID->size());
    QCOMPARE(m.DBTextTestID->text(), QString("A_001"));
    QVERIFY(id.right() < m.width());
    QVERIFY(m.DBTextTestID->y() + m.DBTextTestID->height() <= m.PanelToolBar->height());
    // Rows are added only as needed.
    const int rowHeight = m.ToolBarMain->widgetForAction(m.ToolBarMain->actions().first())->height();
    // The height is exact, so a row too many fails just as a row too few does. With a large button
    // 70 pixels high, two rows give 2 * 70 + 4 = 144.
    QCOMPARE(m.PanelToolBar->height(), rows * rowHeight + 4);
}

// Checks a wall name full of tags in two places that show it: the navigator of the main window,
// and the Delete Wall dialog built directly on a fixture with its own data.
void TestPolish::fileTextsShownLiterally()
{
    const QString name = "<B>North</B> wall <i>A</i>";
    Harness h({writeDataFile(file("t.dorvo"), {wallTest("53E-0012", name, "A_001", "Proof")})});
    TFormNavigator &nav = *h.main().navigator();
    QApplication::processEvents();
    QVERIFY(showsLiterally(nav.LabelWallName, name));
    // text() returns the string as it was set, so this shows that the description arrived with its
    // tags and its ampersand unaltered.
    QCOMPARE(nav.LabelProjectDescription->text(), QString("<b>Route</b> 880 & <i>ramps</i>"));
    screenshot(nav.PanelNavigator, "navigator-plain-text");

    // The delete dialog quotes the name.
    DialogFixture f;
    f.open({wallTest("53E-0012", name, "A_001", "Proof")});
    RoutesTable routes;
    TCounties counties;
    TFormNavigatorWall dlg(f.data, *f.file, f.prompter, routes, counties, f.hooks);
    QVERIFY(dlg.prepare("Delete Wall"));
    dlg.show();
    QApplication::processEvents();
    QVERIFY(showsLiterally(dlg.LabelDeleteWallName, name));
    dialogScreenshot(&dlg, "delete-wall-plain-text");
}

// Opens a real message box through QtPrompter; the check runs inside the box's own event loop
// while askOkCancel waits.
void TestPolish::messagesShownLiterally()
{
    QtPrompter prompter;
    const QString text = "Delete Project <b>04-AB123</b>?";
    // Stays false if the window is not a message box or its label is not found, so either case
    // fails the test.
    bool literal = false;
    onNextModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        // The object name Qt gives to the label with a message box's main text.
        auto *label = box ? box->findChild<QLabel *>("qt_msgbox_label") : nullptr;
        literal = label && showsLiterally(label, text);
        screenshot(w, "message-plain-text");
        w->close();
    });
    prompter.askOkCancel(text);
    QVERIFY(literal);
}

void TestPolish::navigatorGridWordsFit_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("header");
    QTest::addColumn<int>("zoomSteps"); // View > Zoom In this many times first
    QTest::newRow("Elongation title") << 5 << "Elongation" << true << 0;
    QTest::newRow("Summary title") << 6 << "Summary" << true << 0;
    QTest::newRow("Pullout title") << 3 << "Pullout" << true << 0;
    QTest::newRow("WARNING in elongation") << 5 << "WARNING" << false << 0;
    QTest::newRow("WARNING in creep") << 4 << "WARNING" << false << 0;
    QTest::newRow("NG in summary") << 6 << "NG" << false << 0;
    QTest::newRow("Performance type") << 2 << "Performance" << false << 0;
    QTest::newRow("Verification type") << 2 << "Verification" << false << 0;
    QTest::newRow("Ground Anchor subject") << 1 << "Ground Anchor" << false << 0;
    QTest::newRow("Elongation title at zoom 11") << 5 << "Elongation" << true << 3;
    QTest::newRow("WARNING at zoom 11") << 5 << "WARNING" << false << 3;
    QTest::newRow("Performance at zoom 11") << 2 << "Performance" << false << 3;
}

// Compares the room a word needs in the current style and font with the width its column really
// has, for titles as well as for cells.
void TestPolish::navigatorGridWordsFit()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, header);
    QFETCH(int, zoomSteps);
    Harness h({writeDataFile(file("t.dorvo"), {wallTest("53E-0012", "North", "A_001", "Performance"),
                                               wallTest("53E-0012", "North", "A_002", "Verification")})});
    // Zooming comes before any measuring, because it is the larger font that the columns have to
    // follow.
    for (int i = 0; i < zoomSteps; ++i)
        h.main().MenuItemViewZoomIn->trigger();
    QTableView *grid = h.main().navigator()->DBGridTest;
    QHeaderView *titles = grid->horizontalHeader();
    if (header) {
        // Confirms that the row's column number really belongs to this title before its width is
        // judged.
        QCOMPARE(grid->model()->headerData(column, Qt::Horizontal).toString(), text);
        QVERIFY(titles->sectionSizeHint(column) <= titles->sectionSize(column));
    } else {
        // The room the style gives a cell's text: the cell less its margins.
        QStyleOptionViewItem o;
        o.initFrom(grid);
        // Set from the grid itself so that the text is measured in the font the grid has after
        // zooming.
        o.font = grid->font();
        o.fontMetrics = QFontMetrics(o.font);
        // Without this flag the style leaves the text out of the size and any column would seem
        // wide enough.
        o.features = QStyleOptionViewItem::HasDisplay;
        o.text = text;
        // The word itself need not be in the records: the style is asked how wide a cell with this
        // text would be, margins included.
        const int needed = grid->style()->sizeFromContents(QStyle::CT_ItemViewItem, &o, QSize(), grid).width();
        QVERIFY2(needed <= grid->columnWidth(column), qPrintable(QString("%1 > %2").arg(needed).arg(grid->columnWidth(column))));
    }
    // Column widths hold the design widths where the font allows.
    const int design[] = {46, 0, 70, 57, 57, 57, 57};
    // A lower limit only, as zoomed columns may be wider. Column 1 has a design width of 0, so
    // there the check sets no limit.
    QVERIFY(grid->columnWidth(column) >= design[column]);
    screenshot(grid, "navigator-grid");
}

void TestPolish::allRecordsGridsScrollTogether_data()
{
    QTest::addColumn<bool>("left");
    QTest::addColumn<int>("wheelSteps"); // 0: the scroll bar to its end
    QTest::newRow("wheel over the left grid") << true << 2;
    QTest::newRow("wheel over the right grid") << false << 3;
    QTest::newRow("left grid to its end") << true << 0;
    QTest::newRow("right grid to its end") << false << 0;
    QTest::newRow("wheel far past the end, left") << true << 40;
}

// Scrolls one of the two grids by wheel or scroll bar and checks that the other shows the same
// rows at the same pixel positions.
void TestPolish::allRecordsGridsScrollTogether()
{
    QFETCH(bool, left);
    QFETCH(int, wheelSteps);
    std::vector<Fields> records;
    // The number is padded to three digits, A_001 to A_060, so that sorting by text gives the
    // order of the numbers.
    for (int i = 1; i <= 60; ++i)
        records.push_back(wallTest("53E-0012", "North", QString("A_%1").arg(i, 3, 10, QChar('0')), "Proof"));
    Harness h({writeDataFile(file("t.dorvo"), records)});
    TFormNavigatorAllRecords *all = h.main().allRecords();
    h.main().MenuItemDataShowAllRecords->trigger();
    // Much too low for 60 rows, so that both grids have something to scroll.
    all->resize(1000, 400);
    QApplication::processEvents();
    QTableView *scrolled = left ? all->DBGridLeft : all->DBGridRight;
    if (wheelSteps == 0) {
        scrolled->verticalScrollBar()->setValue(scrolled->verticalScrollBar()->maximum());
    } else {
        for (int i = 0; i < wheelSteps; ++i) {
            const QPointF at(scrolled->viewport()->rect().center());
            // An angle of -120 is one notch of an ordinary mouse wheel towards the user, which
            // scrolls down.
            QWheelEvent wheel(at, scrolled->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(scrolled->viewport(), &wheel);
        }
    }
    QApplication::processEvents();
    screenshot(all, "all-records-scrolled");
    // Proves that the grid has moved at all; two grids still standing at the top would agree
    // without any coupling.
    QVERIFY(all->DBGridLeft->rowAt(0) > 0);
    // The same rows at the same heights, at the top and at the bottom of both grids.
    QCOMPARE(all->DBGridLeft->viewport()->height(), all->DBGridRight->viewport()->height());
    for (int y : {0, all->DBGridLeft->viewport()->height() - 1}) {
        const int row = all->DBGridLeft->rowAt(y);
        QCOMPARE(all->DBGridRight->rowAt(y), row);
        // The same row number is not enough: the offset shows that a row cut off at an edge is cut
        // at the same pixel in both grids.
        QCOMPARE(all->DBGridRight->rowViewportPosition(row), all->DBGridLeft->rowViewportPosition(row));
    }
}

void TestPolish::editsShowWholeField_data()
{
    QTest::addColumn<bool>("wall");
    QTest::addColumn<QString>("text");
    QTest::newRow("description, capitals") << false << "NORTHBOUND ON-RAMP WIDENING, SEGMENT 12B";
    QTest::newRow("description, mixed") << false << "Soil nail walls along Route 880 at Alvar";
    QTest::newRow("wall name, capitals") << true << "SOUTHBOUND RETAINING WALL BEHIND BENT 04";
    QTest::newRow("wall name, mixed") << true << "Wall below the Hayward overhead, bay 2-7";
}

// Puts a text of 40 characters into a dialog's edit and asks the edit which character lies under
// its left and right ends, which tells whether all of it is visible at once.
void TestPolish::editsShowWholeField()
{
    QFETCH(bool, wall);
    QFETCH(QString, text);
    QCOMPARE(text.size(), 40);
    DialogFixture f;
    f.open({wallTest("53E-0012", "North", "A_001", "Proof")});
    RoutesTable routes;
    TCounties counties;
    std::unique_ptr<TNavigatorModeDialog> dlg;
    QLineEdit *edit = nullptr;
    loadRoutes(routes, f.dir.path(), {{"04", "ALA", "Alameda", "880"}});
    if (wall) {
        // The plain pointer gives access to the edit, a member of this dialog class only; `dlg`
        // takes ownership two lines on.
        auto *d = new TFormNavigatorWall(f.data, *f.file, f.prompter, routes, counties, f.hooks);
        edit = d->EditWallName;
        dlg.reset(d);
        QVERIFY(dlg->prepare("Edit Wall"));
    } else {
        auto *d = new TFormNavigatorProject(f.data, *f.file, f.prompter, f.hooks);
        edit = d->EditDescription;
        dlg.reset(d);
        QVERIFY(dlg->prepare("Edit Project"));
    }
    dlg->show();
    edit->setText(text);
    // An edit with a shorter maximum length would have cut the text here.
    QCOMPARE(edit->text(), text);
    // With the caret at the end the text has not scrolled: its first character is still at the left.
    edit->setCursorPosition(int(text.size()));
    QApplication::processEvents();
    // A scrolled text would have a later character at the left end, so position 0 here and
    // position 40 at the right end mean that the whole text fits.
    QCOMPARE(edit->cursorPositionAt(QPoint(edit->contentsRect().left() + 4, edit->height() / 2)), 0);
    QCOMPARE(edit->cursorPositionAt(QPoint(edit->contentsRect().right() - 2, edit->height() / 2)), int(text.size()));
    dialogScreenshot(dlg.get(), wall ? "wall-name-edit" : "description-edit");
}

// Measures the centring three times on one dialog object: at first opening, after a label has
// grown while it is open, and after it is hidden and opened on another wall.
void TestPolish::dialogStaysCentredWhenItWidens()
{
    DialogFixture f;
    // 15 characters and 25 times W make a name of 40 characters in one of the widest letters.
    const QString longName = QString("Retaining wall ") + QString(25, QChar('W'));
    f.open({wallTest("53E-0012", "North", "A_001", "Proof"), wallTest("53E-0013", longName, "A_001", "Proof")},
           "04-AB123", "53E-0012");
    RoutesTable routes;
    TCounties counties;
    loadRoutes(routes, f.dir.path(), {{"04", "ALA", "Alameda", "880"}});
    TFormNavigatorWall dlg(f.data, *f.file, f.prompter, routes, counties, f.hooks);
    QVERIFY(dlg.prepare("Delete Wall"));
    centreOnScreen(&dlg);
    dlg.show();
    QApplication::processEvents();
    QVERIFY(centredOnScreen(&dlg));
    // The width with the short name "North", the measure for both later openings.
    const int narrow = dlg.width();
    // While open, the dialog grows for a long text and keeps its middle.
    dlg.LabelDeleteWallName->setText(longName);
    // The wider layout arrives through the event loop, so the condition is retried instead of
    // tested once.
    QTRY_VERIFY(dlg.width() > narrow);
    QVERIFY(centredOnScreen(&dlg));
    dlg.hide();
    // Opened again on a wall with a long name: wider than before, centred again.
    f.select("04-AB123", "53E-0013");
    QVERIFY(dlg.prepare("Delete Wall"));
    centreOnScreen(&dlg);
    dlg.show();
    QApplication::processEvents();
    QVERIFY(dlg.width() > narrow);
    QVERIFY(centredOnScreen(&dlg));
}

// The rows fix one rule: the chosen file's folder is taken over only if the file exists afterwards
// and no error was shown. "b/old.dorvo" exists, but its command fails, so the next dialog still
// starts in folder a.
void TestPolish::fileDialogStartFolder_data()
{
    QTest::addColumn<QString>("chosen");     // under the test folder; "" for none
    QTest::addColumn<bool>("written");       // the command wrote the file
    QTest::addColumn<bool>("failed");        // the command reported an error
    QTest::addColumn<QString>("remembered"); // folder set beforehand: "start", "/proc/sys", "gone"
    QTest::addColumn<QString>("expected");   // "start", "chosen" or "home"

    QTest::newRow("file saved") << "b/new.dorvo" << true << false << "start" << "chosen";
    QTest::newRow("save failed with a message") << "b/new.dorvo" << false << true << "start" << "start";
    QTest::newRow("file never written") << "b/new.dorvo" << false << false << "start" << "start";
    QTest::newRow("file there but reading failed") << "b/old.dorvo" << true << true << "start" << "start";
    QTest::newRow("remembered under /proc") << "" << false << false << "/proc/sys" << "home";
    QTest::newRow("remembered folder gone") << "" << false << false << "gone" << "home";
}

// Runs up to two dialogs on one prompter: the first chooses a file and plays the command's
// outcome, the second is opened only to read the folder it starts in.
void TestPolish::fileDialogStartFolder()
{
    QFETCH(QString, chosen);
    QFETCH(bool, written);
    QFETCH(bool, failed);
    QFETCH(QString, remembered);
    QFETCH(QString, expected);
    // Folders a and b are created, while "gone" is left out on purpose for the row that remembers
    // it.
    QDir().mkpath(file("a"));
    QDir().mkpath(file("b"));
    const QString start = file("a");
    QtPrompter prompter;
    prompter.setDirectory(remembered == "start" ? start : remembered == "gone" ? file("gone") : remembered);
    FileDialogSpec spec;
    spec.title = "Save File As";
    spec.filters = {"Dorvo Files (*.dorvo)"};
    if (!chosen.isEmpty()) {
        const QString path = file(chosen);
        onNextModal([path](QWidget *w) {
            auto *d = qobject_cast<QFileDialog *>(w);
            d->selectFile(path);
            // QFileDialog::accept() is protected, so the slot is called by name through the
            // meta-object system.
            QMetaObject::invokeMethod(d, "accept");
        });
        QCOMPARE(prompter.saveFileName(spec), path);
        if (written) {
            // Opening for writing creates the file, which is all that the command's success
            // amounts to here.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (failed) {
            // Armed first, because error() opens a box that waits until it is closed.
            onNextModal([](QWidget *w) { w->close(); });
            prompter.error("Error saving Dorvo file, the file may in use by another program.");
        }
    }
    QString startedIn;
    onNextModal([&startedIn](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        startedIn = d ? d->directory().absolutePath() : QString("not a file dialog");
        w->close();
    });
    prompter.openFileName(spec);
    const QString want = expected == "chosen" ? QFileInfo(file(chosen)).absolutePath()
                         : expected == "home" ? QDir::homePath()
                                              : start;
    // Both sides go through QDir so that they are spelled alike; the text "not a file dialog"
    // would show up here as a mismatch.
    QCOMPARE(startedIn, QDir(want).absolutePath());
}

// Supplies main() with a QApplication. The generated moc file has to be included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPolish)
#include "tst_polish.moc"
