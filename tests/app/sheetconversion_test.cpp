// Converting the sample character to a template of our own, updating sheet files on
// disk one by one and in a batch through the Update Character Sheets window, and
// generating a character with its script's dialog and the progress window answered.
#include <algorithm>
#include <deque>
#include <fstream>

#include "model/charlist.h"
#include "model/item.h"
#include "resources/resource.h"
#include "services/fileservices.h"
#include "sheetfixture.h"
#include "windows/conversion/sheetconversion.h"
#include "windows/conversion/updatesheetswindow.h"
#include "windows/sheets/sheetcommands.h"

namespace {

// Both paths are relative, so they hold only while the current directory is one whose parent
// contains tests.
const char kDeckhand[] = "..\\tests\\fixtures\\conversion\\deckhand.cst";
const char kSaltmarsh[] = "..\\tests\\fixtures\\conversion\\saltmarsh.cst";

std::string conversionFixture(const char* name) { return "..\\tests\\fixtures\\conversion\\" + std::string(name); }

// The sample folder as a full path, so that a test that changes the current folder (the
// file dialogs do) still finds it.
std::string samplePath(const char* name)
{
    // Without the environment variable the samples are looked for under the current directory.
    const char* root = getenv("RW_SOURCE_DIR");
    std::string folder = joinPath(root ? root : ".", "samples\\Glasswater");
    char full[MAX_PATH] = "";
    GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
    return joinPath(full, name);
}

// Compares names without regard to case and returns a pointer into the sheet's own array, valid no
// longer than the sheet. Null means that no list has the name.
SheetList* listNamed(Sheet* sheet, const char* name)
{
    for (int i = 0; i < sheet->listCount; i++)
        if (lstrcmpiA(sheet->lists[i].name, name) == 0)
            return &sheet->lists[i];
    return nullptr;
}

// The names of a chain, a sublist's members in brackets after it.
std::string itemNames(const Item* item)
{
    // Recurses for sublists, so a case holding two items, followed by a lamp, reads "Glass
    // Case[Listening Horn,Padded Box],Tide Lamp". A null chain gives an empty string and an item
    // without a name shows as "?".
    std::string out;
    for (; item; item = item->next) {
        out += std::string(out.empty() ? "" : ",") + (item->name ? item->name : "?");
        if (item->kind == ITEM_SUBLIST)
            out += "[" + itemNames(item->firstChild) + "]";
    }
    return out;
}

// The notes are a global memory handle, so the text has to be copied out while the block is
// locked; the pointer is no good after GlobalUnlock. A sheet without notes gives an empty string.
std::string notesOf(const Sheet* sheet)
{
    if (!sheet->notes)
        return {};
    const char* text = static_cast<const char*>(GlobalLock(sheet->notes));
    std::string out = text ? text : "";
    GlobalUnlock(sheet->notes);
    return out;
}

// Counts the direct children of the MDI client. Tests compare the count before and after a step,
// so windows that were already open do not matter.
int mdiChildren()
{
    int n = 0;
    for (HWND w = GetWindow(appState.mdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        n++;
    return n;
}

// Binary mode keeps line ends untranslated, so two results are equal only if the files agree byte
// for byte. A file that can't be opened reads as empty.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Evaluates the name as an expression against the sheet's symbols, so an unknown variable can show
// up as "<error>" in a failed comparison instead of stopping the test. The value is freed after
// its text has been taken.
std::string variableOf(Sheet* sheet, const char* name)
{
    ExprValue value{};
    if (parseExp(sheet->symbols, name, &value) != 0)
        return "<error>";
    std::string text;
    formatValueString(value, text);
    freeValue(value);
    return text;
}

// Answers of the open-file dialog: the files chosen, in one folder.
std::deque<std::pair<std::string, std::vector<std::string>>> fileAnswers;

// Plays the multiple-selection dialog: each call uses up the front entry of fileAnswers, and an
// empty queue counts as a cancel, with an error of 0.
BOOL answerFileDialog(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    *error = 0;
    if (fileAnswers.empty())
        return FALSE;
    auto [folder, names] = fileAnswers.front();
    fileAnswers.pop_front();
    // The result is the folder, then each name, all ended by a NUL, with one more NUL closing the
    // list. For the folder "C:\t" the offset is 5, four characters and their NUL, which is where
    // the first name starts.
    std::string buffer = folder + '\0';
    ofn->nFileOffset = static_cast<WORD>(buffer.size());
    for (const std::string& name : names)
        buffer += name + '\0';
    buffer += '\0';
    // The size includes both closing NULs. An answer that does not fit is refused with the
    // caller's buffer untouched, though it has already left the queue.
    if (buffer.size() > ofn->nMaxFile)
        return FALSE;
    memcpy(ofn->lpstrFile, buffer.data(), buffer.size());
    return TRUE;
}

// Opens or copies the sample character, answers the file dialog from fileAnswers and other dialogs
// through one seam. File dialogs can change the current directory, on which the fixture paths
// depend, so it is saved before anything else in SetUp and restored last in TearDown.
class Conversion : public SheetFixture {
protected:
    void SetUp() override
    {
        GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
        SheetFixture::SetUp();
        savedHook = fileDialogHook;
        fileDialogHook = answerFileDialog;
        fileAnswers.clear();
        // The Convert command leaves its choice in this global, so it is cleared to keep one
        // test's template and script from becoming the next one's starting point.
        convertInfo = ConvertInfo{};
    }
    void TearDown() override
    {
        // The update window is closed while the hook and the base fixture are still in place.
        closeUpdateCharsheets();
        fileDialogHook = savedHook;
        SheetFixture::TearDown();
        SetCurrentDirectoryA(savedDirectory);
    }
    // Sets the fixture's window and sheet together; when the file does not open, both are null and
    // so is the result.
    Sheet* openSample(const char* name = "oskar-reedmarsh.chr")
    {
        window = open(samplePath(name));
        sheet = window ? getWindowSheet(window) : nullptr;
        return sheet;
    }
    // The sample character, with the deckhand template and its chargen script to make new
    // characters from.
    Sheet* openSampleForChargen()
    {
        if (!openSample())
            return nullptr;
        // These fields are changed in the open sheet alone; the sample file on disk keeps its own
        // settings.
        snprintf(sheet->chargenTemplate, sizeof sheet->chargenTemplate, "%s", kDeckhand);
        snprintf(sheet->chargenScript, sizeof sheet->chargenScript, "%s", conversionFixture("chargen.cnv").c_str());
        return sheet;
    }
    // Updates write to the file they are given, so they work on a copy in the sandbox and never on
    // the sample. Returns the full path of the copy.
    std::string copySample(const char* as)
    {
        sandbox.folder().write(as, fileBytes(samplePath("oskar-reedmarsh.chr")));
        return sandbox.folder().file(as);
    }
    // An empty script name means a conversion without a script. The tests keep the returned struct
    // in a local, since convertCharsheet takes it by pointer.
    ConvertInfo infoFor(const char* templateName, const char* script = "")
    {
        ConvertInfo info{};
        snprintf(info.templateName, sizeof info.templateName, "%s", templateName);
        snprintf(info.scriptName, sizeof info.scriptName, "%s", script);
        return info;
    }

    FileDialogHook savedHook = nullptr;
    char savedDirectory[MAX_PATH] = "";
    // Lives as long as the test, so its message list adds up over all steps, unlike a seam opened
    // in an inner block.
    DialogSeam seam;
};

TEST_F(Conversion, TheSampleCharacterMovesIntoAnotherTemplateOfItsGameSystem)
{
    ASSERT_TRUE(openSample());
    // Taken before the conversion, so the check at the end can show that the items were copied and
    // not moved out of the old sheet.
    const std::string oldItems = itemNames(listNamed(sheet, "Gear")->items);
    ConvertInfo info = infoFor(kDeckhand);
    Sheet* converted = convertCharsheet(sheet, &info);
    ASSERT_TRUE(converted);
    EXPECT_NE(converted, sheet);
    EXPECT_TRUE(converted->window && IsWindow(converted->window));
    EXPECT_TRUE(converted->flags & SHEET_CHANGED);
    EXPECT_TRUE(converted->flags & SHEET_UNTITLED);
    EXPECT_STREQ(converted->sheetType, "Deckhand");
    EXPECT_EQ(itemNames(listNamed(converted, "Callings")->items), "Glassreader");
    EXPECT_EQ(itemNames(listNamed(converted, "Gear")->items), "Glass Case[Listening Horn,Padded Box],Tide Lamp");
    EXPECT_EQ(itemNames(listNamed(converted, "Charms")->items), "Heron Feather,Eel Tooth");
    EXPECT_EQ(itemNames(listNamed(converted, "Debts")->items), "");
    EXPECT_EQ(notesOf(converted), "Oskar Reedmarsh reads the memory-glass for the crew.");
    EXPECT_EQ(variableOf(converted, "Grit"), "1");   // the template's own
    // The old character is as it was.
    EXPECT_EQ(itemNames(listNamed(sheet, "Gear")->items), oldItems);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
}

// Without a script Grit keeps the template's 1, as the test above shows; a result of 2 can
// therefore come only from the script.
TEST_F(Conversion, AScriptCarriesValuesTheTemplateDoesNotHave)
{
    ASSERT_TRUE(openSample());
    ConvertInfo info = infoFor(kDeckhand, conversionFixture("deckhand.cnv").c_str());
    Sheet* converted = convertCharsheet(sheet, &info);
    ASSERT_TRUE(converted);
    EXPECT_EQ(variableOf(converted, "Grit"), "2");   // Strength 1 + 1
}

TEST_F(Conversion, FailuresDestroyTheNewWindowAndLeaveTheOldSheet)
{
    ASSERT_TRUE(openSample());
    // The cases fail at different points: a template of another game system with no script, a
    // script that calls an unknown function, and a template file that does not exist.
    struct Case {
        const char* templateName;
        std::string script;
        const char* message;
    } cases[] = {
        {kSaltmarsh, "", "Conversion from one game system to another requires selection of conversion script."},
        {kDeckhand, conversionFixture("broken.cnv"), "nosuchfunction"},
        {"..\\tests\\fixtures\\conversion\\missing.cst", "", "Can't open character sheet"},
    };
    for (const Case& c : cases) {
        const int before = mdiChildren();
        seam.expectMessage(c.message).press(IDOK);
        ConvertInfo info = infoFor(c.templateName, c.script.c_str());
        EXPECT_EQ(convertCharsheet(sheet, &info), nullptr) << c.message;
        // Messages still waiting are handled before the windows are counted, so one that is on its
        // way out is not counted as left over.
        pumpMessages();
        EXPECT_EQ(mdiChildren(), before) << c.message;
        // The main window must accept input again even after a failure; left disabled, it would
        // lock the user out.
        EXPECT_TRUE(IsWindowEnabled(appState.frameWindow));
    }
    EXPECT_EQ(itemNames(listNamed(sheet, "Charms")->items), "Heron Feather,Eel Tooth");
}

TEST_F(Conversion, TheConvertCommandAsksForTemplateAndScript)
{
    ASSERT_TRUE(openSample());
    const int before = mdiChildren();
    // The inspect step looks at the dialog as it opens and selects nothing, so the OK that follows
    // accepts what was preselected: crew.cst and no script.
    seam.expect("getTemplateName")
        .inspect([](HWND dlg) {
            std::vector<std::string> templates = listRows(GetDlgItem(dlg, IDC_CONVERT_TEMPLATES));
            EXPECT_NE(std::find(templates.begin(), templates.end(), "crew.cst"), templates.end());
            EXPECT_EQ(controlText(dlg, IDC_CONVERT_TEMPLATE_DESC), "A river-barge crew member of the Drowned Delta");
            std::vector<std::string> scripts = listRows(GetDlgItem(dlg, IDC_CONVERT_SCRIPTS));
            ASSERT_FALSE(scripts.empty());
            EXPECT_EQ(scripts[0], "(None)");   // within one game system no script is needed
            EXPECT_EQ(SendMessageA(GetDlgItem(dlg, IDC_CONVERT_SCRIPTS), LB_GETCURSEL, 0, 0), 0);
        })
        .press(IDOK);
    SendMessageA(window, WM_COMMAND, IDM_CONVERT, 0);
    pumpMessages();
    EXPECT_EQ(mdiChildren(), before + 1);
    EXPECT_STREQ(findFileName(convertInfo.templateName), "crew.cst");
    EXPECT_STREQ(convertInfo.scriptName, "");

    // The count stays at before + 1, the window of the first conversion, because a cancelled
    // dialog must not open another.
    seam.expect("getTemplateName").press(IDCANCEL);
    SendMessageA(window, WM_COMMAND, IDM_CONVERT, 0);
    EXPECT_EQ(mdiChildren(), before + 1);
}

// Tests the choice by itself on made-up candidates, so it needs neither the fixture nor an open
// sheet.
TEST(ConversionScriptChoice, TheBestScriptForSheetAndTemplate)
{
    auto script = [](const char* name, const char* gs, const char* from, const char* to, int fromLevel, int toLevel) {
        return ScriptCandidate{name, gs, from, to, fromLevel, toLevel};
    };
    // Sits at index 0 in each case, so a result of 0 means that no script was found fitting. A
    // level of -1 here and below stands for one that is not given.
    const ScriptCandidate none{"(None)", "", "", "", -1, -1};
    struct Case {
        const char* why;
        std::vector<ScriptCandidate> scripts;
        int chosen;
    } cases[] = {
        {"types and levels exact beat earlier loose ones",
         {none, script("a", "G", "", "", -1, -1), script("b", "G", "Crew", "Deck", 2, 3)},
         2},
        {"types exact with loose levels",
         {none, script("a", "G", "", "", 2, 3), script("b", "G", "Crew", "Deck", -1, 3)},
         2},
        {"types exact, levels off", {none, script("a", "G", "", "", 2, 3), script("b", "G", "Crew", "Deck", 5, 5)}, 2},
        {"loose levels without the types", {none, script("a", "G", "", "", 7, 7), script("b", "G", "", "", -1, 3)}, 2},
        {"the last with a level of 0",
         {none, script("a", "G", "", "", 0, 9), script("b", "G", "", "", 9, 0), script("c", "G", "", "", 8, 8)},
         2},
        {"another destination game system never qualifies", {none, script("a", "H", "Crew", "Deck", 2, 3)}, 0},
        {"a name beginning with the remembered one", {none, script("rem-old", "H", "", "", 1, 1)}, 1},
    };
    // All cases ask for the same thing: from Crew level 2 to Deck level 3 in game system G, with
    // "rem" remembered. In the first, b has both types and the levels 2 and 3, so index 2 wins
    // over the looser a at 1. In the last, "rem-old" wins by its name although its game system is
    // H.
    for (const Case& c : cases)
        EXPECT_EQ(chooseConversionScript(c.scripts, "Crew", 2, "G", "Deck", 3, "rem"), c.chosen) << c.why;
}

// Updating files ------------------------------------------------------------------------

TEST_F(Conversion, AnUpdateThatFailsLeavesTheFileWhole)
{
    std::string path = copySample("oskar.chr");
    const std::string before = fileBytes(path);
    // Sets the preference to 0 and keeps that value, so the check below shows that a failed update
    // leaves it as the user had it.
    const int backups = appPreferences.makeBackups = 0;
    // Passed by reference: the update may put another path in it, so the source path is kept
    // separately for the comparison.
    std::string written = path;
    int identical = 1;
    seam.expectMessage("nosuchfunction").press(IDOK);
    EXPECT_EQ(updateCharsheet(nullptr, "", written, &identical, true, conversionFixture("broken.cnv").c_str(), ""), 0);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(appPreferences.makeBackups, backups);
    // The update's temporary files have names beginning with zq, so a match in the sandbox is a
    // leftover. The text after the check is built only when it fails, which is when data has been
    // filled in.
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(sandbox.folder().file("zq*").c_str(), &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "temporary file left: " << data.cFileName;
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

TEST_F(Conversion, AnUpdateInPlaceKeepsABackupOrWritesBesideWhenTheScriptSeesADifference)
{
    // The script decides where the result goes. With unchanged.cnv the sheets count as identical
    // and one.chr is replaced, its old bytes kept in one.bak. With deckhand.cnv they differ, so
    // the result goes to two_new.chr and two.chr stays.
    struct Case {
        const char* script;
        int identical;
        const char* writtenName;
    } cases[] = {{"unchanged.cnv", 1, "one.chr"}, {"deckhand.cnv", 0, "two_new.chr"}};
    appPreferences.makeBackups = 0;
    for (const Case& c : cases) {
        // Each case has a file name of its own, so nothing the first one writes can satisfy a
        // check of the second.
        std::string name = c.identical ? "one.chr" : "two.chr";
        std::string path = copySample(name.c_str());
        const std::string before = fileBytes(path);
        std::string written = path;
        // Starts at -1, which is neither answer, so the check below fails if the update does not
        // set it.
        int identical = -1;
        // Another template than the sheet's own asks before it overwrites.
        seam.expectMessage("This will overwrite the orginal character sheet").press(IDYES);
        ASSERT_EQ(updateCharsheet(nullptr, "", written, &identical, true, conversionFixture(c.script).c_str(),
                                  kDeckhand),
                  1)
            << c.script;
        EXPECT_EQ(identical, c.identical);
        EXPECT_STREQ(findFileName(written.c_str()), c.writtenName);
        // Reads the result back from disk, so the checks cover what was written and not what was
        // in memory. The sheet belongs to the test, which has to free it.
        Sheet* result = openSheetFile(nullptr, written.c_str());
        ASSERT_TRUE(result);
        EXPECT_STREQ(result->sheetType, "Deckhand");
        EXPECT_EQ(itemNames(listNamed(result, "Callings")->items), "Glassreader");
        EXPECT_EQ(variableOf(result, "Grit"), c.identical ? "1" : "2");
        freeSheet(result);
        if (c.identical) {
            EXPECT_EQ(fileBytes(sandbox.folder().file("one.bak")), before);   // backups forced on
        } else {
            EXPECT_EQ(fileBytes(path), before);   // the original stays
        }
        // The backup in the first case was made although the preference is 0, so the override must
        // be gone again after each update.
        EXPECT_EQ(appPreferences.makeBackups, 0);
    }
}

TEST_F(Conversion, AnUpdateWithTheSheetsOwnTemplateDoesNotAsk)
{
    std::string path = copySample("own.chr");
    std::string written = path;
    int identical = 0;
    // crew.cst is the template the sample already uses, so the file is overwritten under its own
    // name without a question. No expectation is set on the seam, and its message list has to stay
    // empty.
    EXPECT_EQ(updateCharsheet(nullptr, "", written, &identical, false, "", "Glasswater\\crew.cst"), 1);
    EXPECT_EQ(written, path);
    EXPECT_TRUE(seam.messages().empty());
}

TEST_F(Conversion, TheUpdateWindowRunsABatchUntilAFileFails)
{
    copySample("a.chr");
    // The first line looks like that of a sheet file but no sheet follows, so this file fails when
    // the batch reaches it.
    sandbox.folder().write("b.chr", "\"Character Sheet file v. 1\"\r\nthis is no sheet");
    copySample("c.chr");
    const std::string brokenBefore = fileBytes(sandbox.folder().file("b.chr"));
    HWND update = showUpdateCharsheets();
    ASSERT_TRUE(update);
    EXPECT_EQ(controlText(update, IDC_UPDATE_DESTINATION), "(Original)");
    EXPECT_FALSE(isEnabled(update, IDOK));
    EXPECT_FALSE(isEnabled(update, IDC_UPDATE_CANCEL));   // only while a batch runs
    // Queued before the click, because the Select button opens the file dialog and takes its
    // answer from here.
    fileAnswers.push_back({sandbox.folder().path(), {"c.chr", "b.chr", "a.chr"}});
    clickButton(update, IDC_UPDATE_SELECT);
    HWND files = GetDlgItem(update, IDC_UPDATE_FILES);
    ASSERT_EQ(SendMessageA(files, LB_GETCOUNT, 0, 0), 3);
    EXPECT_TRUE(isEnabled(update, IDOK));
    // The folder does not exist yet, which is why the batch asks whether to create it.
    const std::string out = sandbox.folder().file("out");
    SetDlgItemTextA(update, IDC_UPDATE_DESTINATION, out.c_str());
    seam.expectMessage("Do you wish to create the directory").press(IDYES);
    seam.expectMessage("").press(IDOK);   // the broken file's own report
    // The list may order the files differently from the way they were chosen, so the test reads
    // the rows back and works from what it finds. broken points into order, which therefore must
    // not change from here on.
    std::vector<std::string> order = listRows(files);
    auto broken = std::find_if(order.begin(), order.end(),
                               [](const std::string& row) { return row.find("b.chr") != std::string::npos; });
    ASSERT_NE(broken, order.end());
    ASSERT_NE(broken, order.begin()) << "the batch must update a file before it meets the broken one";
    clickButton(update, IDOK);
    pumpMessages();
    // Every file before the broken one was written into the new folder and left the list;
    // the broken one and those after it stay.
    std::vector<std::string> left = listRows(files);
    EXPECT_EQ(left, std::vector<std::string>(broken, order.end()));
    // Rows before broken must exist in the new folder and the others must not. With the order a,
    // b, c that means a.chr is there, while b.chr and c.chr are not and are still listed.
    for (auto row = order.begin(); row != order.end(); ++row) {
        std::string name = row->substr(row->find_last_of('\\') + 1);
        EXPECT_EQ(pathExists(joinPath(out, name)), row < broken) << name;
    }
    EXPECT_EQ(fileBytes(sandbox.folder().file("b.chr")), brokenBefore);
    EXPECT_TRUE(isEnabled(update, IDOK));
    EXPECT_TRUE(IsWindowEnabled(appState.frameWindow));
    EXPECT_EQ(controlText(update, IDC_UPDATE_STATUS), "");

    // IDCANCEL closes the window, unlike IDC_UPDATE_CANCEL, which stops a running batch.
    SendMessageA(update, WM_COMMAND, IDCANCEL, 0);
    pumpMessages();
    EXPECT_EQ(updateCharsheetsWindow(), nullptr);
}

TEST_F(Conversion, CancelStopsTheBatchBetweenFiles)
{
    std::string path = copySample("a.chr");
    const std::string before = fileBytes(path);
    HWND update = showUpdateCharsheets();
    ASSERT_TRUE(update);
    fileAnswers.push_back({sandbox.folder().path(), {"a.chr"}});
    clickButton(update, IDC_UPDATE_SELECT);
    // The click on Cancel waits in the queue; the batch looks at it before the first file.
    PostMessageA(update, WM_COMMAND, MAKEWPARAM(IDC_UPDATE_CANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(update, IDC_UPDATE_CANCEL)));
    clickButton(update, IDOK);
    // The file was not updated, so it keeps its place in the list for another try, and there is no
    // backup of it either.
    EXPECT_EQ(listRows(GetDlgItem(update, IDC_UPDATE_FILES)).size(), 1u);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_FALSE(sandbox.folder().exists("a.bak"));
    EXPECT_TRUE(IsWindowEnabled(appState.frameWindow));
}

// Generating ----------------------------------------------------------------------------

TEST_F(Conversion, GenerationRunsTheChargenScriptIntoANewWindow)
{
    ASSERT_TRUE(openSampleForChargen());
    const int before = mdiChildren();
    // The inspect step runs while generateCharsheet is waiting on the script's dialog, the one
    // moment when the progress window and the disabled main window can be seen.
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            HWND progress = FindWindowA(nullptr, "Generating Character");
            EXPECT_TRUE(progress && IsWindowVisible(progress));
            EXPECT_FALSE(IsWindowEnabled(appState.frameWindow));
            // The script takes Strength from this control, so the 4 typed here is the value
            // expected in the new sheet.
            typeInto(GetDlgItem(dlg, 101), "4");
        })
        .press(IDOK);
    Sheet* generated = generateCharsheet(sheet);
    ASSERT_TRUE(generated);
    EXPECT_EQ(variableOf(generated, "Strength"), "4");
    EXPECT_TRUE(generated->flags & SHEET_CHANGED);
    EXPECT_EQ(mdiChildren(), before + 1);
    EXPECT_EQ(FindWindowA(nullptr, "Generating Character"), nullptr);
    EXPECT_TRUE(IsWindowEnabled(appState.frameWindow));
}

TEST_F(Conversion, CancelInTheProgressWindowStopsTheScriptQuietly)
{
    ASSERT_TRUE(openSampleForChargen());
    const int before = mdiChildren();
    // Cancel is clicked in the progress window while the script's dialog is still open, and that
    // dialog is then closed with OK. The stop therefore has to come from the progress window and
    // not from the dialog's answer.
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            HWND progress = FindWindowA(nullptr, "Generating Character");
            ASSERT_TRUE(progress);
            clickButton(progress, IDCANCEL);
        })
        .press(IDOK);
    seam.expectMessage("User canceled.").press(IDOK);
    EXPECT_EQ(generateCharsheet(sheet), nullptr);
    pumpMessages();
    EXPECT_EQ(mdiChildren(), before);
    // Counted before the next step, since the seam keeps its messages for the whole test and the
    // call below adds one more.
    EXPECT_EQ(seam.messages().size(), 1u);   // no further message

    seam.expectMessage("Chargen template and script must be set").press(IDOK);
    // With the script name emptied the template alone is not enough, and generation ends with a
    // message and a null result.
    sheet->chargenScript[0] = '\0';
    EXPECT_EQ(generateCharsheet(sheet), nullptr);
}

}   // namespace
