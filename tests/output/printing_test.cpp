// Printing for real: a PostScript printer is installed in the test prefix (Wine's
// PostScript driver with a small PPD of our own), the Print dialog is answered through
// its hook, and each job is written to a PostScript file whose pages are counted.
#include <gtest/gtest.h>

#include <windows.h>

#include <winspool.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/charsheetfile.h"
#include "model/datasheetload.h"
#include "model/gamesystem.h"
#include "model/gamesysteminfo.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/shellclasses.h"
#include "support/testprinter.h"
#include "support/windowdriver.h"
#include "windows/frame/wiring.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/printers.h"
#include "windows/printing/printhandover.h"
#include "windows/printing/printrun.h"
#include "windows/printing/textlayout.h"

namespace {

// A filter of our own: one-inch margins, 10-point Courier, and a text of numbered lines.
struct LinesFilter {
    // Builds the text and its page setup without a filter file, so a test picks its page count
    // through the number of lines.
    explicit LinesFilter(int lines)
    {
        // Margins are in twips, 1440 to the inch. The font size below uses the same unit, 200
        // twips for 10 points.
        filter.pageSetup.leftMargin = filter.pageSetup.rightMargin = 1440;
        filter.pageSetup.topMargin = filter.pageSetup.bottomMargin = 1440;
        strcpy(filter.pageSetup.text.faceName, "Courier New");
        filter.pageSetup.text.fontSize = 200;
        std::string body;
        for (int i = 1; i <= lines; i++)
            body += "Line " + std::to_string(i) + " of the listing\r\n";
        // The extra byte is for the closing zero, since the layout reads the block as a C string.
        // A movable block has to be locked for each access, here and in pagesOnPrinter.
        text = GlobalAlloc(GMEM_MOVEABLE, body.size() + 1);
        memcpy(GlobalLock(text), body.c_str(), body.size() + 1);
        GlobalUnlock(text);
    }
    ~LinesFilter()
    {
        // The text still belongs to this struct after printing: the tests pass the same handle to
        // runPrintJob several times and leave the freeing to this destructor.
        GlobalFree(text);
        freeTextProperties(&filter.pageSetup.text);
    }
    // Its pages on the test printer, counted by the layout engine alone.
    int pagesOnPrinter()
    {
        char message[256] = "";
        // Needs the default printer that SetUp remembers. Without a context the result is -1,
        // which fails the lower bounds the tests put on the page count.
        HDC dc = createPrinterDC(false, message, sizeof message);
        if (!dc)
            return -1;
        PageMetrics m{};
        readPageMetrics(dc, &m);
        // Turns the margins into a rectangle in the printer's own units, from the printable size
        // and the resolution of this context. The count holds for this printer only.
        RECT rect = filterTextRect(filter.pageSetup, m.printableWidth, m.printableHeight, m.resolutionX, m.resolutionY);
        auto* chars = static_cast<const char*>(GlobalLock(text));
        int pages = TextPages(chars, &filter.pageSetup.text, rect, false).count(dc);
        GlobalUnlock(text);
        DeleteDC(dc);
        return pages;
    }
    PrintFilter filter{};
    HGLOBAL text = nullptr;
};

// Points the program at a test printer and answers the Print dialog through a hook, so a whole job
// runs with no user. The tests steer the dialog through the global printAnswer and read back from
// it what was shown and proposed.
class PrintingTest : public ::testing::Test {
protected:
    TestPrinterLock printerLock;   // first, so that it is held before anything prints
    void SetUp() override
    {
        wireProgram();
        // The skip ends SetUp and leaves out the test body, but TearDown still runs and clears the
        // hook.
        if (!installTestPrinter())
            GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
        // printAnswer is global and counts how often the dialog was shown, so it has to be fresh
        // for each test before the output path is filled in.
        printAnswer = PrintAnswer{};
        printAnswer.output = folder.file("job.ps");
        printDialogHook = answerPrintDialog;
    }
    void TearDown() override { printDialogHook = nullptr; }
    int printedPages() { return countPostScriptPages(readWholeFile(printAnswer.output)); }

