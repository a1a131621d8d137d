#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/exprvalue.h"
#include "lang/symtab.h"
#include "model/sheet.h"
#include "services/picture.h"
#include "sheetfixture.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/sheets/picturecontrol.h"

namespace {

constexpr COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
constexpr COLORREF navy = RGB(0, 0, 128), orange = RGB(255, 128, 0);
constexpr COLORREF gold = RGB(230, 180, 30), teal = RGB(0, 128, 128);
constexpr COLORREF unpainted = RGB(9, 9, 9);

// Control ids of the fields of pictures.chr, in the file's order.
constexpr int crestId = 20001, shieldId = 20002, blankId = 20003, flagId = 20004;

std::string className(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

RECT childRect(HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), (POINT*)&r, 2);
    return r;
}

// A canvas of the control's client size, filled with a colour no picture or system brush
// has, holding what the control paints.
struct Painted {
    explicit Painted(HWND control) : canvas(46, 46)
    {
        HBRUSH brush = CreateSolidBrush(unpainted);
        RECT all = {0, 0, 46, 46};
        FillRect(canvas.dc(), &all, brush);
        DeleteObject(brush);
        SendMessageA(control, WM_PRINTCLIENT, (WPARAM)canvas.dc(), PRF_CLIENT | PRF_ERASEBKGND);
    }
    MemoryCanvas canvas;
};

COLORREF drawnSwitch(HWND window)
{
    MemoryCanvas canvas(32, 32);
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_STATIC;
    draw.CtlID = flagId;
    draw.hwndItem = findControl(window, flagId);
    draw.hDC = canvas.dc();
    draw.rcItem = {0, 0, 32, 32};
    SendMessageA(window, WM_DRAWITEM, flagId, (LPARAM)&draw);
    return canvas.pixel(16, 16);
}

// Gives the field a copy of the bytes as a picture of the kind, as if they had been
// identified; what the codec makes of them shows only when they are decoded.
void replacePicture(DlgItem* item, const std::string& bytes, int kind)
{
    freePicture(&item->picture);
    item->picture = PictureData{};
    item->picture.bytes = static_cast<unsigned char*>(malloc(bytes.size()));
    memcpy(item->picture.bytes, bytes.data(), bytes.size());
    item->picture.byteCount = (long)bytes.size();
    item->picture.kind = kind;
    item->picture.width = item->picture.height = 16;
    item->picture.bitDepth = 24;
}

// The running program with the sample game system, whose folder the picture paths of
// pictures.chr start from, showing that sheet.
class PictureFields : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        if (HasFatalFailure())
            return;
        window = open(fixturePath("sheetwindow", "pictures.chr"));
        ASSERT_NE(window, nullptr);
        sheet = getWindowSheet(window);
        ASSERT_NE(sheet, nullptr);
    }
    HWND control(int id) { return findControl(window, id); }
};

}   // namespace

TEST_F(PictureFields, EachFieldIsAControlWithTheFilesIdRectangleAndStyle)
{
    struct Case {
        int id;
        const char* name;
        const char* windowClass;
        RECT rect;
        DWORD style;
    } cases[] = {
        {crestId, "Crest", "KTXPicture", {8, 20, 56, 68}, WS_BORDER},
        {shieldId, "Shield", "KTXPicture", {64, 20, 112, 68}, WS_BORDER},
        {blankId, "Blank", "KTXPicture", {120, 20, 168, 68}, WS_BORDER},
        {flagId, "Flag", "Static", {176, 20, 208, 52}, SS_OWNERDRAW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND control = findControl(window, c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(GetParent(control), window);
        EXPECT_EQ(className(control), c.windowClass);
        RECT r = childRect(control);
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
        auto style = (DWORD)GetWindowLongA(control, GWL_STYLE);
        EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), (DWORD)(WS_CHILD | WS_VISIBLE));
        EXPECT_EQ(style & c.style, c.style);
        ASSERT_NE(field(c.name), nullptr);
        EXPECT_EQ(field(c.name)->window, control);
    }
    // The picture windows know their fields through window long 30.
    EXPECT_EQ(pictureWindowItem(control(crestId)), field("Crest"));
    EXPECT_EQ(pictureWindowItem(control(shieldId)), field("Shield"));
    EXPECT_EQ(pictureWindowItem(control(blankId)), field("Blank"));
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
}

