/*
 * Fills a list box with an item's requirements, one row per term, and runs the modal dialog in
 * which the user tries to satisfy them. Filling parses the requirement text term by term and keeps
 * the failing terms, after rows for the item's own state, in a chain of Prereq records that store
 * their row numbers. The Satisfy buttons work on that chain, re-evaluate its flags and redraw the
 * rows in place, so row numbers must stay stable while it lives. Rows can hold the addresses of
 * kept records, so the list is emptied before the chain is freed.
 */
#include "windows/itemdialogs/prereqdialog.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "items/listinsert.h"
#include "items/prereqcheck.h"
#include "items/satisfy.h"
#include "items/valuecheck.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/settings.h"
#include "services/windowutil.h"
#include "windows/lists/listsummarydialog.h"

namespace {

constexpr DWORD kRequirementsHelp = 147;

// The sizes the requirements dialog had: its client area at the last resize, its
// window when it opened (the smallest it may become) and its list box.
SIZE lastClientSize;
SIZE initialWindowSize;
SIZE listBoxSize;

// Read from the settings on each call, so a changed setting counts the next time the OK button is
// updated. Non-zero ties OK to the state of the requirements.
bool disallowIfNotSatisfied()
{
    HKEY key = openSettingsKey();
    long value = readSetting(key, setting::disallowIfNotSatisfied);
    closeSettingsKey(key);
    return value != 0;
}

// These kinds are created by keepRow from the item's state, not parsed from text, so there is no
// term to evaluate again.
bool isDisplayRow(const Prereq* term) { return term->kind == PREREQ_EXCLUSION || term->kind == PREREQ_MESSAGE; }

// Null until WM_INITDIALOG has stored the pointer; messages that arrive earlier must be handled
// without a context.
PrereqDialogContext* contextOf(HWND dialog) { return (PrereqDialogContext*)GetWindowLongPtrA(dialog, DWLP_USER); }

// A kept row record (an exclusion or message row) appended to the chain.
Prereq* keepRow(Prereq** chain, int kind, bool satisfied)
{
    auto* kept = static_cast<Prereq*>(calloc(1, sizeof(Prereq)));
    if (!kept) {
        showOutOfMemory();
        return nullptr;
    }
    kept->kind = kind;
    // The OR link closes the row off as a branch of its own, so it is never joined by AND to the
    // terms that follow it in the chain.
    kept->link = PREREQ_OR;
    kept->value = makeIntegerValue(0);
    if (satisfied)
        kept->flags |= PREREQ_SATISFIED;
    // Walks to the end so that records stand in the order of their rows. The chain owns the record
    // from here on, and freePrereqChain releases it.
    Prereq** tail = chain;
    while (*tail)
        tail = &(*tail)->next;
    *tail = kept;
    return kept;
}

// Returns the new row's index, or a negative list box error, in which case no data is set. Callers
// store the index in the kept record.
int addRow(HWND listBox, const std::string& text, LPARAM data)
{
    int row = (int)SendMessageA(listBox, LB_ADDSTRING, 0, (LPARAM)text.c_str());
    if (row >= 0)
        SendMessageA(listBox, LB_SETITEMDATA, row, data);
    return row;
}

// A kept term of the row that the Satisfy button can work on, else null.
Prereq* satisfiableRow(const PrereqDialogContext* context, int row)
{
    if (context->noSatisfy || row < 0)
        return nullptr;
    // Row data is 0 for a term that already held, a small PREREQ_ code for separators and state
    // rows, or the address of a kept term. The codes must be filtered out before the cast below,
    // or a number would be dereferenced.
    LPARAM data = SendMessageA(context->listBox, LB_GETITEMDATA, row, 0);
    if (!data || !isPrereqRowData(data))
        return nullptr;
    auto* term = (Prereq*)data;
    if (term->flags & PREREQ_SATISFIED)
        return nullptr;
    switch (term->kind) {
    case PREREQ_ITEM:
    case PREREQ_COMPARE:
    case PREREQ_CATEGORY_COUNT:
    case PREREQ_OPTION: return term;
    default: return nullptr;
    }
}

// Shows the row's text, without the leading "*" and TAB, in the explanation.
void showRowText(HWND dialog, HWND listBox, int row)
{
    std::string text;
    int length = row >= 0 ? (int)SendMessageA(listBox, LB_GETTEXTLEN, row, 0) : -1;
    if (length > 0) {
        text.resize((size_t)length);
        SendMessageA(listBox, LB_GETTEXT, row, (LPARAM)text.data());
        // LB_GETTEXTLEN may report more characters than LB_GETTEXT then copies, so the string is
        // cut at the terminator actually written.
        text.resize(strlen(text.c_str()));
    }
    size_t skip = 0;
    if (skip < text.size() && text[skip] == '*')
        ++skip;
    if (skip < text.size() && text[skip] == '\t')
        ++skip;
    SetDlgItemTextA(dialog, IDC_PREREQ_TEXT, text.c_str() + skip);
}

// Whether the row's text begins with the "*" of a term that fails.
bool rowIsMarked(HWND listBox, int row)
{
    int length = (int)SendMessageA(listBox, LB_GETTEXTLEN, row, 0);
    if (length <= 0)
        return false;
    std::string text((size_t)length, '\0');
    SendMessageA(listBox, LB_GETTEXT, row, (LPARAM)text.data());
    return text[0] == '*';
}

// A row of -1 clears the selection, disables the Satisfy button and empties the explanation.
void selectRow(HWND dialog, PrereqDialogContext* context, int row)
{
    SendMessageA(context->listBox, LB_SETCURSEL, row, 0);
    EnableWindow(GetDlgItem(dialog, IDC_PREREQ_SATISFY), satisfiableRow(context, row) != nullptr);
    showRowText(dialog, context->listBox, row);
}

// Looks at single rows and ignores their links: a failing term counts even if an alternative
// joined to it by OR holds.
int countFailing(const Prereq* chain)
{
    int failing = 0;
    for (const Prereq* term = chain; term; term = term->next)
        if (!(term->flags & PREREQ_SATISFIED))
            ++failing;
    return failing;
}

// Every control passed here moves down by dy and keeps its left edge; dx only widens it, and only
// when grow is set. With dx = 50, a 200 pixel wide text becomes 250 wide, while a button keeps its
// width and place across.
void moveControl(HWND dialog, int id, int dx, int dy, int grow)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return;
    RECT rect;
    GetWindowRect(control, &rect);
    // MoveWindow expects coordinates relative to the dialog's client area, while GetWindowRect
    // gives screen coordinates.
    MapWindowPoints(nullptr, dialog, (POINT*)&rect, 2);
    MoveWindow(control, rect.left, rect.top + dy, rect.right - rect.left + (grow ? dx : 0), rect.bottom - rect.top,
               TRUE);
}

