// The matchbox and matchlist of script dialogs, driven with the mouse messages a user's
// clicks produce: values exchanged between rows, names moved in from the pool, the
// script's arrays changed only when the dialog is confirmed.
#include <windows.h>

#include "script/scriptdialog.h"
#include "scripttestutil.h"
#include "support/windowdriver.h"
#include "windows/scriptdialogs/matchcontrols.h"

namespace {

// These numbers hold for scripts whose dialog starts with the matchbox, followed by the matchlist:
// each statement uses one number for its prompt and the next for its control.
constexpr int kBox = 101;    // after the matchbox's prompt
constexpr int kPool = 103;   // after the matchlist's prompt

MatchBox* boxOf(HWND dlg) { return MatchBox::fromWindow(GetDlgItem(dlg, kBox)); }

// Gives a point in the list's client coordinates, halfway down the row: a row from 16 to 32 gives
// y 24. The caller picks the column through x.
POINT rowPoint(HWND list, int row, int x)
{
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    return {x, (r.top + r.bottom) / 2};
}

// The messages are sent, not posted, so the window has handled both by the time this returns and
// the caller can check the outcome at once. Separate points allow a press on one row and a release
// on another.
void mouse(HWND window, POINT down, POINT up)
{
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
}

// A click on a matchbox cell.
void clickCell(HWND dlg, int row, bool left)
{
    HWND box = GetDlgItem(dlg, kBox);
    // An x of 2 lies in the names column; ten pixels past the left width is beyond the line
    // between the columns and lies in the values column.
    POINT p = rowPoint(box, row, left ? 2 : boxOf(dlg)->leftWidth() + 10);
    mouse(box, p, p);
}

// A click on the pool entry of that text.
void clickPool(HWND dlg, const char* text)
{
    HWND pool = GetDlgItem(dlg, kPool);
    // Starting from -1 searches the whole list. A missing text gives LB_ERR, which is negative and
    // is caught by the check below.
    int row = static_cast<int>(
        SendMessageA(pool, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
    // A failed assertion leaves only this helper; the inspector that called it carries on with its
    // next check.
    ASSERT_GE(row, 0) << text;
    POINT p = rowPoint(pool, row, 5);
    mouse(pool, p, p);
}

class MatchBoxTest : public testing::Test {
protected:
    int run(const std::string& text) { return runText(sheet, text); }
    std::string element(const char* name, int i, Sheet* in = nullptr)
    {
        Variable* v = findVariable((in ? in : sheet.sheet)->scriptContext, name);
        if (!v || v->kind != VAR_ARRAY || i >= v->count)
            return "<none>";
        std::string out;
        formatValueString(v->elements[i], out);
        return out;
    }
    std::string elements(const char* name, Sheet* in = nullptr)
    {
        std::string out;
        // Fixed at three, the length of the arrays in kArrays. An empty element leaves nothing
        // between its commas, as in "Ann,,Cid".
        for (int i = 0; i < 3; i++)
            out += (i ? "," : "") + element(name, i, in);
        return out;
    }
    ScriptSheet sheet;
    DialogSeam seam;
};

// The empty second name gives the pool a first empty row, at index 1.
const char kArrays[] = "array names[] = \"Ann\", \"\", \"Cid\"; array vals[] = \"one\", \"two\", \"three\"; ";
// The pool names are given out of order on purpose; the list is expected to show them sorted.
const char kDialog[] =
    "dialog r, \"Match\"; matchbox names, vals, \"Pairs\"; "
    "matchlist \"Pool\", \"Zed\", \"Bea\", \"Mo\"; end;";

TEST_F(MatchBoxTest, ExchangedValuesReachTheArraysOnlyOnOk)
{
    struct Case {
        int button;
        const char* values;
    } cases[] = {{IDOK, "three,two,one"}, {IDCANCEL, "one,two,three"}};
    // The same exchange is made twice and only the closing button differs, so the arrays can
    // differ only because of it.
    for (const Case& c : cases) {
        // Each round declares the arrays anew on its own sheet, so the second does not start from
        // values the first exchanged.
        ScriptSheet fresh;
        seam.expect("SCRIPTDIALOG")
            .inspect([](HWND dlg) {
                clickCell(dlg, 0, true);
                EXPECT_EQ(boxOf(dlg)->leftSelection(), 0);
                // The second click completes a pair: with name row 0 selected, clicking value row
                // 2 exchanges the values of rows 0 and 2, so one, two, three becomes three, two,
                // one. Both selections are then cleared and the names stay where they were.
                clickCell(dlg, 2, false);
                MatchBox* box = boxOf(dlg);
                EXPECT_EQ(box->valueText(0), "three");
                EXPECT_EQ(box->valueText(2), "one");
                EXPECT_EQ(box->leftSelection(), -1);
                EXPECT_EQ(box->rightSelection(), -1);
            })
            .press(c.button);
        ASSERT_EQ(runText(fresh, std::string(kArrays) + kDialog), 1);
        EXPECT_EQ(elements("vals", fresh), c.values);
        EXPECT_EQ(elements("names", fresh), "Ann,,Cid");
    }
}

TEST_F(MatchBoxTest, PressesThatDoNotPairUpOnlyMoveOrClearTheSelection)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            MatchBox* box = boxOf(dlg);
            clickCell(dlg, 0, true);
            // A second click in the same column moves the selection from row 0 to row 1 and
            // exchanges nothing.
            clickCell(dlg, 1, true);
            EXPECT_EQ(box->leftSelection(), 1);
            EXPECT_EQ(box->valueText(0), "one");
            // Pressed on one row, released on another: that press's selection goes.
            HWND list = GetDlgItem(dlg, kBox);
            // Had this been released on row 0, it would have paired with the name selected in row
            // 1. Ending on row 2 drops only the right selection, and the left one stays for a
            // later click.
            mouse(list, rowPoint(list, 0, box->leftWidth() + 10), rowPoint(list, 2, box->leftWidth() + 10));
            EXPECT_EQ(box->rightSelection(), -1);
            EXPECT_EQ(box->leftSelection(), 1);
            EXPECT_EQ(box->valueText(0), "one");
            EXPECT_EQ(box->valueText(2), "three");
        })
        .press(IDOK);
    ASSERT_EQ(run(std::string(kArrays) + kDialog), 1);
    EXPECT_EQ(elements("vals"), "one,two,three");
}

