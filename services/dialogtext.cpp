/*
 * Moves text between dialog controls and global memory; when reading, the new block is made before
 * the old one is freed, so a failed allocation leaves the caller's handle as it was.
 */
#include "services/dialogtext.h"

#include <string>

#include "services/messages.h"
#include "services/strutil.h"
#include "services/windowutil.h"

int setDlgItemTextFromGlobal(HWND dlg, int id, HGLOBAL mem, int limit)
{
    // EM_LIMITTEXT restricts typing only, so a longer stored text is still set.
    if (limit > 0)
        SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, limit, 0);
    if (mem) {
        const char* p = static_cast<const char*>(GlobalLock(mem));
        SetDlgItemTextA(dlg, id, p ? p : "");
        GlobalUnlock(mem);
    } else {
        SetDlgItemTextA(dlg, id, "");
    }
    return 1;
}

int getDlgItemTextGlobal(HWND dlg, int id, HGLOBAL* mem)
{
    std::string s;
    copyWindowText(GetDlgItem(dlg, id), s);
    HGLOBAL copy = nullptr;
    if (!s.empty()) {
        copy = stringToGlobalMemory(s);
        if (!copy) {
            showOutOfMemory();
            return 0;
        }
    }
    if (*mem)
        GlobalFree(*mem);
    *mem = copy;
    return 1;
}
