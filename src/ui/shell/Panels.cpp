// The panels of the single-window view. Each is built here once: its content goes into a
// page (placeInPage) and it follows the main window's signals (refreshed, recordChanged,
// fileOpened, fileClosed, readOnlyChanged, unitsChanged); it reaches the main window
// through the Shell interface only.
#include "ui/shell/DorvoMain.h"

namespace Dorvo {

void TFormDorvoMain::createPanels()
{
}

} // namespace Dorvo