TEST_F(MatchBoxTest, PoolNamesFillTheSelectedOrFirstEmptyRow)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            MatchBox* box = boxOf(dlg);
            HWND pool = GetDlgItem(dlg, kPool);
            EXPECT_EQ(listRows(pool), (std::vector<std::string>{"Bea", "Mo", "Zed"}));
            clickPool(dlg, "Bea");   // no left selection: the first empty name
            EXPECT_EQ(box->nameText(1), "Bea");
            EXPECT_EQ(listRows(pool), (std::vector<std::string>{"Mo", "Zed"}));
            clickCell(dlg, 0, true);
            clickPool(dlg, "Zed");   // into the selected row; Ann goes back in order
            EXPECT_EQ(box->nameText(0), "Zed");
            EXPECT_EQ(listRows(pool), (std::vector<std::string>{"Ann", "Mo"}));
            EXPECT_EQ(box->leftSelection(), -1);
            clickPool(dlg, "Mo");   // nothing empty, nothing selected: told, nothing moves
            EXPECT_EQ(listRows(pool), (std::vector<std::string>{"Ann", "Mo"}));
            EXPECT_EQ(box->nameText(2), "Cid");
        })
        .press(IDOK);
    // The box appears while the dialog is still open, during the last pool click, so it has to be
    // announced before the run starts.
    seam.expectMessage("There are no more empty entries in the matching list.").press(IDOK);
    ASSERT_EQ(run(std::string(kArrays) + kDialog), 1);
    EXPECT_EQ(elements("names"), "Zed,Bea,Cid");
    EXPECT_EQ(seam.messages().back().title, "Select Matching List Item First");
}

