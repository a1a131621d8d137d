/*
 * Moves template objects between the current page, the clipboard and fresh copies of themselves.
 * Copy hands deep copies to the clipboard holder, Cut hands over the page's own objects, and Paste
 * duplicates whatever is held or else builds one object from a standard clipboard format. Both
 * paste and duplicate rely on duplicateObject for separate ownership and then on renumberCopies,
 * because a deep copy still carries its source's identifier and links. The commands at the end
 * first offer the action to an open edit box and turn to the objects only when there is none.
 */
#include "windows/templates/templateclipboard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "services/appstate.h"
#include "services/messages.h"
#include "services/picture.h"
#include "windows/lists/itemclipboard.h"
#include "windows/printing/textfont.h"
#include "windows/templates/templateeditor.h"
#include "windows/templates/templateregions.h"

namespace {

void markModified(PrintTemplate* tmpl) { tmpl->flags |= TEMPLATE_MODIFIED; }

int selectedCount(const PrintTemplate* tmpl)
{
    return tmpl && tmpl->currentPage ? tmpl->currentPage->selectedCount : 0;
}

bool isSelected(const TemplateObject* object) { return (object->state & OBJECT_SELECTED) != 0; }

void errorBox(const char* text)
{
    showMessageBox(appState.frameWindow, "Error", MB_OK | MB_ICONEXCLAMATION, "%s", text);
}

// Takes the template's own pixels per inch only when both are positive; otherwise both come from
// the screen. The results are used as divisors, so a zero must not get through.
void resolution(const PrintTemplate* tmpl, int* x, int* y)
{
    *x = tmpl && tmpl->pixelsPerInchX > 0 ? tmpl->pixelsPerInchX : 0;
    *y = tmpl && tmpl->pixelsPerInchY > 0 ? tmpl->pixelsPerInchY : 0;
    if (*x && *y)
        return;
    HDC dc = GetDC(nullptr);
    *x = GetDeviceCaps(dc, LOGPIXELSX);
    *y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
}

// The list is emptied as well, so copySelection can return it after a failure as its sign that
// nothing was copied.
void freeAll(std::vector<TemplateObject*>& objects)
{
    for (TemplateObject* object : objects)
        freeTemplateObject(nullptr, object);
    objects.clear();
}

// Copies of the selected objects in array order, for the clipboard; empty after a message.
std::vector<TemplateObject*> copySelection(PrintTemplate* tmpl)
{
    std::vector<TemplateObject*> copies;
    for (TemplateObject* object : tmpl->currentPage->objects) {
        if (!isSelected(object))
            continue;
        TemplateObject* copy = newTemplateObject(nullptr, object->kind);
        // One failed copy discards the whole group. copyObjects then sees an empty list and stops
        // before it touches the clipboard.
        if (!copy || !duplicateObject(copy, object)) {
            freeTemplateObject(nullptr, copy);
            freeAll(copies);
            return copies;
        }
        copies.push_back(copy);
    }
    return copies;
}

// Appends the object to the current page with its pixel rectangle and extent.
void appendToPage(HWND window, PrintTemplate* tmpl, TemplateObject* object)
{
    // The object's twips rectangle must be set before this call, since the pixel rectangle is
    // worked out from it.
    tmpl->currentPage->objects.push_back(object);
    boundsToPixels(tmpl, object);
    updateObjectExtent(window, tmpl, object);
}

// Pastes copies and leaves the held objects alone, so the same clipboard contents can be pasted
// again.
void pasteHeld(HWND window, PrintTemplate* tmpl, const std::vector<TemplateObject*>& held)
{
    TemplatePage* page = tmpl->currentPage;
    // Room for the whole group is secured before anything changes: 8 objects on the page and 5
    // held need a capacity of 13. If the page can't grow, the page and its selection stay as they
    // were.
    int wanted = page->count() + (int)held.size();
    if (wanted > page->capacity && !growPageObjects(tmpl, wanted)) {
        showMessage("Can't paste object list");
        return;
    }
    // The old selection goes first, so that only the pasted objects end up selected.
    selectAllObjects(window, tmpl, false);
    std::vector<TemplateObject*> pasted;
    for (const TemplateObject* source : held) {
        TemplateObject* copy = newTemplateObject(nullptr, source->kind);   // renumbered below
        if (!copy)
            break;
        // A failure part way ends the loop but keeps the copies already on the page; they are
        // still renumbered and selected below.
        if (!duplicateObject(copy, source)) {
            freeTemplateObject(nullptr, copy);
            break;
        }
        appendToPage(window, tmpl, copy);
        markModified(tmpl);
        pasted.push_back(copy);
    }
    // This needs the complete group, because a text box may link to one that was pasted after it.
    renumberCopies(tmpl, pasted.data(), (int)pasted.size());
    for (TemplateObject* copy : pasted)
        selectObject(window, tmpl, copy, true);
}

// The text of CF_TEXT, read no further than its memory block reaches.
bool clipboardText(std::string* text)
{
    HANDLE data = GetClipboardData(CF_TEXT);
    if (!data) {
        showMessage("The clipboard holds no text.");
        return false;
    }
    SIZE_T size = GlobalSize(data);
    const char* bytes = static_cast<const char*>(GlobalLock(data));
    if (!bytes) {
        showMessage("Couldn't duplicate text");
        return false;
    }
    // The length is limited by the block's size because text without a terminating null would
    // otherwise be read past its end.
    text->assign(bytes, strnlen(bytes, size));
    GlobalUnlock(data);
    return true;
}

// The object a standard format makes, sized in twips; false when nothing is pasted.
bool objectFromStandardFormat(HWND window, PrintTemplate* tmpl, TemplateObject* built)
{
    // On a false return the built record may already own text properties, a metafile or a picture;
    // pasteStandardFormat releases them.
    built->style = tmpl->defaultStyle;
    int ppiX = 0, ppiY = 0;
    resolution(tmpl, &ppiX, &ppiY);
    int width = 0, height = 0;
    registerPictureFormats();
    // The first format found wins: pictures come before a metafile, and a metafile before text. A
    // program that offers both a bitmap and text therefore pastes as a bitmap.
    if (IsClipboardFormatAvailable(RegisterClipboardFormatA("QVJPEG")) ||
        IsClipboardFormatAvailable(RegisterClipboardFormatA("QVPNG")) ||
        IsClipboardFormatAvailable(RegisterClipboardFormatA("QVGIF")) || IsClipboardFormatAvailable(CF_DIB) ||
        IsClipboardFormatAvailable(CF_BITMAP)) {
        built->kind = TOBJ_BITMAP;
        if (!pastePicture(nullptr, &built->picture)) {
            errorBox("Unable to get bitmap from clipboard.");
            return false;
        }
        // A twip is 1/1440 inch, so 192 pixels at 96 per inch become 192 * 1440 / 96 = 2880 twips.
        // The height is made positive because bitmap heights can be negative to mark the row
        // order.
        width = getPictureWidth(&built->picture) * 1440 / ppiX;
        height = std::abs(getPictureHeight(&built->picture)) * 1440 / ppiY;
    } else if (IsClipboardFormatAvailable(CF_METAFILEPICT)) {
        built->kind = TOBJ_METAFILE;
        HANDLE data = GetClipboardData(CF_METAFILEPICT);
        // The size is checked before locking, so that a block too small for a METAFILEPICT is
        // never read as one.
        const auto* pict = data && GlobalSize(data) >= sizeof(METAFILEPICT)
                               ? static_cast<const METAFILEPICT*>(GlobalLock(data))
                               : nullptr;
        if (!pict) {
            showMessage("Couldn't get metafile from clipboard");
            return false;
        }
        built->mapMode = pict->mm;
        built->extentX = pict->xExt;
        built->extentY = pict->yExt;
        // The handle in the clipboard belongs to the clipboard, so the object needs a metafile of
        // its own that it may delete later.
        HMETAFILE copy = pict->hMF ? CopyMetaFileA(pict->hMF, nullptr) : nullptr;
        GlobalUnlock(data);
        if (!copy) {
            showMessage("Can't duplicate metafile object");
            return false;
        }
        built->metafile = copy;
        // With no buffer given, GetMetaFileBitsEx copies nothing and returns the number of bytes
        // needed.
        built->metafileSize = (int)GetMetaFileBitsEx(copy, 0, nullptr);
        if (!metafileSizeTwips(tmpl, built, &width, &height))
            return false;
    } else if (IsClipboardFormatAvailable(CF_TEXT)) {
        built->kind = TOBJ_TEXT;
        // The default text properties have to be in place before the font for measuring is made
        // from them.
        if (!copyTextProperties(&built->textProps, &tmpl->defaultTextProps)) {
            showMessage("Couldn't duplicate text");
            return false;
        }
        if (!clipboardText(&built->text))
            return false;
        built->hasText = true;
        HDC dc = GetDC(window);
        HFONT font = createTextFont(dc, &built->textProps, true);
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        RECT r = {0, 0, 32767, 32767};
        // DT_CALCRECT draws nothing and shrinks the rectangle to the text. Without word wrapping
        // only the text's own line breaks start new lines, and DT_NOPREFIX makes an ampersand
        // count as an ordinary character.
        DrawTextA(dc, built->text.c_str(), (int)built->text.size(), &r, DT_CALCRECT | DT_NOPREFIX);
        if (old)
            SelectObject(dc, old);
        if (font)
            DeleteObject(font);
        ReleaseDC(window, dc);
        width = (r.right - r.left) * 1440 / ppiX;
        height = (r.bottom - r.top) * 1440 / ppiY;
        // A framed text object needs room for the pen too: a pen 20 twips wide adds 20 to both
        // width and height.
        if (built->style.flags & STYLE_FRAMED) {
            width += built->style.penWidth;
            height += built->style.penWidth;
        }
    } else {
        return false;
    }
    // Centred on what the window shows of the page.
    RECT client;
    GetClientRect(window, &client);
    // The scroll offset turns the middle of the window into a page position. A window 800 pixels
    // wide, scrolled by 160 at 96 per inch, gives (400 + 160) * 1440 / 96 = 8400 twips; an object
    // 2880 wide then starts at 6960.
    int cx = (client.right / 2 + tmpl->scroll.x) * 1440 / ppiX;
    int cy = (client.bottom / 2 + tmpl->scroll.y) * 1440 / ppiY;
    width = std::min(width, 32767);
    height = std::min(height, 32767);
    built->twipsRect.left = cx - width / 2;
    built->twipsRect.top = cy - height / 2;
    built->twipsRect.right = built->twipsRect.left + width;
    built->twipsRect.bottom = built->twipsRect.top + height;
    return true;
}

// The clipboard must be open. Until the built record is copied into the new object, each way out
// has to release what the record owns; after that the object owns it and it must not be freed
// here.
void pasteStandardFormat(HWND window, PrintTemplate* tmpl)
{
    TemplateObject built;
    if (!objectFromStandardFormat(window, tmpl, &built)) {
        freeTextProperties(&built.textProps);
        if (built.metafile)
            DeleteMetaFile(built.metafile);
        freePicture(&built.picture);
        return;
    }
    // Failing to grow the page and failing to create the object both leave object null, so one
    // release path serves both.
    TemplatePage* page = tmpl->currentPage;
    TemplateObject* object = nullptr;
    if (page->count() >= page->capacity && !growPageObjects(tmpl, page->count() + 1))
        showMessage("Can't paste object");
    else
        object = newTemplateObject(nullptr, built.kind);
    if (!object) {
        freeTextProperties(&built.textProps);
        if (built.metafile)
            DeleteMetaFile(built.metafile);
        freePicture(&built.picture);
        return;
    }
    // The object takes over what the built record owns.
    *object = built;
    appendToPage(window, tmpl, object);
    markModified(tmpl);
    selectAllObjects(window, tmpl, false);
    selectObject(window, tmpl, object, true);
}

}   // namespace

