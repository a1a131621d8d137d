/*
 * Shows the items that could fill a requirement's category in a list box and adds the chosen ones
 * until enough are present. The caller's context comes in as the init parameter and goes into a
 * heap state kept in DWLP_USER, where later messages find it. After an item is added, the rows and
 * the counts are built afresh from the context instead of being patched. The outcome has two
 * parts: the dialog result, 0 after a failed add and otherwise 1, and the term's PREREQ_SATISFIED
 * flag, which tells whether the count was reached.
 */
#include "windows/itemdialogs/satisfycategorydialog.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "items/satisfy.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "services/resizelayout.h"
#include "windows/itemdialogs/prereqdialog.h"
#include "windows/lists/listformat.h"

namespace {

constexpr DWORD kSatisfyCategoryHelp = 177;

// Kept in the dialog's user long from WM_INITDIALOG until the window is destroyed.
struct SatisfyCategoryState {
    SatisfyCategoryContext* context;
    std::string countsFormat;   // the template's text of control 102
    std::unique_ptr<ResizeLayout> layout;
};

const DWORD kLayout[] = {IDC_SATCAT_ROWS | LayoutStretchWidth | LayoutStretchHeight, 0};

// Null before initDialog has stored the state and again after WM_NCDESTROY, so the dialog
// procedure tests it before use.
SatisfyCategoryState* stateOf(HWND dialog) { return (SatisfyCategoryState*)GetWindowLongPtrA(dialog, DWLP_USER); }

std::string windowText(HWND window)
{
    // The buffer size passed below is length + 1 because GetWindowTextA counts the terminator,
    // which lands on the string's own terminating character.
    int length = GetWindowTextLengthA(window);
    std::string text((size_t)(length > 0 ? length : 0), '\0');
    GetWindowTextA(window, text.data(), length + 1);
    return text;
}

// The first snprintf only measures: a result of 12 characters gives a string of 12 and a limit of
// 13 with the terminator. The format must take two strings in the order a, b; a failed measurement
// gives an empty string.
std::string formatted(const std::string& format, const char* a, const char* b)
{
    int length = snprintf(nullptr, 0, format.c_str(), a, b);
    std::string out((size_t)(length > 0 ? length : 0), '\0');
    snprintf(out.data(), out.size() + 1, format.c_str(), a, b);
    return out;
}

void showCounts(HWND dialog, const SatisfyCategoryState& state)
{
    char text[128];
    // The template text must take the wanted count first and the present count second; a longer
    // result is cut at 127 characters.
    snprintf(text, sizeof text, state.countsFormat.c_str(), state.context->term->count,
             presentCategoryCount(*state.context));
    SetDlgItemTextA(dialog, IDC_SATCAT_COUNTS, text);
}

void fillCandidates(HWND dialog, const SatisfyCategoryState& state, int select)
{
    HWND listBox = GetDlgItem(dialog, IDC_SATCAT_ROWS);
    SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
    std::vector<Item*> candidates;
    collectCategoryCandidates(*state.context, candidates);
    for (Item* candidate : candidates) {
        // LB_ADDSTRING returns the row where the string landed, which in a sorted list box need
        // not be the last, so the item pointer is attached to that row. A failed insertion is
        // negative and gets no data.
        int row = (int)SendMessageA(listBox, LB_ADDSTRING, 0, (LPARAM)(candidate->name ? candidate->name : ""));
        if (row >= 0)
            SendMessageA(listBox, LB_SETITEMDATA, row, (LPARAM)candidate);
    }
    int rows = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    // Keeps the selection near its old place when the list has shrunk: with select 3 and 3 rows
    // left, row 2 is selected.
    if (rows > 0)
        SendMessageA(listBox, LB_SETCURSEL, select < rows ? select : rows - 1, 0);
}

Item* selectedCandidate(HWND dialog)
{
    HWND listBox = GetDlgItem(dialog, IDC_SATCAT_ROWS);
    int row = (int)SendMessageA(listBox, LB_GETCURSEL, 0, 0);
    if (row < 0)
        return nullptr;
    LPARAM data = SendMessageA(listBox, LB_GETITEMDATA, row, 0);
    return data == LB_ERR ? nullptr : (Item*)data;
}

bool countReached(const SatisfyCategoryContext& context)
{
    return presentCategoryCount(context) >= context.term->count;
}

void addSelected(HWND dialog, SatisfyCategoryState& state)
{
    Item* candidate = selectedCandidate(dialog);
    if (!candidate)
        return;
    HWND listBox = GetDlgItem(dialog, IDC_SATCAT_ROWS);
    // Read before the refill, which empties the list box and loses the selection.
    int row = (int)SendMessageA(listBox, LB_GETCURSEL, 0, 0);
    // A failed add ends the dialog with 0 and leaves the term's flag as it was.
    if (!addCategoryCandidate(dialog, *state.context, candidate)) {
        EndDialog(dialog, 0);
        return;
    }
    fillCandidates(dialog, state, row);
    showCounts(dialog, state);
    // With 2 wanted and 1 present before, the add makes 2 >= 2, and the dialog closes without a
    // further click.
    if (countReached(*state.context)) {
        state.context->term->flags |= PREREQ_SATISFIED;
        EndDialog(dialog, 1);
    }
}

BOOL initDialog(HWND dialog, SatisfyCategoryContext* context)
{
    // Owned by the window from here on: WM_NCDESTROY deletes it.
    auto* state = new SatisfyCategoryState{context, {}, nullptr};
    SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)state);
    const Prereq* term = context->term;
    std::string category = term->category;
    // A term with an operator shows its comparison too, so category "X", operator text ">=" and
    // value 10 give "X >= 10".
    if (term->op != PREREQ_OP_NONE)
        category += " " + std::string(insertPrereq(term)) + " " + std::to_string(valueToInt(term->value));
    std::string caption = formatted(windowText(dialog), category.c_str(), context->item ? context->item->name : "");
    SetWindowTextA(dialog, caption.c_str());
    // Must be read before showCounts runs, because that overwrites the same control with the
    // finished text.
    state->countsFormat = windowText(GetDlgItem(dialog, IDC_SATCAT_COUNTS));
    showCounts(dialog, *state);
    fillCandidates(dialog, *state, 0);
    state->layout = std::make_unique<ResizeLayout>(dialog, kLayout, 0, 0);
    return TRUE;
}

