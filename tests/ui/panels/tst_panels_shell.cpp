// The panels in the pages of the main window: the shell refresh, the Panels menu
// putting the focus on the first edit, typing readings into the file, read-only mode.
#include "../dialogs/DialogFixture.h"
#include "model/Common.h"
#include "storage/DataPacket.h"
#include "ui/panels/Measurements.h"
#include "ui/panels/Settings.h"
#include "ui/panels/Summary.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/Program.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// Member order matters. The path is built from dir, and the program is given the address of
// prompter, so both stand before it; on destruction the program goes first, while the folder and
// the prompter still exist.
struct Harness {
    UserDir dir;
    ScriptedPrompter prompter;
    QString path = dir.file(QStringLiteral("demo.dorvo"));
    std::unique_ptr<DorvoProgram> program;

    Harness()
    {
        // The tests type into the file, so they work on a copy and the shared sample keeps its
        // contents.
        QFile::copy(QStringLiteral(DORVO_SAMPLES "/demo.dorvo"), path);
        // QFile::copy carries the permissions over, so a write-protected sample would give a copy
        // that the typed reading could not be saved to.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        program = std::make_unique<DorvoProgram>(QStringList{path}, &prompter);
        main().show();
        // Stopped by hand so that the start-up timer cannot fire while a test is processing
        // events.
        main().TimerStartup->stop();
        (void)QTest::qWaitForWindowActive(&main()); // offscreen windows may never be active
    }
    TFormDorvoMain &main() { return program->main(); }
    Table &table() { return program->data().ClientDataSetDorvo; }
    // A failed QVERIFY leaves this helper only: the test is marked failed, but the caller goes on.
    // Events are processed before returning so that pending focus changes have arrived when the
    // caller asks for the focus widget.
    void panel(const char *name)
    {
        auto *a = main().findChild<QAction *>(QString::fromLatin1(name));
        QVERIFY(a);
        a->trigger();
        QApplication::processEvents();
    }
    // Loads the file into a second data module, so the answer is what was saved and not what the
    // program holds in memory. An absent row gives "<missing>", which cannot be mistaken for an
    // empty field.
    QString onDisk(const QString &wall, const QString &test, const QString &field)
    {
        TDataModuleDorvo back;
        back.setEvaluation(false);
        DataPacket::readFile(back.ClientDataSetDorvo, path);
        Table &t = back.ClientDataSetDorvo;
        if (!t.locate({QStringLiteral("WallID"), QStringLiteral("TestID")}, {wall, test}))
            return QStringLiteral("<missing>");
        return t.asString(field);
    }
};

} // namespace

class TestPanelsShell : public QObject {
    Q_OBJECT
private slots:
    void panelsLiveInThePages();
    void panelsMenuFocusesFirstEditAndTypedReadingReachesFile();
    void readOnlyDisablesPanels();
};

void TestPanelsShell::panelsLiveInThePages()
{
    Harness h;
    TFormDorvoMain &m = h.main();
    QCOMPARE(m.state(), TFormDorvoMain::State::Test);
    QVERIFY(m.page(MainPage::Settings)->isAncestorOf(m.settingsPanel()->PanelSettings));
    QVERIFY(m.page(MainPage::Measurements)->isAncestorOf(m.measurementsPanel()->PanelMeasurements));
    QVERIFY(m.page(MainPage::Summary)->isAncestorOf(m.summaryPanel()->PanelSummary));
    // The shell refresh brings them to the current test; a move follows.
    const QString first = h.table().asString(testFields().TestFirstName);
    QCOMPARE(m.settingsPanel()->DBEditTestFirstName->text(), first);
    // The expected texts below are read from the table again after the move, so the check holds
    // whichever test is last in the sample.
    m.MenuItemNavigationLastClick();
    QCOMPARE(m.settingsPanel()->DBEditTestFirstName->text(), h.table().asString(testFields().TestFirstName));
    QCOMPARE(m.summaryPanel()->DM[4]->text(), h.table().asString(testFields().CalcSummaryConclusion));
}

void TestPanelsShell::panelsMenuFocusesFirstEditAndTypedReadingReachesFile()
{
    Harness h;
    TFormDorvoMain &m = h.main();
    TFormMeasurements &meas = *m.measurementsPanel();
    // All readings of the first test are filled: the path starts at DM01.
    h.panel("MenuItemPanelsMeasurements");
    QCOMPARE(m.PageControlMain->currentIndex(), int(MainPage::Measurements));
    QCOMPARE(QApplication::focusWidget(), meas.DM[1]);
    h.panel("MenuItemPanelsSettings");
    QCOMPARE(QApplication::focusWidget(), m.settingsPanel()->DBEditTestFirstName);
    h.panel("MenuItemPanelsSummary");
    QCOMPARE(QApplication::focusWidget(), m.summaryPanel()->DBMemoComments);

    // B_001 has no readings after step 1: the focus goes to the first empty one.
    QVERIFY(h.table().locate({QStringLiteral("TestID")}, {QStringLiteral("B_001")}));
    // locate() moved the table directly; the refresh brings the shell to that record before the
    // menu picks an edit.
    m.refresh();
    h.panel("MenuItemPanelsMeasurements");
    QWidget *w = QApplication::focusWidget();
    // Which edit is the first empty one is not written into the test: the focused edit names its
    // own field, and the table confirms that the field is null.
    auto *edit = qobject_cast<TDBEdit *>(w);
    QVERIFY(edit);
    QVERIFY(h.table().isNull(edit->field()));
    QTest::keyClicks(w, QStringLiteral("0.321"));
    QTest::keyClick(w, Qt::Key_Return);
    QApplication::processEvents();
    // onDisk() searches a different table, so the field is passed by its schema name.
    const QString field = h.table().schema().field(edit->field()).name;
    QCOMPARE(h.onDisk(QStringLiteral("01E-0021"), QStringLiteral("B_001"), field), QStringLiteral("0.321"));
    QVERIFY(QApplication::focusWidget() != w);
}

void TestPanelsShell::readOnlyDisablesPanels()
{
    Harness h;
    TFormDorvoMain &m = h.main();
    // One control stands for each panel. Switching back shows that the controls are disabled by
    // the mode and not for some other reason.
    m.setReadOnly(true);
    QVERIFY(!m.settingsPanel()->GroupBoxTest->isEnabled());
    QVERIFY(!m.measurementsPanel()->DM[1]->isEnabled());
    QVERIFY(!m.summaryPanel()->DBMemoComments->isEnabled());
    m.setReadOnly(false);
    QVERIFY(m.settingsPanel()->GroupBoxTest->isEnabled());
    QVERIFY(m.measurementsPanel()->DM[1]->isEnabled());
    QVERIFY(m.summaryPanel()->DBMemoComments->isEnabled());
}

QTEST_MAIN(TestPanelsShell)
#include "tst_panels_shell.moc"
