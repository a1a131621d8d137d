/*
 * Builds and serves the controls of a sheet dialog window. buildDlgWindow makes the fonts, then a
 * control for each DlgItem, then the resize layout; drawDlgItem and the two subclass procedures
 * serve the controls while the window lives; releaseDlgWindow gives back handles, pictures and
 * callbacks. What belongs to an open window, such as its fonts and the items' rectangles and
 * positions, is kept in a map keyed by the SheetDialog's address and is reached through
 * dlgWindowData and dlgItemWindowData. A single tooltip, held in fieldTip, is shared by all
 * dialogs.
 */
#include "windows/sheets/sheetdialogcontrols.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "items/itemlistbox.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/dlgitemtext.h"
#include "model/keywords.h"
#include "model/skinpicture.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/windowutil.h"
#include "windows/frame/tooltip.h"
#include "windows/lists/listdragdrop.h"
#include "windows/lists/listtoolsmenu.h"
#include "windows/printing/filterrun.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/dialogfieldvalues.h"

namespace {

// A text field's text: one holding '%' shows what the filter language makes of its
// fields; when that fails (after the filter's message) the text shows as written.
std::string expandedFieldText(Sheet* sheet, DlgItem* item)
{
    std::string text = item->value ? item->value : "";
    if (text.find('%') == std::string::npos)
        return text;
    // The filter returns a global memory block that belongs to this function, so it is locked to
    // copy the text, then unlocked and freed.
    HGLOBAL block = filterText(sheet, text.c_str(), 1, 1);
    if (!block)
        return text;
    if (const char* expanded = static_cast<const char*>(GlobalLock(block))) {
        text = expanded;
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return text;
}

std::map<const SheetDialog*, DlgWindowData>& windowDataMap()
{
    // A std::map keeps its elements in place as others come and go, so a DlgWindowData pointer
    // stays good until its own entry is erased.
    static std::map<const SheetDialog*, DlgWindowData> data;
    return data;
}

bool isKind(const DlgItem* item, std::initializer_list<int> kinds)
{
    for (int k : kinds)
        if (item->kind == k)
            return true;
    return false;
}

// The kinds that take the keyboard focus, of which the first becomes the dialog's
// focused control.
bool takesFocus(const DlgItem* item)
{
    return isKind(item, {KW_list, KW_checkbox, KW_edittext, KW_editvar, KW_combobox, KW_button});
}

// The alignment as a static control style, for fields that draw themselves. drawTextAlignment
// gives the same choice for owner-drawn ones, so a new alignment has to be added to both.
DWORD staticAlignment(const DlgItem* item)
{
    switch (item->alignment) {
    case KW_right: return SS_RIGHT;
    case KW_center: return SS_CENTER;
    default: return SS_LEFT;
    }
}

UINT drawTextAlignment(const DlgItem* item)
{
    switch (item->alignment) {
    case KW_right: return DT_RIGHT;
    case KW_center: return DT_CENTER;
    default: return DT_LEFT;
    }
}

int fontHeight(HFONT font, HWND window)
{
    int width = 0, height = 0;
    getFontMetrics(font, window, &width, &height);
    return height;
}

// A picture switch's variable holding text names a picture file: slashes become
// backslashes and a leading source directory is cut off.
std::string pictureSwitchPath(const char* text)
{
    std::string path = text ? text : "";
    for (char& c : path)
        if (c == '/')
            c = '\\';
    // The comparison ignores case and runs after the slashes are turned. With the source directory
    // C:\data, the text c:/data/pics/a.bmp first becomes c:\data\pics\a.bmp, then loses seven
    // characters and the backslash after them, leaving pics\a.bmp.
    const std::string& source = sourceDirectory;
    if (!source.empty() && path.size() > source.size() &&
        CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, path.c_str(), (int)source.size(), source.c_str(),
                       (int)source.size()) == CSTR_EQUAL) {
        size_t cut = source.size();
        if (path[cut] == '\\')
            cut++;
        path.erase(0, cut);
    }
    return path;
}

// The picture a picture switch shows now: by a text value the picture file it names
// (loaded when it changed), by a number n picture n - 1 of its list, limited to it.
SkinPicture* pictureSwitchPicture(Sheet* sheet, DlgItem* item, DlgItemWindowData& data)
{
    // Starts zeroed, so an item without a variable counts as the number 0 and shows the first
    // picture.
    ExprValue value{};
    if (item->variable)
        getVariableValue(item->variable, &value);
    if (value.type == EXPR_STRING) {
        std::string path = pictureSwitchPath(value.text);
        // Drawing happens often, so the file is loaded only when the path differs from the last
        // one, ignoring case. A name that gave no picture is tried again at the next drawing.
        if (!data.textPicture || lstrcmpiA(path.c_str(), data.textPath.c_str()) != 0) {
            releaseSkinPicture(data.textPicture);
            data.textPicture = loadSkinPicture(sheet, path.c_str());
            data.textPath = path;
        }
        return data.textPicture;
    }
    // The value is no longer text, so the picture loaded for a text value is given back and its
    // path forgotten. A later return to the same name loads it afresh.
    releaseSkinPicture(data.textPicture);
    data.textPicture = nullptr;
    data.textPath.clear();
    if (item->bitmapCount <= 0 || !item->bitmapPictures)
        return nullptr;
    // Variables count from 1 and the array from 0. With three pictures, 1 gives index 0 and 3
    // gives index 2, while 0 is raised to index 0 and 9 is lowered to index 2.
    int n = valueToInt(value) - 1;
    if (n < 0)
        n = 0;
    if (n >= item->bitmapCount)
        n = item->bitmapCount - 1;
    return item->bitmapPictures[n];
}

// Stretches the picture over the box. Insets can shrink a small button's box to nothing, and then
// nothing is drawn.
void drawSkinInto(HDC dc, SkinPicture* skin, const RECT& box)
{
    if (skin && box.right > box.left && box.bottom > box.top)
        drawPicture(dc, &skin->picture, box.left, box.top, box.right - box.left, box.bottom - box.top, true, false,
                    false);
}

void drawPictureButton(DlgItem* item, const DRAWITEMSTRUCT* draw, HFONT font)
{
    HDC dc = draw->hDC;
    RECT r = draw->rcItem;
    bool pressed = (draw->itemState & ODS_SELECTED) != 0;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // A button without a pressed picture keeps its normal one when pressed, and then only the edge
    // and the one-pixel shift show the press.
    SkinPicture* picture = pressed && item->pressedPicture ? item->pressedPicture : item->bitmapPicture;
    int inset = 6;
    bool focusFrame = true;
    if (picture) {
        int width = r.right - r.left, height = r.bottom - r.top;
        // A picture that leaves less than 12 pixels in both directions would not fit inside the
        // usual inset of 6 on each side. On a 100 by 30 button, a 90 by 20 picture leaves 10 and
        // 10, so the inset drops to 2 and the focus frame, which would cross the picture, is left
        // out.
        if (width - getPictureWidth(&picture->picture) < 12 && height - getPictureHeight(&picture->picture) < 12) {
            inset = 2;
            focusFrame = false;
        }
    }
    RECT box = r;
    InflateRect(&box, -inset, -inset);
    if (pressed)
        OffsetRect(&box, 1, 1);
    if (picture) {
        drawSkinInto(dc, picture, box);
    } else {
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        // DT_VCENTER works only together with DT_SINGLELINE. DT_NOPREFIX shows an ampersand as
        // typed instead of underlining the next letter.
        DrawTextA(dc, item->value ? item->value : "", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (old)
            SelectObject(dc, old);
    }
    if (focusFrame && (draw->itemState & ODS_FOCUS)) {
        RECT f = r;
        InflateRect(&f, -4, -4);
        DrawFocusRect(dc, &f);
    }
}

// The one tooltip of text and formula fields in the whole application.
struct FieldTip {
    HWND window = nullptr;    // the WrightToolTip window while one is shown
    HWND control = nullptr;   // the control whose timer runs
    WNDPROC previousStaticProc = nullptr;
};
FieldTip fieldTip;
// The timer is set on the field's control, not on the tooltip window. Setting it again under the
// same id restarts the wait rather than adding a second timer.
constexpr UINT_PTR kTipTimer = 101;
constexpr UINT kTipDelay = 250;

// Both the pointer and the rectangle are in screen coordinates, so no conversion is needed.
bool cursorInside(HWND control)
{
    POINT pt;
    RECT r;
    GetCursorPos(&pt);
    GetWindowRect(control, &r);
    return PtInRect(&r, pt) != 0;
}

void showFieldTip(HWND control, const DlgItem* item)
{
    Sheet* sheet = item->dialog ? item->dialog->sheet : nullptr;
    ExprValue value{};
    // The expression is evaluated each time the tip is about to appear, so the text follows the
    // sheet's current values. One that fails, or gives empty text, shows no tip and also clears
    // the waiting control.
    if (parseExp(sheet ? sheet->symbols : nullptr, item->tooltip, &value) != 0) {
        removeDlgToolTip();
        return;
    }
    std::string text;
    formatValueString(value, text);
    freeValue(value);
    if (text.empty() || !appState.frameWindow) {
        removeDlgToolTip();
        return;
    }
    RECT r;
    GetWindowRect(control, &r);
    // The tip is a child of the frame, so the point 10 pixels below the field's lower left corner
    // is converted from screen to frame coordinates.
    POINT at = {r.left, r.bottom + 10};
    ScreenToClient(appState.frameWindow, &at);
    fieldTip.window = CreateWindowExA(0, kToolTipClass, text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER, at.x, at.y, 10,
                                      10, appState.frameWindow, nullptr, appInstance(), nullptr);
    // A new child window does not by itself lie above its siblings; this lifts it over the MDI
    // client without taking the activation from the sheet.
    SetWindowPos(fieldTip.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // From here on the timer watches for the pointer leaving the field.
    SetTimer(control, kTipTimer, kTipDelay, nullptr);
}

// Text and formula fields with a tooltip expression show it after the pointer rested
// on them; fields with a script receive mouse messages too.
LRESULT CALLBACK fieldStaticProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* item = reinterpret_cast<DlgItem*>(GetWindowLongPtrA(control, GWLP_USERDATA));
    bool hasTip = item && item->tooltip && *item->tooltip;
    switch (msg) {
    case WM_NCHITTEST:
        // A plain static control answers HTTRANSPARENT, which sends the mouse to the dialog behind
        // it. Claiming the point as client area lets the control receive moves and clicks itself.
        if (hasTip || (item && item->script && *item->script))
            return HTCLIENT;
        break;
    case WM_MOUSEMOVE:
        // There is one tip for all fields, so the previous field's tip and timer go before this
        // field records itself.
        if (fieldTip.control && fieldTip.control != control)
            removeDlgToolTip();
        if (hasTip) {
            fieldTip.control = control;
            // Each move restarts the delay, so the tip appears only after the pointer has been
            // still for 250 milliseconds.
            SetTimer(control, kTipTimer, kTipDelay, nullptr);
        }
        break;
    case WM_TIMER:
        if (wParam != kTipTimer)
            break;
        // With a tip on screen, each tick checks whether the pointer is still over the field and,
        // if not, takes the tip down.
        if (fieldTip.window) {
            if (cursorInside(control))
                SetTimer(control, kTipTimer, kTipDelay, nullptr);
            else
                removeDlgToolTip();
        } else if (cursorInside(control) && hasTip) {
            // Stopped before the expression runs; showFieldTip starts it again only once a tip is
            // up.
            KillTimer(control, kTipTimer);
            showFieldTip(control, item);
        } else {
            removeDlgToolTip();
        }
        return 0;
    case WM_LBUTTONDOWN: removeDlgToolTip(); break;
    case WM_DESTROY:
        // Clears the shared record while the handle still exists, so no tip or timer outlives its
        // control.
        if (fieldTip.control == control)
            removeDlgToolTip();
        break;
    default: break;
    }
    return CallWindowProcA(fieldTip.previousStaticProc, control, msg, wParam, lParam);
}

void subclassFieldStatic(HWND control)
{
    // The item pointer must already be in GWLP_USERDATA, as fieldStaticProc reads it at each
    // message.
    auto previous = (WNDPROC)SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)fieldStaticProc);
    // Every static shares one class procedure: it is saved once.
    if (!fieldTip.previousStaticProc)
        fieldTip.previousStaticProc = previous;
}

