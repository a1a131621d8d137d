/*
 * Turns a template's pages into the pages that get printed, working on a copy of the template.
 * buildPrintPages makes the copy and expandPrintPages walks the template's pages; each page it
 * accepts goes through addPageAndContinuations, which adds it and then continuation pages while
 * tagged text is still waiting. Text boxes become laid-out objects whose text points into global
 * memory held by the copy, while other objects are shared with the template by pointer. Overflow
 * is tracked by flags and a remainder pointer in each laid-out object, so boxes must be laid out
 * before links or tags are followed.
 */
#include "windows/printing/templatepages.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/sheet.h"
#include "services/messages.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/systemvars.h"
#include "windows/printing/templatedraw.h"
#include "windows/printing/textfont.h"
#include "windows/printing/textlayout.h"

namespace {

// One expansion: what the routines below share.
struct Expansion {
    HWND owner;
    HDC dc;
    // Source pages are read from tmpl and output pages go to copy. Macros also run against copy,
    // because buildPrintPages moves the macro input there.
    PrintTemplate* tmpl;
    Sheet* sheet;
    PrintTemplate* copy;
    // A continuation box took text since this was last cleared.
    bool advanced = false;
};

// Case is ignored, so page names and continuation tags that differ only in case count as the same.
bool sameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// Output pages take the name of their source page, so a match here means that source has already
// been put out at least once.
bool copyHasPage(PrintTemplate* copy, const std::string& name)
{
    for (TemplatePage* page : copy->pages)
        if (sameText(page->name, name))
            return true;
    return false;
}

// The condition's value: 1 true, 0 false, -1 after "Error parsing optional page
// expression: %s".
int evaluateCondition(Expansion& x, const std::string& condition)
{
    // The filter's sheet is shared state: it is set only for the parse and put back before the
    // result is looked at, so the error path restores it too.
    Sheet* previous = setFilterSheet(x.sheet);
    ExprValue value{};
    int result = parseExp(x.sheet ? x.sheet->symbols : nullptr, condition.c_str(), &value);
    setFilterSheet(previous);
    if (result != 0) {
        showMessageBox(x.owner, "Error", MB_ICONEXCLAMATION, "Error parsing optional page expression: %s",
                       condition.c_str());
        return -1;
    }
    return valueToInt(value) != 0 ? 1 : 0;
}

// TEXT_OVERFLOWED comes from the layout. TEXT_CONTINUED is added once another box has been offered
// the remainder or the text is given up, so each remainder is handed on once.
bool isOpenOverflow(const TemplateObject* o)
{
    return o->kind == TOBJ_LAIDOUT && (o->textFlags & TEXT_OVERFLOWED) && !(o->textFlags & TEXT_CONTINUED);
}

TemplateObject* newLaidOutObject(const TemplateObject* box)
{
    // The copied id, nextId and continuationTag matter later: links and tags are matched on the
    // laid-out objects, not on the template's boxes.
    auto* object = new (std::nothrow) TemplateObject(*box);
    if (!object) {
        showOutOfMemory();
        return nullptr;
    }
    // The copy owns fresh text properties; the box's arrays stay the box's.
    object->textProps = TextProperties{};
    object->layoutProps = TextProperties{};
    object->kind = TOBJ_LAIDOUT;
    object->state = 0;
    // Only the continuation-box mark survives; overflow flags start clear, since nothing has been
    // laid out yet.
    object->textFlags &= TEXT_CONTINUATION_BOX;
    object->layoutText = object->remainder = nullptr;
    return object;
}

// The columns and orientation are the box's own even when the text goes on under the
// properties another box stopped with.
void takeBoxGeometry(TemplateObject* object, const TemplateObject* box)
{
    object->textProps.columns = box->textProps.columns;
    object->textProps.columnSpacing = box->textProps.columnSpacing;
    object->textProps.orientation = box->textProps.orientation;
}

TemplateObject* findOverflowForTag(PrintTemplate* copy, const std::string& tag)
{
    // Pages are searched from the newest back, and the page being built is already in the list, so
    // a continuation box can also take text from a box placed earlier on its own page.
    for (size_t p = copy->pages.size(); p-- > 0;)
        for (TemplateObject* o : copy->pages[p]->objects)
            if (isOpenOverflow(o) && !o->continuationTag.empty() && sameText(o->continuationTag, tag))
                return o;
    return nullptr;
}

// Lays the remainder of `from` into `to`; true when `to` took any of it.
bool continueInto(HDC dc, TemplateObject* from, TemplateObject* to)
{
    const char* start = from->remainder;
    layoutTextObject(dc, to, start, true);
    from->textFlags |= TEXT_CONTINUED;
    // The remainder points into the same text as start, so an unchanged pointer means no character
    // was used. A null remainder or one at the end of the text counts as taken.
    return to->remainder != start;
}

// Text that overflows a box goes on in the box its nextId names on the same page.
bool followLinks(Expansion& x, TemplatePage* page)
{
    bool again = true;
    while (again) {
        again = false;
        for (TemplateObject* o : page->objects) {
            if (!isOpenOverflow(o) || !o->nextId)
                continue;
            // Only laid-out objects already on the output page qualify, so a link reaches boxes of
            // the same source page or of backgrounds copied before it.
            TemplateObject* next = nullptr;
            for (TemplateObject* candidate : page->objects)
                if (candidate->kind == TOBJ_LAIDOUT && candidate->id == o->nextId) {
                    next = candidate;
                    break;
                }
            if (!next) {
                showMessageBox(x.owner, "Error", MB_ICONEXCLAMATION, "Unable to find continuation text object");
                return false;
            }
            // The text goes on under the properties in force where it stopped.
            if (!copyTextProperties(&next->layoutProps, &o->layoutProps))
                return false;
            bool took = continueInto(x.dc, o, next);
            // A box that takes nothing would hand the same text round without end.
            if (!took)
                next->textFlags |= TEXT_CONTINUED;
            // The target may stand earlier in the list than the box that filled it, and this pass
            // has gone by it already; another pass picks it up. With box 2 linked to box 1 and box
            // 1 to box 3, the second pass carries the text on to box 3.
            if (isOpenOverflow(next) && next->nextId)
                again = true;
        }
    }
    return true;
}

bool copyPageObjects(Expansion& x, TemplatePage* source, TemplatePage* page)
{
    bool links = false;
    for (TemplateObject* object : source->objects) {
        // The limit covers the whole output page, background objects included, as they all land in
        // the same list.
        if (page->count() >= kMaxPageObjects) {
            showMessage("Can't add object");
            return false;
        }
        if (object->kind != TOBJ_TEXTBOX) {
            // Not a copy: the same object is listed in the template and on every output page that
            // shows it.
            page->objects.push_back(object);
            continue;
        }
        bool continuationBox = (object->textFlags & TEXT_CONTINUATION_BOX) != 0;
        // Stays null for a continuation box, whose own text is not used; it gets text only through
        // a tag or a link, and otherwise remains empty.
        const char* filtered = nullptr;
        if (!continuationBox) {
            std::string expanded;
            HGLOBAL result = nullptr;
            if (expandTextMacros(x.copy, object->text.c_str(), &expanded))
                result = filterText(x.sheet, expanded.c_str(), 0, 1);
            filtered = result ? static_cast<const char*>(GlobalLock(result)) : nullptr;
            if (!filtered) {
                if (result)
                    GlobalFree(result);
                showMessage("No text object to display");
                return false;
            }
            // The block stays locked and is kept with the copy, because layoutText and remainder
            // point into it across later pages.
            x.copy->heldTexts.push_back(result);
        }
        TemplateObject* laid = newLaidOutObject(object);
        if (!laid)
            return false;
        // Listed on the page before anything else can fail, so the failing returns below do not
        // leave it without a holder.
        page->objects.push_back(laid);
        laid->layoutText = filtered;
        if (!continuationBox) {
            if (!copyTextProperties(&laid->textProps, &object->textProps))
                return false;
            // Only boxes whose text can go on elsewhere are laid out now; overflow of other boxes
            // is never flagged. The layout call stands before the nextId test so that a box with
            // just a tag is laid out too.
            if (!object->continuationTag.empty() || object->nextId)
                links |= layoutTextObject(x.dc, laid, filtered, false) && object->nextId;
        } else if (!object->continuationTag.empty()) {
            TemplateObject* from = findOverflowForTag(x.copy, object->continuationTag);
            if (from) {
                // The text goes on with the properties in force where the previous box stopped,
                // and the box's own columns and orientation are then put back before the layout
                // uses them.
                if (!copyTextProperties(&laid->textProps, &from->layoutProps))
                    return false;
                takeBoxGeometry(laid, object);
                if (continueInto(x.dc, from, laid))
                    x.advanced = true;
                links |= isOpenOverflow(laid) && object->nextId;
            } else if (!copyTextProperties(&laid->textProps, &object->textProps)) {
                return false;
            }
        } else if (!copyTextProperties(&laid->textProps, &object->textProps)) {
            return false;
        }
    }
    // Links wait until every object of this source page is in place, since a box may name one that
    // comes after it.
    return !links || followLinks(x, page);
}

bool addOutputPage(Expansion& x, TemplatePage* source)
{
    PrintTemplate* copy = x.copy;
    if (!growPageArray(copy, copy->pageCount() + 1))
        return false;
    auto* page = new (std::nothrow) TemplatePage;
    if (!page) {
        showOutOfMemory();
        return false;
    }
    page->owner = copy;
    page->name = source->name;
    page->kind = PAGE_NORMAL;
    copy->pages.push_back(page);
    setCurrentPage(copy, copy->pageCount() - 1);
    // Set before any object is copied, because copying expands the text boxes, and their text may
    // use the page number.
    setSystemPageNumber(copy->pageCount());
    std::vector<TemplatePage*> chain;
    if (!collectBackgroundPages(x.tmpl, source, &chain))
        return false;
    // The chain runs from the nearest background to the farthest and is copied backwards, so the
    // farthest lies underneath. If the page names A and A names B, the chain is A, B and the order
    // on the page is B, A, then the page itself.
    for (size_t i = chain.size(); i-- > 0;)
        if (!copyPageObjects(x, chain[i], page))
            return false;
    return copyPageObjects(x, source, page);
}

// The distinct tags, in order of first appearance, of text still waiting for room.
std::vector<std::string> pendingTags(PrintTemplate* copy)
{
    std::vector<std::string> tags;
    for (TemplatePage* page : copy->pages)
        for (TemplateObject* o : page->objects)
            if (isOpenOverflow(o) && !o->continuationTag.empty() &&
                std::none_of(tags.begin(), tags.end(),
                             [&](const std::string& t) { return sameText(t, o->continuationTag); }))
                tags.push_back(o->continuationTag);
    return tags;
}

// Gives up on text no continuation box can take any more of, so it is not offered
// again.
void closePendingTag(PrintTemplate* copy, const std::string& tag)
{
    for (TemplatePage* page : copy->pages)
        for (TemplateObject* o : page->objects)
            if (isOpenOverflow(o) && sameText(o->continuationTag, tag))
                o->textFlags |= TEXT_CONTINUED;
}

// Returns 0 when the run must stop and 1 otherwise, including when waiting text was given up after
// a message.
int addPageAndContinuations(Expansion& x, TemplatePage* source)
{
    if (!addOutputPage(x, source))
        return 0;
    for (;;) {
        std::vector<std::string> tags = pendingTags(x.copy);
        if (tags.empty())
            return 1;
        TemplatePage* chosen = nullptr;
        int best = 0;
        for (TemplatePage* page : x.tmpl->pages) {
            if (page->kind != PAGE_CONTINUATION)
                continue;
            if (!page->condition.empty()) {
                // A continuation page with a condition is used once per run at most; one without a
                // condition can repeat as long as text keeps coming.
                if (copyHasPage(x.copy, page->name))
                    continue;
                int holds = evaluateCondition(x, page->condition);
                if (holds < 0)
                    return 0;
                if (!holds)
                    continue;
            }
            int count = 0;
            for (const TemplateObject* o : page->objects)
                if (o->kind == TOBJ_TEXTBOX && (o->textFlags & TEXT_CONTINUATION_BOX) &&
                    std::any_of(tags.begin(), tags.end(),
                                [&](const std::string& t) { return sameText(t, o->continuationTag); }))
                    count++;
            // The page with the most boxes for waiting tags wins, and on a tie the earlier one in
            // the template. With counts 1, 2 and 2 the second page is chosen; a page with none
            // never is.
            if (count > best) {
                best = count;
                chosen = page;
            }
        }
        if (!chosen) {
            showMessage("No continuation page found for tag: %s", tags.front().c_str());
            for (const std::string& tag : tags)
                closePendingTag(x.copy, tag);
            return 1;
        }
        // Cleared for each page, so the test below speaks only of the page just added. This is
        // what ends the loop: each further round needs a page that took some text.
        x.advanced = false;
        if (!addOutputPage(x, chosen))
            return 0;
        if (!x.advanced) {
            // The continuation boxes hold not even one line: more pages would change
            // nothing.
            showMessage("No continuation page found for tag: %s", tags.front().c_str());
            for (const std::string& tag : tags)
                closePendingTag(x.copy, tag);
            return 1;
        }
    }
}

bool holdsOneLine(HDC dc, const TemplateObject* object, const RECT& area)
{
    const TextProperties& props = object->textProps;
    // Orientation is in tenths of a degree. At 90 or 270 degrees lines stack across the width, so
    // both the depth and the resolution are taken horizontally.
    bool turned = props.orientation == 900 || props.orientation == 2700;
    int depth = turned ? area.right - area.left : area.bottom - area.top;
    int line = 0;
    if (props.lineHeight > 0) {
        // Line height is in twips, 1440 to the inch: 240 twips at 600 dots per inch gives 100
        // pixels, so a box 99 pixels deep holds no line.
        line = props.lineHeight * GetDeviceCaps(dc, turned ? LOGPIXELSX : LOGPIXELSY) / 1440;
    } else if (HFONT font = createTextFont(dc, &props, true)) {
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        // The font has to be deselected before it is deleted. If no font could be created, line
        // stays 0 and the box is taken to hold a line.
        SelectObject(dc, old);
        DeleteObject(font);
        line = metrics.tmHeight;
    }
    return depth >= line;
}

bool hasDetails(Sheet* sheet)
{
    if (!sheet || !sheet->details)
        return false;
    auto* text = static_cast<const char*>(GlobalLock(sheet->details));
    bool any = text && GlobalSize(sheet->details) > 0 && *text;
    GlobalUnlock(sheet->details);
    return any;
}

}   // namespace

