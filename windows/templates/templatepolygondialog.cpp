/*
 * Asks for the number of sides and the rotation of a polygon. The dialog object starts with the
 * caller's values, replaces both only when both fields have passed their checks, and the caller's
 * variables are set after IDOK alone.
 */
#include <climits>

#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "windows/templates/templateobjectdialogs.h"

namespace {

constexpr int kPolygonHelp = 259;
// More sides than this cost time in every repaint and hit test and look like a circle.
constexpr int kMaxSides = 1000;

class PolygonInfoDlg : public BaseDialog {
public:
    PolygonInfoDlg(HWND owner, int sides, int rotation)
        : BaseDialog("PolygonInfo", owner, kPolygonHelp), sides(sides), rotation(rotation)
    {
    }
    int sides, rotation;

    INT_PTR onInitDialog() override
    {
        SetDlgItemInt(window(), IDC_POLYGON_SIDES, (UINT)sides, FALSE);
        SetDlgItemInt(window(), IDC_POLYGON_ROTATION, (UINT)rotation, TRUE);
        return 1;
    }
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id != IDOK)
            return BaseDialog::onCommand(id, wParam, lParam);
        BOOL read = FALSE;
        // Read as signed, so "-3" arrives as -3 and fails the lower limit; an empty field clears
        // the read flag.
        int n = (int)GetDlgItemInt(window(), IDC_POLYGON_SIDES, &read, TRUE);
        if (!read || n < 3 || n > kMaxSides) {
            refuse(IDC_POLYGON_SIDES,
                   "The number of sides specified for the polygon is not correct.\r\n\r\n"
                   "There must be at least three sides.");
            return 1;
        }
        int angle = (int)GetDlgItemInt(window(), IDC_POLYGON_ROTATION, &read, TRUE);
        // The angle must fit a signed 16-bit number: 720 is accepted and stored unreduced, 40000
        // is refused.
        if (!read || angle < SHRT_MIN || angle > SHRT_MAX) {
            refuse(IDC_POLYGON_ROTATION, "The angle of rotation specified for the polygon is not correct.");
            return 1;
        }
        sides = n;
        rotation = angle;
        return endDialog(IDOK);
    }

private:
    // Shows the message, then selects the whole field so that typing replaces the refused entry;
    // the dialog stays open.
    void refuse(int id, const char* text)
    {
        showMessageBox(window(), "Incorrect Value", MB_OK, "%s", text);
        SetFocus(getItem(id));
        SendMessageA(getItem(id), EM_SETSEL, 0, -1);
    }
};

}   // namespace

INT_PTR runPolygonInfoDialog(HWND owner, int* sides, int* rotation)
{
    PolygonInfoDlg dialog(owner, *sides, *rotation);
    INT_PTR result = dialog.doModal();
    if (result == IDOK) {
        *sides = dialog.sides;
        *rotation = dialog.rotation;
    }
    return result;
}
