// Helpers of the window tests: data files built in place, screenshots on request.
#pragma once

#include "model/Table.h"

#include <QString>
#include <vector>

class QWidget;

namespace Dorvo::Test {

using Fields = std::vector<std::pair<QString, QString>>;

// Writes a data file holding the given records (field name, text form) and returns its path.
QString writeDataFile(const QString &path, const std::vector<Fields> &records);

// Saves a picture of the widget as <name>.png in the screenshot folder when DORVO_SCREENSHOTS=1.
void screenshot(QWidget *w, const QString &name);

} // namespace Dorvo::Test
