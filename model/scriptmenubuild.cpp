/*
 * Turns the parsed menu trees into command ids, an accelerator table and live Windows menu items.
 * Numbering has to run before insertion and lookup, because both rely on the index stored in a
 * node or in an entry without a tree. Numbering ignores conditions while insertion evaluates them
 * against a sheet, so an item keeps its id whether or not it is shown. Sorting and popup matching
 * both compare texts with the ampersands removed.
 */
#include "model/scriptmenubuild.h"

#include <vector>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "model/gamesystem.h"
#include "model/scriptmenu.h"
#include "model/sheet.h"
#include "services/messages.h"

namespace {

// Modifier bits of a node's key, as the accelerator table has them.
constexpr unsigned char kShift = FSHIFT, kControl = FCONTROL, kAlt = FALT;

// Numbers one level; false after "Unknown submenu type".
bool numberNodes(ScriptMenuNode* node, int& count, std::vector<ACCEL>& accelerators)
{
    for (; node; node = node->next) {
        if (node->kind == 0) {
            // A submenu takes no index itself and its items share the running count: an item, a
            // submenu of two items and another item get 0, then 1 and 2, then 3.
            if (!numberNodes(node->children, count, accelerators))
                return false;
        } else if (node->kind == 1) {
            node->index = count++;
            if (node->key) {
                node->command = static_cast<unsigned short>(kScriptMenuFirstId + node->index);
                ACCEL accel{};
                // The flags are copied whole, so FVIRTKEY must already be among them for Windows
                // to read the key as a virtual-key code.
                accel.fVirt = node->accelFlags;
                accel.key = node->key;
                accel.cmd = node->command;
                accelerators.push_back(accel);
            }
        } else {
            showMessage("Unknown submenu type");
            return false;
        }
    }
    return true;
}

// Null gives the empty text. Both characters of a doubled "&&" go as well, so the result is for
// comparing, not for display.
std::string withoutAmpersands(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; p++)
        if (*p != '&')
            out += *p;
    return out;
}

bool conditionHolds(Sheet* sheet, const ScriptMenuNode* node)
{
    if (!node->condition)
        return true;
    ExprValue value{};
    // A failing condition counts as true, so the error it leaves behind is undone by restoring the
    // earlier value, before the result is even tested.
    int saved = lastExprError;
    int failed = parseExp(sheet ? sheet->symbols : nullptr, node->condition, &value);
    lastExprError = saved;
    if (failed != 0)
        return true;
    forceInteger(value);
    return value.integer != 0;
}

// The popup of the menu whose text is the name, '&' and case aside.
HMENU findPopup(HMENU menu, const std::string& name)
{
    // On failure the count is -1, the loop does not run and the result is null.
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        char text[256] = "";
        MENUITEMINFOA info{};
        // GetMenuItemInfoA overwrites cch with the length it copied, so the structure is set up
        // afresh for every item.
        info.cbSize = sizeof info;
        info.fMask = MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) {
            showMessage("lasterror = %d", static_cast<int>(GetLastError()));
            continue;
        }
        if (info.hSubMenu && text[0] && lstrcmpiA(withoutAmpersands(text).c_str(), name.c_str()) == 0)
            return info.hSubMenu;
    }
    return nullptr;
}

// Inserts one node, recursing for a submenu; the caller has already checked the node's own
// condition. A 0 travels up through all levels and stops the insertion, leaving what was inserted
// so far.
int insertNode(Sheet* sheet, HMENU menu, int start, const ScriptMenuNode* node)
{
    std::string text = scriptMenuItemText(node);
    if (node->kind == 1) {
        InsertMenuA(menu, static_cast<UINT>(menuInsertPosition(menu, start, text.c_str())), MF_BYPOSITION | MF_STRING,
                    static_cast<UINT_PTR>(kScriptMenuFirstId + node->index), text.c_str());
        return 1;
    }
    HMENU popup = findPopup(menu, withoutAmpersands(node->text));
    if (!popup) {
        popup = CreatePopupMenu();
        if (!popup) {
            showMessage("Unable to create submenu.");
            return 0;
        }
        // The popup is attached before it is filled, so the parent menu already owns it if a
        // deeper level fails.
        InsertMenuA(menu, static_cast<UINT>(menuInsertPosition(menu, start, text.c_str())),
                    MF_BYPOSITION | MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text.c_str());
    }
    // Children sort among all items of the popup, hence start 0; the caller's start applies only
    // to the level it was given for.
    for (const ScriptMenuNode* child = node->children; child; child = child->next)
        if (conditionHolds(sheet, child) && !insertNode(sheet, popup, 0, child))
            return 0;
    return 1;
}

}   // namespace

