// Filtering and printing many sheets at once: the Multiple Character Sheet Filter and the
// group dialogs answered through the seam, over small sheets of two game systems in the
// source directory, with their output read back from the files written, the clipboard
// and the tests' PostScript printer.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "model/charsheettesting.h"
#include "model/filetypecache.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/settings.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/testprinter.h"
#include "windows/frame/wiring.h"
#include "windows/printing/multiplesheetrun.h"
#include "windows/printing/multiplesheetsdialog.h"
#include "windows/printing/printers.h"

namespace {

// Builds the smallest sheet these tests need. The values are strings within a quoted expression,
// so Ann is written as "\"Ann\"" in the file. Rank matters only to the sorting tests, hence its
// default.
std::string sheetText(const char* gameSystem, const char* name, const char* rank = "1")
{
    return std::string("\"Character Sheet file v. 1\"\ngamesystem ") + gameSystem + "\ndefine\n  var Name \"\\\"" +
           name + "\\\"\"\n  var Rank \"\\\"" + rank + "\\\"\"\nend\ndialog Main 100 80\nend\nend\n";
}

// Each sheet's name with the batch's count so far and size.
const char kNamesFilter[] =
    "@gamesystem Glasswater\r\n@description Names of the crew\r\n"
    "%Name% %getglobal(\"currentFile\")%/%getglobal(\"NFiles\")%\r\n";

std::string listText(HWND dlg, int id, int index)
{
    // LB_GETTEXT takes no buffer size, so a row has to fit MAX_PATH; the rows read here are bare
    // file names.
    char text[MAX_PATH] = "";
    SendDlgItemMessageA(dlg, id, LB_GETTEXT, index, (LPARAM)text);
    return text;
}

// Keeps the order of the list box, so comparing the result checks order as well as content. A
// missing list gives a count of zero or less and so no rows.
std::vector<std::string> listRows(HWND dlg, int id)
{
    std::vector<std::string> rows;
    int n = (int)SendDlgItemMessageA(dlg, id, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++)
        rows.push_back(listText(dlg, id, i));
    return rows;
}

// Selects a filter as a click would. LB_SETCURSEL sends the parent no notification, so
// LBN_SELCHANGE has to be sent by hand or the dialog would not learn of the change.
void chooseFilter(HWND dlg, const char* name)
{
    HWND list = GetDlgItem(dlg, IDC_MULTI_FILTERS);
    int at = (int)SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
    // A fatal assertion returns from this helper only; the calling script carries on with its next
    // step.
    ASSERT_GE(at, 0) << name;
    SendMessageA(list, LB_SETCURSEL, at, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_MULTI_FILTERS, LBN_SELCHANGE), (LPARAM)list);
}

bool runEnabled(HWND dlg) { return IsWindowEnabled(GetDlgItem(dlg, IDC_MULTI_RUN)) != 0; }
bool isChecked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