bool collectBackgroundPages(PrintTemplate* tmpl, TemplatePage* page, std::vector<TemplatePage*>* chain)
{
    chain->clear();
    for (TemplatePage* at = page; at && !at->background.empty();) {
        TemplatePage* next = findTemplatePage(tmpl, at->background.c_str());
        if (!next) {
            showMessage("No such page: %s", at->background.c_str());
            chain->clear();
            return false;
        }
        // Backgrounds that name each other end here: if the page names A, A names B and B names A,
        // the chain stops at A, B.
        if (std::find(chain->begin(), chain->end(), next) != chain->end())
            break;
        chain->push_back(next);
        at = next;
    }
    return true;
}

void drawBackgroundPages(PrintTemplate* tmpl, TemplatePage* page, HDC dc, Sheet* sheet, const RECT* update)
{
    if (page->background.empty())
        return;
    std::vector<TemplatePage*> chain;
    if (!collectBackgroundPages(tmpl, page, &chain))
        return;
    // Farthest background first, so nearer pages draw over it. These are the template's own
    // objects, drawn without expansion; a null update rectangle draws them all.
    for (size_t i = chain.size(); i-- > 0;)
        for (TemplateObject* o : chain[i]->objects) {
            RECT meet;
            if (!update || IntersectRect(&meet, &o->extent, update))
                drawObject(tmpl, dc, sheet, o, false);
        }
}

