// A list field of a sheet dialog window takes the list commands from the sheet menu and
// from Enter as a list window does.
#include "listeditingfixture.h"
#include "model/keywords.h"
#include "windows/frame/frame.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

using namespace listediting;

// The kit fixture: dialog Kit with the edit field Nerve, the empty list field Spare and
// the list field Pack (at most 3 rows: Tinder, the closed sublist Tools, Flint).
class DialogListField : public ListEditing {
protected:
    void SetUp() override
    {
        ListEditing::SetUp();
        sandbox.folder().write("kit.chr", readWholeFile(fixturePath("listediting", "kit.chr")));
        HWND sheetWindow = nullptr;
        std::string path = sandbox.folder().file("kit.chr");
        openFileByType(appState.frameWindow, path, nullptr, &sheetWindow, false);
        pumpMessages();
        ASSERT_NE(sheetWindow, nullptr);
        kit = getWindowSheet(sheetWindow);
        ASSERT_TRUE(openDlgWindow(kit, 1));
        pumpMessages();
        window = kit->dialogs[1].window;
        ASSERT_NE(window, nullptr);
        nerve = findDlgItemByName(&kit->dialogs[1], "Nerve");
        for (DlgItem* field = kit->dialogs[1].items; field; field = field->next)
            if (field->kind == KW_list && field->list)
                (strcmp(field->list->name, "Spare") == 0 ? spare : pack) = field;
        ASSERT_NE(nerve, nullptr);
        ASSERT_NE(spare, nullptr);
        ASSERT_NE(pack, nullptr);
        ASSERT_EQ(SendMessageA(pack->window, LB_GETCOUNT, 0, 0), 3);
    }
    // Takes the Select Item commands posted to the dialog window off the queue, so that
    // none runs; how many there were.
    int takeSelectItemPosts()
    {
        int posted = 0;
        MSG msg;
        while (PeekMessageA(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            if (LOWORD(msg.wParam) == IDM_SELECT_ITEM)
                posted++;
        return posted;
    }
    // Moves the focus into a field as a click or Tab does; a Select Item it posts is dropped.
    void focus(DlgItem* field)
    {
        SetFocus(field->window);
        takeSelectItemPosts();
    }
    // The commands of the list that the sheet menu offers, brought up to date as opening
    // the menu and its popups does.
    std::vector<UINT> offered(std::initializer_list<UINT> ids)
    {
        HMENU menu = GetMenu(appState.frameWindow);
        SendMessageA(appState.frameWindow, WM_INITMENU, (WPARAM)menu, 0);
        for (int pos = 0; pos < GetMenuItemCount(menu); pos++)
            if (HMENU sub = GetSubMenu(menu, pos))
                SendMessageA(appState.frameWindow, WM_INITMENUPOPUP, (WPARAM)sub, MAKELPARAM(pos, FALSE));
        std::vector<UINT> on;
        for (UINT id : ids)
            if (!(GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)))
                on.push_back(id);
        return on;
    }
    void enter() { SendMessageA(window, WM_COMMAND, IDOK, 0); }

    Sheet* kit = nullptr;
    HWND window = nullptr;
    DlgItem* nerve = nullptr;
    DlgItem* spare = nullptr;
    DlgItem* pack = nullptr;
};

using Ids = std::vector<UINT>;

TEST_F(DialogListField, TheSheetMenuOffersTheListCommandsTheFocusedFieldsRowsAllow)
{
    ClipboardLock lock;
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    CloseClipboard();
    const std::initializer_list<UINT> ids = {IDM_SELECT_ITEM,
                                             IDM_INSERT_SUBLIST,
                                             IDM_SORT,
                                             IDM_MODIFY_ITEM,
                                             IDM_OPEN_CLOSE_SUBLIST,
                                             IDM_EDIT_PROPERTIES,
                                             IDM_COPY,
                                             IDM_SELECT_ALL,
                                             IDM_ADD_ONE,
                                             IDM_LIST_SUMMARY,
                                             IDM_PASTE,
                                             IDM_RESET_FIELD,
                                             IDM_SELECT_FROM_MASTER};
    // An edit field: none of the list's commands, the field's own instead.
    focus(nerve);
    EXPECT_EQ(offered(ids), (Ids{IDM_COPY, IDM_ADD_ONE, IDM_RESET_FIELD}));   // its text is selected
    // An empty list without a maximum: items may be chosen and sublists inserted, nothing
    // more.
    focus(spare);
    EXPECT_EQ(offered(ids), (Ids{IDM_SELECT_ITEM, IDM_INSERT_SUBLIST, IDM_LIST_SUMMARY, IDM_SELECT_FROM_MASTER}));
    // A full list with one row selected: every command on that row, none that adds one.
    focus(pack);
    setListCurrent(pack->window, 1);
    EXPECT_EQ(offered(ids), (Ids{IDM_SORT, IDM_MODIFY_ITEM, IDM_OPEN_CLOSE_SUBLIST, IDM_EDIT_PROPERTIES, IDM_COPY,
                                 IDM_SELECT_ALL, IDM_ADD_ONE, IDM_LIST_SUMMARY}));
    // Two rows: what acts on one row is grey again.
    select(pack->window, {0, 2});
    EXPECT_EQ(offered(ids), (Ids{IDM_SORT, IDM_COPY, IDM_SELECT_ALL, IDM_LIST_SUMMARY}));
    // A maximum above the rows leaves room for more items; any maximum forbids sublists.
    setListCurrent(pack->window, 1);
    pack->list->maxItems = 4;
    EXPECT_EQ(offered({IDM_SELECT_ITEM, IDM_INSERT_SUBLIST}), (Ids{IDM_SELECT_ITEM}));
    pack->list->maxItems = 3;
}

TEST_F(DialogListField, TheEnabledListCommandsActOnTheFocusedField)
{
    focus(pack);
    setListCurrent(pack->window, 2);   // Flint
    ASSERT_EQ(offered({IDM_MOVE_UP}), Ids{IDM_MOVE_UP});
    command(window, IDM_MOVE_UP);
    EXPECT_EQ(chainNames(pack->list->items), (Names{"Tinder", "Flint", "Tools"}));
    // A single item is deleted without a question, and the sheet's Undo puts it back.
    EXPECT_EQ(offered({IDM_UNDO}), Ids{});
    setListCurrent(pack->window, 1);   // Flint
    {
        DialogSeam seam;
        command(window, IDM_DELETE_ITEM);
    }
    EXPECT_EQ(chainNames(pack->list->items), (Names{"Tinder", "Tools"}));
    ASSERT_EQ(offered({IDM_UNDO}), Ids{IDM_UNDO});
    command(window, IDM_UNDO);
    EXPECT_EQ(chainNames(pack->list->items), (Names{"Tinder", "Flint", "Tools"}));
}

TEST_F(DialogListField, EnterOpensAndClosesTheSublistAtTheCaretAndFillsAnEmptyField)
{
    focus(pack);
    setListCurrent(pack->window, 1);   // Tools
    // The key as the dialog manager of the main loop turns it into the default button.
    MSG key = {pack->window, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    IsDialogMessageA(window, &key);
    EXPECT_EQ(SendMessageA(pack->window, LB_GETCOUNT, 0, 0), 5);
    enter();
    EXPECT_EQ(SendMessageA(pack->window, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(chainNames(pack->list->items), (Names{"Tinder", "Tools", "Flint"}));

    // Enter in the empty field runs Select Item for it; this game system has no data
    // sheet to choose from.
    focus(spare);
    DialogSeam seam;
    seam.expectMessage("No lists defined in data sheet.").press(IDOK);
    enter();
    pumpMessages();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(spare->list->items, nullptr);
}

TEST_F(DialogListField, EnteringAnEmptyFieldFromAnotherFieldOffersItemsForIt)
{
    focus(nerve);
    SetFocus(spare->window);
    EXPECT_EQ(takeSelectItemPosts(), 1);
    // Coming back to the same field from another window is no move between fields.
    SetFocus(appState.frameWindow);
    SetFocus(spare->window);
    EXPECT_EQ(takeSelectItemPosts(), 0);
    // A field with items is entered without it.
    focus(nerve);
    SetFocus(pack->window);
    EXPECT_EQ(takeSelectItemPosts(), 0);

    // The posted command runs Select Item for the empty field.
    focus(nerve);
    DialogSeam seam;
    seam.expectMessage("No lists defined in data sheet.").press(IDOK);
    SetFocus(spare->window);
    pumpMessages();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(GetFocus(), spare->window);
}

}   // namespace