std::string windowText(HWND window)
{
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Gives an empty string when the clipboard can't be opened or holds no text, so the caller's
// comparison fails with a readable difference.
std::string clipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        // The text is copied before the unlock. The handle still belongs to the clipboard, so it
        // is unlocked but not freed.
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// The names in the folder, for the files a run leaves behind.
std::vector<std::string> folderFiles(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled in the first entry, so it is handled before the next one
    // is fetched. The order is the file system's, which is why the callers compare only the count.
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return names;
}

// The open and save dialogs of the runs: Select Files is given `chosen` (a folder and
// names), the save dialog `saveAs`; what the save dialog was offered is kept.
struct FileDialogs {
    // The first element is the folder and the rest are bare names. It must be filled before Select
    // Files opens, because the answer reads element 0.
    std::vector<std::string> chosen;
    // Left empty, the save dialog is answered as cancelled.
    std::string saveAs;
    std::string offered, defaultExtension, initialFolder, title;
    int saves = 0;
};
// The hook is a plain function without a context argument, so it reaches the running test's record
// through this pointer, which SetUp sets and TearDown clears.
FileDialogs* fileDialogs = nullptr;

// Takes the place of the common file dialogs: it fills in the structure as the system would and
// returns TRUE for OK or FALSE for Cancel.
BOOL answerFileDialog(OPENFILENAMEA* ofn, bool save, DWORD*)
{
    if (save) {
        fileDialogs->saves++;
        fileDialogs->offered = ofn->lpstrFile;
        fileDialogs->defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
        fileDialogs->initialFolder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
        fileDialogs->title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
        if (fileDialogs->saveAs.empty())
            return FALSE;
        lstrcpynA(ofn->lpstrFile, fileDialogs->saveAs.c_str(), (int)ofn->nMaxFile);
        // The offset of the bare name within the path: for C:\t\party.rtf the last backslash is at
        // 4, so the name starts at 5. Without a backslash, npos plus one wraps to 0, which is also
        // right.
        ofn->nFileOffset = (WORD)(fileDialogs->saveAs.find_last_of('\\') + 1);
        return TRUE;
    }
    // Several files: the folder, then each name, each ended by a zero, then one more.
    std::string block;
    for (const std::string& part : fileDialogs->chosen)
        block += part + '\0';
    block += '\0';
    // The block has zeros inside it, so it is copied by its size; a string copy would stop after
    // the folder.
    memcpy(ofn->lpstrFile, block.data(), block.size());
    // With several files the offset points past the zero that ends the folder. For the folder
    // C:\t, 4 characters long, the first name starts at 5.
    ofn->nFileOffset = (WORD)(fileDialogs->chosen[0].size() + 1);
    return TRUE;
}

// Gives each test a folder of four filters and four sheets, an owner window and answered file
// dialogs. Tests below rely on these eight files and on the four filters being listed, so adding
// one here changes their expected counts and rows.
class MultipleSheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        wireProgram();
        freeFileTypeCache();
        folder().write("names.flt", kNamesFilter);
        folder().write("sorted.flt", "@gamesystem Glasswater\r\n@sortexp Rank\r\n%Name%\r\n");
        // Differs from sorted.flt only by its sort order line, which turns the order from lowest
        // first to highest first.
        folder().write("sorted-down.flt", "@gamesystem Glasswater\r\n@sortexp Rank\r\n@sortorder 1\r\n%Name%\r\n");
        // This filter and rock.chr are the only files of the second game system; they provide the
        // mismatches.
        folder().write("stone.flt", "@gamesystem Stonefall\r\n%Name%\r\n");
        folder().write("ann.chr", sheetText("Glasswater", "Ann"));
        folder().write("bob.chr", sheetText("Glasswater", "Bob"));
        folder().write("cid.chr", sheetText("Glasswater", "Cid"));
        folder().write("rock.chr", sheetText("Stonefall", "Rock"));
        owner_ = CreateWindowA("STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // The record is set before the hook that dereferences it, and TearDown removes the two in
        // the opposite order.
        fileDialogs = &dialogs_;
        fileDialogHook = answerFileDialog;
    }
    void TearDown() override
    {
        fileDialogHook = nullptr;
        fileDialogs = nullptr;
        DestroyWindow(owner_);
        freeFileTypeCache();
    }
    TempFolder& folder() { return box_.folder(); }
    std::string file(const char* name) { return folder().file(name); }
    std::vector<std::string> files(std::initializer_list<const char*> names)
    {
        std::vector<std::string> paths;
        for (const char* name : names)
            paths.push_back(file(name));
        return paths;
    }
    // Chooses the files in Select Files (the list then holds them in that order).
    std::function<void(HWND)> selectFiles(std::initializer_list<const char*> names)
    {
        return [this, names](HWND dlg) {
            dialogs_.chosen = {folder().path()};
            for (const char* name : names)
                dialogs_.chosen.push_back(name);
            // The click is sent, not posted, so the Select Files answer is taken before this call
            // returns; the choice must be complete by then.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_MULTI_SELECT, BN_CLICKED), 0);
        };
    }

    CharsheetSandbox box_;
    // The test framework builds a new fixture object for each test, so choices and recorded values
    // start out empty every time.
    FileDialogs dialogs_;
    HWND owner_ = nullptr;
};

}   // namespace