TEST_F(MatchBoxTest, ManyRowsShowTenAndMakeRoomForTheScrollBar)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            HWND list = GetDlgItem(dlg, kBox);
            MatchBox* box = boxOf(dlg);
            ASSERT_EQ(box->rowCount(), 12);
            RECT r;
            GetWindowRect(list, &r);
            int line = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
            // Ten of the twelve rows are visible and 6 pixels are added to them: with rows 16 high
            // the window is 166 high.
            EXPECT_EQ(r.bottom - r.top, 10 * line + 6);
            // Both columns fit in the client area beside the scroll bar, inside the border.
            RECT client;
            GetClientRect(list, &client);
            // The width is extended by the horizontal scroll metric, while the bar itself takes
            // the vertical one off the client area. Where the two are equal they cancel out,
            // leaving both columns and 9 pixels.
            EXPECT_EQ(client.right, box->leftWidth() + box->rightWidth() + 9 + GetSystemMetrics(SM_CXHSCROLL) -
                                        GetSystemMetrics(SM_CXVSCROLL));
            EXPECT_GT(r.right - r.left, client.right + GetSystemMetrics(SM_CXVSCROLL));
        })
        .press(IDOK);
    // Sized arrays without values are enough here, as only the number of rows matters.
    ASSERT_EQ(run("array names[12]; array vals[12]; dialog r, \"T\"; matchbox names, vals, \"Pairs\"; end;"), 1);
}

TEST_F(MatchBoxTest, ArraysThatCannotBePairedAreRefused)
{
    struct Case {
        const char* script;
        const char* message;
        int result;   // of the run: a refused pair leaves the box empty, a missing array fails
    } cases[] = {
        {"var names = 1; array vals[] = 1; dialog r, \"T\"; matchbox names, vals, \"P\"; end;",
         "Matchbox requires two arrays.", 1},
        {"array names[] = 1, 2; array vals[] = 1; dialog r, \"T\"; matchbox names, vals, \"P\"; end;",
         "Matchbox requires two arrays of identical length.", 1},
        {"array vals[] = 1; dialog r, \"T\"; matchbox names, vals, \"P\"; end;",
         "Names array for matchbox does not exist.", 0},
        {"array names[] = 1; dialog r, \"T\"; matchbox names, vals, \"P\"; end;",
         "Values array for matchbox does not exist.", 0},
        {"dialog r, \"T\"; matchlist \"Pool\", \"a\"; end;", "Matchlist requires a matchbox in the same dialog.", 0},
        {"array names[] = 1; array vals[] = 1; dialog r, \"T\"; matchbox names, vals, \"P\"; "
         "matchlist \"A\", \"a\"; matchlist \"B\", \"b\"; end;",
         "Only one matchlist allowed per dialog.", 0},
    };
    for (const Case& c : cases) {
        ScriptSheet fresh;
        seam.expectMessage(c.message).press(IDOK);
        // With a result of 1 the dialog still opens after the message and has to be answered, with
        // no rows in its box. With 0 the script fails and no dialog is expected.
        if (c.result)
            seam.expect("SCRIPTDIALOG").inspect([](HWND dlg) { EXPECT_EQ(boxOf(dlg)->rowCount(), 0); }).press(IDOK);
        EXPECT_EQ(runText(fresh, c.script), c.result) << c.message;
    }
}

TEST_F(MatchBoxTest, RowsAreDrawnWithTheSelectedCellHighlighted)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            HWND list = GetDlgItem(dlg, kBox);
            MatchBox* box = boxOf(dlg);
            clickCell(dlg, 0, true);
            int line = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
            MemoryCanvas canvas(200, line);
            // The item state stays zero, so the highlight has to come from the selection the box
            // itself keeps and not from the state flags of the draw request.
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_LISTBOX;
            item.CtlID = kBox;
            item.itemID = 0;
            item.hwndItem = list;
            item.hDC = canvas.dc();
            item.rcItem = {0, 0, 200, line};
            // Owner-draw requests go to a control's parent, so this is sent to the dialog and not
            // to the list.
            SendMessageA(dlg, WM_DRAWITEM, kBox, reinterpret_cast<LPARAM>(&item));
            // The four pixels stand for the selected name cell, the unselected value cell beside
            // it, the line between the columns, and the line along the bottom of the row.
            EXPECT_EQ(canvas.pixel(1, 1), GetSysColor(COLOR_HIGHLIGHT));
            EXPECT_EQ(canvas.pixel(199, 1), GetSysColor(COLOR_WINDOW));
            EXPECT_EQ(canvas.pixel(box->leftWidth() + 4, 2), GetSysColor(COLOR_BTNSHADOW));
            EXPECT_EQ(canvas.pixel(150, line - 1), GetSysColor(COLOR_BTNSHADOW));
        })
        .press(IDCANCEL);
    ASSERT_EQ(run(std::string(kArrays) + kDialog), 1);
}

}   // namespace