// Returns true when text is left over, with remainder at the first character not placed. Flags
// from an earlier layout are reset, because followLinks can lay out a box again with other text.
bool layoutTextObject(HDC dc, TemplateObject* object, const char* text, bool continuing)
{
    RECT area = textArea(object);
    // A box lower than one line takes no text at all; the layout would place a line
    // all the same, and continuation pages would follow one line at a time.
    if (text && *text && !holdsOneLine(dc, object, area)) {
        object->layoutText = text;
        // The remainder equals the start, which is how continueInto sees that this box took
        // nothing.
        object->remainder = text;
        object->textFlags &= ~(TEXT_MID_PARAGRAPH | TEXT_CONTINUED);
        object->textFlags |= TEXT_OVERFLOWED;
        return true;
    }
    object->layoutText = text;
    object->textFlags &= ~(TEXT_MID_PARAGRAPH | TEXT_OVERFLOWED | TEXT_CONTINUED);
    if (!text) {
        object->remainder = nullptr;
        return false;
    }
    if (continuing && text[-1] != '\n')
        object->textFlags |= TEXT_MID_PARAGRAPH;
    bool mid = (object->textFlags & TEXT_MID_PARAGRAPH) != 0;
    const char* rest = drawFormattedText(dc, continuing, text, &object->textProps, mid, false, area, nullptr,
                                         &object->layoutProps, false);
    // Line breaks at the split are dropped so the next box does not open with blank lines. If only
    // "\r\n" is left, the remainder reaches the terminating zero and the text counts as finished,
    // not overflowed.
    while (rest && (*rest == '\r' || *rest == '\n'))
        rest++;
    object->remainder = rest;
    if (rest && *rest)
        object->textFlags |= TEXT_OVERFLOWED;
    return (object->textFlags & TEXT_OVERFLOWED) != 0;
}

