#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/sheet.h"
#include "services/appstate.h"
#include "services/windowutil.h"
#include "windows/sheets/windowpacking.h"

namespace {

LRESULT CALLBACK testChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}

const char* kFrameClass = "RwPackTestFrame";
const char* kChildClass = "RwPackTestChild";

// A window of the table: its kind (D dialog, L list, N notes) and rectangle.
struct Win {
    char kind;
    RECT rect;
};

std::string rectText(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

RECT childRect(HWND window)
{
    RECT r;
    getChildWindowRect(window, &r);
    return r;
}

// A hidden MDI frame whose MDI client has a client area of the size asked for, and sheets
// whose dialog, list and notes records hold real MDI child windows.
class WindowPacking : public testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = appInstance();
        wc.lpszClassName = kFrameClass;
        RegisterClassA(&wc);
        wc.lpfnWndProc = testChildProc;
        wc.lpszClassName = kChildClass;
        RegisterClassA(&wc);
        frame = CreateWindowA(kFrameClass, "Frame", WS_OVERLAPPED | WS_CLIPCHILDREN, 0, 0, 1400, 1100, nullptr, nullptr,
                              appInstance(), nullptr);
        ASSERT_TRUE(frame);
    }
    void TearDown() override
    {
        if (frame)
            DestroyWindow(frame);
    }

    // The MDI client, without scroll bars so that its client size stays as made.
    void makeClient(int width, int height)
    {
        if (client)
            DestroyWindow(client);
        CLIENTCREATESTRUCT ccs = {nullptr, 50000};
        client = CreateWindowA("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                               frame, nullptr, appInstance(), &ccs);
        ASSERT_TRUE(client);
        RECT r;
        GetClientRect(client, &r);
        ASSERT_EQ(r.right, width);
        ASSERT_EQ(r.bottom, height);
    }

    HWND makeChild(const RECT& r)
    {
        HWND w = CreateWindowExA(WS_EX_MDICHILD, kChildClass, "child", WS_CHILD | WS_VISIBLE | WS_BORDER, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, client, nullptr, appInstance(), nullptr);
        EXPECT_TRUE(w);
        // Creation gives a captioned window the system's least size; moving does not.
        MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        RECT got = childRect(w);
        EXPECT_TRUE(EqualRect(&r, &got)) << rectText(got);
        return w;
    }

    // Gives the sheet one open window per entry: dialogs, lists and notes in table order.
    std::vector<HWND> openWindows(Sheet* sheet, const std::vector<Win>& wins)
    {
        std::vector<HWND> windows;
        for (const Win& w : wins) {
            HWND h = makeChild(w.rect);
            windows.push_back(h);
            if (w.kind == 'D') {
                SheetDialog& d = sheet->dialogs[sheet->dialogCount++];
                d.sheet = sheet;
                d.flags = DIALOG_IN_USE | DIALOG_OPEN;
                d.window = h;
            } else if (w.kind == 'L') {
                SheetList& l = sheet->lists[sheet->listCount++];
                l.sheet = sheet;
                l.flags = LIST_IN_USE | LIST_OPEN;
                l.window = h;
            } else {
                sheet->notesWindow = h;
            }
        }
        return windows;
    }

    std::unique_ptr<Sheet> newSheet() { return std::unique_ptr<Sheet>(new Sheet()); }

    HWND frame = nullptr;
    HWND client = nullptr;
};

struct PackCase {
    const char* name;
    int clientWidth, clientHeight;
    std::vector<Win> in;
    std::vector<RECT> out;   // per window of `in`
    // Pixels per table unit: Wine keeps an MDI child between 116 by 27 and 1036 by 780
    // pixels, so most rows are drawn at double size; rows about the fixed 20-pixel
    // margin or with wide windows are in pixels.
    int unit = 2;
};

RECT scaled(const RECT& r, int unit) { return {r.left * unit, r.top * unit, r.right * unit, r.bottom * unit}; }

