#include "windows/frame/commandtable.h"

const Command* findCommand(std::span<const Command> table, UINT id)
{
    // A window has a few dozen commands at most; a linear search keeps tables in the
    // order of their menus, unsorted.
    for (const Command& command : table) {
        if (command.id == id)
            return &command;
    }
    return nullptr;
}

bool runCommand(std::span<const Command> table, HWND window, UINT id)
{
    const Command* command = findCommand(table, id);
    if (!command)
        return false;
    if (command->enabled && !command->enabled(window))
        return false;
    command->run(window);
    return true;
}

void updateMenuCommands(HMENU menu, std::span<const Command> table, HWND window)
{
    int count = GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
        if (!GetMenuItemInfoA(menu, (UINT)pos, TRUE, &info))
            continue;
        if (info.hSubMenu) {
            // A popup's own item is no command; its items are.
            updateMenuCommands(info.hSubMenu, table, window);
            continue;
        }
        if (info.fType & MFT_SEPARATOR)
            continue;
        const Command* command = findCommand(table, info.wID);
        if (!command)
            continue;
        // By position: the same id may stand in several places of one menu, and a search
        // by command would change only the first.
        bool enabled = !command->enabled || command->enabled(window);
        EnableMenuItem(menu, (UINT)pos, MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
        if (command->checked) {
            bool checked = command->checked(window);
            CheckMenuItem(menu, (UINT)pos, MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
        }
    }
}
