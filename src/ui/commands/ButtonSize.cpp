/*
 * Builds a submenu of three exclusive size items that report the chosen size through a callback;
 * none starts checked, and the returned actions let the caller mark the current one.
 */
#include "ui/commands/ButtonSize.h"

#include <QActionGroup>
#include <QMenu>

namespace Dorvo {

ButtonSizeMenu addButtonSizeMenu(QMenu *view, const std::function<void(ButtonSize)> &choose)
{
    ButtonSizeMenu m{};
    m.menu = view->addMenu(QStringLiteral("&Button Size"));
    m.menu->setObjectName(QStringLiteral("MenuItemViewButtonSize"));
    auto *group = new QActionGroup(m.menu);
    const auto add = [&](const char *name, const char *caption, ButtonSize size) {
        QAction *a = m.menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        group->addAction(a);
        // Copies the callback, since the reference passed in may not outlive this call. Only
        // triggered is connected, so checking an item from code does not call it.
        QObject::connect(a, &QAction::triggered, m.menu, [choose, size] { choose(size); });
        return a;
    };
    m.small = add("MenuItemViewButtonSizeSmall", "&Small", ButtonSize::Small);
    m.medium = add("MenuItemViewButtonSizeMedium", "&Medium", ButtonSize::Medium);
    m.large = add("MenuItemViewButtonSizeLarge", "&Large", ButtonSize::Large);
    return m;
}

} // namespace Dorvo
