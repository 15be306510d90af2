// The three sizes of tool-bar buttons the windows offer on their Button Size menus.
#pragma once

#include <functional>

class QAction;
class QMenu;

namespace Dorvo {

enum class ButtonSize { Small, Medium, Large };

struct ButtonMetrics {
    int icon, width, height;
};

inline ButtonMetrics buttonMetrics(ButtonSize size)
{
    switch (size) {
    case ButtonSize::Small:
        return {32, 39, 38};
    case ButtonSize::Medium:
        return {48, 55, 54};
    case ButtonSize::Large:
        break;
    }
    return {64, 71, 70};
}

// The "&Button Size" submenu of a View menu: Small, Medium, Large, one checked at a time.
struct ButtonSizeMenu {
    QMenu *menu;
    QAction *small, *medium, *large;
};
ButtonSizeMenu addButtonSizeMenu(QMenu *view, const std::function<void(ButtonSize)> &choose);

} // namespace Dorvo