void resizeRequirementsDialog(HWND dialog, int width, int height)
{
    // Works on differences from the previous size, so lastClientSize has to be set when the dialog
    // opens and updated on each resize. From 400 x 300 to 450 x 280, dx is 50 and dy is -20.
    int dx = width - lastClientSize.cx, dy = height - lastClientSize.cy;
    if (!dx && !dy)
        return;
    lastClientSize = {width, height};
    moveControl(dialog, IDC_PREREQ_UNSATISFIED, dx, dy, 1);
    moveControl(dialog, IDC_PREREQ_TEXT, dx, dy, 1);
    for (int id : {IDOK, IDCANCEL, IDC_HELP_BUTTON, IDC_PREREQ_SATISFY, IDC_PREREQ_SUMMARY, IDC_PREREQ_SATISFY_ALL})
        moveControl(dialog, id, dx, dy, 0);
    HWND listBox = GetDlgItem(dialog, IDC_PREREQ_ROWS);
    // The wanted size is accumulated here, not read back from the control, because a list box may
    // round its height to whole rows and the rounding would add up over many resizes.
    listBoxSize.cx += dx;
    listBoxSize.cy += dy;
    SetWindowPos(listBox, nullptr, 0, 0, listBoxSize.cx, listBoxSize.cy, SWP_NOMOVE | SWP_NOZORDER);
    InvalidateRect(dialog, nullptr, TRUE);
}

