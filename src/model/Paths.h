// The user data folder and its side files.
#pragma once

#include <QString>

namespace Dorvo {

// GenericDataLocation + "/Westmarch DOT/Dorvo", or DORVO_USER_DATA_DIR when set.
QString userDataPath();
// The same path, created whole when missing; throws DorvoError when it cannot be.
QString userDataDir();

inline const QString kCalibrationsFile = QStringLiteral("calibrations.xml");
inline const QString kLoadSchedulesFile = QStringLiteral("loadschedules.xml");
inline const QString kTemporaryFile = QStringLiteral("temporary.xml");
inline const QString kSettingsFile = QStringLiteral("settings.ini");
inline const QString kRoutesFile = QStringLiteral("routes.txt");

// Path of a side file inside the user data folder.
QString userDataFile(const QString &name);

} // namespace Dorvo