// Works in two stages: a plain assignment of all fields, then separate copies of what the object's
// kind owns. A false return leaves a target that the caller must free.
bool duplicateObject(TemplateObject* target, const TemplateObject* source)
{
    // Fields first; what the target would share with the source is replaced below.
    *target = *source;
    // The copy starts outside the page's selection and has no ruler, whatever the source's state.
    target->state &= ~(OBJECT_SELECTED | OBJECT_OWNS_RULER);
    // The assignment has left the target with the source's own pointers. They are cleared before
    // anything can fail, because freeing a half-made copy would otherwise release data the source
    // still uses.
    target->lineGaps = nullptr;
    target->metafile = nullptr;
    target->picture = PictureData{};
    target->cachedPicture = PictureData{};
    target->textProps = TextProperties{};
    target->layoutProps = TextProperties{};
    target->layoutText = target->remainder = nullptr;
    switch (source->kind) {
    // The plain shapes need nothing beyond the assigned fields.
    case TOBJ_RECTANGLE:
    case TOBJ_ELLIPSE:
    case TOBJ_LINE:
    case TOBJ_HLINE:
    case TOBJ_VLINE:
    case TOBJ_ROUNDRECT: return true;
    case TOBJ_TEXTBOX:
    case TOBJ_TEXT:
        if (!copyTextProperties(&target->textProps, &source->textProps) ||
            !copyTextProperties(&target->layoutProps, &source->layoutProps)) {
            showMessage("Can't duplicate text object");
            return false;
        }
        if (source->lineGaps)
            target->lineGaps = new LineGapList(*source->lineGaps);
        return true;
    case TOBJ_METAFILE:
        if (source->metafile && !(target->metafile = CopyMetaFileA(source->metafile, nullptr))) {
            showMessage("Can't copy metafile");
            return false;
        }
        return true;
    case TOBJ_BITMAP:
        // Only the stored bytes and their description are copied. The cached picture stays empty,
        // so the two objects share no decoded image.
        if (source->picture.bytes && source->picture.byteCount > 0) {
            auto* bytes = static_cast<unsigned char*>(malloc((size_t)source->picture.byteCount));
            if (!bytes) {
                showOutOfMemory();
                return false;
            }
            memcpy(bytes, source->picture.bytes, (size_t)source->picture.byteCount);
            target->picture.bytes = bytes;
            target->picture.byteCount = source->picture.byteCount;
            target->picture.kind = source->picture.kind;
            target->picture.width = source->picture.width;
            target->picture.height = source->picture.height;
            target->picture.bitDepth = source->picture.bitDepth;
        }
        return true;
    case TOBJ_PICTURE_REF:
    case TOBJ_POLYGON: return true;
    default: showMessage("Missing case for duplicating object"); return false;
    }
}