    TempFolder folder;
};

TEST_F(PrintingTest, FilterOutputPrintsEveryPageTheLayoutMakes)
{
    LinesFilter lines(150);
    // Counted by the layout alone before anything is printed, which gives a number to hold the
    // PostScript pages against.
    int expected = lines.pagesOnPrinter();
    ASSERT_GE(expected, 3);
    EXPECT_TRUE(runPrintJob(nullptr, nullptr, IDM_PRINT_FILTER, &lines.filter, lines.text, nullptr, nullptr, nullptr));
    EXPECT_EQ(printAnswer.shown, 1);
    EXPECT_EQ(printedPages(), expected);
    // The progress dialog must be gone and its global handle cleared once the job is over.
    EXPECT_EQ(printProgressDialog, nullptr);
}

TEST_F(PrintingTest, APageRangePrintsOnlyItsPages)
{
    LinesFilter lines(300);
    ASSERT_GE(lines.pagesOnPrinter(), 4);
    struct Case {
        WORD from, to;
        int pages;
    };
    // A 65535 at one end leaves just the page named at the other: 65535-3 prints page 3 and
    // 4-65535 prints page 4. A start of 0 counts as the first page, so 0-2 gives two pages. An end
    // past the last page is cut back to it: with 6 pages, 3-400 prints pages 3 to 6, which is 6 -
    // 2 = 4.
    const Case cases[] = {{2, 3, 2}, {65535, 3, 1}, {4, 65535, 1}, {0, 2, 2}, {3, 400, lines.pagesOnPrinter() - 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to));
        printAnswer.range = true;
        printAnswer.from = c.from;
        printAnswer.to = c.to;
        // Removes the output of the previous case. If a run wrote nothing, the old file would
        // otherwise be counted again.
        DeleteFileA(printAnswer.output.c_str());
        EXPECT_TRUE(
            runPrintJob(nullptr, nullptr, IDM_PRINT_FILTER, &lines.filter, lines.text, nullptr, nullptr, nullptr));
        EXPECT_EQ(printedPages(), c.pages);
    }
}

TEST_F(PrintingTest, AJobKeptInASlotPrintsSeveralRunsIntoOneDocument)
{
    LinesFilter lines(10);
    // The empty slot makes the first run show the dialog and store its job here. The second run
    // finds the job and goes on with it, so the dialog is shown once.
    PrintJob* job = nullptr;
    EXPECT_TRUE(runPrintJob(nullptr, nullptr, IDM_PRINT_FILTER, &lines.filter, lines.text, &job, nullptr, nullptr));
    EXPECT_TRUE(runPrintJob(nullptr, nullptr, IDM_PRINT_FILTER, &lines.filter, lines.text, &job, nullptr, nullptr));
    EXPECT_EQ(printAnswer.shown, 1);
    // Deleting the job finishes the document, so the pages are counted only after this. Ten lines
    // fit on one page, and each run starts a page of its own, which makes two.
    delete job;
    EXPECT_EQ(printedPages(), 2);
}

TEST_F(PrintingTest, TheChosenPrinterIsProposedNextTime)
{
    LinesFilter lines(5);
    // The remembered printer is only what the dialog proposes. The hook answers with the test
    // printer, so the job prints there and that printer becomes the next proposal.
    rememberPrinter("Some Other Printer", "winspool", "LPT1:");
    EXPECT_TRUE(runPrintJob(nullptr, nullptr, IDM_PRINT_FILTER, &lines.filter, lines.text, nullptr, nullptr, nullptr));
    EXPECT_EQ(printAnswer.proposedDevice, "Some Other Printer");
    EXPECT_EQ(defaultPrinter.device, kTestPrinterName);
    EXPECT_TRUE(runPrintJob(nullptr, nullptr, IDM_PRINT_FILTER, &lines.filter, lines.text, nullptr, nullptr, nullptr));
    EXPECT_EQ(printAnswer.proposedDevice, kTestPrinterName);
}