// Every list field's list box shares the class procedure: saved once.
WNDPROC previousListBoxProc = nullptr;

// A list field's list box: the keys and right press a list window's rows have, then
// dragging items out of it and into it.
LRESULT CALLBACK dlgListBoxProc(HWND listBox, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Set by createDlgItemControl before the subclassing. A field without a list still gets its
    // normal list box behaviour from the call at the end.
    auto* item = reinterpret_cast<DlgItem*>(GetWindowLongPtrA(listBox, GWLP_USERDATA));
    SheetList* list = item ? item->list : nullptr;
    HWND window = GetParent(listBox);
    // The parent of an MDI child is the MDI client, so this holds only when the dialog window is
    // such a child. It is activated before the press is handled, so that whatever the press opens
    // belongs to the active window.
    if (msg == WM_RBUTTONDOWN && GetParent(window) == appState.mdiClient)
        SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)window, 0);
    // The key and right press handling goes before the dragging, and the class procedure gets only
    // what neither has taken.
    if (handleListBoxKeys(window, listBox, list, msg, wParam, lParam))
        return 0;
    Sheet* sheet = getWindowSheet(window);
    if (sheet && list && dragListBoxMessage(sheet, list, window, listBox, previousListBoxProc, msg, wParam, lParam))
        return 0;
    return CallWindowProcA(previousListBoxProc, listBox, msg, wParam, lParam);
}

