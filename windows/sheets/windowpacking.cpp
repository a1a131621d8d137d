#include "windows/sheets/windowpacking.h"

#include <algorithm>
#include <cstdlib>

#include "services/messages.h"
#include "services/windowutil.h"

namespace {

// At most this many corner candidates are weighed for a free spot.
constexpr int kMaxSpotCandidates = 20;
// Packing stops after this many passes even when windows still move.
constexpr int kMaxPasses = 11;
// Packing is made again at most this many times while windows refuse their sizes.
constexpr int kMaxPackRounds = 3;
// A window is not moved down to a top this close to the client's bottom.
constexpr int kBottomMargin = 20;

bool inBand(const RECT& a, const RECT& n) { return a.top < n.bottom && n.top < a.bottom; }
bool inColumn(const RECT& a, const RECT& n) { return a.left < n.right && n.left < a.right; }
bool intersects(const RECT& a, const RECT& n) { return inBand(a, n) && inColumn(a, n); }

bool byTopThenLeft(const PackBox& a, const PackBox& b)
{
    return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
}

bool byLeftThenTop(const PackBox& a, const PackBox& b)
{
    return a.rect.left != b.rect.left ? a.rect.left < b.rect.left : a.rect.top < b.rect.top;
}

// A window that has its open flag but no live window (flags read from a file before
// the windows are made) has no rectangle to take part with.
PackBox* addBox(PackBox* boxes, int* count, HWND window, int kind, int index)
{
    if (!window || !IsWindow(window))
        return nullptr;
    PackBox& box = boxes[(*count)++];
    box.window = window;
    box.kind = kind;
    box.index = index;
    getChildWindowRect(window, &box.rect);
    box.previous = box.rect;
    return &box;
}

// The MDI client's client size, from the parent of the boxes' windows.
SIZE clientSize(const PackBox* boxes)
{
    RECT r = {0, 0, 0, 0};
    GetClientRect(GetParent(boxes[0].window), &r);
    return {r.right, r.bottom};
}

// The left edge box n may slide to: the largest right edge of the other boxes of its
// band that lie to its left or overlap it from the left, else the smallest left edge.
LONG leftLimit(const PackBox* boxes, int count, int n)
{
    const RECT& r = boxes[n].rect;
    bool found = false;
    LONG limit = 0, smallest = r.left;
    for (int i = 0; i < count; ++i) {
        const RECT& a = boxes[i].rect;
        smallest = std::min(smallest, a.left);
        if (i == n || !inBand(a, r))
            continue;
        if (a.right <= r.left || (intersects(a, r) && a.left <= r.left)) {
            limit = found ? std::max(limit, a.right) : a.right;
            found = true;
        }
    }
    return std::max<LONG>(found ? limit : smallest, 0);
}

// The same with the axes exchanged.
LONG topLimit(const PackBox* boxes, int count, int n)
{
    const RECT& r = boxes[n].rect;
    bool found = false;
    LONG limit = 0, smallest = r.top;
    for (int i = 0; i < count; ++i) {
        const RECT& a = boxes[i].rect;
        smallest = std::min(smallest, a.top);
        if (i == n || !inColumn(a, r))
            continue;
        if (a.bottom <= r.top || (intersects(a, r) && a.top <= r.top)) {
            limit = found ? std::max(limit, a.bottom) : a.bottom;
            found = true;
        }
    }
    return std::max<LONG>(found ? limit : smallest, 0);
}

// The right edge box n may stretch to: the nearest left edge of its band to its right,
// else the largest right edge of all boxes; at most the client width.
LONG rightLimit(const PackBox* boxes, int count, int n, LONG clientWidth)
{
    const RECT& r = boxes[n].rect;
    bool found = false;
    LONG limit = 0, largest = r.right;
    for (int i = 0; i < count; ++i) {
        const RECT& a = boxes[i].rect;
        largest = std::max(largest, a.right);
        if (i != n && inBand(a, r) && a.left >= r.right) {
            limit = found ? std::min(limit, a.left) : a.left;
            found = true;
        }
    }
    return std::min(found ? limit : largest, clientWidth);
}

LONG bottomLimit(const PackBox* boxes, int count, int n, LONG clientHeight)
{
    const RECT& r = boxes[n].rect;
    bool found = false;
    LONG limit = 0, largest = r.bottom;
    for (int i = 0; i < count; ++i) {
        const RECT& a = boxes[i].rect;
        largest = std::max(largest, a.bottom);
        if (i != n && inColumn(a, r) && a.top >= r.bottom) {
            limit = found ? std::min(limit, a.top) : a.top;
            found = true;
        }
    }
    return std::min(found ? limit : largest, clientHeight);
}

bool anyIntersect(const PackBox* boxes, int count)
{
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (intersects(boxes[i].rect, boxes[j].rect))
                return true;
    return false;
}

// Stretches the list and notes boxes right, then down. A window that already reaches
// past the client's edge would get an edge at or before its other one: it keeps its size.
void stretchBoxes(PackBox* boxes, int count, SIZE client)
{
    for (int n = 0; n < count; ++n) {
        if (boxes[n].kind == PACK_DIALOG)
            continue;
        LONG right = rightLimit(boxes, count, n, client.cx);
        if (right > boxes[n].rect.left)
            boxes[n].rect.right = right;
    }
    for (int n = 0; n < count; ++n) {
        if (boxes[n].kind == PACK_DIALOG)
            continue;
        LONG bottom = bottomLimit(boxes, count, n, client.cy);
        if (bottom > boxes[n].rect.top)
            boxes[n].rect.bottom = bottom;
    }
}

// One pass; true when some box moved or changed size.
bool packPass(PackBox* boxes, int count, SIZE client)
{
    std::stable_sort(boxes, boxes + count, byLeftThenTop);
    for (int n = 0; n < count; ++n) {
        RECT& r = boxes[n].rect;
        LONG width = r.right - r.left;
        r.left = leftLimit(boxes, count, n);
        r.right = r.left + width;
        if (r.right > client.cx)
            r = boxes[n].previous;
    }
    std::stable_sort(boxes, boxes + count, byTopThenLeft);
    for (int n = 0; n < count; ++n) {
        RECT& r = boxes[n].rect;
        LONG limit = topLimit(boxes, count, n);
        if (limit < client.cy - kBottomMargin) {
            r.bottom = limit + (r.bottom - r.top);
            r.top = limit;
        }
    }
    if (!anyIntersect(boxes, count))
        stretchBoxes(boxes, count, client);
    bool changed = false;
    for (int n = 0; n < count; ++n) {
        if (!EqualRect(&boxes[n].rect, &boxes[n].previous))
            changed = true;
        boxes[n].previous = boxes[n].rect;
    }
    return changed;
}

}   // namespace

