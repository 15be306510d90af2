/*
 * Builds data files for window tests through a short-lived data module and the packet writer, and
 * takes widget pictures only when an environment variable asks for them.
 */
#include "UiTestSupport.h"
#include "model/DataDorvo.h"
#include "storage/DataPacket.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace Dorvo::Test {

QString writeDataFile(const QString &path, const std::vector<Fields> &records)
{
    TDataModuleDorvo data;
    data.setEvaluation(false);
    for (const Fields &r : records)
        addRecord(data.ClientDataSetDorvo, r);
    // Written straight from the table, so no DataFile, navigator or prompter takes part.
    DataPacket::writeFile(data.ClientDataSetDorvo, path);
    return path;
}

void screenshot(QWidget *w, const QString &name)
{
    if (qEnvironmentVariable("DORVO_SCREENSHOTS") != QLatin1String("1"))
        return;
    QDir().mkpath(QStringLiteral(DORVO_SCREENSHOT_DIR));
    QApplication::processEvents();
    w->grab().save(QStringLiteral(DORVO_SCREENSHOT_DIR) + u'/' + name + QStringLiteral(".png"));
}

} // namespace Dorvo::Test