void subclassFieldListBox(HWND control)
{
    auto previous = (WNDPROC)SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)dlgListBoxProc);
    if (!previousListBoxProc)
        previousListBoxProc = previous;
}

}   // namespace

// Null when no window is built for the dialog, and the functions here treat that as nothing to do.
// The pointer is good until releaseDlgWindow or a new buildDlgWindow erases the entry.
DlgWindowData* dlgWindowData(const SheetDialog* dialog)
{
    auto& map = windowDataMap();
    auto it = map.find(dialog);
    return it == map.end() ? nullptr : &it->second;
}

void moveDlgWindowData(const SheetDialog* from, const SheetDialog* to)
{
    auto& map = windowDataMap();
    // The key is the dialog's address, so a SheetDialog that moves in memory loses its window data
    // unless this is called. Taking the node out and giving it a new key leaves the data itself in
    // place, so pointers to it stay valid. The new address must have no entry yet, because the
    // insert would keep that one and drop the moved data.
    auto node = map.extract(from);
    if (node.empty())
        return;
    node.key() = to;
    map.insert(std::move(node));
}

DlgItemWindowData* dlgItemWindowData(const DlgItem* item)
{
    // Goes by way of item->dialog, so the item must point to its present dialog;
    // createDlgItemControl sets that pointer before anything else.
    DlgWindowData* data = item ? dlgWindowData(item->dialog) : nullptr;
    if (!data)
        return nullptr;
    auto it = data->items.find(item);
    return it == data->items.end() ? nullptr : &it->second;
}

HFONT createDlgFont(HWND window, const FontSpec& spec, bool contrast)
{
    // The low byte of the size holds the points and the bits above it the style: 0x100 bold, 0x200
    // italic, 0x400 underlined, 0x800 struck out. So 0x10A is 10 points bold. A size without
    // points gives null, which callers take as no font of its own.
    int points = spec.size & 0xFF;
    if (spec.size <= 0 || points <= 0)
        return nullptr;
    HDC dc = GetDC(window);
    int pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    bool bold = (spec.size & 0x100) != 0;
    // The contrast font turns the weight round, so it stands out beside a bold font as well as a
    // normal one.
    if (contrast)
        bold = !bold;
    char face[LF_FACESIZE] = "";
    lstrcpynA(face, spec.face, sizeof face);
    // The negative height asks for the character height without internal leading. At 96 pixels per
    // inch, 10 points give 10 * 96 / 72 = 13 after truncation. The caller owns the font and has to
    // delete it.
    return CreateFontA(-(points * pixelsPerInch / 72), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, (spec.size & 0x200) != 0,
                       (spec.size & 0x400) != 0, (spec.size & 0x800) != 0, (BYTE)spec.charset, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, (BYTE)spec.pitch, face);
}