// Works in two passes, as links can only be translated once each text object has its new
// identifier. With lastObjectId at 9, copies 3 and 4 become 10 and 11; a link from 3 to 4 becomes
// one from 10 to 11, and a link to 7 outside the group becomes 0.
void renumberCopies(PrintTemplate* tmpl, TemplateObject* const* copies, int count)
{
    std::map<int, int> fresh;
    for (int i = 0; i < count; i++) {
        TemplateObject* copy = copies[i];
        if (copy->kind != TOBJ_TEXT && copy->kind != TOBJ_TEXTBOX)
            continue;
        int id = ++tmpl->lastObjectId;
        // An identifier of 0 is kept out of the map, because 0 in a link means no link and must
        // not lead to an object.
        if (copy->id)
            fresh[copy->id] = id;
        copy->id = id;
    }
    auto follow = [&](int link) {
        auto found = fresh.find(link);
        return found == fresh.end() ? 0 : found->second;
    };
    for (int i = 0; i < count; i++) {
        if (copies[i]->kind != TOBJ_TEXT && copies[i]->kind != TOBJ_TEXTBOX)
            continue;
        copies[i]->nextId = follow(copies[i]->nextId);
        copies[i]->prevId = follow(copies[i]->prevId);
    }
}

bool metafileSizeTwips(const PrintTemplate* tmpl, const TemplateObject* object, int* width, int* height)
{
    if (metafilePictureSize(tmpl, object, width, height))
        return true;
    showMessage("Error determining metafile size");
    return false;
}