int expandPrintPages(HWND owner, HDC dc, PrintTemplate* tmpl, Sheet* sheet, PrintTemplate* copy)
{
    SymbolTable* table = sheet ? sheet->symbols : nullptr;
    // Names in conditions and texts resolve through filterLookup during the run. The loop below
    // leaves by break, not return, so the saved callback is put back on failure too.
    LookupCallback saved = table ? setLookupCallback(table, filterLookup) : nullptr;
    clearPrintPages(copy);
    setSystemPageNumber(0);
    Expansion x{owner, dc, tmpl, sheet, copy};
    int result = 1;
    for (TemplatePage* page : tmpl->pages) {
        if (page->kind == PAGE_NORMAL) {
            // Normal pages are put out unconditionally. Optional pages without a condition are
            // not, and continuation pages without one appear only when text is waiting for them.
            result = addPageAndContinuations(x, page);
        } else if ((page->kind == PAGE_CONTINUATION || page->kind == PAGE_OPTIONAL) && !page->condition.empty()) {
            int holds = evaluateCondition(x, page->condition);
            // A condition that fails to parse skips the page here after its message, and the run
            // goes on.
            if (holds <= 0 || (page->kind == PAGE_CONTINUATION && copyHasPage(copy, page->name)))
                continue;
            result = addPageAndContinuations(x, page);
        }
        if (!result)
            break;
    }
    // Having no pages is accepted when the sheet has details and the template does not inhibit
    // them.
    if (result && copy->pageCount() == 0 && !(hasDetails(sheet) && !(tmpl->flags & TEMPLATE_INHIBIT_DETAILS))) {
        showMessageBox(owner, "Error", MB_ICONEXCLAMATION, "No pages were produced for printing.");
        result = 0;
    }
    setSystemPageNumber(0);
    if (table)
        setLookupCallback(table, saved);
    // Adding pages leaves the last one current, so the copy is set back to its first page.
    if (copy->pageCount() > 0)
        setCurrentPage(copy, 0);
    return result;
}

PrintTemplate* buildPrintPages(HWND owner, HDC dc, PrintTemplate* tmpl, Sheet* sheet)
{
    auto* copy = new (std::nothrow) PrintTemplate(*tmpl);
    if (!copy) {
        showOutOfMemory();
        return nullptr;
    }
    // The copy shares nothing of the template's own records but its objects.
    copy->pages.clear();
    copy->pageCapacity = 0;
    copy->currentPage = nullptr;
    copy->currentPageIndex = 0;
    copy->heldTexts.clear();
    // These pointers were copied from the template, which still holds the arrays, so they are
    // dropped without being freed.
    copy->defaultTextProps.tabs = nullptr;
    copy->defaultTextProps.vlines = nullptr;
    copy->expanded = nullptr;
    copy->source = tmpl;
    copy->macroInput = tmpl->macroInput;
    // The macro input is moved, not shared, so only one of the two templates holds it at a time.
    tmpl->macroInput = nullptr;
    if (!expandPrintPages(owner, dc, tmpl, sheet, copy)) {
        freePrintPages(copy);
        return nullptr;
    }
    return copy;
}