TEST_F(PictureFields, PicturesAreDrawnCentredAtTheirSizeOrShrunkToFit)
{
    COLORREF window = GetSysColor(COLOR_WINDOW);
    struct Case {
        const char* what;
        int id;
        POINT at;
        COLORREF expected;
    } cases[] = {
        // 16 x 16 in a 46 x 46 client area: its own size, from (15, 15).
        {"crest, top left", crestId, {15, 15}, red},
        {"crest, top right", crestId, {30, 15}, green},
        {"crest, bottom left", crestId, {15, 30}, blue},
        {"beside the crest", crestId, {31, 15}, window},
        {"above the crest", crestId, {22, 14}, window},
        // 80 x 40 shrunk to 46 x 23, from (0, 11).
        {"shield, left half", shieldId, {5, 20}, navy},
        {"shield, right half", shieldId, {40, 20}, orange},
        {"shield, right edge", shieldId, {45, 12}, orange},
        {"above the shield", shieldId, {20, 10}, window},
        {"below the shield", shieldId, {20, 34}, window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Painted painted(control(c.id));
        EXPECT_EQ(painted.canvas.pixel(c.at.x, c.at.y), c.expected);
    }
}

TEST_F(PictureFields, APictureIsDecodedOnceAndKeptWithItsField)
{
    PictureData& crest = field("Crest")->picture;
    Painted first(control(crestId));
    EXPECT_EQ(first.canvas.pixel(15, 15), red);
    HBITMAP image = crest.image;
    ASSERT_NE(image, nullptr);
    for (int i = 0; i < 3; i++) {
        Painted again(control(crestId));
        EXPECT_EQ(again.canvas.pixel(15, 15), red);
    }
    EXPECT_EQ(crest.image, image);
}

TEST_F(PictureFields, ASwitchShowsTheOtherPictureWhenItsVariableChanges)
{
    EXPECT_EQ(drawnSwitch(window), gold);
    UpdateWindow(window);
    RECT dirty;
    ASSERT_FALSE(GetUpdateRect(control(flagId), &dirty, FALSE));
    // The switch shows the value of Banner, which another field sets.
    Variable* banner = findVariable(sheet->symbols, "Banner");
    ASSERT_NE(banner, nullptr);
    ASSERT_EQ(setVariableValue(sheet->symbols, banner, makeIntegerValue(2)), 0);
    EXPECT_TRUE(GetUpdateRect(control(flagId), &dirty, FALSE));
    EXPECT_EQ(drawnSwitch(window), teal);
    ASSERT_EQ(setVariableValue(sheet->symbols, banner, makeIntegerValue(1)), 0);
    EXPECT_EQ(drawnSwitch(window), gold);
}

TEST_F(PictureFields, ADamagedPictureDrawsNothingIsReportedOnceAndIsKept)
{
    std::string png = readWholeFile(fixturePath("pictures", "quad.png"));
    DlgItem* crest = field("Crest");
    replacePicture(crest, png.substr(0, png.size() / 2), PICTURE_PNG);
    const unsigned char* bytes = crest->picture.bytes;

    DialogSeam seam;
    seam.expectMessage("The picture Crest cannot be read").press(IDOK);
    {
        Painted painted(control(crestId));
        EXPECT_EQ(painted.canvas.pixel(15, 15), GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(painted.canvas.pixel(30, 30), GetSysColor(COLOR_WINDOW));
    }
    pumpMessages();
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_NE(seam.messages()[0].text.find("corrupt"), std::string::npos) << seam.messages()[0].text;

    // Painted again, the same bytes are neither decoded nor reported again.
    Painted again(control(crestId));
    EXPECT_EQ(again.canvas.pixel(15, 15), GetSysColor(COLOR_WINDOW));
    InvalidateRect(control(crestId), nullptr, TRUE);
    UpdateWindow(control(crestId));
    pumpMessages();
    EXPECT_EQ(seam.messages().size(), 1u);
    // The field keeps its bytes, so saving the sheet loses nothing.
    EXPECT_EQ(crest->picture.bytes, bytes);
    EXPECT_EQ(crest->picture.byteCount, (long)(png.size() / 2));
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);

    // Whole bytes given to the field later are drawn.
    replacePicture(crest, png, PICTURE_PNG);
    Painted mended(control(crestId));
    EXPECT_EQ(mended.canvas.pixel(15, 15), red);
}