TEST_F(WindowPacking, PackTable)
{
    const PackCase cases[] = {
        {"main dialog alone keeps its place", 800, 600, {{'D', {30, 40, 230, 140}}}, {{30, 40, 230, 140}}},
        {"negative left and top become 0", 800, 600, {{'D', {-5, -3, 195, 97}}}, {{0, 0, 200, 100}}},
        {"right one of a band slides to touch the left one",
         800,
         600,
         {{'D', {0, 0, 200, 100}}, {'D', {300, 20, 450, 120}}},
         {{0, 0, 200, 100}, {200, 0, 350, 100}}},
        {"no window to its left in its band: slides to the smallest left",
         800,
         600,
         {{'D', {10, 0, 210, 100}}, {'D', {300, 200, 450, 300}}},
         {{10, 0, 210, 100}, {10, 100, 160, 200}}},
        {"overlapping: the later one is pushed right",
         800,
         600,
         {{'D', {0, 0, 200, 100}}, {'D', {100, 50, 250, 150}}},
         {{0, 0, 200, 100}, {200, 0, 350, 100}}},
        {"overlapping: a push past the client's right edge is undone",
         800,
         600,
         {{'D', {0, 0, 500, 100}}, {'D', {400, 50, 750, 150}}},
         {{0, 0, 500, 100}, {0, 100, 350, 200}}},
        {"top limit at client height - 20 is not moved down",
         800,
         600,
         {{'D', {0, 0, 200, 580}}, {'D', {0, 700, 150, 750}}},
         {{0, 0, 200, 580}, {0, 700, 150, 750}},
         1},
        {"top limit just above client height - 20 is moved",
         800,
         600,
         {{'D', {0, 0, 200, 579}}, {'D', {0, 700, 150, 750}}},
         {{0, 0, 200, 579}, {0, 579, 150, 629}},
         1},
        {"list stretched to the largest right edge",
         800,
         600,
         {{'D', {0, 0, 400, 300}}, {'L', {0, 300, 200, 500}}},
         {{0, 0, 400, 300}, {0, 300, 400, 500}}},
        {"dialog never resized",
         800,
         600,
         {{'D', {0, 0, 400, 300}}, {'D', {0, 300, 200, 500}}},
         {{0, 0, 400, 300}, {0, 300, 200, 500}}},
        {"list stretched at most to the client width",
         800,
         600,
         {{'L', {0, 0, 200, 100}}, {'D', {0, 100, 850, 200}}},
         {{0, 0, 800, 100}, {0, 100, 850, 200}},
         1},
        {"list stretched to the window on its right and to the largest bottom",
         800,
         600,
         {{'D', {0, 0, 300, 100}}, {'L', {0, 100, 150, 300}}, {'D', {300, 0, 500, 300}}},
         {{0, 0, 300, 100}, {0, 100, 300, 300}, {300, 0, 500, 300}}},
        {"notes stretched down to the largest bottom",
         800,
         600,
         {{'D', {0, 0, 300, 200}}, {'N', {300, 0, 400, 50}}},
         {{0, 0, 300, 200}, {300, 0, 400, 200}}},
        {"notes stretched down at most to the client height",
         800,
         300,
         {{'N', {0, 0, 150, 50}}, {'D', {150, 0, 350, 400}}},
         {{0, 0, 150, 300}, {150, 0, 350, 400}},
         1},
        {"list reaching past the client's right edge is cut to it",
         400,
         600,
         {{'D', {0, 0, 100, 100}}, {'L', {100, 0, 600, 100}}},
         {{0, 0, 100, 100}, {100, 0, 400, 100}}},
        {"list starting past the client's right edge keeps its width",
         400,
         600,
         {{'D', {0, 0, 100, 100}}, {'L', {450, 0, 950, 100}}},
         {{0, 0, 100, 100}, {450, 0, 950, 100}}},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        makeClient(c.clientWidth * c.unit, c.clientHeight * c.unit);
        auto sheet = newSheet();
        std::vector<Win> in = c.in;
        for (Win& w : in)
            w.rect = scaled(w.rect, c.unit);
        std::vector<HWND> windows = openWindows(sheet.get(), in);
        packWindows(sheet.get());
        for (size_t i = 0; i < windows.size(); ++i) {
            RECT got = childRect(windows[i]);
            RECT want = scaled(c.out[i], c.unit);
            EXPECT_TRUE(EqualRect(&got, &want))
                << "window " << i << ": " << rectText(got) << " expected " << rectText(want);
        }
    }
}

struct SpotCase {
    const char* name;
    std::vector<Win> in;
    int width, height;
    POINT expected;
};