// Writes width and height only on success, so on false the caller's values are unchanged.
bool metafilePictureSize(const PrintTemplate* tmpl, const TemplateObject* object, int* width, int* height)
{
    // The products are formed in 64 bits, since an extent times 1440 or 2880 can exceed 32 bits.
    long long x = object->extentX, y = object->extentY, w = 0, h = 0;
    switch (object->mapMode) {
    case MM_TEXT: {
        int ppiX = 0, ppiY = 0;
        resolution(tmpl, &ppiX, &ppiY);
        w = x * 1440 / ppiX;
        h = y * 1440 / ppiY;
        break;
    }
    // The fixed modes divide by their units per inch: 254 tenths of a millimetre give 1440 twips,
    // as do 1000 thousandths of an inch.
    case MM_LOMETRIC: w = x * 1440 / 254, h = y * 1440 / 254; break;
    case MM_HIMETRIC: w = x * 1440 / 2540, h = y * 1440 / 2540; break;
    case MM_LOENGLISH: w = x * 1440 / 100, h = y * 1440 / 100; break;
    case MM_HIENGLISH: w = x * 1440 / 1000, h = y * 1440 / 1000; break;
    case MM_TWIPS: w = x, h = y; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // Negative extents give only the aspect; without a height there is none.
        if (x < 0 && y != 0) {
            // The height is set to 2 inches and the width follows the ratio: extents of -200 by
            // -100 give 200 * 2880 / 100 = 5760 by 2880.
            w = std::llabs(x) * 2880 / std::llabs(y);
            h = 2880;
        } else if (x <= 0 || y == 0) {
            w = h = 2880;
        } else {
            // Positive extents in these modes are hundredths of a millimetre, so 2540 makes one
            // inch.
            w = x * 1440 / 2540;
            h = y * 1440 / 2540;
        }
        break;
    default: return false;
    }
    if (w < -32768 || w > 32767 || h < -32768 || h > 32767)
        return false;
    *width = (int)w;
    *height = (int)h;
    return true;
}

