// Choosing filters and copying a sheet through one: the chooser and the Set Copy/Print
// Filters dialog answered through the seam, the clipboard read back after each copy, a
// failing filter that leaves the clipboard alone, and Save As through a filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lang/symtab.h"
#include "model/charsheettesting.h"
#include "model/filetypecache.h"
#include "model/gamesystem.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/settings.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/wiring.h"
#include "windows/printing/filtercharsheet.h"
#include "windows/printing/filterchoice.h"
#include "windows/printing/filtercopy.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/setfiltersdialog.h"
#include "windows/sheets/charsheetsave.h"
#include "windows/sheets/sheetcommands.h"

namespace {

const char* const kFilters[] = {"plain.flt", "bold.flt",   "html.flt",    "nobody.flt",
                                "rtf.flt",   "custom.flt", "failing.flt", "other.flt"};

// What the clipboard holds: each format put on it (not those the system makes up from
// text) by name, with its text.
using ClipboardContents = std::map<std::string, std::string>;

std::vector<std::string> formatsOf(const ClipboardContents& contents)
{
    std::vector<std::string> names;
    for (const auto& entry : contents)
        names.push_back(entry.first);
    return names;
}

std::string formatName(UINT format)
{
    if (format == CF_TEXT)
        return "CF_TEXT";
    char name[128] = "";
    GetClipboardFormatNameA(format, name, sizeof name);
    return name;
}

ClipboardContents readClipboard(HWND owner)
{
    ClipboardContents contents;
    if (!OpenClipboard(owner))
        return contents;
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format)) {
        if (format == CF_UNICODETEXT || format == CF_OEMTEXT || format == CF_LOCALE)
            continue;
        std::string text;
        if (HGLOBAL block = GetClipboardData(format)) {
            if (const char* data = static_cast<const char*>(GlobalLock(block))) {
                text.assign(data, strnlen(data, GlobalSize(block)));
                GlobalUnlock(block);
            }
        }
        contents[formatName(format)] = text;
    }
    CloseClipboard();
    return contents;
}

void putSentinel(HWND owner)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 9);
    strcpy(static_cast<char*>(GlobalLock(block)), "sentinel");
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

HGLOBAL textBlock(const std::string& text)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    return block;
}