TEST_F(MultipleSheets, RunWaitsForSheetsAFilterAndWhatTheOutputNeeds)
{
    std::vector<std::string> sheets = files({"ann.chr"});
    DialogSeam seam;
    seam.expect("MULTIPLEFILTER")
        .inspect([](HWND dlg) {
            struct Step {
                const char* what;
                std::function<void(HWND)> act;
                bool runnable;
            };
            // CheckDlgButton changes the button without notifying the dialog, so the click is sent
            // as well. The helper returns an action, which lets the table below hold steps that
            // run later.
            auto click = [](int id) {
                return [id](HWND d) {
                    CheckDlgButton(d, id, BST_CHECKED);
                    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(d, id));
                };
            };
            auto type = [](int id, const char* text) {
                return [id, text](HWND d) {
                    SetDlgItemTextA(d, id, text);
                    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), (LPARAM)GetDlgItem(d, id));
                };
            };
            // An index of -1 clears the selection; as in chooseFilter, the dialog has to be told.
            auto noFilter = [](HWND d) {
                SendDlgItemMessageA(d, IDC_MULTI_FILTERS, LB_SETCURSEL, (WPARAM)-1, 0);
                SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_MULTI_FILTERS, LBN_SELCHANGE), 0);
            };
            // The steps build on one another, so their order matters. Copy is runnable before any
            // step has picked a filter and not once the selection is cleared, so the dialog must
            // open with a filter selected.
            const Step steps[] = {
                {"single file without a name", click(IDC_MULTI_SINGLE_FILE), false},
                {"single file with a name", type(IDC_MULTI_FILE_NAME, "out.txt"), true},
                {"one file per sheet without an extension", click(IDC_MULTI_MULTIPLE), false},
                {"one file per sheet with an extension", type(IDC_MULTI_EXTENSION, "txt"), true},
                {"copy", click(IDC_MULTI_COPY), true},
                {"copy without a filter", noFilter, false},
                {"copy with a filter", [](HWND d) { chooseFilter(d, "names.flt"); }, true},
                {"print without a filter", [&](HWND d) { click(IDC_MULTI_PRINT_FILTER)(d), noFilter(d); }, false},
                {"no sheets",
                 [](HWND d) {
                     // The step before cleared the filter. Choosing one again leaves the empty
                     // sheet list as the only reason for Run to be disabled.
                     chooseFilter(d, "names.flt");
                     SendDlgItemMessageA(d, IDC_MULTI_FILES, LB_SETCURSEL, 0, 0);
                     SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_MULTI_REMOVE, BN_CLICKED), 0);
                 },
                 false},
            };
            for (const Step& step : steps) {
                step.act(dlg);
                EXPECT_EQ(runEnabled(dlg), step.runnable) << step.what;
            }
            // Only the single file's own controls are usable in its mode.
            click(IDC_MULTI_SINGLE_FILE)(dlg);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_MULTI_FILE_NAME)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_MULTI_EXTENSION)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_MULTI_SAME_PAGE)));
        })
        .press(IDCANCEL);
    // The dialog is modal: the whole script above plays inside this call, so it has to be complete
    // beforehand.
    runMultipleSheetsDialog(owner_, nullptr, &sheets);
}