// An index outside the page is ignored. With free false, the object passes to the caller, who must
// keep or free it.
void removeObjectFromPage(HWND window, PrintTemplate* tmpl, int index, bool free)
{
    TemplatePage* page = tmpl->currentPage;
    if (!page || index < 0 || index >= page->count())
        return;
    TemplateObject* object = page->objects[index];
    // Deselecting and invalidating come before the erase, while the object is still on the page
    // and its place is known.
    selectObject(window, tmpl, object, false);
    invalidateObj(window, tmpl, object);
    page->objects.erase(page->objects.begin() + index);
    if (free)
        freeTemplateObject(tmpl, object);
}

// Has to run between beginTemplateObjectsClipboard and finishTemplateObjectsClipboard, while the
// clipboard is open and the object is still selected on the page.
void copyStandardFormats(PrintTemplate* tmpl)
{
    if (selectedCount(tmpl) != 1)
        return;
    TemplateObject* object = firstSelectedObject(tmpl, nullptr);
    if (!object)
        return;
    switch (object->kind) {
    case TOBJ_TEXT:
    case TOBJ_TEXTBOX: {
        if (!object->hasText)
            return;
        // SetClipboardData wants movable memory, and the extra byte holds the terminating null
        // that CF_TEXT requires.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, object->text.size() + 1);
        char* bytes = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
        if (!bytes) {
            if (block)
                GlobalFree(block);
            return;
        }
        memcpy(bytes, object->text.c_str(), object->text.size() + 1);
        GlobalUnlock(block);
        // Once the call succeeds the system owns the block; only after a failure is it still ours
        // to free.
        if (!SetClipboardData(CF_TEXT, block))
            GlobalFree(block);
        return;
    }
    case TOBJ_METAFILE: {
        if (!object->metafile)
            return;
        HMETAFILE copy = CopyMetaFileA(object->metafile, nullptr);
        HGLOBAL block = copy ? GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT)) : nullptr;
        auto* pict = block ? static_cast<METAFILEPICT*>(GlobalLock(block)) : nullptr;
        // Any of the three steps may have failed, so each handle is checked before it is released.
        if (!pict) {
            if (block)
                GlobalFree(block);
            if (copy)
                DeleteMetaFile(copy);
            return;
        }
        pict->mm = object->mapMode;
        pict->xExt = object->extentX;
        pict->yExt = object->extentY;
        pict->hMF = copy;
        GlobalUnlock(block);
        // After a failure neither the block nor the metafile it refers to has passed to the
        // clipboard, so both are released.
        if (!SetClipboardData(CF_METAFILEPICT, block)) {
            GlobalFree(block);
            DeleteMetaFile(copy);
        }
        return;
    }
    case TOBJ_BITMAP:
        if (object->picture.bytes && !copyPictureToClipboard(nullptr, &object->picture))
            errorBox("Unable to copy bitmap to clipboard.");
        return;
    default: return;
    }
}