std::string takeBlock(HGLOBAL block)
{
    if (!block)
        return "<none>";
    std::string text = static_cast<const char*>(GlobalLock(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return text;
}

// The fixture sheet of the filter tests (game system Glasswater) with the filters of
// tests/fixtures/filtercopy in the source directory, and a window to own the clipboard.
class FilterCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        wireProgram();
        freeFileTypeCache();
        for (const char* name : kFilters)
            box_.folder().write(name, readWholeFile(fixturePath("filtercopy", name)));
        sheet_.sheet = readSheetBytes(readWholeFile(fixturePath("filters", "crew.chr")), "crew.chr");
        ASSERT_TRUE(sheet_.sheet);
        window_ = CreateWindowA("STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        savedAsk_ = appPreferences.askForFilters;
        appPreferences.askForFilters = 0;
    }
    void TearDown() override
    {
        appPreferences.askForFilters = savedAsk_;
        DestroyWindow(window_);
        freeFileTypeCache();
    }
    Sheet* sheet() { return sheet_.sheet; }
    std::string source(const std::string& name) { return box_.folder().file(name); }
    // Copies through the named filter of the source directory.
    int copy(const char* name) { return copyThroughFilter(window_, sheet(), name ? source(name).c_str() : nullptr); }

    CharsheetSandbox box_;
    SheetHolder sheet_;
    HWND window_ = nullptr;
    int savedAsk_ = 1;
    ClipboardLock lock_;
};

// The entries of a combo box, sorted.
std::vector<std::string> comboEntries(HWND dlg, int id)
{
    HWND box = GetDlgItem(dlg, id);
    std::vector<std::string> entries;
    int count = (int)SendMessageA(box, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        char text[MAX_PATH] = "";
        SendMessageA(box, CB_GETLBTEXT, i, (LPARAM)text);
        entries.push_back(text);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Whether the control is meant to be seen (the dialog itself is not shown yet).
bool shown(HWND dlg, int id) { return (GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & WS_VISIBLE) != 0; }

int indexOf(HWND dlg, const char* name)
{
    return (int)SendDlgItemMessageA(dlg, IDC_ASKFILTER_LIST, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
}

// Opens the chooser under a title no test chooses with, which forgets the last choice.
void forgetLastChoice(HWND owner, Sheet* sheet)
{
    char name[256] = "";
    DialogSeam seam;
    seam.expect("ASKFORFILTER").press(IDCANCEL);
    askForFilter(owner, sheet, name, sizeof name, "*.flt", IDS_WRITE_ERROR, KIND_FILTER);
}

const std::vector<std::string> kGlasswaterFilters = {"bold.flt",   "custom.flt", "failing.flt", "html.flt",
                                                     "nobody.flt", "plain.flt",  "rtf.flt"};

}   // namespace

// Without clipformat: plain output goes on as CF_TEXT alone; output with formatting
// lines as its plain text and its RTF form, which reads back to the same text.
TEST_F(FilterCopy, OutputWithoutAFormatIsTextOrRichTextByItsFormattingLines)
{
    EXPECT_EQ(copy("plain.flt"), 1);
    ClipboardContents plain = readClipboard(window_);
    EXPECT_EQ(formatsOf(plain), std::vector<std::string>{"CF_TEXT"});
    EXPECT_EQ(plain["CF_TEXT"], "Strength 2\r\n");

    EXPECT_EQ(copy("bold.flt"), 1);
    ClipboardContents rich = readClipboard(window_);
    EXPECT_EQ(formatsOf(rich), (std::vector<std::string>{"CF_TEXT", "Rich Text Format"}));
    const std::string& text = rich["CF_TEXT"];
    const std::string& rtf = rich["Rich Text Format"];
    EXPECT_EQ(text, "Crew\r\nStrong 2\r\n");
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf;
    EXPECT_NE(rtf.find("\\b Strong 2\\par"), std::string::npos) << rtf;
    EXPECT_LT(rtf.find("Crew"), rtf.find("\\b")) << rtf;
    EXPECT_EQ(takeBlock(rtfToPlainText(textBlock(rtf))), text);
}

// The exact HTML Format header and markers, with 0xE9 as UTF-8.
TEST_F(FilterCopy, HtmlFormatGetsTheTextAndTheHtmlClipboardForm)
{
    EXPECT_EQ(copy("html.flt"), 1);
    ClipboardContents contents = readClipboard(window_);
    EXPECT_EQ(formatsOf(contents), (std::vector<std::string>{"CF_TEXT", "HTML Format"}));
    EXPECT_EQ(contents["CF_TEXT"], "<html><body>\r\n<p>Caf\xe9 2</p>\r\n</body></html>\r\n");
    const std::string expected =
        "Version:0.9\r\nStartHTML:000089\r\nEndHTML:000177\r\n"
        "StartFragment:000125\r\nEndFragment:000140\r\n"
        "<html><body>\r\n<!--StartFragment-->\r\n<p>Caf\xc3\xa9 2</p>\r"
        "<!--EndFragment-->\r\n\n</body></html>\r\n";
    const std::string& html = contents["HTML Format"];
    EXPECT_EQ(html, expected);
    EXPECT_EQ(html.size(), 177u);
    EXPECT_EQ(html.compare(125, 3, "<p>"), 0);
    EXPECT_EQ(html.compare(140, 20, "<!--EndFragment-->\r\n"), 0);
}

// The filter writes Windows-1252: its euro sign, curly quotes and multiply sign reach the
// clipboard's UTF-8 as those characters, not as Latin-1 control codes.
TEST(HtmlClipboard, WindowsCharactersBecomeTheirUtf8)
{
    const char source[] = "<html><body>\r\n\x80 \x93x\x94 \xd7\r\n</body></html>";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof source);
    memcpy(GlobalLock(block), source, sizeof source);
    GlobalUnlock(block);
    HGLOBAL html = htmlClipboardData(block);
    GlobalFree(block);
    ASSERT_NE(html, nullptr);
    std::string text(static_cast<const char*>(GlobalLock(html)));
    GlobalUnlock(html);
    GlobalFree(html);
    EXPECT_NE(text.find("<!--StartFragment-->\r\n\xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d \xc3\x97"), std::string::npos)
        << text;
}

TEST_F(FilterCopy, HtmlWithoutABodyPutsTextOnlyAndSaysWhy)
{
    DialogSeam seam;
    seam.expectMessage("HTML is not properly formatted. <body> or </body> missing.").press(IDOK);
    EXPECT_EQ(copy("nobody.flt"), 1);
    ClipboardContents contents = readClipboard(window_);
    EXPECT_EQ(formatsOf(contents), std::vector<std::string>{"CF_TEXT"});
    EXPECT_EQ(contents["CF_TEXT"], "<p>Memory 3</p>\r\n");
}

TEST_F(FilterCopy, HtmlFragmentBoundsIgnoreCaseAndSkipBlanks)
{
    struct Case {
        const char* html;
        const char* fragment;   // between the two markers
    };
    // Offsets of seven digits lengthen the header.
    const std::string big = "<body>" + std::string(1100000, 'x') + "\n</body>";
    const std::string bigFragment(1100000, 'x');
    const Case cases[] = {
        {"<BODY class=x>  \t<b>x</b>\n</Body>", "<b>x</b>"},
        {"<body>\nA\r\nB\r\n</body>", "A\r\nB\r"},
        {"<body></body>", ""},
        {big.c_str(), bigFragment.c_str()},
    };
    for (const Case& c : cases) {
        std::string html = takeBlock(htmlClipboardData(textBlock(c.html)));
        EXPECT_EQ(atoi(html.c_str() + html.find("StartHTML:") + 10), (int)html.find("<")) << c.html;
        size_t start = html.find("<!--StartFragment-->\r\n");
        size_t end = html.find("<!--EndFragment-->\r\n");
        ASSERT_NE(start, std::string::npos) << c.html;
        ASSERT_NE(end, std::string::npos) << c.html;
        start += strlen("<!--StartFragment-->\r\n");
        EXPECT_EQ(html.substr(start, end - start), c.fragment) << c.html;
        EXPECT_EQ(atoi(html.c_str() + html.find("StartFragment:") + 14), (int)start) << c.html;
        EXPECT_EQ(atoi(html.c_str() + html.find("EndFragment:") + 12), (int)end) << c.html;
        EXPECT_EQ(atoi(html.c_str() + html.find("EndHTML:") + 8), (int)html.size()) << c.html;
    }
}

// "rich text format" in any case is the registered RTF format; its plain text goes
// along as CF_TEXT. Any other name gets the output alone.
TEST_F(FilterCopy, NamedFormatsGetTheOutputUnderTheirName)
{
    EXPECT_EQ(copy("rtf.flt"), 1);
    ClipboardContents rich = readClipboard(window_);
    EXPECT_EQ(formatsOf(rich), (std::vector<std::string>{"CF_TEXT", "Rich Text Format"}));
    EXPECT_EQ(rich["Rich Text Format"], "{\\rtf1 Plain 2}\r\n");
    EXPECT_EQ(rich["CF_TEXT"], "Plain 2");

    EXPECT_EQ(copy("custom.flt"), 1);
    ClipboardContents custom = readClipboard(window_);
    EXPECT_EQ(formatsOf(custom), std::vector<std::string>{"Runewright Crew Card"});
    EXPECT_EQ(custom["Runewright Crew Card"], "card 3\r\n");
}

// A filter that fails, one that cannot be read and a cancelled choice all leave the
// clipboard as it was.
TEST_F(FilterCopy, NoOutputLeavesTheClipboardAlone)
{
    putSentinel(window_);
    {
        DialogSeam seam;
        seam.expectMessage("No crew card today.").press(IDOK);
        EXPECT_EQ(copy("failing.flt"), 1);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Copy Filter Error");
    }
    {
        DialogSeam seam;
        seam.expectMessage("").press(IDOK);
        EXPECT_EQ(copy("missing.flt"), 1);
    }
    {
        appPreferences.askForFilters = 1;
        DialogSeam seam;
        seam.expect("ASKFORFILTER").press(IDCANCEL);
        EXPECT_EQ(copy(nullptr), 1);
    }
    ClipboardContents contents = readClipboard(window_);
    EXPECT_EQ(formatsOf(contents), std::vector<std::string>{"CF_TEXT"});
    EXPECT_EQ(contents["CF_TEXT"], "sentinel");
}

// The chooser lists the filters of the sheet's game system only, titled for the sheet,
// with the sheet's copy filter preselected and its description shown; OK copies
// through the entry chosen.
TEST_F(FilterCopy, TheChooserListsTheGameSystemsFiltersAndCopiesThroughTheChosenOne)
{
    forgetLastChoice(window_, sheet());
    appPreferences.askForFilters = 1;
    strcpy(sheet()->filter, "plain.flt");
    DialogSeam seam;
    seam.expect("ASKFORFILTER")
        .inspect([](HWND dlg) {
            char title[128] = "";
            GetWindowTextA(dlg, title, sizeof title);
            EXPECT_STREQ(title, "Use Copy Filter for crew.chr");
            EXPECT_EQ(controlText(dlg, IDC_ASKFILTER_GAME_SYSTEM), "Glasswater");
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_ASKFILTER_LIST)), kGlasswaterFilters);
            EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_ASKFILTER_LIST, LB_GETCURSEL, 0, 0), indexOf(dlg, "plain.flt"));
            EXPECT_EQ(controlText(dlg, IDC_ASKFILTER_DESCRIPTION), "Strength only");
            EXPECT_FALSE(shown(dlg, IDC_ASKFILTER_BLANK_SHEET));
        })
        .inspect([](HWND dlg) {
            pickListRow(GetDlgItem(dlg, IDC_ASKFILTER_LIST), indexOf(dlg, "bold.flt"));
            EXPECT_EQ(controlText(dlg, IDC_ASKFILTER_DESCRIPTION), "Bold strength");
        })
        .press(IDOK);
    EXPECT_EQ(copy(nullptr), 1);
    ClipboardContents contents = readClipboard(window_);
    EXPECT_EQ(formatsOf(contents), (std::vector<std::string>{"CF_TEXT", "Rich Text Format"}));
    EXPECT_STREQ(sheet()->filter, "plain.flt");
}