TEST_F(PrintingTest, ACancelledOrFailedPrintDialogPrintsNothing)
{
    LinesFilter lines(5);
    printAnswer.ok = false;
    EXPECT_FALSE(runPrintJob(nullptr, nullptr, IDM_PRINT_FILTER, &lines.filter, lines.text, nullptr, nullptr, nullptr));
    // readWholeFile returns this text when there is no file, so the cancelled job did not even
    // create its output.
    EXPECT_EQ(readWholeFile(printAnswer.output), "<missing>");

    DialogSeam seam;
    seam.expectMessage("Can't print (error 4098)").press(IDOK);
    // The dialog still answers no, but now with an error code. A plain cancel stays silent, while
    // an error is reported with its number.
    printAnswer.error = 4098;
    EXPECT_FALSE(runPrintJob(nullptr, nullptr, IDM_PRINT_FILTER, &lines.filter, lines.text, nullptr, nullptr, nullptr));
}

TEST_F(PrintingTest, WrongRequestsAreRefusedWithTheirMessage)
{
    LinesFilter lines(5);
    DialogSeam seam;
    // The answers are queued in the order of the two calls below: first text without a filter,
    // then a command that is not a print command.
    seam.expectMessage("No filter provided to print text.").press(IDOK);
    seam.expectMessage("Unexpected command").press(IDOK);
    EXPECT_FALSE(runPrintJob(nullptr, nullptr, IDM_PRINT_FILTER, nullptr, lines.text, nullptr, nullptr, nullptr));
    EXPECT_FALSE(runPrintJob(nullptr, nullptr, IDM_PAGE_SETUP, &lines.filter, lines.text, nullptr, nullptr, nullptr));
    // Both requests are turned down before the Print dialog appears.
    EXPECT_EQ(printAnswer.shown, 0);
}