void closeRequirementsDialog(HWND dialog, PrereqDialogContext* context, int button)
{
    // The rows go first because their data can point into the chain freed next. Clearing kept
    // afterwards matters too: showPrereqs frees the same pointer once the dialog has returned.
    SendMessageA(context->listBox, LB_RESETCONTENT, 0, 0);
    freePrereqChain(context->kept);
    context->kept = nullptr;
    EndDialog(dialog, button);
}

BOOL initRequirementsDialog(HWND dialog, PrereqDialogContext* context)
{
    SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)context);
    context->listBox = GetDlgItem(dialog, IDC_PREREQ_ROWS);
    context->kept = nullptr;
    SetDlgItemTextA(dialog, IDC_PREREQ_ITEM, context->item->name ? context->item->name : "");
    // Failing rows start with "*" and a TAB, satisfied ones with the TAB alone, so one tab stop,
    // in dialog units, lines up both kinds of text.
    int tabStop = 8;
    SendMessageA(context->listBox, LB_SETTABSTOPS, 1, (LPARAM)&tabStop);
    // A zero result means the requirement text could not be parsed; the dialog then ends as
    // cancelled, before the sizes below are recorded.
    if (!fillRequirementList(dialog, context->listBox, context->sheet, context->list, context->item, &context->kept,
                             context->checkExclusions, context->text)) {
        closeRequirementsDialog(dialog, context, IDCANCEL);
        return TRUE;
    }
    EnableWindow(GetDlgItem(dialog, IDOK), !disallowIfNotSatisfied());
    selectRow(dialog, context, 0);
    EnableWindow(GetDlgItem(dialog, IDC_PREREQ_SATISFY_ALL), context->kept && !context->noSatisfy);
    RECT rect;
    GetClientRect(dialog, &rect);
    lastClientSize = {rect.right, rect.bottom};
    GetWindowRect(dialog, &rect);
    initialWindowSize = {rect.right - rect.left, rect.bottom - rect.top};
    GetWindowRect(context->listBox, &rect);
    listBoxSize = {rect.right - rect.left, rect.bottom - rect.top};
    centerOverFrame(dialog);
    return TRUE;
}

// The item's own chain extended by the item itself, so that what satisfying adds may
// require the item in turn.
AddItemLink extendedChain(const PrereqDialogContext* context)
{
    return AddItemLink{context->chain, context->item->name, context->list};
}

// Must run before firstUnsatisfiedRow or countFailing is asked: both only read the
// PREREQ_SATISFIED flags, which the recheck here brings up to date.
void afterSatisfying(HWND dialog, PrereqDialogContext* context)
{
    refreshUnsatisfiedList();
    recheckRequirementRows(context->listBox, context->kept, context->sheet, context->list, context->item);
}

void satisfySelected(HWND dialog, PrereqDialogContext* context)
{
    int row = (int)SendMessageA(context->listBox, LB_GETCURSEL, 0, 0);
    // Tested again even though the button's state depends on it, so a press on a separator, a
    // state row or a term that already holds does nothing.
    Prereq* term = satisfiableRow(context, row);
    if (!term)
        return;
    AddItemLink link = extendedChain(context);
    if (!satisfyPrereq(dialog, context->sheet, context->list, context->item, term, &link, 0))
        return;
    afterSatisfying(dialog, context);
    bool all = false;
    int next = firstUnsatisfiedRow(context, &all);
    if (next < 0) {
        EnableWindow(GetDlgItem(dialog, IDC_PREREQ_SATISFY), FALSE);
        showRowText(dialog, context->listBox, row);
        // The Satisfy button has just been disabled and may have had the focus; without this,
        // keyboard input would be left on a disabled control.
        SetFocus(context->listBox);
    } else {
        selectRow(dialog, context, next);
        EnableWindow(GetDlgItem(dialog, IDC_PREREQ_SATISFY), TRUE);
    }
    EnableWindow(GetDlgItem(dialog, IDC_PREREQ_SATISFY_ALL), !all);
    // With the setting off, OK is available regardless; with it on, only once firstUnsatisfiedRow
    // reports that all stages hold.
    EnableWindow(GetDlgItem(dialog, IDOK), !disallowIfNotSatisfied() || all);
}

