// Result words in the windows' colours.
#pragma once

#include <QColor>
#include <QString>

namespace Dorvo {

struct ResultCellColours {
    QColor background;
    QColor text;
};

// Background and text colour in which a result word is shown.
ResultCellColours resultCellColours(const QString &word);

} // namespace Dorvo