void copyObjects(HWND, PrintTemplate* tmpl)
{
    if (selectedCount(tmpl) == 0)
        return;
    // The copies are made before the clipboard is opened, so running out of memory leaves its
    // previous contents in place.
    std::vector<TemplateObject*> copies = copySelection(tmpl);
    if (copies.empty())
        return;
    if (!beginTemplateObjectsClipboard()) {
        freeAll(copies);
        return;
    }
    copyStandardFormats(tmpl);
    // The clipboard holder takes over the copies here; they must not be freed afterwards.
    finishTemplateObjectsClipboard(std::move(copies));
}

void cutObjects(HWND window, PrintTemplate* tmpl)
{
    if (selectedCount(tmpl) == 0)
        return;
    // Nothing leaves the page unless the clipboard is open to take it.
    if (!beginTemplateObjectsClipboard())
        return;
    // This must come before the loop, because it looks for the single selected object on the page.
    copyStandardFormats(tmpl);
    std::vector<TemplateObject*> taken;
    TemplatePage* page = tmpl->currentPage;
    // The index stays put after a removal, since the next object moves into the gap. With objects
    // 1 and 2 selected, removing 1 brings the old 2 to index 1.
    for (int i = 0; i < page->count();) {
        TemplateObject* object = page->objects[i];
        if (!isSelected(object)) {
            i++;
            continue;
        }
        removeObjectFromPage(window, tmpl, i, false);
        taken.push_back(object);
        markModified(tmpl);
    }
    // The page's own objects are handed over, not copies, so they keep their identifiers until a
    // paste renumbers its copies.
    finishTemplateObjectsClipboard(std::move(taken));
}

void pasteObjects(HWND window, PrintTemplate* tmpl)
{
    if (!tmpl->currentPage)
        return;
    // Objects held by this program take precedence over standard formats, which carry less than
    // the whole object.
    if (const std::vector<TemplateObject*>* held = heldTemplateObjects()) {
        // The held objects are this program's own: no clipboard data is read.
        pasteHeld(window, tmpl, *held);
        return;
    }
    if (!OpenClipboard(appState.frameWindow)) {
        showMessage("Can't open clipboard");
        return;
    }
    pasteStandardFormat(window, tmpl);
    CloseClipboard();
}

