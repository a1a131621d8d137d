/*
 * Drives the Associated Files dialog from a script and checks what it leaves in the sheet and the
 * settings. A test queues answers for the file dialog, describes the expected dialogs and presses
 * on a DialogSeam, and then calls editAssociatedFiles; inspect steps look at the live dialog
 * between presses. The script must be complete before that call. The file dialog is replaced
 * through fileDialogHook, whose function uses up the queued answers in order and records the names
 * it was offered. Afterwards the sheet's set of names and its change flag show whether the edit
 * was taken over.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/sheets/associatedfilesdialog.h"

namespace {

using Names = std::vector<std::string>;

// One answer of the stand-in file dialog: the buffer it fills and the file-name offset;
// an empty buffer cancels.
struct DialogAnswer {
    std::string buffer;
    int offset = 0;
};
// Taken from the front, one per opened file dialog; TearDown reports answers that were not used.
std::deque<DialogAnswer> answers;
std::vector<std::string> proposedNames;

// Takes the place of the Windows file dialog. With no answer queued it records a failure and
// cancels, so an unexpected dialog does not wait for a user.
BOOL answerFileDialog(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    *error = 0;
    // Read before the answer overwrites the same buffer: on entry lpstrFile holds the name being
    // proposed.
    proposedNames.push_back(ofn->lpstrFile);
    if (answers.empty()) {
        ADD_FAILURE() << "file dialog not expected";
        return FALSE;
    }
    DialogAnswer a = answers.front();
    answers.pop_front();
    // An answer too large for the caller's buffer acts as a cancel instead of running past its
    // end.
    if (a.buffer.empty() || a.buffer.size() > ofn->nMaxFile)
        return FALSE;
    // Copied by length, because an answer with several names has null characters between its
    // parts.
    memcpy(ofn->lpstrFile, a.buffer.data(), a.buffer.size());
    ofn->nFileOffset = (WORD)a.offset;
    return TRUE;
}

// The multiple-selection answer: the folder, then the names.
void chooseInFolder(const std::string& folder, const Names& names)
{
    // Follows the Windows layout: the folder, a null, the names with a null after each, and a
    // closing null. For the folder "C:\S" and the name "a.chr" the offset is 5, just behind the
    // folder's null, and the buffer is 12 characters long.
    DialogAnswer a;
    a.buffer = folder + '\0';
    a.offset = (int)a.buffer.size();
    for (const std::string& name : names)
        a.buffer += name + '\0';
    a.buffer += '\0';
    answers.push_back(a);
}

// The answer naming one file.
void chooseFile(const std::string& path)
{
    // The offset points behind the last backslash: 5 for "C:\S\a.chr". The character before it is
    // a backslash and not a null, which tells this form from the one with a separate folder.
    answers.push_back({path + std::string(2, '\0'), (int)path.find_last_of('\\') + 1});
}

// A character sheet in folder S of the sandbox with three associated files, one of
// them missing; beside S stand a look-alike folder Sx and another folder.
class AssociatedFiles : public testing::Test {
protected:
    void SetUp() override
    {
        savedHook = fileDialogHook;
        fileDialogHook = answerFileDialog;
        answers.clear();
        proposedNames.clear();
        savedPrint = appPreferences.printAssociatedFiles;
        appPreferences.printAssociatedFiles = 1;
        char dir[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof dir, dir);
        savedDirectory = dir;
        for (const char* name :
             {"S\\hero.chr", "S\\a.chr", "S\\new.chr", "S\\sub\\b.chr", "S\\sub\\e.chr", "Sx\\d.chr", "other\\c.chr"})
            folder().write(name, "sheet");
        // calloc clears the fields, so pointers not set here start as null. The fixture holds the
        // sheet until TearDown passes it to freeSheet.
        sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        sheet->tag = liveSheetTag;
        sheet->kind = FILE_CHARSHEET;
        ASSERT_EQ(initNewSheet(sheet), 1);
        // The sheet's own path makes S the folder to which the names in the set are relative.
        snprintf(sheet->path, sizeof sheet->path, "%s", folder().file("S\\hero.chr").c_str());
        snprintf(sheet->name, sizeof sheet->name, "hero.chr");
        sheet->assocFiles = new AssocFileMap;
        // The names go in unsorted, while the rows expected later are sorted. No file was written
        // for gone.chr.
        for (const char* name : {"sub\\b.chr", "gone.chr", "a.chr"})
            (*sheet->assocFiles)[name] = name;
    }
    void TearDown() override
    {
        freeSheet(sheet);
        fileDialogHook = savedHook;
        appPreferences.printAssociatedFiles = savedPrint;
        SetCurrentDirectoryA(savedDirectory.c_str());
        // A leftover answer means that fewer file dialogs were opened than the test foresaw.
        EXPECT_TRUE(answers.empty()) << "file dialog answers left over";
    }

    TempFolder& folder() { return sandbox.folder(); }
    std::string path(const char* name) { return folder().file(name); }
    // Keeps the order of the set, so comparisons check the sorting along with the content.
    Names sheetNames() const
    {
        Names names;
        for (const auto& entry : *sheet->assocFiles)
            names.push_back(entry.first);
        return names;
    }
    bool modified() const { return (sheet->flags & SHEET_CHANGED) != 0; }
    std::string storedPrintSetting()
    {
        HKEY key = openSettingsKey();
        char value[16] = "";
        readSettingString(key, setting::printAssociatedFiles.section, setting::printAssociatedFiles.name, "<none>",
                          value, sizeof value);
        closeSettingsKey(key);
        return value;
    }

    SettingsSandbox sandbox;
    Sheet* sheet = nullptr;
    FileDialogHook savedHook = nullptr;
    int savedPrint = 1;
    std::string savedDirectory;
};

HWND listOf(HWND dlg) { return findControl(dlg, IDC_ASSOC_LIST); }
Names rows(HWND dlg) { return listRows(listOf(dlg)); }
// LB_GETCURSEL gives -1 when no row is selected, so a caller that indexes rows with the result
// needs a selection.
int selectedRow(HWND dlg) { return (int)SendMessageA(listOf(dlg), LB_GETCURSEL, 0, 0); }

// Each row's existence mark: '1' the file existed when the row was made, '0' not.
std::string marks(HWND dlg)
{
    std::string out;
    int n = (int)SendMessageA(listOf(dlg), LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++)
        out += SendMessageA(listOf(dlg), LB_GETITEMDATA, i, 0) ? '1' : '0';
    return out;
}

// Draws the row as the list box would, unselected, into the canvas at (0, 0).
void drawRow(HWND dlg, int row, MemoryCanvas& canvas, int width, int height)
{
    // An owner-drawn list box leaves painting to its parent, so the message goes to the dialog.
    // Fields not set here stay 0, among them itemState.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = IDC_ASSOC_LIST;
    item.itemID = (UINT)row;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = listOf(dlg);
    item.hDC = canvas.dc();
    item.rcItem = {0, 0, width, height};
    // A real list box sends the row's data along too; here that is the existence mark.
    item.itemData = (ULONG_PTR)SendMessageA(listOf(dlg), LB_GETITEMDATA, row, 0);
    SendMessageA(dlg, WM_DRAWITEM, IDC_ASSOC_LIST, (LPARAM)&item);
}

// Counts exact matches in the columns from fromX up to but not including toX; the comparison adds
// 1 or 0.
int countPixels(const MemoryCanvas& canvas, int fromX, int toX, int height, COLORREF colour)
{
    int n = 0;
    for (int y = 0; y < height; y++)
        for (int x = fromX; x < toX; x++)
            n += canvas.pixel(x, y) == colour;
    return n;
}

}   // namespace

TEST_F(AssociatedFiles, OpensWithTheSortedFilesTheirExistenceAndThePrintSetting)
{
    for (int print : {1, 0}) {
        appPreferences.printAssociatedFiles = print;
        DialogSeam seam;
        seam.expect("ASSOCIATEDFILES")
            .inspect([&](HWND dlg) {
                EXPECT_EQ(rows(dlg), (Names{"a.chr", "gone.chr", "sub\\b.chr"}));
                EXPECT_EQ(marks(dlg), "101");
                EXPECT_EQ(selectedRow(dlg), 0);
                EXPECT_EQ(isChecked(dlg, IDC_ASSOC_PRINT), print == 1);
                // A row holds a line of the list's text.
                HDC dc = GetDC(listOf(dlg));
                // A fresh DC has the system font selected, so the list's font must go in before
                // measuring, and the old one back before the release.
                HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(listOf(dlg), WM_GETFONT, 0, 0));
                TEXTMETRICA metrics{};
                GetTextMetricsA(dc, &metrics);
                SelectObject(dc, old);
                ReleaseDC(listOf(dlg), dc);
                EXPECT_GE(SendMessageA(listOf(dlg), LB_GETITEMHEIGHT, 0, 0), metrics.tmHeight);
            })
            .press(IDCANCEL);
        EXPECT_EQ(editAssociatedFiles(nullptr, sheet), IDCANCEL);
    }
}

TEST_F(AssociatedFiles, RowsAreDrawnShortenedAndMissingFilesGrey)
{
    // Sorts between "a.chr" and "gone.chr" and so takes row 1. It counts as missing and is drawn
    // grey as well.
    std::string deep = "C:\\first\\second\\third\\fourth\\fifth\\sixth\\seventh\\eighth\\zz.chr";
    (*sheet->assocFiles)[deep] = deep;
    COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    COLORREF black = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF white = RGB(255, 255, 255);   // the canvas before drawing
    // Under a colour scheme with one colour for both, the counts could not tell a missing file
    // from a present one.
    ASSERT_NE(grey, black);
    DialogSeam seam;
    seam.expect("ASSOCIATEDFILES")
        .inspect([&](HWND dlg) {
            ASSERT_EQ(rows(dlg), (Names{"a.chr", deep, "gone.chr", "sub\\b.chr"}));
            struct Case {
                int row;
                bool grey;
            } cases[] = {{0, false}, {2, true}, {3, false}};
            for (const Case& c : cases) {
                MemoryCanvas canvas(200, 16);
                drawRow(dlg, c.row, canvas, 200, 16);
                EXPECT_EQ(countPixels(canvas, 0, 200, 16, grey) > 0, c.grey) << "row " << c.row;
                EXPECT_EQ(countPixels(canvas, 0, 200, 16, black) > 0, !c.grey) << "row " << c.row;
            }
            // Drawn in full the deep path would run far past a narrow row.
            MemoryCanvas canvas(600, 16);
            // The row is 150 wide on a canvas of 600, so the 450 by 16 pixels to its right must
            // keep the canvas colour.
            drawRow(dlg, 1, canvas, 150, 16);
            EXPECT_GT(countPixels(canvas, 0, 150, 16, grey), 0);
            EXPECT_EQ(countPixels(canvas, 150, 600, 16, white), 450 * 16);
        })
        .press(IDCANCEL);
    editAssociatedFiles(nullptr, sheet);
}

TEST_F(AssociatedFiles, AddStoresNamesInTheSheetsFolderRelativeAndKeepsOneOfEach)
{
    chooseInFolder(path("S"), {"a.chr", "new.chr"});
    // Chosen from the sandbox root, files in S become relative, and S\new.chr turns into the
    // new.chr already listed. Sx\d.chr begins with the same letter but lies outside S, so it keeps
    // its full path, as does other\c.chr. Four rows and three new ones give the 7 below.
    chooseInFolder(folder().path(), {"Sx\\d.chr", "other\\c.chr", "S\\sub\\e.chr", "S\\new.chr"});
    DialogSeam seam;
    seam.expect("ASSOCIATEDFILES")
        .press(IDC_ASSOC_ADD)
        .inspect([&](HWND dlg) {
            EXPECT_EQ(rows(dlg), (Names{"a.chr", "gone.chr", "new.chr", "sub\\b.chr"}));
            EXPECT_EQ(rows(dlg)[selectedRow(dlg)], "new.chr");
        })
        .press(IDC_ASSOC_ADD)
        .inspect([&](HWND dlg) {
            // Rows stay sorted; only the missing file is marked so.
            Names shown = rows(dlg);
            // Where the two full paths sort depends on the sandbox's location, so the marks are
            // built from the rows found.
            std::string expectedMarks;
            for (const std::string& row : shown)
                expectedMarks += row == "gone.chr" ? '0' : '1';
            EXPECT_EQ(shown.size(), 7u);
            EXPECT_EQ(marks(dlg), expectedMarks);
        })
        .press(IDOK);
    EXPECT_EQ(editAssociatedFiles(nullptr, sheet), IDOK);
    Names expected = {path("other\\c.chr"), path("Sx\\d.chr"), "a.chr", "gone.chr", "new.chr",
                      "sub\\b.chr",         "sub\\e.chr"};
    Names got = sheetNames();
    // The places of the full paths are not known beforehand, so the expected names are sorted with
    // lstrcmpiA, the order the set must follow.
    std::sort(expected.begin(), expected.end(), [](auto& x, auto& y) { return lstrcmpiA(x.c_str(), y.c_str()) < 0; });
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(modified());
}

TEST_F(AssociatedFiles, AddingOnlyListedFilesChangesNothing)
{
    // "A.CHR" differs from the listed name in case alone and counts as the same file. OK must then
    // leave the sheet unmarked.
    chooseInFolder(path("S"), {"a.chr", "A.CHR"});
    DialogSeam seam;
    seam.expect("ASSOCIATEDFILES")
        .press(IDC_ASSOC_ADD)
        .inspect([&](HWND dlg) { EXPECT_EQ(rows(dlg).size(), 3u); })
        .press(IDOK);
    editAssociatedFiles(nullptr, sheet);
    EXPECT_EQ(sheetNames(), (Names{"a.chr", "gone.chr", "sub\\b.chr"}));
    EXPECT_FALSE(modified());
}

TEST_F(AssociatedFiles, AddingAListFileAddsItsSheetsAndReportsMissingOnesOnce)
{
    // The list names one sheet already present, two new ones and two that do not exist. The
    // missing ones are left out and share a single message.
    folder().write("S\\party.clist", "?Character List\na.chr\nnew.chr\nsub\\e.chr\nnope1.chr\nnope2.chr\n");
    chooseFile(path("S\\party.clist"));
    DialogSeam seam;
    seam.expect("ASSOCIATEDFILES").press(IDC_ASSOC_ADD).press(IDOK);
    seam.expectMessage("One or more of the files referenced in " + path("S\\party.clist") + " cannot be found.")
        .press(IDOK);
    editAssociatedFiles(nullptr, sheet);
    EXPECT_EQ(sheetNames(), (Names{"a.chr", "gone.chr", "new.chr", "sub\\b.chr", "sub\\e.chr"}));
    EXPECT_EQ(seam.messages().size(), 1u);
}

TEST_F(AssociatedFiles, ChangingToAListedFileSaysAlreadyPresentAndChangesNothing)
{
    // Row 2 is sub\b.chr and a.chr already stands in row 0, so taking the answer would list a.chr
    // twice.
    chooseFile(path("S\\a.chr"));
    DialogSeam seam;
    seam.expect("ASSOCIATEDFILES")
        .selectList(IDC_ASSOC_LIST, 2)
        .press(IDC_ASSOC_CHANGE)
        .inspect([&](HWND dlg) {
            EXPECT_EQ(rows(dlg), (Names{"a.chr", "gone.chr", "sub\\b.chr"}));
            EXPECT_EQ(marks(dlg), "101");
        })
        .press(IDOK);
    seam.expectMessage("The file 'a.chr' is already present in the list.").press(IDOK);
    editAssociatedFiles(nullptr, sheet);
    EXPECT_EQ(seam.messages().at(0).title, "Already Present");
    // The file dialog was offered the name of the row being changed.
    EXPECT_EQ(proposedNames, (Names{"sub\\b.chr"}));
    EXPECT_EQ(sheetNames(), (Names{"a.chr", "gone.chr", "sub\\b.chr"}));
    EXPECT_FALSE(modified());
}

TEST_F(AssociatedFiles, ChangeReplacesTheRowInPlace)
{
    chooseFile(path("S\\sub\\e.chr"));
    DialogSeam seam;
    seam.expect("ASSOCIATEDFILES")
        .selectList(IDC_ASSOC_LIST, 1)
        .press(IDC_ASSOC_CHANGE)
        .inspect([&](HWND dlg) {
            // The changed row stays where it was, so the list is out of order until OK, after
            // which the sheet's set is sorted again. The mark is renewed too: sub\e.chr exists, so
            // row 1 goes from 0 to 1.
            EXPECT_EQ(rows(dlg), (Names{"a.chr", "sub\\e.chr", "sub\\b.chr"}));
            EXPECT_EQ(marks(dlg), "111");
            EXPECT_EQ(selectedRow(dlg), 1);
        })
        .press(IDOK);
    editAssociatedFiles(nullptr, sheet);
    EXPECT_EQ(proposedNames, (Names{"gone.chr"}));
    EXPECT_EQ(sheetNames(), (Names{"a.chr", "sub\\b.chr", "sub\\e.chr"}));
    EXPECT_TRUE(modified());
}

TEST_F(AssociatedFiles, ChangeToANewSpellingOfTheSameNameIsTaken)
{
    // The answer matches a.chr but for case, yet that match is the very row being changed, so it
    // must not be refused as already present. No row is selected first, since the dialog opens on
    // row 0.
    chooseFile(path("S\\A.CHR"));
    DialogSeam seam;
    seam.expect("ASSOCIATEDFILES")
        .press(IDC_ASSOC_CHANGE)
        .inspect([&](HWND dlg) {
            EXPECT_EQ(rows(dlg), (Names{"A.CHR", "gone.chr", "sub\\b.chr"}));
        })
        .press(IDOK);
    editAssociatedFiles(nullptr, sheet);
    EXPECT_EQ(sheetNames(), (Names{"A.CHR", "gone.chr", "sub\\b.chr"}));
}

TEST_F(AssociatedFiles, RemoveDropsTheCurrentRow)
{
    DialogSeam seam;
    seam.expect("ASSOCIATEDFILES")
        .selectList(IDC_ASSOC_LIST, 2)
        .press(IDC_ASSOC_REMOVE)
        .inspect([&](HWND dlg) {
            EXPECT_EQ(rows(dlg), (Names{"a.chr", "gone.chr"}));
            // Row 2 was the last one, so the selection moves up to the new last row.
            EXPECT_EQ(selectedRow(dlg), 1);
        })
        .press(IDOK);
    editAssociatedFiles(nullptr, sheet);
    EXPECT_EQ(sheetNames(), (Names{"a.chr", "gone.chr"}));
    EXPECT_TRUE(modified());
}

TEST_F(AssociatedFiles, CancelChangesNeitherTheSheetNorTheSetting)
{
    // Add, Remove and the check box are used before Cancel, so the dialog must keep its edits
    // apart from the sheet and the setting until OK.
    chooseInFolder(path("S"), {"new.chr"});
    DialogSeam seam;
    seam.expect("ASSOCIATEDFILES")
        .press(IDC_ASSOC_ADD)
        .press(IDC_ASSOC_REMOVE)
        .check(IDC_ASSOC_PRINT, false)
        .press(IDCANCEL);
    EXPECT_EQ(editAssociatedFiles(nullptr, sheet), IDCANCEL);
    EXPECT_EQ(sheetNames(), (Names{"a.chr", "gone.chr", "sub\\b.chr"}));
    EXPECT_FALSE(modified());
    EXPECT_EQ(storedPrintSetting(), "<none>");
    EXPECT_EQ(appPreferences.printAssociatedFiles, 1);
}

TEST_F(AssociatedFiles, PrintSettingIsStoredOnlyWhenChanged)
{
    struct Case {
        int before;
        bool checked;
        const char* stored;
    } cases[] = {{1, true, "<none>"}, {1, false, "0"}, {0, true, "1"}};
    for (const Case& c : cases) {
        HKEY key = openSettingsKey();
        deleteSetting(key, setting::printAssociatedFiles.section, setting::printAssociatedFiles.name);
        closeSettingsKey(key);
        appPreferences.printAssociatedFiles = c.before;
        DialogSeam seam;
        seam.expect("ASSOCIATEDFILES").check(IDC_ASSOC_PRINT, c.checked).press(IDOK);
        editAssociatedFiles(nullptr, sheet);
        EXPECT_EQ(storedPrintSetting(), c.stored) << c.before << " " << c.checked;
        EXPECT_EQ(appPreferences.printAssociatedFiles, c.checked ? 1 : 0);
        // The print setting belongs to the program and not to the sheet, so changing it must not
        // mark the sheet.
        EXPECT_FALSE(modified());
    }
}

TEST_F(AssociatedFiles, ASheetWithoutASetGetsOne)
{
    // The pointer is nulled after the delete because it is read again. The dialog must treat null
    // as an empty list and create the set on OK.
    delete sheet->assocFiles;
    sheet->assocFiles = nullptr;
    chooseInFolder(path("S"), {"new.chr"});
    DialogSeam seam;
    seam.expect("ASSOCIATEDFILES")
        .inspect([&](HWND dlg) { EXPECT_TRUE(rows(dlg).empty()); })
        .press(IDC_ASSOC_ADD)
        .press(IDOK);
    editAssociatedFiles(nullptr, sheet);
    ASSERT_NE(sheet->assocFiles, nullptr);
    EXPECT_EQ(sheetNames(), (Names{"new.chr"}));
    EXPECT_TRUE(modified());
}

TEST_F(AssociatedFiles, OpeningAMissingFileReportsItAndKeepsTheDialog)
{
    DialogSeam seam;
    seam.expect("ASSOCIATEDFILES")
        .selectList(IDC_ASSOC_LIST, 1)
        .press(IDC_ASSOC_OPEN)
        .inspect([&](HWND dlg) {
            // Sends the notification a double click in the list box would cause. It must act like
            // the Open button, hence the same message twice below.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_ASSOC_LIST, LBN_DBLCLK), (LPARAM)listOf(dlg));
        })
        .press(IDCANCEL);
    seam.expectMessage("The file 'gone.chr' does not exist.").press(IDOK);
    seam.expectMessage("The file 'gone.chr' does not exist.").press(IDOK);
    // IDCANCEL comes from the last press, so the dialog was still open after both messages.
    EXPECT_EQ(editAssociatedFiles(nullptr, sheet), IDCANCEL);
    EXPECT_EQ(seam.messages().at(0).title, "File Not Found");
}

TEST_F(AssociatedFiles, ButtonsWithoutARowDoNothing)
{
    // Without rows there is no selection. Change must then not open the file dialog, which the
    // empty proposedNames shows, and the script foresees no message from the other buttons.
    sheet->assocFiles->clear();
    DialogSeam seam;
    seam.expect("ASSOCIATEDFILES").press(IDC_ASSOC_CHANGE).press(IDC_ASSOC_REMOVE).press(IDC_ASSOC_OPEN).press(IDOK);
    editAssociatedFiles(nullptr, sheet);
    EXPECT_TRUE(proposedNames.empty());
    EXPECT_FALSE(modified());
}
