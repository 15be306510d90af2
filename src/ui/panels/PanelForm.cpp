/*
 * Takes the compact state from the view menu's check mark, nowhere else.
 */
#include "ui/panels/PanelForm.h"

#include <QAction>

namespace Dorvo {

bool TPanelForm::compact() const
{
    return view.MenuItemViewCompact->isChecked();
}

} // namespace Dorvo