// The filter sees the batch's size and how many sheets were done before each; a second
// run adds to the file, and the sheets the caller listed stay listed.
TEST_F(MultipleSheets, SingleFileGathersEverySheetInListOrderThenAppends)
{
    std::vector<std::string> sheets = files({"ann.chr", "bob.chr", "cid.chr"});
    // The count is of sheets already done, so it starts at 0 while the size stays at 3 throughout.
    const std::string once = "Ann 0/3\r\nBob 1/3\r\nCid 2/3\r\n";
    DialogSeam seam;
    seam.expect("MULTIPLEFILTER")
        .inspect([](HWND dlg) { chooseFilter(dlg, "names.flt"); })
        .check(IDC_MULTI_SINGLE_FILE)
        .setText(IDC_MULTI_FILE_NAME, file("crew.txt"))
        .press(IDC_MULTI_RUN)
        .inspect([&](HWND dlg) {
            // The first run has ticked Append by itself, which is what makes the second Run add to
            // the file instead of replacing it.
            EXPECT_EQ(folder().read("crew.txt"), once);
            EXPECT_TRUE(isChecked(dlg, IDC_MULTI_APPEND));
            EXPECT_EQ(listRows(dlg, IDC_MULTI_FILES), (std::vector<std::string>{"ann.chr", "bob.chr", "cid.chr"}));
            EXPECT_EQ(windowText(GetDlgItem(dlg, IDC_MULTI_STATUS)), "");
        })
        .press(IDC_MULTI_RUN)
        .press(IDCANCEL);
    runMultipleSheetsDialog(owner_, nullptr, &sheets);
    // The second run counts from 0/3 again, so the same three lines appear twice.
    EXPECT_EQ(folder().read("crew.txt"), once + once);
    // Nothing of the run is left beside the output.
    std::vector<std::string> left = folderFiles(folder().path());
    // The eight files of SetUp plus crew.txt; a leftover working file would make ten.
    EXPECT_EQ(left.size(), 9u) << ::testing::PrintToString(left);
}

TEST_F(MultipleSheets, AnOutputThatIsOneOfTheSheetsIsRefusedAndTheSheetKept)
{
    std::vector<std::string> sheets = files({"ann.chr", "bob.chr"});
    const std::string bob = folder().read("bob.chr");
    DialogSeam seam;
    // The name is typed in capitals, so the check against the listed sheets has to ignore case as
    // the file system does. Append stays unticked after the refusal, unlike after a successful
    // run.
    seam.expect("MULTIPLEFILTER")
        .inspect([](HWND dlg) { chooseFilter(dlg, "names.flt"); })
        .check(IDC_MULTI_SINGLE_FILE)
        .setText(IDC_MULTI_FILE_NAME, file("BOB.CHR"))
        .press(IDC_MULTI_RUN)
        .inspect([](HWND dlg) { EXPECT_FALSE(isChecked(dlg, IDC_MULTI_APPEND)); })
        .press(IDCANCEL);
    // This box appears during the Run press above, although it is scripted after the dialog's last
    // step: messages are matched apart from the dialog's own steps.
    seam.expectMessage("is one of the character sheets being filtered").press(IDOK);
    runMultipleSheetsDialog(owner_, nullptr, &sheets);
    EXPECT_EQ(folder().read("bob.chr"), bob);
    // Still the eight files of SetUp, so the refused run left no output or working file.
    EXPECT_EQ(folderFiles(folder().path()).size(), 8u);
}