TEST_F(PrintingTest, AFilterWithAnExtensionIsHandedToItsProgramInstead)
{
    // No program handles this extension: nothing prints, nothing is shown and no
    // temporary file stays behind.
    SettingsSandbox sandbox;
    LinesFilter lines(5);
    // The extension is what sends the output to another program in place of the printer. With no
    // program for it the call returns false, and the Print dialog stays away.
    strcpy(lines.filter.extension, ".zzqx");
    DialogSeam seam;
    EXPECT_FALSE(runPrintJob(nullptr, nullptr, IDM_PRINT_FILTER, &lines.filter, lines.text, nullptr, nullptr, nullptr));
    EXPECT_EQ(printAnswer.shown, 0);
    EXPECT_TRUE(seam.messages().empty());
    WIN32_FIND_DATAA found;
    // The search looks in the temp folder inside the sandbox. An invalid handle means that no file
    // matched, so the output written for the other program was removed again.
    HANDLE search = FindFirstFileA((sandbox.folder().path() + "\\temp\\*.zzqx").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

// Files in the folder matching the pattern.
int countFiles(const std::string& pattern)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    // No match and a missing folder both count as 0.
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        // A pattern such as "temp\*" also finds the entries "." and "..", which must not count as
        // files.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            count++;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

// Filters come with other people's game systems: an extension under which the output
// would run as a program, or be written outside the temporary folder, is refused aloud
// and nothing is written or started. A plain extension with a program of its own is
// handed over.
TEST_F(PrintingTest, AFilterExtensionThatWouldRunOrLeaveTheTemporaryFolderIsRefused)
{
    SettingsSandbox sandbox;
    ClassesKey classes = testClassesKey();
    LinesFilter lines(2);
    // Three groups: types that run when opened, with one in capitals to check that case does not
    // matter; names with a backslash that point into another folder; and malformed ones, which are
    // no leading dot, a dot alone, nine letters after the dot, and a space inside.
    for (const char* extension : {".bat", ".CMD", ".js", ".vbs", ".exe", ".hta", ".lnk", "..\\x.txt", ".t\\x", "txt",
                                  ".", ".abcdefghi", ".t x"}) {
        SCOPED_TRACE(extension);
        strcpy(lines.filter.extension, extension);
        // A new seam for each extension, so that the pending count below speaks for this extension
        // alone.
        DialogSeam seam;
        seam.expectMessage("cannot be handed to another program").press(IDOK);
        // The result is 1 for a refusal as well as for the successful handover further down, so it
        // says that the request was dealt with, not that anything was started. The message and the
        // file counts tell the two apart.
        EXPECT_EQ(printThroughApplication(nullptr, "open", &lines.filter, "echo started>started.txt\r\n"), 1);
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_EQ(countFiles(sandbox.folder().path() + "\\temp\\*"), 0);
        // The text would create started.txt if it ran as a batch file, and "..\x.txt" would land
        // next to the temp folder. Both end in .txt and would be counted here if they reached this
        // folder.
        EXPECT_EQ(countFiles(sandbox.folder().path() + "\\*.txt"), 0);
    }

    // The extension names a class, and that class holds the open command. The command writes the
    // path it is given into out.txt, which shows the test what was handed over.
    writeClassesValue(classes, ".rwtest", "RwTestOutput");
    writeClassesValue(classes, "RwTestOutput\\shell\\open\\command", echoInto(sandbox.folder(), "out.txt", "%1"));
    strcpy(lines.filter.extension, ".rwtest");
    DialogSeam seam;
    EXPECT_EQ(printThroughApplication(nullptr, "open", &lines.filter, "Line 1\r\n"), 1);
    // The other program runs on its own, so its output may come after the call has returned. The
    // class entries are removed only then, since the open command is found through them.
    std::string handed = waitForOutput(sandbox.folder(), "out.txt");
    deleteRegistryTree(classes.root, (classes.prefix + ".rwtest").c_str());
    deleteRegistryTree(classes.root, (classes.prefix + "RwTestOutput").c_str());
    // A search from position 0 that also answers 0 means "starts with". The handed file must lie
    // in the temp folder with a name beginning with qv, and end in the seven characters of the
    // extension.
    EXPECT_EQ(handed.rfind(sandbox.folder().path() + "\\temp\\qv", 0), 0u) << handed;
    EXPECT_EQ(handed.substr(handed.size() - 7), ".rwtest");
    EXPECT_TRUE(seam.messages().empty());
}

TEST_F(PrintingTest, PrinterContextsNeedADefaultPrinter)
{
    char message[256] = "";
    // With an empty name there is no printer to open. The function returns null and puts the
    // reason into the caller's buffer, and shows no message box itself.
    rememberPrinter("", "", "");
    EXPECT_EQ(createPrinterDC(false, message, sizeof message), nullptr);
    EXPECT_STREQ(message,
                 "No default printer has been selected. Make sure you select a default printer in your Settings.");

    rememberPrinter(kTestPrinterName, "winspool", "FILE:");
    // The first argument asks for landscape. Each successful call also refreshes
    // currentPageMetrics, so the width is the longer side here and the shorter one after the
    // portrait call below.
    HDC dc = createPrinterDC(true, message, sizeof message);
    ASSERT_NE(dc, nullptr);
    EXPECT_GT(currentPageMetrics.printableWidth, currentPageMetrics.printableHeight);
    DeleteDC(dc);
    dc = createPrinterDC(false, message, sizeof message);
    ASSERT_NE(dc, nullptr);
    EXPECT_LT(currentPageMetrics.printableWidth, currentPageMetrics.printableHeight);
    EXPECT_EQ(currentPageMetrics.resolutionX, 300);
    DeleteDC(dc);
}

// The sample character through its whole-character filter, as Print Through Filter
// does it.
TEST_F(PrintingTest, TheSampleCharacterPrintsThroughItsFilter)
{
    SettingsSandbox sandbox;
    // Drops whatever earlier tests have loaded, so the character is read against the sample game
    // systems alone. The same call at the end leaves nothing behind for later tests.
    freeGameSystems();
    // The samples are looked for under RW_SOURCE_DIR, or under the current directory when that is
    // not set.
    const char* root = getenv("RW_SOURCE_DIR");
    std::string samples = std::string(root ? root : ".") + "/samples";
    HKEY key = openSettingsKey();
    writeSettingInt(key, mainSettingsSection, "CopyrightDelay", 0);
    closeSettingsKey(key);
    sourceDirectory = samples;
    loadGameSystemInfoFiles();
    std::string path = samples + "/Glasswater/oskar-reedmarsh.chr";
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    snprintf(sheet->name, sizeof sheet->name, "oskar-reedmarsh.chr");
    snprintf(sheet->path, sizeof sheet->path, "%s", path.c_str());
    sheet->kind = FILE_CHARSHEET;
    sheet->io.handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_TRUE(readCharsheetFile(sheet));
    CloseHandle(sheet->io.handle);
    // The handle is closed, but the sheet is still used for filtering and printing. Clearing the
    // field keeps the closed handle from being used or closed again.
    sheet->io.handle = nullptr;

    std::string filterPath = samples + "/Glasswater/whole-character.flt";
    PrintFilter filter{};
    ASSERT_TRUE(loadFilter(sheet, filterPath.c_str(), &filter));
    // Runs the filter by hand to get the text that printing should lay out. The text belongs to
    // the test and is freed once its pages are counted.
    HGLOBAL text = runFilter(sheet, &filter, 0);
    ASSERT_NE(text, nullptr);
    char message[256] = "";
    HDC dc = createPrinterDC(false, message, sizeof message);
    ASSERT_NE(dc, nullptr);
    // Uses the metrics that createPrinterDC has just stored, so this must follow that call and
    // come before another context changes them.
    RECT rect = filterTextRect(filter.pageSetup, currentPageMetrics.printableWidth, currentPageMetrics.printableHeight,
                               currentPageMetrics.resolutionX, currentPageMetrics.resolutionY);
    int expected = TextPages(static_cast<const char*>(GlobalLock(text)), &filter.pageSetup.text, rect, false).count(dc);
    GlobalUnlock(text);
    DeleteDC(dc);
    GlobalFree(text);
    freeFilter(&filter);
    freeTextProperties(&filter.pageSetup.text);

    // Gets only the filter's path, with neither filter nor text, so runPrintJob has to load and
    // run the filter itself. Its page count must match the one worked out by hand above.
    EXPECT_TRUE(runPrintJob(nullptr, sheet, IDM_PRINT_FILTER, nullptr, nullptr, nullptr, filterPath.c_str(), nullptr));
    std::string postscript = readWholeFile(printAnswer.output);
    EXPECT_GE(expected, 1);
    EXPECT_EQ(countPostScriptPages(postscript), expected);
    // The document title comes from the sheet's name, not from its path.
    EXPECT_NE(postscript.find("%%Title: oskar-reedmarsh.chr"), std::string::npos);
    freeSheet(sheet);
    freeGameSystems();
    clearNotFoundDataSheets();
}

// Forms of 3 by 2 inches on letter paper at 300 dpi without margins: five down, then
// the next column; a new sheet of paper only when no further column fits.
TEST(PrintJobForms, FormsFillThePaperDownFirstThenAcross)
{
    PrintJob job(nullptr);
    // Form sizes are in printer dots: 3 inches x 300 = 900 across, and 2 x 300 = 600 down.
    job.formWidth = 900;
    job.formHeight = 600;
    // Resolution, then the printable area of 2400 by 3000 dots, the whole paper of 2550 by 3300,
    // and the unprintable edges of 75 and 150. The area explains the places: 3000 / 600 = 5 forms
    // down, and 2400 / 900 leaves room for 2 columns, so 10 forms fill a sheet.
    PageMetrics letter{300, 300, 2400, 3000, 2550, 3300, 75, 150};
    std::vector<std::pair<int, int>> places;
    int pagesEnded = 0;
    for (int form = 0; form < 11; form++) {
        // The order matters: setPageOrigin gives the place of the current form, and endFormOrPage
        // then moves on to the next. Reading formX and formY after the second call would give the
        // following form's place.
        job.setPageOrigin(letter);
        places.push_back({job.formX, job.formY});
        bool open = job.paperOpen;
        job.endFormOrPage(letter);
        // Counts a sheet only when this step closed it. That happens once, after the tenth form at
        // 900, 2400, since a third column would need 2700 dots. The eleventh form opens a new
        // sheet at 0, 0 and leaves it open.
        if (open && !job.paperOpen)
            pagesEnded++;
    }
    std::vector<std::pair<int, int>> expected{{0, 0},     {0, 600},    {0, 1200},   {0, 1800},   {0, 2400}, {900, 0},
                                              {900, 600}, {900, 1200}, {900, 1800}, {900, 2400}, {0, 0}};
    EXPECT_EQ(places, expected);
    EXPECT_EQ(pagesEnded, 1);
    EXPECT_TRUE(job.paperOpen);
}

}   // namespace

namespace {

TEST(PrintTemplateLoading, AFileThatDoesNotOpenIsNamedAsTried)
{
    wireProgram();
    int savedAsk = appPreferences.askForFilters;
    // With asking turned off the template is taken without a dialog. The seam expects just the
    // message.
    appPreferences.askForFilters = 0;
    Sheet sheet{};
    // The sheet has a template of its own, but the path passed in goes first, and the message must
    // name that path.
    strcpy(sheet.printTemplate, "sheets-own.prt");
    std::string formName;
    DialogSeam seam;
    seam.expectMessage("Can't open print template C:\\nowhere\\chosen.prt").press(IDOK);
    EXPECT_EQ(loadPrintTemplateForSheet(nullptr, &sheet, "C:\\nowhere\\chosen.prt", &formName), nullptr);
    // The name is filled in even though loading failed and the result is null.
    EXPECT_EQ(formName, "C:\\nowhere\\chosen.prt");
    appPreferences.askForFilters = savedAsk;
}

// The progress dialog's Cancel: the spooler's abort procedure answers FALSE from then
// on, and the frame takes input again.
TEST(PrintProgress, CancelAbortsTheJobAndEnablesTheFrame)
{
    wireProgram();
    HWND savedFrame = appState.frameWindow;
    HWND frame = CreateWindowA("STATIC", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                               nullptr);
    appState.frameWindow = frame;
    // The frame starts out disabled, so the later check shows that Cancel itself turned it on
    // again.
    EnableWindow(frame, FALSE);
    printCancelled = false;
    // The dialog is modeless, so the call returns at once and the test can press its button. Its
    // handle goes into the global that Cancel later clears.
    printProgressDialog = CreateDialogParamA(GetModuleHandleA(nullptr), "PrintDlg", frame, printDlgProc, 0);
    ASSERT_NE(printProgressDialog, nullptr);
    // Keeps a copy of the handle, because the global is null after Cancel and could no longer show
    // that the window was destroyed.
    HWND dialog = printProgressDialog;
    EXPECT_TRUE(abortProc(nullptr, 0));
    clickButton(dialog, IDCANCEL);
    EXPECT_TRUE(printCancelled);
    EXPECT_EQ(printProgressDialog, nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_FALSE(abortProc(nullptr, 0));
    // The flag is global. If it stayed set, the abort procedure would go on answering FALSE.
    printCancelled = false;
    appState.frameWindow = savedFrame;
    DestroyWindow(frame);
}

}   // namespace