void satisfyAll(HWND dialog, PrereqDialogContext* context)
{
    if (context->noSatisfy)
        return;
    int row = (int)SendMessageA(context->listBox, LB_GETCURSEL, 0, 0);
    AddItemLink link = extendedChain(context);
    // A shared counter, cleared before the run so that its value afterwards belongs to this run
    // alone. The general message at the end appears only if it is still zero.
    satisfyFailureCount = 0;
    satisfyPrereqChain(dialog, context->sheet, context->list, context->item, context->kept, &link);
    afterSatisfying(dialog, context);
    int failing = countFailing(context->kept);
    // Asks the full requirement check about the item instead of counting kept rows, so this answer
    // and the count in failing can differ.
    bool holds = checkItemPrereqs(context->sheet, context->list, context->item, 0, 0, nullptr, &link) != 0;
    EnableWindow(GetDlgItem(dialog, IDC_PREREQ_SATISFY_ALL), !holds);
    EnableWindow(GetDlgItem(dialog, IDOK), !(disallowIfNotSatisfied() && failing > 0));
    if (row >= 0)
        selectRow(dialog, context, row);
    if (satisfyFailureCount == 0 && !holds)
        reportSatisfyFailure(dialog, MB_OK | MB_ICONEXCLAMATION,
                             "Unable to completely satisfy the requirements for %s. One or more requirements could "
                             "not be satisfied automatically.",
                             context->item->name ? context->item->name : "");
    SetFocus(context->listBox);
}

void requirementsCommand(HWND dialog, PrereqDialogContext* context, int id, int code)
{
    switch (id) {
    case IDC_PREREQ_ROWS: {
        int row = (int)SendMessageA(context->listBox, LB_GETCURSEL, 0, 0);
        if (code == LBN_SELCHANGE)
            selectRow(dialog, context, row);
        else if (code == LBN_DBLCLK && satisfiableRow(context, row))
            satisfySelected(dialog, context);
        break;
    }
    case IDC_PREREQ_SATISFY: satisfySelected(dialog, context); break;
    case IDC_PREREQ_SATISFY_ALL: satisfyAll(dialog, context); break;
    case IDC_PREREQ_SUMMARY: showListSummary(dialog, context->list); break;
    case IDOK:
    case IDCANCEL: closeRequirementsDialog(dialog, context, id); break;
    case IDC_HELP_BUTTON:
        callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kRequirementsHelp);
        break;
    default: break;
    }
}

// Rows of the item's own state: another item excluding it, the "checkoninsert" note and
// a failed value check. False when the value check could not be evaluated (the filling
// ends there).
bool addStateRows(HWND listBox, Sheet* sheet, SheetList* list, Item* item, Prereq** chain, int checkExclusions)
{
    // State rows are added before any term is parsed, so they stand at the top of the list and at
    // the head of the chain.
    if (checkExclusions) {
        if (Item* excluding = findExcludingItem(sheet, list, item)) {
            SheetList* owner = findItemList(excluding);
            Prereq* kept = keepRow(chain, PREREQ_EXCLUSION, false);
            if (!kept)
                return false;
            std::string text = std::string("*\t") + (owner ? owner->name : "") + ":" +
                               (excluding->name ? excluding->name : "") + " excludes this item.";
            kept->row = addRow(listBox, text, PREREQ_EXCLUSION);
        }
    }
    if (item->flags2 & ITEM2_CHECKONINSERT) {
        Prereq* kept = keepRow(chain, PREREQ_MESSAGE, true);
        if (!kept)
            return false;
        kept->row = addRow(listBox, "\tRequirements checked only when item first added.", PREREQ_MESSAGE);
    }
    if (item->sheet && item->checkExp && *item->checkExp) {
        std::string message;
        // Three outcomes: negative means the check could not be evaluated and ends the filling,
        // zero adds a failing row, and a positive result adds nothing.
        int passes = checkItemValue(sheet ? sheet : item->sheet, item, item->level, &message);
        if (passes < 0)
            return false;
        if (passes == 0) {
            // The reason comes from the check itself if it gave one, then from
            // findOptionCheckMessage, and last from the fixed sentence below.
            if (message.empty() && !findOptionCheckMessage(item, item->level, message))
                message.clear();
            if (message.empty())
                message = "The value is not allowed.";
            Prereq* kept = keepRow(chain, PREREQ_MESSAGE, false);
            if (!kept)
                return false;
            kept->row = addRow(listBox, "*\t" + message, PREREQ_MESSAGE);
        }
    }
    return true;
}

}   // namespace

