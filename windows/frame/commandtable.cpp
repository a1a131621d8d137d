/*
 * Looks up command ids in tables the callers supply, and runs commands or sets menu items by the
 * rows it finds. Running and menu updating ask the same enabled function, so a greyed item and a
 * refused key agree. A second kind of table lists commands that can only be greyed or reported.
 * The code keeps no state of its own; the menu functions walk submenus by calling themselves.
 */
#include "windows/frame/commandtable.h"

#include "services/messages.h"

#include <vector>

const Command* findCommand(std::span<const Command> table, UINT id)
{
    // A window has a few dozen commands at most; a linear search keeps tables in the
    // order of their menus, unsorted.
    for (const Command& command : table) {
        // When an id stands twice in a table, the first row wins.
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
    // The window is not touched after this call, so a command may close it.
    command->run(window);
    return true;
}

void updateMenuCommands(HMENU menu, std::span<const Command> table, HWND window)
{
    // On failure the count is -1 and the loop does not run.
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
        // Without a check function the item's mark is left as it was.
        if (command->checked) {
            bool checked = command->checked(window);
            CheckMenuItem(menu, (UINT)pos, MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
        }
    }
}

const UnavailableCommand* findUnavailableCommand(std::span<const UnavailableCommand> table, UINT id)
{
    for (const UnavailableCommand& command : table) {
        if (command.id == id)
            return &command;
    }
    return nullptr;
}

bool reportUnavailableCommand(std::span<const UnavailableCommand> table, UINT id)
{
    const UnavailableCommand* command = findUnavailableCommand(table, id);
    if (!command)
        return false;
    showMessage("%s is not available yet.", command->name);
    return true;
}

// This only greys and never enables, so for an id that is also in a Command table it has to run
// after updateMenuCommands.
void greyUnavailableCommands(HMENU menu, std::span<const UnavailableCommand> table)
{
    int count = GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        if (HMENU sub = GetSubMenu(menu, pos)) {
            greyUnavailableCommands(sub, table);
            continue;
        }
        UINT id = GetMenuItemID(menu, pos);
        if (id != (UINT)-1 && findUnavailableCommand(table, id))
            EnableMenuItem(menu, (UINT)pos, MF_BYPOSITION | MF_GRAYED);
    }
}

UINT acceleratorCommand(HACCEL table, const MSG& msg)
{
    if (!table || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN))
        return 0;
    // With a null buffer the call returns the number of entries, which sizes the vector for the
    // second call.
    int count = CopyAcceleratorTableA(table, nullptr, 0);
    if (count <= 0)
        return 0;
    std::vector<ACCEL> keys((size_t)count);
    CopyAcceleratorTableA(table, keys.data(), count);
    BYTE down = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        down |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        down |= FCONTROL;
    // WM_SYSKEYDOWN also comes for F10 without Alt, so the message alone is no proof; bit 29 of
    // lParam says whether Alt was down.
    if (GetKeyState(VK_MENU) < 0 || (msg.message == WM_SYSKEYDOWN && (msg.lParam & 0x20000000)))
        down |= FALT;
    for (const ACCEL& key : keys) {
        // Modifiers must match exactly: with Ctrl and Shift down, `down` is 8 + 4 = 12, so an
        // entry for Ctrl alone (8) is passed over. The mask drops other flags such as FNOINVERT.
        // Entries without FVIRTKEY hold character codes, which cannot be compared with a virtual
        // key.
        if ((key.fVirt & FVIRTKEY) && key.key == (WORD)msg.wParam && (key.fVirt & (FSHIFT | FCONTROL | FALT)) == down)
            return key.cmd;
    }
    return 0;
}