void getFontMetrics(HFONT font, HWND window, int* charWidth, int* charHeight)
{
    HDC dc = GetDC(window);
    // With a null font the DC's default font is measured. The old font is selected back before the
    // DC is released, and either result pointer may be null.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    if (charWidth)
        *charWidth = metrics.tmAveCharWidth;
    if (charHeight)
        *charHeight = metrics.tmHeight;
}

HFONT dlgFontForIndex(const SheetDialog* dialog, int fontIndex, bool contrast)
{
    DlgWindowData* data = dlgWindowData(dialog);
    if (!data)
        return nullptr;
    // Indexes count from 1 into dialog->fonts, and 0 means the dialog's own font. An entry whose
    // font was never created falls through to the dialog's font too. The handles returned stay the
    // property of the dialog or the application, so callers must not delete them.
    if (fontIndex > 0 && fontIndex <= dialog->fontCount && dialog->fonts && dialog->fonts[fontIndex - 1].fonts[0]) {
        DlgFontEntry& entry = dialog->fonts[fontIndex - 1];
        if (!contrast)
            return entry.fonts[0];
        // Contrast fonts are made on first use and kept in the second slot, since many dialogs
        // never need one. releaseDlgWindow deletes both slots.
        if (!entry.fonts[1])
            entry.fonts[1] = createDlgFont(dialog->window, entry.spec, true);
        return entry.fonts[1];
    }
    // A dialog without a font of its own shows the interface font rather than the
    // window's large system font, which its small fields were never laid out for.
    if (!data->font)
        return appState.dialogFont;
    if (!contrast)
        return data->font;
    if (!data->contrastFont)
        data->contrastFont = createDlgFont(dialog->window, dialog->font, true);
    return data->contrastFont;
}

COLORREF dlgFontColor(const SheetDialog* dialog, int fontIndex)
{
    // Unlike dlgFontForIndex this does not ask whether the entry has a font handle, so the entry's
    // colour applies even when its text is shown in the dialog's font.
    if (fontIndex > 0 && fontIndex <= dialog->fontCount && dialog->fonts)
        return dialog->fonts[fontIndex - 1].spec.color;
    return dialog->font.color;
}

HFONT chooseDlgItemFont(Sheet* sheet, SheetDialog* dialog, DlgItem* item)
{
    int index = item->fontIndex;
    // A fixed index wins, and the expression is looked at only when that index is 0. One that
    // cannot be evaluated is reported and counts as 0.
    if (!index && item->fontExp && *item->fontExp) {
        ExprValue value{};
        if (parseExp(sheet ? sheet->symbols : nullptr, item->fontExp, &value) != 0) {
            showMessage("Bad font expression: %s", item->fontExp);
            index = 0;
        } else {
            index = valueToInt(value);
            freeValue(value);
        }
    }
    // Results outside the table are pulled to its ends: with two fonts, -1 becomes 0 and 5 becomes
    // 2.
    if (index < 0)
        index = 0;
    if (index > dialog->fontCount)
        index = dialog->fontCount;
    // The index is kept so that drawing and the default weight can find the font without
    // evaluating the expression again.
    if (DlgItemWindowData* data = dlgItemWindowData(item))
        data->fontIndex = (short)index;
    return dlgFontForIndex(dialog, index);
}

void applyDefaultWeight(SheetDialog* dialog, DlgItem* item)
{
    // An edit field whose text equals its default is shown in the contrast weight.
    // DLGITEM_DEFAULTWEIGHT records which weight the control has now, so it is sent a font only
    // when that changes.
    if (!item || !item->window || item->kind != KW_editvar)
        return;
    DlgItemWindowData* data = dlgItemWindowData(item);
    int index = data ? data->fontIndex : 0;
    bool shown = (item->flags & DLGITEM_DEFAULTWEIGHT) != 0;
    if (item->defaultValue) {
        std::string text;
        copyWindowText(item->window, text);
        bool equal = lstrcmpiA(text.c_str(), item->defaultValue) == 0;
        if (equal == shown)
            return;
        SendMessageA(item->window, WM_SETFONT, (WPARAM)dlgFontForIndex(dialog, index, equal),
                     IsWindowVisible(item->window));
        if (equal)
            item->flags |= DLGITEM_DEFAULTWEIGHT;
        else
            item->flags &= ~DLGITEM_DEFAULTWEIGHT;
    } else if (shown) {
        // The item no longer has a default, so a contrast weight left from before is taken back.
        SendMessageA(item->window, WM_SETFONT, (WPARAM)dlgFontForIndex(dialog, index), IsWindowVisible(item->window));
        item->flags &= ~DLGITEM_DEFAULTWEIGHT;
    }
}