// The last choice is preselected under the same title and forgotten under another.
TEST_F(FilterCopy, TheChooserRemembersTheLastChoiceForItsTitleOnly)
{
    auto ask = [&](UINT title, const char* preset, const char* choose, const char* expectedSelection) {
        char name[256];
        strcpy(name, preset);
        DialogSeam seam;
        seam.expect("ASKFORFILTER")
            .inspect([&](HWND dlg) {
                int selected = (int)SendDlgItemMessageA(dlg, IDC_ASKFILTER_LIST, LB_GETCURSEL, 0, 0);
                EXPECT_EQ(selected, indexOf(dlg, expectedSelection)) << expectedSelection;
                SendDlgItemMessageA(dlg, IDC_ASKFILTER_LIST, LB_SETCURSEL, indexOf(dlg, choose), 0);
            })
            .press(IDOK);
        EXPECT_EQ(askForFilter(window_, sheet(), name, sizeof name, "*.flt", title, KIND_FILTER), IDOK);
        EXPECT_STREQ(name, choose);
    };
    forgetLastChoice(window_, sheet());
    ask(IDS_USE_COPY_FILTER, "plain.flt", "html.flt", "plain.flt");
    ask(IDS_USE_COPY_FILTER, "plain.flt", "rtf.flt", "html.flt");
    ask(IDS_CANT_CREATE_CHARSHEET, "plain.flt", "plain.flt", "plain.flt");
    ask(IDS_USE_COPY_FILTER, "nobody.flt", "nobody.flt", "nobody.flt");
    // Neither a remembered nor a preset name in the list: the first entry.
    ask(IDS_CANT_CREATE_CHARSHEET, "gone.flt", "bold.flt", "bold.flt");

    // A small buffer takes what fits; Cancel leaves it alone.
    char small[5] = "keep";
    {
        DialogSeam seam;
        seam.expect("ASKFORFILTER").press(IDCANCEL);
        EXPECT_EQ(askForFilter(window_, sheet(), small, sizeof small, "*.flt", IDS_USE_COPY_FILTER, KIND_FILTER), 0);
        EXPECT_STREQ(small, "keep");
    }
    {
        DialogSeam seam;
        seam.expect("ASKFORFILTER").press(IDOK);
        EXPECT_EQ(askForFilter(window_, sheet(), small, sizeof small, "*.flt", IDS_USE_COPY_FILTER, KIND_FILTER), IDOK);
        EXPECT_STREQ(small, "bold");
    }
}