// Sheets the user chose leave the list once done, so the next run takes those left over.
TEST_F(MultipleSheets, ASheetOfAnotherGameSystemAnsweredNoEndsTheRunWithANote)
{
    DialogSeam seam;
    seam.expect("MULTIPLEFILTER")
        .inspect(selectFiles({"ann.chr", "rock.chr", "cid.chr"}))
        .inspect([](HWND dlg) {
            // Sheets of two game systems list every filter.
            EXPECT_EQ(listRows(dlg, IDC_MULTI_FILTERS),
                      (std::vector<std::string>{"names.flt", "sorted.flt", "sorted-down.flt", "stone.flt"}));
            chooseFilter(dlg, "names.flt");
        })
        .check(IDC_MULTI_SINGLE_FILE)
        .setText(IDC_MULTI_FILE_NAME, file("crew.txt"))
        .press(IDC_MULTI_RUN)
        .inspect([&](HWND dlg) {
            // Answering No to rock.chr ended the run before cid.chr. Ann was done and has left the
            // list, while the other two wait for the next Run.
            EXPECT_EQ(folder().read("crew.txt"), "Ann 0/3\r\n");
            EXPECT_EQ(listRows(dlg, IDC_MULTI_FILES), (std::vector<std::string>{"rock.chr", "cid.chr"}));
        })
        .press(IDC_MULTI_RUN)
        .inspect([&](HWND dlg) { EXPECT_EQ(listRows(dlg, IDC_MULTI_FILES), std::vector<std::string>{"rock.chr"}); })
        .press(IDCANCEL);
    // The first run is answered No and stops there; the second is answered Yes, which passes over
    // rock.chr and goes on to cid.chr. Both end with the note, because a sheet was left undone
    // each time.
    seam.expectMessage("The file rock.chr is incompatible with the selected filter.").press(IDNO);
    seam.expectMessage("Some character sheets were not processed.").press(IDOK);
    seam.expectMessage("The file rock.chr is incompatible with the selected filter.").press(IDYES);
    seam.expectMessage("Some character sheets were not processed.").press(IDOK);
    runMultipleSheetsDialog(owner_, nullptr, nullptr);
    // The second batch has two sheets, so Cid's size is 2. Its count is 0 because the skipped
    // rock.chr does not count as done.
    EXPECT_EQ(folder().read("crew.txt"), "Ann 0/3\r\nCid 0/2\r\n");
    EXPECT_EQ(seam.messages()[0].title, "Incompatible File");
    EXPECT_EQ(seam.messages()[1].title, "Note");
}

TEST_F(MultipleSheets, CloseDuringARunStopsBeforeTheNextSheetWithoutANote)
{
    std::vector<std::string> sheets = files({"ann.chr", "rock.chr", "cid.chr"});
    // Kept from the dialog's own step, because the step in the message box below is handed the
    // box's window instead.
    HWND dialog = nullptr;
    DialogSeam seam;
    seam.expect("MULTIPLEFILTER")
        .inspect([&](HWND dlg) {
            dialog = dlg;
            chooseFilter(dlg, "names.flt");
        })
        .check(IDC_MULTI_COPY)
        .press(IDC_MULTI_RUN)
        .inspect([](HWND dlg) { EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_MULTI_RUN))); })
        .press(IDCANCEL);
    seam.expectMessage("rock.chr")
        .inspect([&](HWND box) {
            // While the run is on only Close is usable, and it asks the run to stop.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_MULTI_RUN)));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
            EXPECT_NE(windowText(GetDlgItem(dialog, IDC_MULTI_STATUS)).find("Processing rock.chr"), std::string::npos);
            // Posting leaves the request in the queue, to be handled by a later turn of a message
            // loop and not inside this callback while the box is still being answered.
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            (void)box;
        })
        .press(IDYES);
    // Held until the test ends, so it covers both the run's copy and the reading back.
    ClipboardLock lock;
    runMultipleSheetsDialog(owner_, nullptr, &sheets);
    // Yes alone would have gone on to cid.chr, so its absence shows that Close stopped the run.
    // The single message shows that no note about unprocessed sheets followed.
    EXPECT_EQ(clipboardText(), "Ann 0/3\r\n");
    EXPECT_EQ(seam.messages().size(), 1u);
}

