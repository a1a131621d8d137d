/*
 * Checks the cache of skin pictures: loading by path or expression, sharing by reference count,
 * painting, and choosing a file through the dialog. The fixture gives a test a sandboxed source
 * directory with copies of the pictures and an otherwise zeroed sheet whose symbol table resolves
 * expression paths. Loaded pictures hang on the global list skinPictures, so tests balance loads
 * with releases and look at the list to see what is still cached.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lang/symtab.h"
#include "model/sheet.h"
#include "model/skinpicture.h"
#include "services/fileservices.h"
#include "services/paths.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"

namespace {

// The first four are the colours of the fixture picture's quarters. Grey occurs in none of them,
// so a grey pixel after painting means that the skin did not reach it.
constexpr COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255),
                   grey = RGB(9, 9, 9);

// A sheet with variables, in a source directory holding the fixture pictures under skins\.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Choosing a file moves the current folder; the tests after these need theirs.
        GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
        for (const char* name : {"quad24.bmp", "quad.png", "quad.jpg"})
            sandbox.folder().write(std::string("skins\\") + name, readWholeFile(fixturePath("pictures", name)));
        // calloc leaves the other members zero, and the sheet is given back with free, so no
        // constructor or destructor runs for it.
        sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        sheet->symbols = newSymbolTable();
    }
    void TearDown() override
    {
        // Empties the global list even when a failed ASSERT ended the test before its releases, so
        // the next test starts without entries.
        freeAllSkinPictures();
        // The table is reached through the sheet, so it has to go first.
        freeSymbolTable(sheet->symbols);
        free(sheet);
        SetCurrentDirectoryA(savedDirectory);
    }
    int entries() const
    {
        // Counts list nodes, not references: a picture loaded twice still adds one.
        int n = 0;
        for (SkinPicture* s = skinPictures; s; s = s->next)
            n++;
        return n;
    }

    // As a fixture member it exists before SetUp writes into it and is destroyed only after
    // TearDown has restored the current directory.
    SettingsSandbox sandbox;
    Sheet* sheet = nullptr;
    char savedDirectory[MAX_PATH] = "";
};

void fill(MemoryCanvas& canvas, int width, int height)
{
    HBRUSH brush = CreateSolidBrush(grey);
    // FillRect leaves out the right and bottom edges, so passing the full width and height covers
    // exactly the canvas.
    RECT all{0, 0, width, height};
    FillRect(canvas.dc(), &all, brush);
    DeleteObject(brush);
}

}   // namespace

TEST_F(SkinTest, OnePathInAnySpellingIsOneEntryUntilItsLastRelease)
{
    SkinPicture* first = loadSkinPicture(sheet, "skins/quad24.bmp");
    ASSERT_NE(first, nullptr);
    // Differs from the first path in both slash and case, yet must find the same entry and raise
    // its count to 2.
    SkinPicture* second = loadSkinPicture(sheet, "SKINS\\Quad24.BMP");
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->refCount, 2);
    // The stored name has its slash turned but keeps the case of the first load, not of the
    // second.
    EXPECT_STREQ(first->fileName, "skins\\quad24.bmp");
    EXPECT_EQ(entries(), 1);

    SkinPicture* other = loadSkinPicture(sheet, "skins/quad.png");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(entries(), 2);

    releaseSkinPicture(first);
    EXPECT_EQ(entries(), 2);   // the other dialog still shows it
    EXPECT_EQ(first->picture.kind, PICTURE_BMP);
    releaseSkinPicture(second);
    EXPECT_EQ(entries(), 1);
    // The first entry has been unlinked and the list head now leads straight to the remaining one.
    EXPECT_EQ(skinPictures, other);
    releaseSkinPicture(other);
    EXPECT_EQ(skinPictures, nullptr);
}

TEST_F(SkinTest, ExpressionPathsTakeTheSheetsValue)
{
    // The value carries its own quotes because it is an expression in the sheet's language;
    // evaluating it yields the bare path.
    ASSERT_NE(defineVariable(sheet->symbols, "Look", "\"skins/quad.png\"", nullptr, nullptr, nullptr), nullptr);
    SkinPicture* skin = loadSkinPicture(sheet, "$Look");
    ASSERT_NE(skin, nullptr);
    EXPECT_STREQ(skin->fileName, "skins\\quad.png");
    EXPECT_EQ(skin->picture.kind, PICTURE_PNG);
    releaseSkinPicture(skin);

    DialogSeam seam;
    // An expression that can't be parsed is reported to the user, and the load then returns null
    // without adding an entry.
    seam.expectMessage("(1 +").press(IDOK);
    EXPECT_EQ(loadSkinPicture(sheet, "$(1 +"), nullptr);
    EXPECT_EQ(skinPictures, nullptr);
}

TEST_F(SkinTest, MissingOrDamagedFilesAreNotCached)
{
    // A PNG starts with an 8-byte signature and a 25-byte header chunk, 33 bytes together, so 30
    // bytes break off inside that chunk.
    sandbox.folder().write("skins\\broken.png", readWholeFile(fixturePath("pictures", "quad.png")).substr(0, 30));
    sandbox.folder().write("skins\\words.bmp", "no picture in here at all");
    for (const char* path :
         std::initializer_list<const char*>{"skins/absent.bmp", "skins/broken.png", "skins/words.bmp", nullptr}) {
        SCOPED_TRACE(path ? path : "null");
        EXPECT_EQ(loadSkinPicture(sheet, path), nullptr);
        EXPECT_EQ(skinPictures, nullptr);
    }
}

// The skin's pixels land where the dialog's flags put them; the picture was decoded when
// loaded and every paint after that uses the same image.
TEST_F(SkinTest, DrawnTiledOrStretchedFromOneDecoding)
{
    SkinPicture* skin = loadSkinPicture(sheet, "skins/quad.png");
    ASSERT_NE(skin, nullptr);
    HBITMAP decoded = skin->picture.image;
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(loadSkinPicture(sheet, "skins\\quad.png")->picture.image, decoded);
    // Drops only the reference taken by the second load; skin keeps its own for the painting
    // below.
    releaseSkinPicture(skin);

    struct Spot {
        int x, y;
        COLORREF colour;
    };
    // The picture is 16 by 16 with quarters of 8. Tiled, x = 36 and y = 28 wrap to 4 and 12, the
    // blue quarter. Stretched across 48 pixels the scale is 3, so x = 28 falls on source column 9,
    // green. Stretched down 40 pixels it is 2.5, so y = 28 falls on row 11, blue.
    struct Case {
        const char* what;
        DWORD flags;
        std::vector<Spot> spots;
    } cases[] = {
        {"tiled", 0, {{4, 4, red}, {12, 4, green}, {20, 4, red}, {28, 28, white}, {36, 36, red}, {36, 28, blue}}},
        {"once", DIALOG_NOTILESKIN, {{4, 4, red}, {12, 12, white}, {20, 4, grey}, {4, 20, grey}}},
        {"stretched across",
         DIALOG_NOTILESKIN | DIALOG_STRSKINHORZ,
         {{20, 4, red}, {28, 4, green}, {20, 12, blue}, {4, 20, grey}, {47, 15, white}}},
        {"stretched down",
         DIALOG_NOTILESKIN | DIALOG_STRSKINVERT,
         {{4, 16, red}, {4, 28, blue}, {20, 4, grey}, {15, 39, white}}},
        {"stretched both",
         DIALOG_NOTILESKIN | DIALOG_STRSKINHORZ | DIALOG_STRSKINVERT,
         {{20, 16, red}, {28, 16, green}, {20, 24, blue}, {47, 39, white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh grey canvas for each case keeps pixels of the previous one from passing as
        // drawn.
        MemoryCanvas canvas(48, 40);
        fill(canvas, 48, 40);
        drawSkinPicture(canvas.dc(), skin, 48, 40, c.flags);
        for (const Spot& s : c.spots)
            EXPECT_EQ(canvas.pixel(s.x, s.y), s.colour) << s.x << "," << s.y;
    }
    EXPECT_EQ(skin->picture.image, decoded);
    MemoryCanvas canvas(8, 8);
    drawSkinPicture(canvas.dc(), nullptr, 8, 8, 0);   // no skin: nothing to draw
    releaseSkinPicture(skin);
}

namespace {
// The hook is a plain function without a context argument, so the test passes the answer in and
// gets the offered name out through these two strings.
std::string chosenFile;
std::string offeredFile;
BOOL answerWithChosenFile(OPENFILENAMEA* ofn, bool save, DWORD* error)
{
    // Has to be read before the copy below, because the same buffer carries the initial name in
    // and the chosen one out.
    offeredFile = ofn->lpstrFile;
    EXPECT_STREQ(ofn->lpstrTitle, "Select Skin File");
    lstrcpynA(ofn->lpstrFile, chosenFile.c_str(), (int)ofn->nMaxFile);
    return TRUE;
}
}   // namespace

TEST_F(SkinTest, ChosenFilesMustLieUnderTheSourceDirectory)
{
    HWND dialog = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument is the control id, so 120 is what chooseSkinFile and
    // GetDlgItemTextA look up.
    HWND edit = CreateWindowA("EDIT", "skins/old.bmp", WS_CHILD, 0, 0, 80, 20, dialog, (HMENU)120, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    fileDialogHook = answerWithChosenFile;

    chosenFile = sourceDirectory + "\\skins\\quad.png";
    chooseSkinFile(dialog, 120);
    // The dialog opened on the field's old relative path, made absolute and with its slash turned.
    EXPECT_EQ(offeredFile, sourceDirectory + "\\skins\\old.bmp");
    char text[300];
    GetDlgItemTextA(dialog, 120, text, sizeof text);
    // The source directory and its separator are cut off, so the field holds a relative path
    // again.
    EXPECT_STREQ(text, "skins\\quad.png");

    chosenFile = "C:\\elsewhere\\stone.bmp";
    {
        DialogSeam seam;
        seam.expectMessage("You must specify a file that is in the " + sourceDirectory +
                           " directory, or one of its subdirectories.")
            .press(IDOK);
        chooseSkinFile(dialog, 120);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "File Not Allowed");
    }
    GetDlgItemTextA(dialog, 120, text, sizeof text);
    EXPECT_STREQ(text, "skins\\quad.png");   // unchanged

    // The hook outlives this test, so it is cleared to keep later file dialogs from getting this
    // answer.
    fileDialogHook = nullptr;
    DestroyWindow(dialog);
}