void setDlgItemFont(Sheet* sheet, SheetDialog* dialog, DlgItem* item)
{
    HFONT font = chooseDlgItemFont(sheet, dialog, item);
    if (!item->window)
        return;
    // A control not on screen yet need not be painted for its font.
    BOOL redraw = IsWindowVisible(item->window);
    if (item->kind == KW_editvar) {
        // The next line puts the control back to the plain font, so the flag must say so too. Left
        // set, it would make applyDefaultWeight believe the contrast weight is already showing and
        // send nothing.
        item->flags &= ~DLGITEM_DEFAULTWEIGHT;
        SendMessageA(item->window, WM_SETFONT, (WPARAM)font, redraw);
        applyDefaultWeight(dialog, item);
    } else if (font) {
        SendMessageA(item->window, WM_SETFONT, (WPARAM)font, redraw);
    }
}

void sizeDlgWindow(HWND window, SheetDialog* dialog, SIZE* windowSize, bool repaint)
{
    // The dialog's width and height are those of the client area, and the frame and caption of
    // this window's styles are added to them. There is no menu to allow for.
    RECT r = {0, 0, dialog->width, dialog->height};
    AdjustWindowRectEx(&r, (DWORD)GetWindowLongA(window, GWL_STYLE), FALSE, (DWORD)GetWindowLongA(window, GWL_EXSTYLE));
    int width = r.right - r.left, height = r.bottom - r.top;
    SetWindowPos(window, nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
    if (windowSize)
        *windowSize = {width, height};
}

int createDlgItemControl(HWND window, Sheet* sheet, SheetDialog* dialog, int n, DlgItem* item, int position)
{
    // Has to come first, as dlgItemWindowData finds an item's data through this pointer.
    item->dialog = dialog;
    (void)n;
    DlgWindowData* windowData = dlgWindowData(dialog);
    if (!windowData)
        return 0;
    // Creates the item's entry if there is none. It must exist before chooseDlgItemFont runs,
    // which stores the chosen index in it.
    DlgItemWindowData& data = windowData->items[item];
    data.position = position;
    HFONT font = chooseDlgItemFont(sheet, dialog, item);
    // Measuring needs a DC each time and many items share a font, so each font is measured once
    // per window.
    auto known = windowData->fontHeights.find(font);
    int textHeight = known != windowData->fontHeights.end()
                         ? known->second
                         : (windowData->fontHeights[font] = fontHeight(font, window));

    const char* className = "static";
    std::string text;
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    int x = item->rect[0], y = item->rect[1], width = item->rect[2], height = item->rect[3];
    bool bordered = !(item->flags & DLGITEM_NOBORDER);
    switch (item->kind) {
    case KW_list:
        className = "listbox";
        style |= WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL;
        if (bordered) {
            style |= WS_BORDER;
            exStyle |= WS_EX_CLIENTEDGE;
        }
        // A list box normally shrinks itself to whole rows, which would leave a stretched field
        // short of the size the layout gives it.
        if (item->flags & (DLGITEM_STRHORZ | DLGITEM_STRVERT))
            style |= LBS_NOINTEGRALHEIGHT;
        // Keeps room for at least one row and its border: with text 16 pixels high, the box is
        // never lower than 25.
        if (height < textHeight + 9)
            height = textHeight + 9;
        break;
    case KW_formula:
    case KW_text:
        // Owner drawing takes the place of the alignment style, because a static control has one
        // type only. drawDlgItem then applies the alignment.
        style |= (item->flags & DLGITEM_TRANSPARENT) ? SS_OWNERDRAW : staticAlignment(item);
        text = item->kind == KW_formula ? formatDlgItemValue(sheet, item) : expandedFieldText(sheet, item);
        break;
    case KW_checkbox:
        className = "button";
        style |= BS_AUTOCHECKBOX | WS_TABSTOP;
        text = item->value ? item->value : "";
        break;
    case KW_edittext:
    case KW_editvar:
        className = "edit";
        style |= WS_TABSTOP;
        if (bordered) {
            style |= WS_BORDER;
            exStyle |= WS_EX_CLIENTEDGE;
        }
        // A field becomes multi-line once two lines and 8 pixels fit. With text 16 pixels high
        // that is from 40 up, and 39 still gives a single scrolling line. The flag in the item is
        // kept in step with the style.
        if (height < 2 * textHeight + 8) {
            style |= ES_AUTOHSCROLL;
            item->flags &= ~DLGITEM_MULTILINE;
        } else {
            style |= ES_MULTILINE | WS_VSCROLL | ES_WANTRETURN | ES_AUTOVSCROLL;
            item->flags |= DLGITEM_MULTILINE;
        }
        text = item->kind == KW_editvar ? formatDlgItemValue(sheet, item) : (item->value ? item->value : "");
        break;
    case KW_groupbox:
        className = "button";
        style |= BS_GROUPBOX;
        text = item->value ? item->value : "";
        break;
    case KW_combobox:
        className = "combobox";
        style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        if (item->flags & DLGITEM_SORT)
            style |= CBS_SORT;
        break;
    case KW_picture:
        className = "KTXPicture";
        style |= WS_BORDER;
        break;
    case KW_button:
        className = "button";
        style |= BS_PUSHBUTTON | WS_TABSTOP;
        // One picture is enough to make the button owner-drawn, and from then on drawDlgItem
        // paints its edge, face and text.
        if (item->bitmap || item->pressedBitmap)
            style |= BS_OWNERDRAW;
        // Pictures loaded earlier are kept, so creating the control again does not read the files
        // a second time.
        if (item->bitmap && !item->bitmapPicture)
            item->bitmapPicture = loadSkinPicture(sheet, item->bitmap);
        if (item->pressedBitmap && !item->pressedPicture)
            item->pressedPicture = loadSkinPicture(sheet, item->pressedBitmap);
        text = item->value ? item->value : "";
        break;
    case KW_dispbm:
        style |= SS_OWNERDRAW;
        for (int i = 0; i < item->bitmapCount && item->bitmapFiles && item->bitmapPictures; i++)
            if (!item->bitmapPictures[i])
                item->bitmapPictures[i] = loadSkinPicture(sheet, item->bitmapFiles[i]);
        text = item->value ? item->value : "";
        break;
    default: break;
    }

    // The id carries the item's position, which is how the resize layout refers to the control.
    // renumberDlgItems renews the ids when the order changes.
    HWND control = CreateWindowExA(exStyle, className, text.c_str(), style, x, y, width, height, window,
                                   (HMENU)(INT_PTR)(kDlgItemFirstId + position), appInstance(), nullptr);
    if (!control) {
        showMessage("Error creating dialog control");
        return 0;
    }
    item->window = control;
    // Holds edges in client coordinates, while item->rect holds a corner with width and height. It
    // is what the layout and the hit test go by.
    data.rect = {x, y, x + width, y + height};
    setDlgItemFont(sheet, dialog, item);
    // Must be set before the subclassing below, whose procedures read the item from here.
    SetWindowLongPtrA(control, GWLP_USERDATA, (LONG_PTR)item);

    switch (item->kind) {
    case KW_list:
        if (item->list)
            fillItemListBox(control, item->list->items, nullptr, nullptr);
        subclassFieldListBox(control);
        break;
    case KW_formula:
    case KW_editvar:
        // From now on a change of the variable can reach this item, so releaseDlgWindow has to
        // take the callback away before the item or its control goes.
        if (item->variable)
            setVariableCallback(item->variable, refreshDlgItemValue, item);
        if (item->kind == KW_formula)
            subclassFieldStatic(control);
        break;
    case KW_text: subclassFieldStatic(control); break;
    case KW_checkbox: SendMessageA(control, BM_SETCHECK, item->checkState ? BST_CHECKED : BST_UNCHECKED, 0); break;
    case KW_combobox:
        if (!fillComboValues(item)) {
            showMessage("Error creating dialog control");
            return 0;
        }
        break;
    // Window long 30 is where the picture control looks for its item; until this is set it paints
    // neither picture nor hint.
    case KW_picture: SetWindowLongA(control, 30, (LONG)(LONG_PTR)item); break;
    case KW_dispbm:
        if (item->variable)
            setVariableCallback(item->variable, repaintPictureSwitch, item);
        break;
    default: break;
    }
    return 1;
}

int buildDlgWindow(HWND window, Sheet* sheet, int n, SIZE* windowSize)
{
    // Filling the fields can mark the sheet as changed although the user did nothing, so the flag
    // is noted here and put back at the end.
    DWORD modified = sheet->flags & SHEET_CHANGED;
    SheetDialog* dialog = &sheet->dialogs[n];
    dialog->window = window;
    dialog->sheet = sheet;
    auto& map = windowDataMap();
    // Starts from an empty entry, so no item positions or rectangles of an earlier window remain.
    map.erase(dialog);
    DlgWindowData& data = map[dialog];
    data.font = createDlgFont(window, dialog->font);
    getFontMetrics(dlgFontForIndex(dialog, 0), window, &data.charWidth, &data.charHeight);
    sizeDlgWindow(window, dialog, windowSize, false);
    // All fonts must exist before the first control is made, because each control picks its font
    // and is measured with it.
    for (int i = 0; i < dialog->fontCount && dialog->fonts; i++)
        dialog->fonts[i].fonts[0] = createDlgFont(window, dialog->fonts[i].spec);

    data.focusedControl = nullptr;
    int position = 0;
    for (DlgItem* item = dialog->items; item; item = item->next, position++) {
        if (!createDlgItemControl(window, sheet, dialog, n, item, position))
            return 0;
        if (!data.focusedControl && takesFocus(item))
            data.focusedControl = item->window;
        setFieldValueChanged(item, false);
    }
    // A missing skin is reported, but the window is still built and simply has no skin.
    if (dialog->skin && *dialog->skin && !dialog->skinPicture) {
        dialog->skinPicture = loadSkinPicture(sheet, dialog->skin);
        if (!dialog->skinPicture)
            showMessageBox(window, "Skin File Not Found", MB_OK | MB_ICONEXCLAMATION, "Unable to load skin file: %s",
                           dialog->skin);
    }
    if ((dialog->flags & DIALOG_HAS_BGCOLOR) && !dialog->background)
        dialog->background = CreateSolidBrush(dialog->bgColor);
    // Comes last, since it needs each item's rectangle and the client area at its designed size.
    layoutDlgItems(dialog);
    sheet->flags = (sheet->flags & ~SHEET_CHANGED) | modified;
    return 1;
}

void layoutDlgItems(SheetDialog* dialog)
{
    DlgWindowData* data = dlgWindowData(dialog);
    if (!data || !dialog->window)
        return;
    // The old layout goes first, so a dialog left without stretching fields ends up with none.
    data->layout.reset();
    RECT client;
    GetClientRect(dialog->window, &client);
    std::vector<DWORD> entries;
    // Only items that stretch get an entry. Each is compared with every other item, because one
    // that stretches above it or to its left has to push it along.
    for (DlgItem* x = dialog->items; x; x = x->next) {
        if (!(x->flags & (DLGITEM_STRHORZ | DLGITEM_STRVERT)))
            continue;
        DlgItemWindowData* xd = dlgItemWindowData(x);
        if (!xd)
            continue;
        DWORD flags = 0;
        if (x->flags & DLGITEM_STRHORZ)
            flags |= LayoutStretchWidth;
        if (x->flags & DLGITEM_STRVERT)
            flags |= LayoutStretchHeight;
        for (DlgItem* p = dialog->items; p; p = p->next) {
            DlgItemWindowData* pd = dlgItemWindowData(p);
            if (p == x || !pd)
                continue;
            RECT pr = pd->rect, meet;
            // An item lying wholly within this one, as in a frame around fields, does not push it.
            bool inside = pr.left >= xd->rect.left && pr.top >= xd->rect.top && pr.right <= xd->rect.right &&
                          pr.bottom <= xd->rect.bottom;
            if (inside)
                continue;
            if (p->flags & DLGITEM_STRVERT) {
                // Extends the other item down to the bottom of the client area; if that strip
                // meets this item, it lies in the way and moves down. In a client area 300 high,
                // an item from 10 to 50 gives a strip from 10 to 300, which meets a field in the
                // same columns from 60 to 120.
                RECT down = {pr.left, pr.top, pr.right, client.bottom};
                if (IntersectRect(&meet, &down, &xd->rect))
                    flags |= LayoutMoveDown;
            }
            if (p->flags & DLGITEM_STRHORZ) {
                // The same test towards the right edge, for items that grow in width.
                RECT right = {pr.left, pr.top, client.right, pr.bottom};
                if (IntersectRect(&meet, &right, &xd->rect))
                    flags |= LayoutMoveRight;
            }
        }
        // Control id and flags travel in one value, so the flag bits must lie above any id used
        // here.
        entries.push_back((DWORD)(kDlgItemFirstId + xd->position) | flags);
    }
    if (entries.empty())
        return;
    // The zero ends the list, which is passed on without a count.
    entries.push_back(0);
    int minWidth = 0, minHeight = 0;
    if (dialog->minWidth > 0 || dialog->minHeight > 0) {
        // The dialog's minimum is a client size, so the frame is added to give the window size.
        // When neither minimum is set, both stay 0.
        RECT r = {0, 0, dialog->minWidth, dialog->minHeight};
        AdjustWindowRectEx(&r, (DWORD)GetWindowLongA(dialog->window, GWL_STYLE), FALSE,
                           (DWORD)GetWindowLongA(dialog->window, GWL_EXSTYLE));
        minWidth = r.right - r.left;
        minHeight = r.bottom - r.top;
    }
    data->layout = std::make_unique<ResizeLayout>(dialog->window, entries.data(), minWidth, minHeight);
}

void recordDlgItemRects(SheetDialog* dialog)
{
    if (!dialog->window)
        return;
    RECT client;
    GetClientRect(dialog->window, &client);
    // Writes the window's present geometry back into the dialog, the reverse of what sizeDlgWindow
    // and createDlgItemControl read. A later build then gives the same arrangement.
    dialog->width = (short)client.right;
    dialog->height = (short)client.bottom;
    for (DlgItem* item = dialog->items; item; item = item->next) {
        DlgItemWindowData* data = dlgItemWindowData(item);
        if (!data || !item->window)
            continue;
        getChildWindowRect(item->window, &data->rect);
        item->rect[0] = (short)data->rect.left;
        item->rect[1] = (short)data->rect.top;
        item->rect[2] = (short)(data->rect.right - data->rect.left);
        // A combo box keeps its drop-down height.
        if (item->kind != KW_combobox)
            item->rect[3] = (short)(data->rect.bottom - data->rect.top);
    }
}

void renumberDlgItems(SheetDialog* dialog)
{
    // After the item list has been reordered, this brings the stored positions, control ids and
    // stacking order back in line with it. The stacking order matters because Windows takes the
    // tab order from it.
    HWND previous = HWND_TOP;
    int position = 0;
    for (DlgItem* item = dialog->items; item; item = item->next, position++) {
        if (DlgItemWindowData* data = dlgItemWindowData(item))
            data->position = position;
        // An item without a control still uses up a position, so the numbers keep matching places
        // in the list.
        if (!item->window)
            continue;
        SetWindowLongA(item->window, GWL_ID, kDlgItemFirstId + position);
        // Places each control directly behind the one before it, with the first on top.
        SetWindowPos(item->window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = item->window;
    }
}

int drawDlgItem(Sheet* sheet, DlgItem* item, const DRAWITEMSTRUCT* draw)
{
    DlgItemWindowData* data = dlgItemWindowData(item);
    SheetDialog* dialog = item->dialog;
    // Returns 1 when the item was drawn and 0 when the caller must deal with it, which includes
    // the kinds not listed in the switch, such as lists.
    if (!data || !dialog)
        return 0;
    HDC dc = draw->hDC;
    switch (item->kind) {
    case KW_text:
    case KW_formula: {
        std::string text;
        // The text comes from the control, so the drawing shows what was last set there and does
        // not evaluate anything.
        copyWindowText(item->window, text);
        HFONT font = dlgFontForIndex(dialog, data->fontIndex);
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, dlgFontColor(dialog, data->fontIndex));
        RECT r = draw->rcItem;
        DrawTextA(dc, text.c_str(), -1, &r, drawTextAlignment(item) | DT_NOPREFIX | DT_WORDBREAK);
        if (old)
            SelectObject(dc, old);
        return 1;
    }
    case KW_button: drawPictureButton(item, draw, dlgFontForIndex(dialog, data->fontIndex)); return 1;
    case KW_dispbm: {
        RECT r = draw->rcItem;
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        // The picture is chosen at each drawing from the variable's current value, so a repaint is
        // all a change needs. Without a picture the item's name is shown in its place.
        SkinPicture* picture = pictureSwitchPicture(sheet, item, *data);
        if (picture) {
            drawSkinInto(dc, picture, r);
        } else {
            HFONT font = dlgFontForIndex(dialog, data->fontIndex);
            HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
            SetBkMode(dc, TRANSPARENT);
            DrawTextA(dc, item->name ? item->name : "", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (old)
                SelectObject(dc, old);
        }
        return 1;
    }
    default: return 0;
    }
}

DlgItem* hitTestDlgItem(SheetDialog* dialog, int x, int y, int* position)
{
    DlgItem* found = nullptr;
    int index = 0;
    POINT pt = {x, y};
    // The search goes on after a hit, so where items overlap the last one in the list wins, as
    // with a field that follows the group box around it. `position` is left alone when nothing is
    // hit.
    for (DlgItem* item = dialog->items; item; item = item->next, index++) {
        DlgItemWindowData* data = dlgItemWindowData(item);
        if (data && PtInRect(&data->rect, pt)) {
            found = item;
            if (position)
                *position = index;
        }
    }
    return found;
}

DlgItem* dlgItemAtPosition(SheetDialog* dialog, int position)
{
    if (!dialog || position < 0)
        return nullptr;
    // Compares the stored position rather than counting, so it agrees with the control ids, which
    // are kDlgItemFirstId plus that number.
    for (DlgItem* item = dialog->items; item; item = item->next) {
        DlgItemWindowData* data = dlgItemWindowData(item);
        if (data && data->position == position)
            return item;
    }
    return nullptr;
}

HWND dlgToolTipWindow() { return fieldTip.window; }

void removeDlgToolTip()
{
    // May be called with no tip showing. The handles are checked because the tip or the control
    // may already have been destroyed along with its parent window.
    if (fieldTip.window && IsWindow(fieldTip.window))
        DestroyWindow(fieldTip.window);
    if (fieldTip.control && IsWindow(fieldTip.control))
        KillTimer(fieldTip.control, kTipTimer);
    // Both are cleared together: a control left here would look like a field still waiting for its
    // tip.
    fieldTip.window = nullptr;
    fieldTip.control = nullptr;
}

void releaseDlgWindow(SheetDialog* dialog)
{
    if (!dialog)
        return;
    DlgWindowData* data = dlgWindowData(dialog);
    for (DlgItem* item = dialog->items; item; item = item->next) {
        // These are the kinds that createDlgItemControl gives a callback. Left in place, it would
        // go on calling with an item whose control is gone.
        if (item->variable && isKind(item, {KW_formula, KW_editvar, KW_dispbm}))
            setVariableCallback(item->variable, nullptr, nullptr);
        item->window = nullptr;
        if (item->kind == KW_dispbm) {
            for (int i = 0; i < item->bitmapCount && item->bitmapPictures; i++) {
                releaseSkinPicture(item->bitmapPictures[i]);
                // Cleared slots make the next build load the pictures again, since it fills only
                // the empty ones.
                item->bitmapPictures[i] = nullptr;
            }
        }
        if (item->kind == KW_button) {
            releaseSkinPicture(item->bitmapPicture);
            releaseSkinPicture(item->pressedPicture);
            item->bitmapPicture = item->pressedPicture = nullptr;
        }
        if (data) {
            // Frees what the item's entry refers to, as erasing the map entry further down would
            // not delete a brush or release a picture.
            auto it = data->items.find(item);
            if (it != data->items.end()) {
                releaseSkinPicture(it->second.textPicture);
                if (it->second.brush)
                    DeleteObject(it->second.brush);
            }
        }
    }
    // Covers the normal and the contrast font of each entry. Nulling them keeps a later
    // dlgFontForIndex from handing out a deleted font.
    for (int i = 0; i < dialog->fontCount && dialog->fonts; i++) {
        for (HFONT& font : dialog->fonts[i].fonts) {
            if (font)
                DeleteObject(font);
            font = nullptr;
        }
    }
    if (data) {
        data->layout.reset();
        if (data->font)
            DeleteObject(data->font);
        if (data->contrastFont)
            DeleteObject(data->contrastFont);
        // Erased last, after its layout and fonts are gone; `data` points nowhere from here on.
        windowDataMap().erase(dialog);
    }
    // The skin and the background brush belong to the dialog, not to the map entry, so they are
    // given back even without one. The nulls make buildDlgWindow create them anew.
    releaseSkinPicture(dialog->skinPicture);
    dialog->skinPicture = nullptr;
    if (dialog->background)
        DeleteObject(dialog->background);
    dialog->background = nullptr;
    dialog->window = nullptr;
}