// Rebuilds list and chain from nothing, so *chain must be null or a valid chain on entry. Returns
// 0 only when a term cannot be parsed; what was kept up to then stays in *chain for the caller to
// free. If addStateRows stops early, the terms are left out but the result is still 1.
int fillRequirementList(HWND dialog, HWND listBox, Sheet* sheet, SheetList* list, Item* item, Prereq** chain,
                        int checkExclusions, const char* text)
{
    SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
    freePrereqChain(*chain);
    *chain = nullptr;
    std::string joined;
    if (!text)
        text = getItemRequirementText(sheet, list, item, joined);
    bool failing = false;
    if (addStateRows(listBox, sheet, list, item, chain, checkExclusions) && text && *text) {
        Prereq** tail = chain;
        // Skips past the state rows already in the chain, so that kept terms are linked in after
        // them.
        while (*tail)
            tail = &(*tail)->next;
        Prereq term;
        for (const char* pos = text;;) {
            const char* rest = parsePrereq(sheet, item, pos, &term);
            if (!rest)
                return 0;
            char buffer[kPrereqTextSize * 2];
            if (prereqTermSatisfied(&term, sheet, list, item, nullptr)) {
                strcpy(buffer, "\t");
                int row = describePrereq(sheet, item, listBox, &term, buffer, sizeof buffer, -1);
                // Data 0 marks a row with no kept record behind it, which satisfiableRow turns
                // down.
                if (row >= 0)
                    SendMessageA(listBox, LB_SETITEMDATA, row, 0);
                clearPrereqValue(&term);
            } else {
                Prereq* kept = keepPrereqCopy(term);
                if (!kept)
                    break;
                *tail = kept;
                tail = &kept->next;
                strcpy(buffer, "*\t");
                describePrereq(sheet, item, listBox, kept, buffer, sizeof buffer, -1);
            }
            // Separators are rows too and take up an index. AND gets none: a failing A joined by
            // OR to a failing B gives row 0 for A, row 1 for the separator and row 2 for B, if no
            // state rows come first.
            if (term.link == PREREQ_OR)
                addRow(listBox, "--- OR ---", PREREQ_OR);
            else if (term.link == PREREQ_THEN)
                addRow(listBox, "--- THEN ---", PREREQ_THEN);
            if (term.link == PREREQ_END || !*rest)
                break;
            pos = rest;
        }
    }
    for (const Prereq* kept = *chain; kept; kept = kept->next)
        if (!(kept->flags & PREREQ_SATISFIED))
            failing = true;
    // The label is hidden when no kept record fails, state rows included. Callers that fill a list
    // box outside this dialog can pass a null dialog.
    if (!failing && dialog)
        ShowWindow(GetDlgItem(dialog, IDC_PREREQ_UNSATISFIED), SW_HIDE);
    return 1;
}

// Updates the flag of each kept term and returns how many records fail, counting state rows by
// their stored flag. Only rows whose term now holds but still show the "*" are rewritten.
int recheckRequirementRows(HWND listBox, Prereq* chain, Sheet* sheet, SheetList* list, Item* item)
{
    int failing = 0;
    for (Prereq* term = chain; term; term = term->next) {
        // Exclusion and message rows are not terms: they keep the state they were shown in.
        if (isDisplayRow(term)) {
            if (!(term->flags & PREREQ_SATISFIED))
                ++failing;
            continue;
        }
        if (prereqTermSatisfied(term, sheet, list, item, nullptr))
            term->flags |= PREREQ_SATISFIED;
        else
            term->flags &= ~PREREQ_SATISFIED;
        if (!(term->flags & PREREQ_SATISFIED)) {
            ++failing;
            continue;
        }
        if (term->row < 0 || !rowIsMarked(listBox, term->row))
            continue;
        int row = term->row;
        // Deleting the selected row drops the selection, so it is remembered here and restored
        // after the replacement.
        int selected = (int)SendMessageA(listBox, LB_GETCURSEL, 0, 0);
        SendMessageA(listBox, LB_DELETESTRING, row, 0);
        char buffer[kPrereqTextSize * 2] = "\t";
        // The new text goes in at the index just freed. Any other position would shift the rows
        // whose numbers are stored in the other records.
        describePrereq(sheet, item, listBox, term, buffer, sizeof buffer, row);
        if (selected >= 0)
            SendMessageA(listBox, LB_SETCURSEL, selected, 0);
    }
    return failing;
}