TEST_F(MultipleSheets, OneFilePerSheetWritesBesideEachSheetButNeverOverTheSheet)
{
    std::vector<std::string> sheets = files({"ann.chr", "bob.chr"});
    DialogSeam seam;
    // The extension is given once without a dot and once with one, in capitals. The second names
    // the sheets themselves, so the run has to refuse it whatever the case.
    seam.expect("MULTIPLEFILTER")
        .inspect([](HWND dlg) { chooseFilter(dlg, "names.flt"); })
        .check(IDC_MULTI_MULTIPLE)
        .setText(IDC_MULTI_EXTENSION, "card")
        .press(IDC_MULTI_RUN)
        .setText(IDC_MULTI_EXTENSION, ".CHR")
        .press(IDC_MULTI_RUN)
        .press(IDCANCEL);
    // One refusal is scripted for two sheets: the run ends at the first, and the note follows.
    seam.expectMessage("would overwrite original. Use a different extension.").press(IDOK);
    seam.expectMessage("Some character sheets were not processed.").press(IDOK);
    const std::string ann = folder().read("ann.chr");
    runMultipleSheetsDialog(owner_, nullptr, &sheets);
    EXPECT_EQ(folder().read("ann.card"), "Ann 0/2\r\n");
    // Each sheet has its own file, yet the count runs on through the batch, so Bob is 1/2.
    EXPECT_EQ(folder().read("bob.card"), "Bob 1/2\r\n");
    EXPECT_EQ(folder().read("ann.chr"), ann);
}

