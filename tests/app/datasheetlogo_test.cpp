#include <gtest/gtest.h>

#include <string>

#include "resources/resource.h"
#include "services/picture.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/gamesystems/readdatasheetdialog.h"

namespace {

constexpr COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);

bool closeTo(COLORREF a, COLORREF b)
{
    return abs(GetRValue(a) - GetRValue(b)) <= 8 && abs(GetGValue(a) - GetGValue(b)) <= 8 &&
           abs(GetBValue(a) - GetBValue(b)) <= 8;
}

// The logo control's rectangle in the dialog's client coordinates.
RECT logoRect(HWND dialog)
{
    RECT r{};
    HWND control = GetDlgItem(dialog, IDC_DATASHEET_LOGO);
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}   // namespace

// The logo is shown in every format the image layer reads, laid out at its own size and
// painted with its own pixels.
TEST(DataSheetLogo, EveryPictureFormatIsShown)
{
    SettingsSandbox sandbox;
    for (const char* name : {"quad24.bmp", "quad8.bmp", "quad32topdown.bmp", "quad.png", "quad.gif", "quad.jpg"}) {
        SCOPED_TRACE(name);
        sandbox.folder().write(name, readWholeFile(fixturePath("pictures", name)));
        HWND dialog = openDataSheetDialog();
        ASSERT_NE(dialog, nullptr);
        PictureData logo{};
        showDataSheetLogo(dialog, nullptr, name, &logo, false, false);
        ASSERT_NE(logo.bytes, nullptr);
        EXPECT_EQ(logo.width, 16);
        RECT r = logoRect(dialog);
        EXPECT_EQ(r.bottom - r.top, 16);

        // The picture is centred in the control, which is at least as wide as the dialog.
        int left = r.left + (r.right - r.left - 16) / 2;
        MemoryCanvas canvas(r.right + 8, r.bottom + 8);
        SendMessageA(dialog, WM_PRINTCLIENT, (WPARAM)canvas.dc(), PRF_CLIENT);
        struct Spot {
            int x, y;
            COLORREF colour;
        } spots[] = {{4, 4, red}, {12, 4, green}, {4, 12, blue}, {12, 12, white}, {0, 0, red}, {15, 15, white}};
        for (const Spot& s : spots) {
            COLORREF seen = canvas.pixel(left + s.x, r.top + s.y);
            EXPECT_TRUE(closeTo(seen, s.colour)) << s.x << "," << s.y << ": " << std::hex << seen;
        }
        EXPECT_EQ(canvas.pixel(left + 16, r.top), white);   // the canvas as it was beside the picture
        closeDataSheetDialog(dialog);
        EXPECT_FALSE(IsWindow(dialog));   // laid out around its logo: not kept
        freePicture(&logo);
    }
}

TEST(DataSheetLogo, APictureThatCannotBeReadChangesNothing)
{
    SettingsSandbox sandbox;
    std::string png = readWholeFile(fixturePath("pictures", "quad.png"));
    sandbox.folder().write("cut.png", png.substr(0, png.size() / 2));
    sandbox.folder().write("words.bmp", "BM and then nothing a bitmap has");
    destroyKeptDataSheetDialog();
    for (const char* name : {"cut.png", "words.bmp", "absent.gif"}) {
        SCOPED_TRACE(name);
        HWND dialog = openDataSheetDialog();
        ASSERT_NE(dialog, nullptr);
        RECT before{};
        GetWindowRect(dialog, &before);
        PictureData logo{};
        showDataSheetLogo(dialog, nullptr, name, &logo, false, false);
        EXPECT_EQ(logo.bytes, nullptr);
        EXPECT_EQ(logo.image, nullptr);
        RECT after{};
        GetWindowRect(dialog, &after);
        EXPECT_TRUE(EqualRect(&before, &after));
        closeDataSheetDialog(dialog);
        EXPECT_TRUE(IsWindow(dialog));   // no logo: kept for the next read
    }
    destroyKeptDataSheetDialog();
}