TEST_F(WindowPacking, FreeSpotTable)
{
    // The MDI client is 800 by 600.
    const SpotCase cases[] = {
        {"room beside the main dialog: its top-right corner", {{'D', {0, 0, 200, 100}}}, 100, 50, {200, 0}},
        {"no corner fits: the system default", {{'D', {0, 0, 800, 600}}}, 100, 50, {CW_USEDEFAULT, CW_USEDEFAULT}},
        {"a corner covered by another window is skipped",
         {{'D', {0, 0, 200, 100}}, {'L', {200, 0, 400, 300}}},
         100,
         100,
         {400, 0}},
        {"overlapping windows: no spot inside either",
         {{'D', {0, 0, 300, 200}}, {'D', {250, 150, 500, 400}}},
         100,
         100,
         {300, 0}},
        {"equal heights: the smaller x wins",
         {{'D', {0, 0, 700, 100}}, {'L', {500, 100, 650, 200}}},
         150,
         50,
         {0, 100}},
        {"a spot touching the client's right and bottom edges fits", {{'D', {0, 0, 700, 500}}}, 100, 100, {700, 0}},
        {"one pixel past the right edge: only the bottom-left corner", {{'D', {0, 0, 700, 500}}}, 101, 100, {0, 500}},
    };
    makeClient(800, 600);
    for (const SpotCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = newSheet();
        std::vector<HWND> windows = openWindows(sheet.get(), c.in);
        std::vector<RECT> before;
        for (HWND w : windows)
            before.push_back(childRect(w));
        POINT p = findFreeWindowSpot(sheet.get(), c.width, c.height);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        for (size_t i = 0; i < windows.size(); ++i) {
            RECT now = childRect(windows[i]);
            EXPECT_TRUE(EqualRect(&now, &before[i])) << "window " << i << " moved";
            DestroyWindow(windows[i]);
        }
    }
}

TEST_F(WindowPacking, FreeSpotWithoutWindowsIsOrigin)
{
    makeClient(800, 600);
    auto sheet = newSheet();
    POINT p = findFreeWindowSpot(sheet.get(), 100, 100);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    // Open flags whose windows do not exist yet (read from the file) take no part.
    sheet->dialogCount = 1;
    sheet->dialogs[0].flags = DIALOG_IN_USE | DIALOG_OPEN;
    sheet->listCount = 1;
    sheet->lists[0].flags = LIST_IN_USE | LIST_OPEN;
    p = findFreeWindowSpot(sheet.get(), 100, 100);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

// Only the first 20 fitting corners are weighed: a better corner found later is dropped.
TEST_F(WindowPacking, FreeSpotWeighsTwentyCandidates)
{
    makeClient(2600, 600);
    auto sheet = newSheet();
    // Three windows across the client: none of their top-right corners fits, the
    // bottom-left one of the first, (0, 30), would be the best spot.
    std::vector<Win> wins = {{'D', {0, 0, 1000, 30}}, {'D', {1000, 0, 2000, 30}}, {'D', {2000, 0, 2600, 30}}};
    // Twenty windows in a row, each leaving a 10-pixel gap at its top-right corner.
    for (int i = 0; i < 20; ++i)
        wins.push_back({i < 9 ? 'D' : 'L', {i * 130, 100, i * 130 + 120, 130}});
    openWindows(sheet.get(), wins);
    POINT p = findFreeWindowSpot(sheet.get(), 10, 10);
    EXPECT_EQ(p.x, 120);
    EXPECT_EQ(p.y, 100);
    // With one window of the row fewer the bottom-left corner is weighed and wins.
    ShowWindow(sheet->lists[sheet->listCount - 1].window, SW_HIDE);
    sheet->lists[sheet->listCount - 1].flags &= ~LIST_OPEN;
    p = findFreeWindowSpot(sheet.get(), 10, 10);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 30);
}

// The details window, closed dialogs, windows of other sheets and open flags without a
// window neither move nor stand in the way.
TEST_F(WindowPacking, OnlyTheSheetsOpenWindowsTakePart)
{
    makeClient(800, 600);
    auto sheet = newSheet();
    auto other = newSheet();
    std::vector<HWND> mine = openWindows(sheet.get(), {{'D', {0, 0, 200, 100}}, {'D', {450, 0, 600, 100}}});
    HWND closedDialog = makeChild({100, 20, 250, 120});
    sheet->dialogs[sheet->dialogCount].window = closedDialog;
    sheet->dialogs[sheet->dialogCount++].flags = DIALOG_IN_USE;
    sheet->lists[sheet->listCount++].flags = LIST_IN_USE | LIST_OPEN;   // no window yet
    sheet->detailsWindow = makeChild({150, 0, 300, 80});
    std::vector<HWND> theirs = openWindows(other.get(), {{'D', {180, 10, 400, 90}}});

    packWindows(sheet.get());

    const RECT expectedMine[] = {{0, 0, 200, 100}, {200, 0, 350, 100}};
    for (int i = 0; i < 2; ++i) {
        RECT r = childRect(mine[i]);
        EXPECT_TRUE(EqualRect(&r, &expectedMine[i])) << i << ": " << rectText(r);
    }
    const std::pair<HWND, RECT> unmoved[] = {{closedDialog, {100, 20, 250, 120}},
                                             {sheet->detailsWindow, {150, 0, 300, 80}},
                                             {theirs[0], {180, 10, 400, 90}}};
    for (const auto& [window, rect] : unmoved) {
        RECT r = childRect(window);
        EXPECT_TRUE(EqualRect(&r, &rect)) << rectText(r);
    }
}

