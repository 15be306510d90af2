// The three sizes of tool-bar buttons the windows offer on their Button Size menus.
#pragma once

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

} // namespace Dorvo