bool numberScriptMenus(GameSystem* gs)
{
    int count = 0;
    std::vector<ACCEL> accelerators;
    bool whole = true;
    for (ScriptMenuEntry* entry = gs->scriptMenus; entry && whole; entry = entry->next) {
        if (!entry->tree)
            entry->index = count++;
        else
            whole = numberNodes(entry->tree, count, accelerators);
    }
    // Stored even after an unknown node type, when it holds the number of indexes given out up to
    // that point.
    gs->scriptMenuCount = count;
    if (!accelerators.empty()) {
        // Windows copies the array, so the local vector may go away afterwards.
        HACCEL table = CreateAcceleratorTableA(accelerators.data(), static_cast<int>(accelerators.size()));
        if (!table) {
            showOutOfMemory();
        } else {
            // The old table is destroyed only once the new one exists, so a failed creation leaves
            // the old keys working.
            if (gs->accelerators)
                DestroyAcceleratorTable(gs->accelerators);
            gs->accelerators = table;
        }
    }
    return whole;
}

void numberAllScriptMenus()
{
    for (GameSystem* gs = gameSystems; gs; gs = gs->next)
        numberScriptMenus(gs);
    numberScriptMenus(defaultGameSystem());
}

// Does not follow the next pointer of the node it is given, so a search of a whole tree needs one
// call for each top-level node.
ScriptMenuNode* findScriptMenuItem(ScriptMenuNode* node, int index)
{
    if (!node)
        return nullptr;
    if (node->kind == 1)
        return node->index == index ? node : nullptr;
    for (ScriptMenuNode* child = node->children; child; child = child->next)
        if (ScriptMenuNode* found = findScriptMenuItem(child, index))
            return found;
    return nullptr;
}

std::string scriptMenuItemText(const ScriptMenuNode* node)
{
    std::string text = node->text ? node->text : "";
    if (!node->key)
        return text;
    text += "\t";
    if (node->accelFlags & kAlt)
        text += "Alt+";
    if (node->accelFlags & kControl)
        text += "Ctrl+";
    if (node->accelFlags & kShift)
        text += "Shift+";
    // VK_F5 is 0x74 and VK_F1 is 0x70, which gives 4 + 1 = 5. For letters and digits the
    // virtual-key code equals the character code, so the key can be appended directly.
    if (node->key >= VK_F1 && node->key <= VK_F12)
        text += "F" + std::to_string(node->key - VK_F1 + 1);
    else
        text += static_cast<char>(node->key);
    return text;
}

int menuInsertPosition(HMENU menu, int start, const char* text)
{
    int count = GetMenuItemCount(menu);
    if (count <= 0)
        return 0;
    std::string key = withoutAmpersands(text);
    for (int i = start < 0 ? 0 : start; i < count; i++) {
        char itemText[256] = "";
        GetMenuStringA(menu, static_cast<UINT>(i), itemText, sizeof itemText, MF_BYPOSITION);
        // Only a strictly greater text stops the scan, so an equal one is placed after those
        // already there. With "Alpha" and "Delta" in the menu, "&Beta" gets position 1. The result
        // is a sorted menu only if the items from start on were sorted before.
        if (lstrcmpiA(withoutAmpersands(itemText).c_str(), key.c_str()) > 0)
            return i;
    }
    return count;
}

int insertScriptMenuItems(Sheet* sheet, HMENU menu, int start, const ScriptMenuEntry* entry)
{
    if (!entry->tree) {
        const char* title = entry->title ? entry->title : "";
        InsertMenuA(menu, static_cast<UINT>(menuInsertPosition(menu, start, title)), MF_BYPOSITION | MF_STRING,
                    static_cast<UINT_PTR>(kScriptMenuFirstId + entry->index), title);
        return 1;
    }
    // Each node looks up its own position, so the nodes end up in alphabetical order and not in
    // the order of the script.
    for (const ScriptMenuNode* node = entry->tree; node; node = node->next)
        if (conditionHolds(sheet, node) && !insertNode(sheet, menu, start, node))
            return 0;
    return 1;
}