void clearObjects(HWND window, PrintTemplate* tmpl)
{
    TemplatePage* page = tmpl->currentPage;
    if (!page)
        return;
    // As in cutObjects, the index moves on only past objects that stay; here the removed ones are
    // freed at once.
    for (int i = 0; i < page->count();) {
        if (!isSelected(page->objects[i])) {
            i++;
            continue;
        }
        removeObjectFromPage(window, tmpl, i, true);
        markModified(tmpl);
    }
}

void duplicateObjects(HWND window, PrintTemplate* tmpl)
{
    endTextEdit(window);
    TemplatePage* page = tmpl->currentPage;
    if (!page)
        return;
    std::vector<TemplateObject*> made;
    // The count is fixed before the loop. Copies are appended and selected as it runs, and without
    // this limit they would be duplicated in their turn.
    int start = page->count();
    for (int i = 0; i < start; i++) {
        TemplateObject* source = page->objects[i];
        if (!isSelected(source))
            continue;
        if (page->count() >= page->capacity && !growPageObjects(tmpl, page->count() + 1)) {
            showMessage("Can't duplicate object");
            break;
        }
        TemplateObject* copy = newTemplateObject(nullptr, source->kind);   // renumbered below
        if (!copy)
            break;
        page->objects.push_back(copy);
        if (!duplicateObject(copy, source)) {
            page->objects.pop_back();
            freeTemplateObject(tmpl, copy);
            break;
        }
        // The selection passes from source to copy one object at a time, so after an early stop
        // the sources not yet copied remain selected.
        selectObject(window, tmpl, source, false);
        const RECT& p = source->pixelRect;
        // The offset is taken from the source's pixels: a rectangle from (100, 50) to (200, 90)
        // gives a copy from (116, 66) to (216, 106).
        setObjectBounds(window, tmpl, copy, p.left + 16, p.top + 16, p.right + 16, p.bottom + 16, false);
        selectObject(window, tmpl, copy, true);
        markModified(tmpl);
        made.push_back(copy);
    }
    // Reached after an early stop too, so the finished copies never keep the identifiers of their
    // sources.
    renumberCopies(tmpl, made.data(), (int)made.size());
}

namespace {

// Sends the edit message to the open edit box; false when none is open.
bool toEditBox(HWND window, UINT message)
{
    HWND edit = textEditWindow(window);
    if (!edit)
        return false;
    SendMessageA(edit, message, 0, 0);
    if (PrintTemplate* tmpl = editorTemplate(window))
        markModified(tmpl);
    return true;
}

}   // namespace

void templateCutCommand(HWND window)
{
    if (!toEditBox(window, WM_CUT))
        if (PrintTemplate* tmpl = editorTemplate(window))
            cutObjects(window, tmpl);
}

void templateCopyCommand(HWND window)
{
    if (!toEditBox(window, WM_COPY))
        if (PrintTemplate* tmpl = editorTemplate(window))
            copyObjects(window, tmpl);
}

void templatePasteCommand(HWND window)
{
    if (!toEditBox(window, WM_PASTE))
        if (PrintTemplate* tmpl = editorTemplate(window))
            pasteObjects(window, tmpl);
}

void templateClearCommand(HWND window)
{
    if (!toEditBox(window, WM_CLEAR))
        if (PrintTemplate* tmpl = editorTemplate(window))
            clearObjects(window, tmpl);
}

// There is no edit box branch here: duplicateObjects closes an open edit itself and then works on
// the objects.
void templateDuplicateCommand(HWND window)
{
    if (PrintTemplate* tmpl = editorTemplate(window))
        duplicateObjects(window, tmpl);
}

bool templateHasSelectedObject(HWND window) { return selectedCount(editorTemplate(window)) > 0; }

bool templateHasSelection(HWND window) { return textEditWindow(window) || templateHasSelectedObject(window); }