TEST_F(FilterCopy, TheChooserStoresTheTextZoomAndScaleToFit)
{
    struct Case {
        const char* typed;
        const char* stored;
        int zoomOn;
        double factor;
    };
    const Case cases[] = {
        {"150", "150", 1, 1.5}, {"100", "100", 0, 1.0}, {"0", "100", 0, 1.0},
        {"-5", "100", 0, 1.0},  {"abc", "100", 0, 1.0}, {"75", "75", 1, 0.75},
    };
    bool scale = false;
    for (const Case& c : cases) {
        scale = !scale;
        char name[256] = "plain.flt";
        DialogSeam seam;
        seam.expect("ASKFORFILTER")
            .setText(IDC_ASKFILTER_ZOOM, c.typed)
            .check(IDC_ASKFILTER_SCALE_TO_FIT, scale)
            .press(IDOK);
        askForFilter(window_, sheet(), name, sizeof name, "*.flt", IDS_USE_COPY_FILTER, KIND_FILTER);
        HKEY key = openSettingsKey();
        char stored[setting::textZoom.size] = "";
        readSetting(key, setting::textZoom, stored);
        long scaleStored = readSetting(key, setting::scaleToFit);
        closeSettingsKey(key);
        EXPECT_STREQ(stored, c.stored) << c.typed;
        EXPECT_EQ(appPreferences.textZoomOn, c.zoomOn) << c.typed;
        EXPECT_DOUBLE_EQ(appPreferences.textZoomFactor, c.factor) << c.typed;
        EXPECT_EQ(scaleStored, scale ? 1 : 0) << c.typed;
        EXPECT_EQ(appPreferences.scaleToFit, scale ? 1 : 0) << c.typed;
    }
    // The next chooser shows what was stored.
    char name[256] = "plain.flt";
    DialogSeam seam;
    seam.expect("ASKFORFILTER")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_ASKFILTER_ZOOM), "75");
            EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_ASKFILTER_SCALE_TO_FIT), BST_UNCHECKED);
        })
        .press(IDCANCEL);
    askForFilter(window_, sheet(), name, sizeof name, "*.flt", IDS_USE_COPY_FILTER, KIND_FILTER);
}