// Evaluates the kept chain by its links: AND joins terms into a branch, OR separates alternative
// branches, and THEN or END closes a stage, which holds if one of its branches holds completely.
// Returns the first failing row of the first stage that does not hold.
int firstUnsatisfiedRow(const PrereqDialogContext* context, bool* allSatisfied)
{
    int remembered = -1;
    int terms = 0, satisfied = 0;
    bool fullBranch = false, stageDone = false;
    for (const Prereq* term = context->kept; term; term = term->next) {
        bool holds = (term->flags & PREREQ_SATISFIED) != 0;
        if (isDisplayRow(term)) {
            // A branch of its own: one that holds decides nothing, one that fails is
            // offered first when its stage is still open.
            if (!holds && !stageDone && remembered < 0)
                remembered = term->row;
            continue;
        }
        if (!holds && !stageDone && remembered < 0)
            remembered = term->row;
        ++terms;
        if (holds)
            ++satisfied;
        if (term->link != PREREQ_AND) {
            // Example: A fails and links by OR to B and C, which hold and are joined by AND, with
            // C linked by END. A gives 0 of 1 and its row is remembered; B and C give 2 of 2, so
            // the branch is full, the remembered row is dropped and the result is -1 with
            // allSatisfied true.
            if (satisfied == terms) {
                fullBranch = true;
                // Once an alternative holds, failing terms in the later branches of the same stage
                // need not be offered.
                if (term->link == PREREQ_OR)
                    stageDone = true;
            }
            terms = satisfied = 0;
        }
        if (term->link == PREREQ_THEN || term->link == PREREQ_END) {
            // Returns at once, so the terms of later stages are not offered until this stage
            // holds.
            if (!fullBranch) {
                *allSatisfied = false;
                return remembered;
            }
            remembered = -1;
            fullBranch = stageDone = false;
            if (term->link == PREREQ_END)
                break;
        }
    }
    *allSatisfied = true;
    return remembered;
}

INT_PTR CALLBACK showPrereqDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return initRequirementsDialog(dialog, (PrereqDialogContext*)lParam);
    case WM_SIZE:
        // A minimized window reports a client size of zero, which would shrink the controls by the
        // whole former size.
        if (wParam != SIZE_MINIMIZED && contextOf(dialog))
            resizeRequirementsDialog(dialog, LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_GETMINMAXINFO: {
        auto* info = (MINMAXINFO*)lParam;
        // Windows can send this message before WM_INITDIALOG. While the size is still zero, as
        // before the first opening, the system's own limits are left as they are.
        if (initialWindowSize.cx > 0) {
            info->ptMinTrackSize.x = initialWindowSize.cx;
            info->ptMinTrackSize.y = initialWindowSize.cy;
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (PrereqDialogContext* context = contextOf(dialog)) {
            requirementsCommand(dialog, context, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

bool showPrereqs(HWND owner, Sheet* sheet, SheetList* list, Item* item, int checkExclusions, AddItemLink* chain,
                 const char* text)
{
    PrereqDialogContext context{};
    context.sheet = sheet;
    context.list = list;
    context.item = item;
    context.text = text;
    // Satisfying is turned off for the whole dialog when the caller supplies its own requirement
    // text or the item's flag forbids it.
    context.noSatisfy = text != nullptr || (item->flags2 & ITEM2_DISALLOWSAT);
    context.checkExclusions = checkExclusions;
    context.chain = chain;
    // The context lives on this stack frame, which works because the modal call does not return
    // until the dialog has ended.
    INT_PTR result = runModalDialog(owner, "showPrereqDlg", showPrereqDlg, (LPARAM)&context);
    // After closeRequirementsDialog the pointer is already null; this releases a chain left behind
    // if the dialog ended some other way.
    freePrereqChain(context.kept);
    return result == IDOK;
}