// Sort values that both begin with a digit compare as numbers.
TEST_F(MultipleSheets, TheFiltersSortExpressionOrdersTheSheets)
{
    // The ranks tell number order from text order: as text, "10" and "100" would both come before
    // "9". The sheets are listed as 10, 9, 100, which is neither expected order.
    folder().write("ten.chr", sheetText("Glasswater", "Ten", "10"));
    folder().write("nine.chr", sheetText("Glasswater", "Nine", "9"));
    folder().write("hundred.chr", sheetText("Glasswater", "Hundred", "100"));
    std::vector<std::string> sheets = files({"ten.chr", "nine.chr", "hundred.chr"});
    struct Case {
        const char* filter;
        const char* expected;
    };
    const Case cases[] = {{"sorted.flt", "Nine\r\nTen\r\nHundred\r\n"},
                          {"sorted-down.flt", "Hundred\r\nTen\r\nNine\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // The cases share one output name, and the comparison is with the whole file, so the text
        // of the case before must be gone.
        DeleteFileA(file("sorted.txt").c_str());
        DialogSeam seam;
        seam.expect("MULTIPLEFILTER")
            .inspect([&](HWND dlg) { chooseFilter(dlg, c.filter); })
            .check(IDC_MULTI_SINGLE_FILE)
            .setText(IDC_MULTI_FILE_NAME, file("sorted.txt"))
            .press(IDC_MULTI_RUN)
            .press(IDCANCEL);
        runMultipleSheetsDialog(owner_, nullptr, &sheets);
        EXPECT_EQ(folder().read("sorted.txt"), c.expected);
    }
}

TEST(MultipleSheetItems, TextsBeginningWithDigitsSortAsNumbersAndEqualOnesKeepTheirOrder)
{
    char ten[] = "10", nine[] = "9", alpha[] = "b", beta[] = "B";
    std::vector<MultipleSheetItem> items(4);
    items[0].sortValue = makeStringValue(ten);
    items[1].sortValue = makeStringValue(nine);
    items[2].sortValue = makeStringValue(alpha);
    items[3].sortValue = makeStringValue(beta);
    // Records where each item stood before sorting, so the result can be read as a list of old
    // positions.
    for (int i = 0; i < 4; i++)
        items[i].index = i;
    std::vector<MultipleSheetItem> up = items;
    sortMultipleSheetItems(up, false);
    std::vector<int> order;
    for (const MultipleSheetItem& item : up)
        order.push_back(item.index);
    // 9 comes before 10 as a number. "b" and "B" count as equal and keep their places 2 and 3;
    // comparing bytes would put the capital first and give 3, 2.
    EXPECT_EQ(order, (std::vector<int>{1, 0, 2, 3}));
}

TEST_F(MultipleSheets, AFilterGivenByTheFrameOpensOnItPrintingOnTheSamePage)
{
    DialogSeam seam;
    seam.expect("MULTIPLEFILTER")
        .inspect([](HWND dlg) {
            EXPECT_TRUE(isChecked(dlg, IDC_MULTI_PRINT_FILTER));
            EXPECT_TRUE(isChecked(dlg, IDC_MULTI_SAME_PAGE));
            int selected = (int)SendDlgItemMessageA(dlg, IDC_MULTI_FILTERS, LB_GETCURSEL, 0, 0);
            EXPECT_EQ(listText(dlg, IDC_MULTI_FILTERS, selected), "sorted.flt");
            // No sheets are listed, so no game system narrows the choice and all four filters
            // appear.
            EXPECT_EQ(listRows(dlg, IDC_MULTI_FILTERS).size(), 4u);
        })
        .press(IDCANCEL);
    runMultipleSheetsDialog(owner_, file("sorted.flt").c_str(), nullptr);
}

// A group dialog's caption and button follow its output, and closing it keeps the
// output for the next Multiple Character Sheet Filter.
TEST_F(MultipleSheets, GroupDialogsFollowTheirOutputAndLeaveItForTheNextFilterDialog)
{
    std::vector<std::string> sheets = files({"ann.chr"});
    struct Case {
        // Also used below as the id of the button to look for, so the MULTI_ mode values have to
        // match the dialog's control ids.
        int mode;
        bool preview;
        const char* caption;
        const char* button;
    };
    const Case cases[] = {{MULTI_PRINT_FILTER, false, "Group Print", "&Print"},
                          {MULTI_PRINT_FILTER, true, "Group Print Preview", "&Preview"},
                          {MULTI_COPY, false, "Group Filter Copy", "&Copy"},
                          {MULTI_SINGLE_FILE, false, "Group Filter Save", "Sa&ve"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        DialogSeam seam;
        seam.expect("MULTIPLEPRINT")
            .inspect([&](HWND dlg) {
                EXPECT_EQ(windowText(dlg), c.caption);
                EXPECT_EQ(windowText(GetDlgItem(dlg, IDC_MULTI_RUN)), c.button);
                EXPECT_EQ(listRows(dlg, IDC_MULTI_FILES), std::vector<std::string>{"ann.chr"});
                EXPECT_TRUE(runEnabled(dlg));
            })
            .press(IDCANCEL);
        // The group dialog was closed with Cancel, and its output must still be the one ticked
        // when this second dialog opens.
        seam.expect("MULTIPLEFILTER").inspect([&](HWND dlg) { EXPECT_TRUE(isChecked(dlg, c.mode)); }).press(IDCANCEL);
        // Saving has an entry of its own, since it also takes the folder and file name to offer.
        if (c.mode == MULTI_SINGLE_FILE)
            runGroupFilterSave(owner_, sheets, nullptr, 1, nullptr, nullptr);
        else
            runGroupSheetsDialog(owner_, c.mode, sheets, c.preview, nullptr);
        runMultipleSheetsDialog(owner_, nullptr, nullptr);
    }
}

TEST_F(MultipleSheets, GroupSaveOffersTheNameAndTypeThenWritesEverySheetAndEnds)
{
    std::vector<std::string> sheets = files({"ann.chr", "bob.chr"});
    dialogs_.saveAs = file("party.rtf");
    DialogSeam seam;
    // There is no Cancel after Run: a group dialog closes by itself once its run succeeds, and the
    // call returns IDOK.
    seam.expect("MULTIPLEPRINT")
        .inspect([](HWND dlg) {
            int selected = (int)SendDlgItemMessageA(dlg, IDC_MULTI_FILTERS, LB_GETCURSEL, 0, 0);
            EXPECT_EQ(listText(dlg, IDC_MULTI_FILTERS, selected), "names.flt");
        })
        .press(IDC_MULTI_RUN);
    EXPECT_EQ(runGroupFilterSave(owner_, sheets, file("names.flt").c_str(), 3, folder().path().c_str(), "party.rtf"),
              IDOK);
    // The hook recorded these when the save dialog was asked for, before the chosen path replaced
    // the offered name in the same buffer.
    EXPECT_EQ(dialogs_.offered, "party.rtf");
    EXPECT_EQ(dialogs_.defaultExtension, "rtf");
    EXPECT_EQ(dialogs_.initialFolder, folder().path());
    EXPECT_EQ(dialogs_.title, "Save Filtered Text As");
    EXPECT_EQ(folder().read("party.rtf"), "Ann 0/2\r\nBob 1/2\r\n");
}

TEST_F(MultipleSheets, GroupCopyWithSheetsOfAnotherGameSystemAsksAboutEach)
{
    std::vector<std::string> sheets = files({"rock.chr", "ann.chr"});
    DialogSeam seam;
    seam.expect("MULTIPLEPRINT").inspect([](HWND dlg) { chooseFilter(dlg, "names.flt"); }).press(IDC_MULTI_RUN);
    // A group dialog words this question differently from the filter dialog and names the filter's
    // game system. Yes passes over the sheet and goes on to the next.
    seam.expectMessage("The file rock.chr does not use the same game system as the filter (Glasswater).").press(IDYES);
    seam.expectMessage("Some character sheets were not processed.").press(IDOK);
    ClipboardLock lock;
    runGroupSheetsDialog(owner_, MULTI_COPY, sheets, false, nullptr);
    // The skipped sheet still counts in the batch size but not among those done, so Ann is 0/2.
    EXPECT_EQ(clipboardText(), "Ann 0/2\r\n");
    EXPECT_EQ(seam.messages()[0].title, "Game System Mismatch");
}

class MultipleSheetsPrinting : public MultipleSheets {
protected:
    // As a member it is held from before SetUp until the fixture is destroyed, after TearDown.
    TestPrinterLock printerLock;
    void SetUp() override
    {
        // The base part comes first, because a skipped test still goes through TearDown, which
        // undoes it.
        MultipleSheets::SetUp();
        if (!installTestPrinter())
            GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
        // The answer is shared by all tests, so it is reset before the job's path is put in and
        // the hook that uses it is installed.
        printAnswer = PrintAnswer{};
        printAnswer.output = jobs_.file("job.ps");
        printDialogHook = answerPrintDialog;
    }
    void TearDown() override
    {
        printDialogHook = nullptr;
        MultipleSheets::TearDown();
    }
    // A folder apart from the sheets, so the print job does not appear among their files.
    TempFolder jobs_;
};

// Sheet by sheet each sheet starts a page of one document; on the same page the text of
// all of them is laid out together, after the preview when it is asked for.
TEST_F(MultipleSheetsPrinting, PrintThroughFilterPrintsOneDocumentAfterOnePrintDialog)
{
    std::vector<std::string> sheets = files({"ann.chr", "bob.chr", "cid.chr"});
    struct Case {
        bool samePage, preview;
        int pages;
    };
    // Three sheets on pages of their own make 3 pages; laid out together, their three short lines
    // fit on 1, with or without the preview.
    const Case cases[] = {{false, false, 3}, {true, false, 1}, {true, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.samePage) + std::to_string(c.preview));
        // Removes the job of the case before, so its pages can't be counted again if this case
        // prints nothing.
        DeleteFileA(printAnswer.output.c_str());
        printAnswer.shown = 0;
        DialogSeam seam;
        seam.expect("MULTIPLEFILTER")
            .inspect([](HWND dlg) { chooseFilter(dlg, "names.flt"); })
            .check(IDC_MULTI_PRINT_FILTER)
            .check(IDC_MULTI_SAME_PAGE, c.samePage)
            .check(IDC_MULTI_PREVIEW, c.preview)
            .press(IDC_MULTI_RUN)
            .press(IDCANCEL);
        // The preview is scripted only where it is asked for, and its Print button is what carries
        // the run on to the printer.
        if (c.preview)
            seam.expect("PrintPreview").press(IDC_PREVIEW_PRINT);
        runMultipleSheetsDialog(owner_, nullptr, &sheets);
        // One print dialog serves the whole batch; asking for each sheet would make this 3.
        EXPECT_EQ(printAnswer.shown, 1);
        EXPECT_EQ(countPostScriptPages(readWholeFile(printAnswer.output)), c.pages);
    }
}