// For print templates the blank sheet choice is shown and becomes the blank sheet
// mode; a filter chooser clears that mode.
TEST_F(FilterCopy, TheBlankSheetChoiceBelongsToPrintTemplates)
{
    char name[256] = "";
    setBlankSheetMode(1);
    {
        DialogSeam seam;
        seam.expect("ASKFORFILTER")
            .inspect([](HWND dlg) { EXPECT_FALSE(shown(dlg, IDC_ASKFILTER_BLANK_SHEET)); })
            .press(IDCANCEL);
        askForFilter(window_, sheet(), name, sizeof name, "*.flt", IDS_USE_COPY_FILTER, KIND_FILTER);
    }
    EXPECT_FALSE(blankSheetMode());
    {
        DialogSeam seam;
        seam.expect("ASKFORFILTER")
            .inspect([](HWND dlg) {
                EXPECT_TRUE(shown(dlg, IDC_ASKFILTER_BLANK_SHEET));
                EXPECT_EQ(indexOf(dlg, "plain.flt"), LB_ERR);
            })
            .press(IDCANCEL);
        askForFilter(window_, sheet(), name, sizeof name, "*.PRT", IDS_CANT_CREATE_CHARSHEET, KIND_PRINT_TEMPLATE);
    }
}

// The Set Copy/Print Filters dialog: filters of the sheet's game system, the sheet's
// name or the first entry to start with; OK stores and marks the sheet changed.
TEST_F(FilterCopy, SetCopyPrintFiltersStoresTheNamesOnOkOnly)
{
    sheet()->flags &= ~SHEET_CHANGED;
    {
        DialogSeam seam;
        seam.expect("GETFILTERSDLG")
            .inspect([](HWND dlg) {
                EXPECT_EQ(comboEntries(dlg, IDC_GETFILTERS_COPY_FILTER), kGlasswaterFilters);
                EXPECT_EQ(controlText(dlg, IDC_GETFILTERS_COPY_FILTER), kGlasswaterFilters[0]);
            })
            .setText(IDC_GETFILTERS_COPY_FILTER, "html.flt")
            .press(IDCANCEL);
        EXPECT_FALSE(chooseFilters(window_, sheet()));
    }
    EXPECT_STREQ(sheet()->filter, "");
    EXPECT_FALSE(sheet()->flags & SHEET_CHANGED);

    strcpy(sheet()->printTemplate, "crew.prt");
    {
        DialogSeam seam;
        seam.expect("GETFILTERSDLG")
            .inspect([](HWND dlg) { EXPECT_EQ(controlText(dlg, IDC_GETFILTERS_PRINT_TEMPLATE), "crew.prt"); })
            .setText(IDC_GETFILTERS_COPY_FILTER, "html.flt")
            .setText(IDC_GETFILTERS_PRINT_TEMPLATE, "river.prt")
            .press(IDOK);
        EXPECT_TRUE(chooseFilters(window_, sheet()));
    }
    EXPECT_STREQ(sheet()->filter, "html.flt");
    EXPECT_STREQ(sheet()->printTemplate, "river.prt");
    EXPECT_TRUE(sheet()->flags & SHEET_CHANGED);
}