PackBox* collectPackBoxes(Sheet* sheet, int* count)
{
    *count = 0;
    auto* boxes = static_cast<PackBox*>(calloc(sheet->dialogCount + sheet->listCount + 1, sizeof(PackBox)));
    if (!boxes) {
        showOutOfMemory();
        return nullptr;
    }
    for (int i = 0; i < sheet->dialogCount; ++i) {
        SheetDialog& dialog = sheet->dialogs[i];
        PackBox* box = dialog.flags & DIALOG_OPEN ? addBox(boxes, count, dialog.window, PACK_DIALOG, i) : nullptr;
        if (box)
            box->dialog = &dialog;
    }
    for (int i = 0; i < sheet->listCount; ++i) {
        SheetList& list = sheet->lists[i];
        PackBox* box = list.flags & LIST_OPEN ? addBox(boxes, count, list.window, PACK_LIST, i) : nullptr;
        if (box)
            box->list = &list;
    }
    addBox(boxes, count, sheet->notesWindow, PACK_NOTES, 0);
    std::stable_sort(boxes, boxes + *count, byTopThenLeft);
    return boxes;
}

POINT findFreeWindowSpot(Sheet* sheet, int width, int height)
{
    int count = 0;
    PackBox* boxes = collectPackBoxes(sheet, &count);
    POINT spot = {0, 0};
    if (count > 0) {
        SIZE client = clientSize(boxes);
        POINT candidates[kMaxSpotCandidates];
        int found = 0;
        // Top-right corners first, then bottom-left ones.
        for (int corner = 0; corner < 2; ++corner) {
            for (int i = 0; i < count && found < kMaxSpotCandidates; ++i) {
                const RECT& b = boxes[i].rect;
                POINT p = corner == 0 ? POINT{b.right, b.top} : POINT{b.left, b.bottom};
                RECT r = {p.x, p.y, p.x + width, p.y + height};
                if (r.right > client.cx || r.bottom > client.cy)
                    continue;
                bool clear = true;
                for (int j = 0; j < count && clear; ++j)
                    clear = !intersects(r, boxes[j].rect);
                if (clear)
                    candidates[found++] = p;
            }
        }
        if (found == 0) {
            spot = {CW_USEDEFAULT, CW_USEDEFAULT};
        } else {
            spot = *std::min_element(candidates, candidates + found,
                                     [](const POINT& a, const POINT& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        }
    }
    free(boxes);
    return spot;
}

void packWindows(Sheet* sheet)
{
    // A window may not take the size it is given (a list window keeps a minimum width):
    // the arrangement is then made again from the sizes the windows took, so that one
    // Pack Windows leaves them packed.
    for (int round = 0; round < kMaxPackRounds; ++round) {
        int count = 0;
        PackBox* boxes = collectPackBoxes(sheet, &count);
        bool settled = true;
        if (count > 0) {
            SIZE client = clientSize(boxes);
            for (int pass = 0; pass < kMaxPasses; ++pass)
                if (!packPass(boxes, count, client))
                    break;
            for (int i = 0; i < count; ++i) {
                const RECT& r = boxes[i].rect;
                SetWindowPos(boxes[i].window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
            for (int i = 0; i < count && settled; ++i) {
                RECT taken;
                getChildWindowRect(boxes[i].window, &taken);
                settled = EqualRect(&taken, &boxes[i].rect) != 0;
            }
        }
        free(boxes);
        if (settled)
            break;
    }
}
