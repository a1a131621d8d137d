/*
 * Runs the commands of a picture field's popup menu on an open sheet and checks the field's
 * picture bytes, the sheet's changed flag, the menu states and the files written. Commands are
 * sent to the field's window with SendMessage, which returns only once the command is done, so
 * answers to file dialogs and message boxes must be set up before the command is sent. A hook
 * answers the file dialogs and records what they offered, while DialogSeam holds the expected
 * messages and the button to press for each.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/sheetfixture.h"
#include "resources/resource.h"
#include "services/fileservices.h"
#include "support/bmpfile.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/sheets/picturecontrol.h"
#include "windows/tools/picturefieldmenu.h"

namespace {

// Answers the open and save dialogs: a path (or a cancel with a code), the filter
// chosen, and what the program offered.
struct FileDialogAnswer {
    // The hook is a static function without a context argument, so it reaches its answer through
    // this pointer; only one object at a time can be the one that answers.
    static inline FileDialogAnswer* current = nullptr;
    std::string reply;
    DWORD code = 0;
    DWORD filterIndex = 0;   // 0: leave it as offered
    std::string offered, title;
    DWORD offeredFilter = 0;
    bool save = false;
    // Member initializers run before the constructor body, so this holds the hook that was there
    // before, and the destructor can put it back.
    FileDialogHook saved = fileDialogHook;
    FileDialogAnswer()
    {
        current = this;
        fileDialogHook = answer;
    }
    ~FileDialogAnswer()
    {
        fileDialogHook = saved;
        current = nullptr;
    }
    static BOOL answer(OPENFILENAMEA* ofn, bool save, DWORD* code)
    {
        FileDialogAnswer& a = *current;
        a.save = save;
        // The name buffer and the filter index carry values both in and out, so what was offered
        // is copied before the reply overwrites it.
        a.offered = ofn->lpstrFile;
        a.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
        a.offeredFilter = ofn->nFilterIndex;
        // An empty reply is a cancel: the caller gets FALSE and the code, which stays 0 for a
        // plain cancel.
        if (a.reply.empty()) {
            *code = a.code;
            return FALSE;
        }
        snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", a.reply.c_str());
        if (a.filterIndex)
            ofn->nFilterIndex = a.filterIndex;
        return TRUE;
    }
};

// pictures.chr open: Crest holds a PNG, Shield a DIB, Blank nothing.
class PictureMenu : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it must be looked
        // for here before the sheet is opened.
        if (HasFatalFailure())
            return;
        window = open(fixturePath("sheetwindow", "pictures.chr"));
        ASSERT_NE(window, nullptr);
        sheet = getWindowSheet(window);
        ASSERT_NE(sheet, nullptr);
        // Starts from a cleared flag, so that changed() reports only what the test's own commands
        // did.
        sheet->flags &= ~static_cast<DWORD>(SHEET_CHANGED);
    }
    DlgItem* item(const char* name) { return findDlgItemByName(&sheet->dialogs[0], name); }
    bool changed() const { return (sheet->flags & SHEET_CHANGED) != 0; }
    void command(const char* name, UINT id) { SendMessageA(item(name)->window, WM_COMMAND, id, 0); }
    // For an id the menu lacks, GetMenuState returns a value with every bit set, so a missing item
    // also reads as not enabled.
    static bool enabled(HMENU menu, UINT id)
    {
        return !(GetMenuState(GetSubMenu(menu, 0), id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    }
    TempFolder folder;
};

}   // namespace

TEST_F(PictureMenu, AFieldWithoutAPictureShowsTheHintAndOnlyWhatCanBeDoneIsEnabled)
{
    // The hint is drawn where the blank field's picture would be; a picture draws none.
    MemoryCanvas canvas(46, 46);
    SendMessageA(item("Blank")->window, WM_PRINTCLIENT, (WPARAM)canvas.dc(), PRF_CLIENT);
    int inked = 0;
    for (int y = 0; y < 46; y++)
        for (int x = 0; x < 46; x++)
            inked += canvas.pixel(x, y) == GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_GT(inked, 10);

    ClipboardLock lock;
    ASSERT_TRUE(OpenClipboard(window));
    // Paste follows the clipboard's content, so it is emptied before either menu is built; that is
    // why Paste is expected off for both fields.
    EmptyClipboard();
    CloseClipboard();
    HMENU menu = makePicturePopup(item("Blank"));
    ASSERT_NE(menu, nullptr);
    // The flags are the states expected for Blank and Crest. Copy, Delete and Save As need a
    // picture in the field; Read and From Library can fill an empty one.
    const struct {
        UINT id;
        bool blank;
        bool crest;
    } cases[] = {
        {IDM_PICTURE_PASTE, false, false},  {IDM_PICTURE_COPY, false, true}, {IDM_PICTURE_DELETE, false, true},
        {IDM_PICTURE_SAVE_AS, false, true}, {IDM_PICTURE_READ, true, true},  {IDM_PICTURE_FROM_LIBRARY, true, true},
    };
    HMENU crest = makePicturePopup(item("Crest"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(enabled(menu, c.id), c.blank);
        EXPECT_EQ(enabled(crest, c.id), c.crest);
    }
    DestroyMenu(menu);
    DestroyMenu(crest);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(makePicturePopup(nullptr), 0)), 8);
}

TEST_F(PictureMenu, CopyAndPasteCarryTheFieldsOwnPictureBytes)
{
    ClipboardLock lock;
    const DlgItem* crest = item("Crest");
    command("Crest", IDM_PICTURE_COPY);
    // Built only after the copy, because the state of Paste is taken from the finished menu.
    HMENU menu = makePicturePopup(item("Blank"));
    EXPECT_TRUE(enabled(menu, IDM_PICTURE_PASTE));
    DestroyMenu(menu);
    command("Blank", IDM_PICTURE_PASTE);
    const DlgItem* blank = item("Blank");
    ASSERT_NE(blank->picture.bytes, nullptr);
    // The kind and an exact byte comparison show that the PNG travels unconverted, not as a bitmap
    // made from it.
    EXPECT_EQ(blank->picture.kind, PICTURE_PNG);
    ASSERT_EQ(blank->picture.byteCount, crest->picture.byteCount);
    EXPECT_EQ(memcmp(blank->picture.bytes, crest->picture.bytes, crest->picture.byteCount), 0);
    EXPECT_TRUE(changed());

    // An empty clipboard is said so and changes nothing.
    sheet->flags &= ~static_cast<DWORD>(SHEET_CHANGED);
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    CloseClipboard();
    DialogSeam seam;
    seam.expectMessage("Unable to get image from clipboard").press(IDOK);
    command("Blank", IDM_PICTURE_PASTE);
    EXPECT_NE(blank->picture.bytes, nullptr);
    EXPECT_FALSE(changed());
}

TEST_F(PictureMenu, DeleteEmptiesTheFieldAndMarksTheSheet)
{
    command("Blank", IDM_PICTURE_DELETE);
    EXPECT_FALSE(changed()) << "nothing to delete";
    command("Shield", IDM_PICTURE_DELETE);
    EXPECT_EQ(item("Shield")->picture.bytes, nullptr);
    EXPECT_EQ(item("Shield")->picture.byteCount, 0);
    EXPECT_TRUE(changed());
}

TEST_F(PictureMenu, ReadFileReplacesThePictureOrSaysWhyNot)
{
    folder.write("small.bmp", bmpFileBytes(6, 4, RGB(0x40, 0x40, 0x40)));
    // The extension is right but the content is not, so the refusal below has to come from reading
    // the file.
    folder.write("words.bmp", "not a picture");
    FileDialogAnswer answer;
    answer.reply = folder.file("small.bmp");
    command("Blank", IDM_PICTURE_READ);
    EXPECT_FALSE(answer.save);
    EXPECT_EQ(answer.title, "Read Picture File");
    EXPECT_EQ(answer.offeredFilter, 1u);
    ASSERT_NE(item("Blank")->picture.bytes, nullptr);
    EXPECT_EQ(item("Blank")->picture.width, 6);
    EXPECT_TRUE(changed());

    sheet->flags &= ~static_cast<DWORD>(SHEET_CHANGED);
    // Comparing the pointer, not the content, shows that the failed reads and the cancel never
    // replaced the picture.
    const unsigned char* kept = item("Blank")->picture.bytes;
    DialogSeam seam;
    answer.reply = folder.file("words.bmp");
    seam.expectMessage("Cannot read image file '" + folder.file("words.bmp") + "'").press(IDOK);
    command("Blank", IDM_PICTURE_READ);
    answer.reply.clear();
    // The reply is empty now, so the hook hands this code to the program, which must show it in
    // the message.
    answer.code = 12290;
    seam.expectMessage("Can't open picture file (12290).").press(IDOK);
    command("Blank", IDM_PICTURE_READ);
    answer.code = 0;
    command("Blank", IDM_PICTURE_READ);   // a plain cancel says nothing
    EXPECT_EQ(item("Blank")->picture.bytes, kept);
    EXPECT_FALSE(changed());
}

TEST_F(PictureMenu, SaveAsSuggestsTheSheetsNameAndWritesTheFormatTheNameOrFilterSays)
{
    FileDialogAnswer answer;
    struct Case {
        const char* field;
        const char* reply;
        DWORD filter;
        const char* signature;
    } cases[] = {
        {"Crest", "crest.jpeg", 0, "\xFF\xD8\xFF"},
        {"Crest", "crest.PNG", 0, "\x89PNG"},
        {"Shield", "shield.gif", 0, "GIF8"},
        // Another extension: the chosen filter decides.
        {"Shield", "shield.pic", 2, "\xFF\xD8\xFF"},
        {"Crest", "crest.pic", 1, "BM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        answer.reply = folder.file(c.reply);
        answer.filterIndex = c.filter;
        command(c.field, IDM_PICTURE_SAVE_AS);
        EXPECT_TRUE(answer.save);
        // rfind with position 0 can match only at the start, so this checks that the file begins
        // with the signature of the expected format.
        EXPECT_EQ(folder.read(c.reply).rfind(c.signature, 0), 0u);
    }
    // Offered: the sheet's path with the picture's extension, its filter chosen.
    std::string base = std::string(sheet->path).substr(0, strlen(sheet->path) - 4);
    answer.reply = folder.file("again.png");
    command("Crest", IDM_PICTURE_SAVE_AS);
    EXPECT_EQ(answer.offered, base + ".png");
    // The last case left filterIndex at 1, but the hook records the offered filter before setting
    // its own, so 3 is the program's choice for a PNG.
    EXPECT_EQ(answer.offeredFilter, 3u);
    command("Shield", IDM_PICTURE_SAVE_AS);
    EXPECT_EQ(answer.offered, base + ".bmp");
    EXPECT_EQ(answer.offeredFilter, 1u);
    EXPECT_FALSE(changed());

    // A file that cannot be written is named with the reason.
    answer.reply = folder.file("missing\\folder\\x.bmp");
    DialogSeam seam;
    seam.expectMessage("Unable to save picture to '" + answer.reply + "'.").press(IDOK);
    command("Shield", IDM_PICTURE_SAVE_AS);
    EXPECT_EQ(seam.messages()[0].title, "Error");
}

TEST_F(PictureMenu, PictureLibraryOpensTheSearchForTheField)
{
    DialogSeam seam;
    seam.expectMessage("No picture descriptions found.").press(IDOK);
    seam.expect("PictureSearch").press(IDCANCEL);
    // The library directory is set to an empty folder before the command, so the message about
    // missing descriptions comes first and the search dialog after it.
    writeSetting("Picture Library", "Directory", folder.path().c_str());
    command("Blank", IDM_PICTURE_FROM_LIBRARY);
    EXPECT_EQ(seam.pending(), 0u);
}