// Without the chooser and without a copy filter, copying asks for the sheet's filters
// first and then copies through the one set.
TEST_F(FilterCopy, ASheetWithoutACopyFilterIsAskedForOne)
{
    DialogSeam seam;
    seam.expect("GETFILTERSDLG").setText(IDC_GETFILTERS_COPY_FILTER, "custom.flt").press(IDOK);
    EXPECT_EQ(copy(nullptr), 1);
    EXPECT_STREQ(sheet()->filter, "custom.flt");
    ClipboardContents contents = readClipboard(window_);
    EXPECT_EQ(formatsOf(contents), std::vector<std::string>{"Runewright Crew Card"});
}

// The sheet window runs both commands instead of calling them not available.
TEST_F(FilterCopy, TheSheetWindowRunsBothCommands)
{
    strcpy(sheet()->filter, "plain.flt");
    charsheetProcCommand(sheet(), window_, WM_COMMAND, IDM_FILTER_COPY, 0);
    ClipboardContents contents = readClipboard(window_);
    EXPECT_EQ(contents["CF_TEXT"], "Strength 2\r\n");

    DialogSeam seam;
    seam.expect("GETFILTERSDLG").press(IDCANCEL);
    charsheetProcCommand(sheet(), window_, WM_COMMAND, IDM_SET_FILTERS, 0);
    EXPECT_TRUE(seam.messages().empty());

    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, IDM_SET_FILTERS, "Set");
    AppendMenuA(menu, MF_STRING, IDM_FILTER_COPY, "Copy");
    updateSheetMenu(menu, sheet(), window_);
    EXPECT_FALSE(GetMenuState(menu, IDM_SET_FILTERS, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(menu, IDM_FILTER_COPY, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(menu);
}

TEST_F(FilterCopy, FilterFileVariablesAreSetAndCleared)
{
    SymbolTable* table = sheet()->gameSystem->symbols;
    ASSERT_TRUE(table);
    setFilterFileVars(sheet()->gameSystem, "C:\\out\\crew.txt");
    ExprValue value{};
    ASSERT_TRUE(findVariable(table, "outputFileName"));
    getVariableValue(findVariable(table, "outputFileName"), &value);
    ASSERT_EQ(value.type, EXPR_STRING);
    EXPECT_STREQ(value.text, "C:\\out\\crew.txt");
    ASSERT_TRUE(findVariable(table, "currentFile"));
    getVariableValue(findVariable(table, "currentFile"), &value);
    EXPECT_EQ(value.type, EXPR_INTEGER);
    EXPECT_EQ(value.integer, 0);

    setFilterFileVars(sheet()->gameSystem, "second.txt");
    getVariableValue(findVariable(table, "outputFileName"), &value);
    EXPECT_STREQ(value.text, "second.txt");

    setFilterFileVars(sheet()->gameSystem, nullptr);
    EXPECT_FALSE(findVariable(table, "outputFileName"));
    EXPECT_TRUE(findVariable(table, "currentFile"));
}

namespace {

std::string savePath;
DWORD saveFilterIndex = 0;

BOOL answerSaveDialog(OPENFILENAMEA* ofn, bool save, DWORD* error)
{
    *error = 0;
    snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", savePath.c_str());
    ofn->nFilterIndex = saveFilterIndex;
    ofn->nFileOffset = (WORD)(savePath.find_last_of('\\') + 1);
    return TRUE;
}

// Save As answered with a filtered file type (entries: sheet, template, then the three
// filtered ones).
class FilteredSave : public FilterCopy {
protected:
    void SetUp() override
    {
        FilterCopy::SetUp();
        savedHook_ = fileDialogHook;
        fileDialogHook = answerSaveDialog;
        saveFilterIndex = 4;
    }
    void TearDown() override
    {
        fileDialogHook = savedHook_;
        FilterCopy::TearDown();
    }
    FileDialogHook savedHook_ = nullptr;
};

}   // namespace

TEST_F(FilteredSave, AFilteredTypeWritesTheTextAndLeavesTheSheetAsItWas)
{
    strcpy(sheet()->filter, "bold.flt");
    sheet()->flags |= SHEET_CHANGED;
    std::string path = sheet()->path, name = sheet()->name;
    for (DWORD index : {3u, 4u, 5u}) {
        saveFilterIndex = index;
        savePath = source("crew-" + std::to_string(index) + ".out");
        EXPECT_EQ(saveCharsheet(window_, sheet(), true), 0) << index;
        // Saved as plain text: the formatting line is dropped.
        EXPECT_EQ(readWholeFile(savePath), "Crew\r\nStrong 2\r\n") << index;
    }
    EXPECT_EQ(sheet()->path, path);
    EXPECT_EQ(sheet()->name, name);
    EXPECT_EQ(sheet()->kind, FILE_CHARSHEET);
    EXPECT_TRUE(sheet()->flags & SHEET_CHANGED);
}

TEST_F(FilteredSave, AFailingFilterLeavesTheChosenFileAlone)
{
    strcpy(sheet()->filter, "failing.flt");
    savePath = source("kept.txt");
    box_.folder().write("kept.txt", "earlier text");
    DialogSeam seam;
    seam.expectMessage("No crew card today.").press(IDOK);
    EXPECT_EQ(saveCharsheet(window_, sheet(), true), 0);
    EXPECT_EQ(readWholeFile(savePath), "earlier text");

    // A file that cannot be created is reported by name.
    strcpy(sheet()->filter, "plain.flt");
    savePath = source("no-such-folder\\crew.txt");
    seam.expectMessage("Unable to create character sheet crew.txt.").press(IDOK);
    EXPECT_EQ(saveCharsheet(window_, sheet(), true), 0);
    EXPECT_EQ(seam.pending(), 0u);
}