void command(HWND dialog, SatisfyCategoryState& state, int id, int code)
{
    switch (id) {
    case IDC_SATCAT_ROWS:
        if (code == LBN_DBLCLK)
            addSelected(dialog, state);
        break;
    case IDOK: addSelected(dialog, state); break;
    case IDC_SATCAT_SHOW:
        if (Item* candidate = selectedCandidate(dialog)) {
            HWND listBox = GetDlgItem(dialog, IDC_SATCAT_ROWS);
            int row = (int)SendMessageA(listBox, LB_GETCURSEL, 0, 0);
            // The requirements dialog can satisfy terms and so change the sheet; the candidates
            // are therefore collected again afterwards, with the row saved first.
            showPrereqs(dialog, state.context->sheet, state.context->target, candidate, 0, state.context->chain,
                        nullptr);
            fillCandidates(dialog, state, row);
        }
        break;
    // Closing undoes no additions and is not a failure. With 3 wanted and 2 present the flag is
    // cleared, yet the result is still 1, so callers must look at the flag.
    case IDCANCEL:
        if (countReached(*state.context))
            state.context->term->flags |= PREREQ_SATISFIED;
        else
            state.context->term->flags &= ~PREREQ_SATISFIED;
        EndDialog(dialog, 1);
        break;
    case IDC_HELP_BUTTON:
        callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kSatisfyCategoryHelp);
        break;
    default: break;
    }
}

INT_PTR CALLBACK satisfyCategoryDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    SatisfyCategoryState* state = stateOf(dialog);
    switch (msg) {
    case WM_INITDIALOG: return initDialog(dialog, (SatisfyCategoryContext*)lParam);
    // Windows can send this before WM_INITDIALOG, so the row height comes from the dialog's font
    // alone and needs no state: a text height of 13 gives rows of 15.
    case WM_MEASUREITEM: {
        auto* measure = (MEASUREITEMSTRUCT*)lParam;
        HDC dc = GetDC(dialog);
        HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(dialog, WM_GETFONT, 0, 0));
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(dialog, dc);
        measure->itemHeight = (UINT)(metrics.tmHeight + 2);
        return TRUE;
    }
    case WM_DRAWITEM:
        if (state) {
            Sheet* sheet = state->context->sheet;
            drawListItem((const DRAWITEMSTRUCT*)lParam, sheet ? sheet->gameSystem : nullptr, true, false, 0);
            return TRUE;
        }
        break;
    case WM_SIZE:
    case WM_GETMINMAXINFO:
        if (state && state->layout) {
            state->layout->handleMessage(dialog, msg, wParam, lParam);
            return TRUE;
        }
        break;
    case WM_COMMAND:
        if (state) {
            command(dialog, *state, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        }
        break;
    // The last message a window gets. Clearing the pointer after the delete keeps stateOf from
    // returning freed memory; if no state was set, deleting null does nothing.
    case WM_NCDESTROY:
        delete state;
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        break;
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

}   // namespace

INT_PTR runSatisfyCategoryDialog(HWND owner, SatisfyCategoryContext& context)
{
    // The context is passed by address, which works with a caller's local variable because the
    // call returns after the modal dialog has ended.
    return runModalDialog(owner, "satisfyItemCat", satisfyCategoryDlg, (LPARAM)&context);
}