TEST_F(WindowPacking, CollectedBoxesNameTheirRecordsInTopLeftOrder)
{
    makeClient(800, 600);
    auto sheet = newSheet();
    openWindows(sheet.get(), {{'D', {300, 50, 450, 150}},
                              {'D', {0, 50, 150, 150}},
                              {'L', {0, 0, 150, 40}},
                              {'L', {200, 200, 350, 300}},
                              {'N', {500, 0, 650, 40}}});
    int count = -1;
    PackBox* boxes = collectPackBoxes(sheet.get(), &count);
    ASSERT_TRUE(boxes);
    ASSERT_EQ(count, 5);
    struct Expected {
        int kind, index;
        LONG left, top;
    };
    const Expected expected[] = {{PACK_LIST, 0, 0, 0},
                                 {PACK_NOTES, 0, 500, 0},
                                 {PACK_DIALOG, 1, 0, 50},
                                 {PACK_DIALOG, 0, 300, 50},
                                 {PACK_LIST, 1, 200, 200}};
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const PackBox& b = boxes[i];
        EXPECT_EQ(b.kind, expected[i].kind);
        EXPECT_EQ(b.index, expected[i].index);
        EXPECT_EQ(b.rect.left, expected[i].left);
        EXPECT_EQ(b.rect.top, expected[i].top);
        EXPECT_TRUE(EqualRect(&b.rect, &b.previous));
        if (b.kind == PACK_DIALOG) {
            EXPECT_EQ(b.dialog, &sheet->dialogs[b.index]);
            EXPECT_EQ(b.window, sheet->dialogs[b.index].window);
            EXPECT_EQ(b.list, nullptr);
        } else if (b.kind == PACK_LIST) {
            EXPECT_EQ(b.list, &sheet->lists[b.index]);
            EXPECT_EQ(b.window, sheet->lists[b.index].window);
            EXPECT_EQ(b.dialog, nullptr);
        } else {
            EXPECT_EQ(b.window, sheet->notesWindow);
        }
    }
    free(boxes);
}

TEST_F(WindowPacking, PackingKeepsTheZOrder)
{
    makeClient(800, 600);
    auto sheet = newSheet();
    openWindows(sheet.get(), {{'D', {100, 100, 300, 200}}, {'L', {150, 150, 350, 250}}, {'D', {500, 300, 650, 400}}});
    auto order = [&] {
        std::vector<HWND> z;
        for (HWND w = GetWindow(client, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            z.push_back(w);
        return z;
    };
    std::vector<HWND> before = order();
    packWindows(sheet.get());
    EXPECT_EQ(order(), before);
    RECT r = childRect(sheet->dialogs[0].window);
    EXPECT_EQ(r.left, 100);   // the smallest left and top of the sheet's windows stay
    EXPECT_EQ(r.top, 100);
}

// Twelve dialog windows in a row, each 10 pixels right of the one before: packing stacks
// them one pass at a time and would need 13 passes; after 11 the last pass is applied.
TEST_F(WindowPacking, StopsAfterElevenPasses)
{
    makeClient(800, 600);
    auto sheet = newSheet();
    std::vector<Win> wins;
    for (int i = 0; i < 12; ++i)
        wins.push_back({'D', {i * 10, 0, i * 10 + 500, 30}});
    std::vector<HWND> windows = openWindows(sheet.get(), wins);
    packWindows(sheet.get());
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Window i ends at row 11 - i; window 1 has not yet slid back to the left edge.
        RECT want = {i == 1 ? 10 : 0, (11 - i) * 30, (i == 1 ? 10 : 0) + 500, (12 - i) * 30};
        RECT got = childRect(windows[i]);
        EXPECT_TRUE(EqualRect(&got, &want)) << rectText(got) << " expected " << rectText(want);
    }
    // Packing again finishes the work.
    packWindows(sheet.get());
    RECT got = childRect(windows[1]);
    EXPECT_EQ(got.left, 0);
    EXPECT_EQ(got.top, 300);
}

}   // namespace
