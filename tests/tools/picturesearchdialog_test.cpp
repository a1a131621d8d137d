/*
 * Drives the picture library search dialog, its options dialog, its file browser and the script
 * statement that opens it, against a temporary folder of tiny bitmaps and a description file. A
 * test queues its answers on a DialogSeam before the call that opens the dialog, because the
 * queued inspections and button presses run inside that call. Checks on controls therefore sit in
 * the inspect callbacks, while checks on the sheet, the settings and the saved files follow once
 * the call has returned. The hook structs stand in for the system's file and folder pickers for as
 * long as they are in scope. The shared fixture opens a fresh sheet and clears its changed flag,
 * so a later change can be put down to the dialog.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/sheetfixture.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "services/fileservices.h"
#include "services/settings.h"
#include "support/bmpfile.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/folderchooser.h"
#include "windows/tools/picturelibrary.h"
#include "windows/tools/picturepreview.h"
#include "windows/tools/picturesearchdialog.h"

namespace {

// The colours differ clearly, so a single pixel of the preview tells which bitmap is shown.
constexpr COLORREF red = RGB(255, 0, 0), green = RGB(0, 160, 0), grey = RGB(128, 128, 128);

// Tests depend on the order and wording here. Find All lists the files in this order, so
// knight.bmp is row 2 and broken.bmp row 3. The synonym line lets a query for wyrm find red.bmp,
// which only says dragon, and the doubled "red" lifts that picture in the ranking. The scan test
// compares the file with this text byte for byte, so the line ends matter too.
const char kLibrary[] =
    "[Synonyms]\r\n"
    "dragon: wyrm\r\n"
    "[Files]\r\n"
    "red.bmp: red dragon red\r\n"
    "green.bmp: green wyrm\r\n"
    "knight.bmp: knight\r\n"
    "broken.bmp: broken\r\n";

// Gives null when the control holds no subclass or one of another type. The user data is a bare
// integer, so it must first be cast back to the WindowSubclass pointer it is read as; only from
// there can dynamic_cast check for the preview type.
PicturePreview* previewOf(HWND dlg)
{
    auto* subclass = reinterpret_cast<WindowSubclass*>(
        GetWindowLongPtrA(GetDlgItem(dlg, IDC_PICSEARCH_PREVIEW), GWLP_USERDATA));
    return dynamic_cast<PicturePreview*>(subclass);
}

// The colour the preview paints at its centre.
COLORREF previewCentre(HWND dlg)
{
    HWND preview = GetDlgItem(dlg, IDC_PICSEARCH_PREVIEW);
    RECT client;
    GetClientRect(preview, &client);
    // A client rectangle starts at 0,0, so right and bottom serve as width and height here.
    MemoryCanvas canvas(client.right, client.bottom);
    // Painting into a memory canvas keeps the result independent of whether the window is visible
    // or covered on the screen.
    SendMessageA(preview, WM_PRINTCLIENT, (WPARAM)canvas.dc(), PRF_CLIENT);
    return canvas.pixel(client.right / 2, client.bottom / 2);
}

std::vector<std::string> matches(HWND dlg) { return listRows(GetDlgItem(dlg, IDC_PICSEARCH_MATCHES)); }
// Gives LB_ERR, which is -1, when no row is selected.
int matchRow(HWND dlg) { return (int)SendDlgItemMessageA(dlg, IDC_PICSEARCH_MATCHES, LB_GETCURSEL, 0, 0); }

// Goes through the same two steps as a user. Typing has an effect of its own, since it can select
// a keyword in the list, so the button press is what makes the matches change.
void search(HWND dlg, const char* query)
{
    typeInto(GetDlgItem(dlg, IDC_PICSEARCH_QUERY), query);
    clickButton(dlg, IDC_PICSEARCH_SEARCH);
}

// Answers the save dialog of a new description file with a path.
struct SaveDialogAnswer {
    // The hook is a static function without a context argument, so the path has to be static as
    // well. Only one of these objects can be in use at a time, because a second would overwrite
    // the reply.
    static inline std::string reply;
    // Member initialisers run before the constructor body, so this holds the previous hook before
    // it is replaced.
    FileDialogHook saved = fileDialogHook;
    explicit SaveDialogAnswer(const std::string& path)
    {
        reply = path;
        fileDialogHook = answer;
    }
    ~SaveDialogAnswer() { fileDialogHook = saved; }
    static BOOL answer(OPENFILENAMEA* ofn, bool save, DWORD* code)
    {
        EXPECT_TRUE(save);
        EXPECT_STREQ(ofn->lpstrTitle, "Picture Description File Name");
        EXPECT_STREQ(ofn->lpstrDefExt, "pdsc");
        // An empty reply plays the user pressing Cancel: FALSE with a code of 0, as opposed to a
        // dialog that failed with an error code.
        if (reply.empty()) {
            *code = 0;
            return FALSE;
        }
        snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", reply.c_str());
        return TRUE;
    }
};

// The running program with pictures.chr open and a library of four pictures (one of
// them not a picture at all) described by lib.pdsc.
class PictureLibrary : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        // A fatal failure in the base SetUp only leaves that function. Without this check the code
        // below would go on with a program that never started properly.
        if (HasFatalFailure())
            return;
        library.write("red.bmp", bmpFileBytes(8, 8, red));
        library.write("green.bmp", bmpFileBytes(8, 8, green));
        library.write("knight.bmp", bmpFileBytes(8, 8, grey));
        // Starts with the two letters of a bitmap header but has no valid header after them, so it
        // is listed like a picture and fails only when it is read.
        library.write("broken.bmp", "BM not a picture");
        library.write("lib.pdsc", kLibrary);
        // The settings must be in place before a test opens the dialog. Clearing Location keeps a
        // window position stored by one test from reaching the next.
        writeSetting("Picture Library", "Directory", library.path().c_str());
        writeSetting("Picture Library", "Location", "");
        window = open(fixturePath("sheetwindow", "pictures.chr"));
        ASSERT_NE(window, nullptr);
        sheet = getWindowSheet(window);
        ASSERT_NE(sheet, nullptr);
        // Starts from an unchanged sheet, so that changed() reports only what the test itself
        // brings about.
        sheet->flags &= ~static_cast<DWORD>(SHEET_CHANGED);
    }
    // Looks in the first dialog of the sheet only.
    DlgItem* item(const char* name) { return findDlgItemByName(&sheet->dialogs[0], name); }
    bool changed() const { return (sheet->flags & SHEET_CHANGED) != 0; }
    // The tests expect 1 when the whole text ran and 0 when a statement failed.
    int runText(const char* text) { return executeScriptText(sheet, nullptr, "test.scp", text, text, 1, nullptr); }
    TempFolder library;
};

}   // namespace

TEST_F(PictureLibrary, SearchesRankCountStepAndPreviewTheMatches)
{
    DialogSeam seam;
    seam.expect("PictureSearch")
        .inspect([&](HWND dlg) {
            EXPECT_TRUE(isChecked(dlg, IDC_PICSEARCH_OR));
            EXPECT_FALSE(isEnabled(dlg, IDOK));
            EXPECT_FALSE(isEnabled(dlg, IDC_PICSEARCH_NEXT));
            // The list is sorted and holds each keyword once, though "red" appears twice in one
            // entry. Later row numbers rest on this order.
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_PICSEARCH_KEYWORDS)),
                      (std::vector<std::string>{"broken", "dragon", "green", "knight", "red", "wyrm"}));

            // Or: both words after synonyms, the picture with more mentions first.
            search(dlg, "wyrm red");
            // With the synonym applied, red.bmp has three words that count (red, dragon, red) and
            // green.bmp has one (wyrm), so red.bmp comes first although the query names wyrm.
            EXPECT_EQ(matches(dlg), (std::vector<std::string>{"red.bmp: red dragon red", "green.bmp: green wyrm"}));
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_COUNT), "2 matches found.");
            EXPECT_EQ(matchRow(dlg), 0);
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_FILE_NAME), "red.bmp");
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_KEYWORD_EDIT), "red dragon red");
            EXPECT_EQ(previewCentre(dlg), red);
            EXPECT_TRUE(isEnabled(dlg, IDOK));
            EXPECT_FALSE(isEnabled(dlg, IDC_PICSEARCH_KEYWORD_EDIT)) << "changes are not allowed yet";

            // Next and Previous wrap round.
            clickButton(dlg, IDC_PICSEARCH_NEXT);
            // With two matches the selection goes from 0 to 1, back to 0, and Previous from row 0
            // lands on 1 again.
            EXPECT_EQ(matchRow(dlg), 1);
            EXPECT_EQ(previewCentre(dlg), green);
            clickButton(dlg, IDC_PICSEARCH_NEXT);
            EXPECT_EQ(matchRow(dlg), 0);
            clickButton(dlg, IDC_PICSEARCH_PREVIOUS);
            EXPECT_EQ(matchRow(dlg), 1);
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_FILE_NAME), "green.bmp");

            // And: only pictures with every word; one match is counted in the singular.
            clickButton(dlg, IDC_PICSEARCH_AND);
            // Switching to And searches again at once with the query still in the box, without a
            // press of Search. Only red.bmp has both red and a word for wyrm; green.bmp lacks red.
            EXPECT_EQ(matches(dlg), (std::vector<std::string>{"red.bmp: red dragon red"}));
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_COUNT), "1 match found.");
            clickButton(dlg, IDC_PICSEARCH_NEXT);
            // With a single match Next wraps onto the same row.
            EXPECT_EQ(matchRow(dlg), 0);

            // Find All lists every picture in index order and locks the query out.
            clickButton(dlg, IDC_PICSEARCH_FIND_ALL);
            EXPECT_EQ(matches(dlg).size(), 4u);
            EXPECT_EQ(matches(dlg)[3], "broken.bmp: broken");
            EXPECT_FALSE(isEnabled(dlg, IDC_PICSEARCH_QUERY));
            EXPECT_FALSE(isEnabled(dlg, IDC_PICSEARCH_KEYWORDS));
            clickButton(dlg, IDC_PICSEARCH_OR);
            // Leaving Find All for Or has to unlock the query, or the typing below would go to a
            // disabled box.
            EXPECT_TRUE(isEnabled(dlg, IDC_PICSEARCH_QUERY));

            // Typing a keyword's first letters selects it; searching for letters no
            // picture has searches for that keyword and puts it into the query.
            typeInto(GetDlgItem(dlg, IDC_PICSEARCH_QUERY), "kni");
            HWND keywords = GetDlgItem(dlg, IDC_PICSEARCH_KEYWORDS);
            // The sorted keywords are broken 0, dragon 1, green 2, knight 3.
            EXPECT_EQ(SendMessageA(keywords, LB_GETCURSEL, 0, 0), 3);
            clickButton(dlg, IDC_PICSEARCH_SEARCH);
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_QUERY), "knight");
            EXPECT_EQ(matches(dlg), (std::vector<std::string>{"knight.bmp: knight"}));

            // Picking a keyword writes it into the query; a double click searches.
            pickListRow(keywords, 1);
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_QUERY), "dragon");
            // Sends the notification a list box gives its parent on a double click, so no mouse
            // position is needed.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_PICSEARCH_KEYWORDS, LBN_DBLCLK), (LPARAM)keywords);
            // The word dragon matches red.bmp directly and green.bmp through its synonym wyrm.
            EXPECT_EQ(matches(dlg).size(), 2u);

            search(dlg, "unicorn");
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_COUNT), "No matches found.");
            // A search without matches must also take back what the previous one had switched on
            // and filled in.
            EXPECT_FALSE(isEnabled(dlg, IDOK));
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_FILE_NAME), "");
        })
        .press(IDCANCEL);
    showPictureLibrary(window);
    // Nothing left in the queue proves that the dialog really opened. If it had not, the checks
    // inside the callback would have been skipped without a failure.
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(PictureLibrary, OkPutsTheChosenPictureIntoTheFieldAndMarksTheSheetChanged)
{
    DlgItem* blank = item("Blank");
    ASSERT_NE(blank, nullptr);
    // The field has to start empty, or the check for a picture after OK would prove nothing.
    ASSERT_EQ(blank->picture.bytes, nullptr);
    DialogSeam seam;
    seam.expect("PictureSearch").inspect([&](HWND dlg) { search(dlg, "green"); }).press(IDOK);
    searchPictureLibrary(sheet, window, blank);
    ASSERT_NE(blank->picture.bytes, nullptr);
    EXPECT_EQ(blank->picture.kind, PICTURE_BMP);
    EXPECT_EQ(blank->picture.width, 8);
    EXPECT_TRUE(changed());
}

TEST_F(PictureLibrary, WithoutAFieldOkOnlyCloses)
{
    // Comparing the pointer before and after shows whether the field was given another picture.
    const unsigned char* crest = item("Crest")->picture.bytes;
    DialogSeam seam;
    seam.expect("PictureSearch").inspect([&](HWND dlg) { search(dlg, "green"); }).press(IDOK);
    showPictureLibrary(window);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(item("Crest")->picture.bytes, crest);
    EXPECT_EQ(item("Blank")->picture.bytes, nullptr);
    EXPECT_FALSE(changed());
}

TEST_F(PictureLibrary, AFileThatIsNoPictureIsNamedInThePreviewAndRefusedOnOk)
{
    DlgItem* blank = item("Blank");
    DialogSeam seam;
    seam.expect("PictureSearch")
        .inspect([&](HWND dlg) {
            search(dlg, "broken");
            // A failed ASSERT in a callback leaves only the callback; the queued button presses
            // still follow.
            ASSERT_NE(previewOf(dlg), nullptr);
            EXPECT_EQ(previewOf(dlg)->text(), "Cannot read picture file: broken.bmp");
        })
        .press(IDOK)
        .press(IDCANCEL);
    // OK on an unreadable file brings up this message and leaves the search dialog open, which is
    // why a Cancel is queued after the OK above.
    seam.expectMessage("Cannot read image file '" + library.file("broken.bmp") + "'").press(IDOK);
    searchPictureLibrary(sheet, window, blank);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(seam.messages()[0].title, "Error");
    EXPECT_EQ(blank->picture.bytes, nullptr);
    EXPECT_FALSE(changed());
}

TEST_F(PictureLibrary, EditedKeywordsShowAtOnceAndAreSavedWhenTheUserSaysSo)
{
    DialogSeam seam;
    seam.expect("PictureSearch")
        .inspect([&](HWND dlg) {
            search(dlg, "red");
            clickButton(dlg, IDC_PICSEARCH_OPTIONS);
            ASSERT_TRUE(isEnabled(dlg, IDC_PICSEARCH_KEYWORD_EDIT));
            HWND keywords = GetDlgItem(dlg, IDC_PICSEARCH_KEYWORD_EDIT);
            // Mixed case, a comma and a double space are there on purpose: the index stores
            // lower-case words with one space between them, so this comes back as "red ruby
            // dragon".
            typeInto(keywords, "Red, Ruby  dragon");
            pressKey(keywords, VK_RETURN);
            // The six keywords of the library plus ruby make seven.
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_PICSEARCH_KEYWORDS)).size(), 7u) << "ruby is a new keyword";
            EXPECT_EQ(matchRow(dlg), 0);
            EXPECT_EQ(matches(dlg)[0], "red.bmp: red ruby dragon");
            // One row: Enter stays on it, with the keywords as the index holds them.
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_KEYWORD_EDIT), "red ruby dragon");

            // Picking another row applies the edit to the row that was shown and leaves
            // the pick selected.
            clickButton(dlg, IDC_PICSEARCH_FIND_ALL);
            typeInto(keywords, "red dragon ember");
            // In index order the rows are red 0, green 1, knight 2. The edit belongs to row 0, so
            // the pick must store it there and not in row 2, which is the one selected afterwards.
            pickListRow(GetDlgItem(dlg, IDC_PICSEARCH_MATCHES), 2);
            EXPECT_EQ(matchRow(dlg), 2);
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_FILE_NAME), "knight.bmp");
            EXPECT_EQ(matches(dlg)[0], "red.bmp: red dragon ember");
            // Find All has locked the query, so the mode must change before the next search can
            // type into it.
            clickButton(dlg, IDC_PICSEARCH_OR);

            // Escape takes back an edit not yet applied.
            search(dlg, "knight");
            typeInto(keywords, "lance");
            pressKey(keywords, VK_ESCAPE);
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_KEYWORD_EDIT), "knight");
            EXPECT_EQ(matches(dlg)[0], "knight.bmp: knight");
        })
        .press(IDCANCEL)
        .press(IDCANCEL);
    // This dialog opens from the Options button while the search dialog's callback is still
    // running, so its answers have to be queued before the outer call. Ticking the box takes
    // effect even though the options are closed with Cancel.
    seam.expect("PicSearchOptions").check(IDC_PICOPT_ALLOW).press(IDCANCEL);
    // Answering Cancel to this question keeps the search dialog open with the edits in place. That
    // is why two Cancel presses are queued for the dialog and the question comes twice; Yes then
    // saves and closes.
    seam.expectMessage("One or more picture descriptions have changed.").press(IDCANCEL);
    seam.expectMessage("One or more picture descriptions have changed.").press(IDYES);
    showPictureLibrary(window);
    EXPECT_EQ(seam.pending(), 0u);
    std::string saved = library.read("lib.pdsc");
    // The last edit to be applied is saved, so ember has replaced ruby. The entry whose edit was
    // taken back and the synonym line must survive the rewrite as they were.
    EXPECT_NE(saved.find("red.bmp: red dragon ember\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("knight.bmp: knight\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("dragon: wyrm\r\n"), std::string::npos) << saved;
}

TEST_F(PictureLibrary, ScanningAddsPicturesNoDescriptionListsOnce)
{
    // Lies in a subfolder to show that the scan goes down into folders. The text file beside it
    // must not be counted, so exactly one new picture is found.
    library.write("sub\\deep.bmp", bmpFileBytes(4, 4, red));
    library.write("readme.txt", "words");
    // Must stay in scope until the library call returns, because the scan asks for the name of the
    // new description file from inside it.
    SaveDialogAnswer answer(library.file("found.pdsc"));
    DialogSeam seam;
    seam.expect("PictureSearch")
        .inspect([&](HWND dlg) {
            clickButton(dlg, IDC_PICSEARCH_OPTIONS);
            // The new pictures have no keywords: the empty query lists them.
            search(dlg, "");
            // The row shows the bare file name and "(none)" for missing keywords, while the saved
            // file holds the path relative to the library and nothing after the colon.
            EXPECT_EQ(matches(dlg), (std::vector<std::string>{"deep.bmp: (none)"}));
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_COUNT), "1 match found.");
        })
        .press(IDCANCEL);
    seam.expect("PicSearchOptions")
        .inspect([&](HWND options) {
            EXPECT_EQ(controlText(options, IDC_PICOPT_DIRECTORY), library.path());
            EXPECT_EQ(listRows(GetDlgItem(options, IDC_PICOPT_FILES)),
                      (std::vector<std::string>{"(New Description File)", "lib.pdsc"}));
            clickButton(options, IDC_PICOPT_SCAN);
            EXPECT_EQ(listRows(GetDlgItem(options, IDC_PICOPT_FILES)),
                      (std::vector<std::string>{"(New Description File)", "lib.pdsc", "found.pdsc*"}));
            // The new file is selected now: scanning again finds nothing new.
            clickButton(options, IDC_PICOPT_SCAN);
        })
        .press(IDCANCEL);
    seam.expectMessage("There was 1 new picture found in the current picture library directory.").press(IDOK);
    seam.expectMessage("No new pictures were found in the current picture library directory.").press(IDOK);
    // The scan counts as a change to the descriptions, so closing the dialog asks whether to save,
    // and Yes writes the new file.
    seam.expectMessage("One or more picture descriptions have changed.").press(IDYES);
    showPictureLibrary(window);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(seam.messages()[0].title, "Pictures Found");
    EXPECT_EQ(seam.messages()[1].title, "No Pictures Found");
    std::string saved = library.read("found.pdsc");
    EXPECT_NE(saved.find("[Files]\r\nsub\\deep.bmp: \r\n"), std::string::npos) << saved;
    // Saving must touch only the description file that changed.
    EXPECT_EQ(library.read("lib.pdsc"), kLibrary);
}

TEST_F(PictureLibrary, AnEmptyLibrarySaysSoAndADamagedDescriptionIsReportedAndKept)
{
    TempFolder empty;
    // Replaces the folder set by the fixture; the dialog reads the setting each time it opens.
    writeSetting("Picture Library", "Directory", empty.path().c_str());
    {
        // The inner scope ends this seam before the next one is set up for the second run.
        DialogSeam seam;
        seam.expectMessage("No picture descriptions found.").press(IDOK);
        seam.expect("PictureSearch").press(IDCANCEL);
        showPictureLibrary(window);
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_EQ(seam.messages()[0].title, "Error");
    }
    const std::string damaged = "[Files]\r\nold.bmp: old\r\n[Pictures]\r\nnew.bmp: new\r\n";
    empty.write("damaged.pdsc", damaged);
    DialogSeam seam;
    seam.expectMessage("Unrecognized section [Pictures] found in keyword description file: " +
                       empty.file("damaged.pdsc"))
        .press(IDOK);
    seam.expect("PictureSearch")
        .inspect([&](HWND dlg) {
            // Entries before the unknown section are loaded and those after it are not, so "old"
            // is a keyword and "new" is missing.
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_PICSEARCH_KEYWORDS)), (std::vector<std::string>{"old"}));
        })
        .press(IDCANCEL);
    showPictureLibrary(window);
    EXPECT_EQ(seam.pending(), 0u);
    // A file that could be read only in part must not be written back, or the entries that were
    // not loaded would be lost.
    EXPECT_EQ(empty.read("damaged.pdsc"), damaged);
}

TEST_F(PictureLibrary, TheDialogOpensWhereItWasClosedAndItsPreviewGrowsWithIt)
{
    // Gives screen coordinates for the dialog and its controls alike, so their edges can be
    // subtracted from one another.
    auto rectOf = [](HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        return r;
    };
    // Filled by the first run's callback and compared in the second, so they must outlive the
    // inner scope.
    RECT first = {}, dialog = {}, preview = {}, ok = {};
    {
        DialogSeam seam;
        seam.expect("PictureSearch")
            .inspect([&](HWND dlg) {
                dialog = rectOf(dlg);
                preview = rectOf(GetDlgItem(dlg, IDC_PICSEARCH_PREVIEW));
                ok = rectOf(GetDlgItem(dlg, IDOK));
                // Grows the dialog by 100 in width and 80 in height; the checks below look for the
                // same two numbers.
                MoveWindow(dlg, 40, 30, dialog.right - dialog.left + 100, dialog.bottom - dialog.top + 80, TRUE);
                first = rectOf(dlg);
            })
            .press(IDCANCEL);
        showPictureLibrary(window);
    }
    HKEY key = openSettingsKey();
    char location[64] = "";
    readSettingString(key, "Picture Library", "Location", "", location, sizeof location);
    closeSettingsKey(key);
    char expected[64];
    // The setting holds left, top, width and height separated by spaces. A dialog 500 by 400
    // before the move would give "40 30 600 480".
    snprintf(expected, sizeof expected, "40 30 %d %d", (int)(first.right - first.left),
             (int)(first.bottom - first.top));
    EXPECT_STREQ(location, expected);
    DialogSeam seam;
    seam.expect("PictureSearch")
        .inspect([&](HWND dlg) {
            RECT again = rectOf(dlg);
            EXPECT_EQ(again.left, first.left);
            EXPECT_EQ(again.top, first.top);
            EXPECT_EQ(again.right - again.left, first.right - first.left);
            RECT grown = rectOf(GetDlgItem(dlg, IDC_PICSEARCH_PREVIEW));
            // The preview takes up the whole growth of the dialog.
            EXPECT_EQ(grown.right - grown.left, preview.right - preview.left + 100);
            EXPECT_EQ(grown.bottom - grown.top, preview.bottom - preview.top + 80);
            RECT moved = rectOf(GetDlgItem(dlg, IDOK));
            // An unchanged distance to the right and bottom edges means that OK moved along with
            // that corner, 100 to the right and 80 down within the dialog.
            EXPECT_EQ(again.right - moved.left, dialog.right - ok.left);
            EXPECT_EQ(again.bottom - moved.top, dialog.bottom - ok.top);
        })
        .press(IDCANCEL);
    showPictureLibrary(window);
}

TEST_F(PictureLibrary, TheMenuCommandOfASheetDialogSearchesForItsFirstPictureField)
{
    const unsigned char* oldCrest = item("Crest")->picture.bytes;
    DialogSeam seam;
    seam.expect("PictureSearch").inspect([&](HWND dlg) { search(dlg, "knight"); }).press(IDOK);
    // The high word of wParam is 0, which marks the command as coming from a menu.
    SendMessageA(window, WM_COMMAND, IDM_PICTURE_LIBRARY, 0);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_NE(item("Crest")->picture.bytes, oldCrest);
    EXPECT_EQ(item("Crest")->picture.width, 8);
    EXPECT_TRUE(changed());
}

TEST_F(PictureLibrary, TheStatementPutsAPictureIntoANamedFieldOrOpensTheLibrary)
{
    DlgItem* blank = item("Blank");
    {
        DialogSeam seam;
        seam.expect("PictureSearch").inspect([&](HWND dlg) { search(dlg, "red"); }).press(IDOK);
        // The quotes and the spaces around both names check that the names are trimmed. The second
        // statement checks that the script goes on after the library closes.
        EXPECT_EQ(runText("picturelibrary \" Heraldry . Blank \"; after = 1;"), 1);
        EXPECT_EQ(seam.pending(), 0u);
        ASSERT_NE(blank->picture.bytes, nullptr);
        EXPECT_TRUE(changed());
    }
    // Without a field name the statement just opens the library, and closing it with Cancel still
    // counts as success.
    for (const char* text : {"picturelibrary;", "picturelibrary Heraldry;"}) {
        SCOPED_TRACE(text);
        DialogSeam seam;
        seam.expect("PictureSearch").press(IDCANCEL);
        EXPECT_EQ(runText(text), 1);
        EXPECT_EQ(seam.pending(), 0u);
    }
}

TEST_F(PictureLibrary, TheStatementNamesWhatItCannotFind)
{
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"picturelibrary Nowhere;", "No dialog named Nowhere exists in this character sheet."},
        {"picturelibrary Heraldry.Nothing;", "No picture dialog item named Nothing in Heraldry."},
        {"picturelibrary Heraldry.Flag;", "No picture dialog item named Flag in Heraldry."},
        {"picturelibrary Heraldry", "Missing ';' for picturelibrary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        DialogSeam seam;
        // No search dialog is queued: a name that cannot be found, or a missing semicolon, must
        // end in the message alone, with the script stopped and the field left empty.
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(runText(c.script), 0);
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_EQ(item("Blank")->picture.bytes, nullptr);
    }
}

TEST_F(PictureLibrary, TheFrameCommandWithoutAWindowOpensTheLibrary)
{
    // An MDI child is closed through its client window. The handle in window is no longer valid
    // after this.
    SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
    pumpMessages();
    // The test means something only if no sheet window is left that could take the frame's
    // command.
    ASSERT_EQ(GetWindow(appState.mdiClient, GW_CHILD), nullptr);
    DialogSeam seam;
    seam.expect("PictureSearch").press(IDCANCEL);
    SendMessageA(appState.frameWindow, WM_COMMAND, IDM_PICTURE_LIBRARY, 0);
    EXPECT_EQ(seam.pending(), 0u);
}

namespace {

// Answers Browse Picture Library with a file, and records what it was given.
struct BrowseAnswer {
    // The hook gets no context argument, so the static function finds the live object through this
    // pointer. Only one may exist at a time.
    static inline BrowseAnswer* current = nullptr;
    std::string reply;
    DWORD code = 0;
    OPENFILENAMEA seen = {};
    std::string initialDir;
    FileDialogHook saved = fileDialogHook;
    BrowseAnswer()
    {
        current = this;
        fileDialogHook = answer;
    }
    ~BrowseAnswer()
    {
        fileDialogHook = saved;
        current = nullptr;
    }
    static BOOL answer(OPENFILENAMEA* ofn, bool, DWORD* code)
    {
        BrowseAnswer& a = *current;
        // Copies the struct but not the strings it points to. The initial folder gets a string of
        // its own so that it can be read after the call has returned.
        a.seen = *ofn;
        a.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
        // An empty reply makes the dialog fail with the chosen code: 0 plays a plain Cancel, any
        // other value an error.
        if (a.reply.empty()) {
            *code = a.code;
            return FALSE;
        }
        snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", a.reply.c_str());
        return TRUE;
    }
};

// Answers the folder picker with a folder.
struct FolderAnswer {
    static inline std::string reply;
    FolderBrowserHook saved = folderBrowserHook;
    explicit FolderAnswer(const std::string& folder)
    {
        reply = folder;
        folderBrowserHook = answer;
    }
    ~FolderAnswer() { folderBrowserHook = saved; }
    static PIDLIST_ABSOLUTE answer(BROWSEINFOA* info)
    {
        EXPECT_STREQ(info->lpszTitle, "Select the Picture Library Directory.");
        // Creates a new item list, as the real folder picker does, which the caller has to free.
        return ILCreateFromPathA(reply.c_str());
    }
};

}   // namespace

TEST_F(PictureLibrary, BrowseOpensTheLibraryFolderAndItsChoiceFillsTheField)
{
    DlgItem* blank = item("Blank");
    BrowseAnswer answer;
    answer.reply = library.file("knight.bmp");
    DialogSeam seam;
    // No Cancel is queued after Browse, because the search dialog does not come back once the
    // browser has been shown. The same holds for the two runs further down.
    seam.expect("PictureSearch").press(IDC_PICSEARCH_BROWSE);
    searchPictureLibrary(sheet, window, blank);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_STREQ(answer.seen.lpstrTitle, "Browse Picture Library");
    EXPECT_STREQ(answer.seen.lpTemplateName, "PictureLibrary");
    EXPECT_EQ(answer.initialDir, library.path());
    const DWORD flags = OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    // Masks the flags so that only the required ones are checked and others may be set as well.
    EXPECT_EQ(answer.seen.Flags & flags, flags);
    ASSERT_NE(blank->picture.bytes, nullptr);
    EXPECT_TRUE(changed());

    // Without a field the browser only shows pictures; a failed dialog says its code.
    sheet->flags &= ~static_cast<DWORD>(SHEET_CHANGED);
    const unsigned char* kept = blank->picture.bytes;
    answer.reply = library.file("red.bmp");
    seam.expect("PictureSearch").press(IDC_PICSEARCH_BROWSE);
    showPictureLibrary(window);
    answer.reply.clear();
    answer.code = 12290;
    seam.expect("PictureSearch").press(IDC_PICSEARCH_BROWSE);
    seam.expectMessage("Can't open picture file (12290).").press(IDOK);
    searchPictureLibrary(sheet, window, blank);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(blank->picture.bytes, kept);
    EXPECT_FALSE(changed());
}

TEST_F(PictureLibrary, ChoosingAnotherFolderInOptionsLoadsItsDescriptionsAndKeepsTheChoice)
{
    TempFolder other;
    other.write("tower.bmp", bmpFileBytes(4, 4, grey));
    other.write("castle.pdsc", "[Files]\r\ntower.bmp: tower stone\r\n");
    FolderAnswer answer(other.path());
    DialogSeam seam;
    seam.expect("PictureSearch")
        .inspect([&](HWND dlg) {
            // Puts a file name on show and enables OK first, so the checks after Options prove
            // that the old library's result was cleared.
            search(dlg, "red");
            clickButton(dlg, IDC_PICSEARCH_OPTIONS);
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_PICSEARCH_KEYWORDS)), (std::vector<std::string>{"stone", "tower"}));
            EXPECT_EQ(controlText(dlg, IDC_PICSEARCH_FILE_NAME), "");
            EXPECT_FALSE(isEnabled(dlg, IDOK));
            search(dlg, "stone");
            EXPECT_EQ(matches(dlg), (std::vector<std::string>{"tower.bmp: tower stone"}));
        })
        .press(IDCANCEL);
    // Browse leaves the options dialog open, so the new folder and its description files can be
    // checked in it. Closing with Cancel does not undo the choice: the search dialog then works on
    // the new folder.
    seam.expect("PicSearchOptions")
        .press(IDC_PICOPT_BROWSE)
        .inspect([&](HWND options) {
            EXPECT_EQ(controlText(options, IDC_PICOPT_DIRECTORY), other.path());
            EXPECT_EQ(listRows(GetDlgItem(options, IDC_PICOPT_FILES)),
                      (std::vector<std::string>{"(New Description File)", "castle.pdsc"}));
        })
        .press(IDCANCEL);
    showPictureLibrary(window);
    EXPECT_EQ(seam.pending(), 0u);
    HKEY key = openSettingsKey();
    char directory[MAX_PATH] = "";
    readSettingString(key, "Picture Library", "Directory", "", directory, sizeof directory);
    closeSettingsKey(key);
    // The new folder is also stored in the settings, so the next opening starts there.
    EXPECT_EQ(directory, other.path());
}
