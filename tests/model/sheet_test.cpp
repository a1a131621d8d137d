/*
 * Exercises the life of a sheet record: stamping and preparing a new one, freeing it with what it
 * owns, and looking it up by id while open. Records are built by hand from zeroed memory, then
 * fillList and fillDialog hang lists, fields, variables and texts on them so that teardown has
 * something to find. Leaks show up by comparing heapBlocksInUse before and after, which works only
 * once an earlier pass has made the allocations that stay. The open-sheet map and the skinPictures
 * list are global, so a test that adds to them has to see its entries gone again.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <regex>
#include <string>

#include "lang/symtab.h"
#include "model/categorybonus.h"
#include "model/datafileentry.h"
#include "model/gamesystem.h"
#include "model/itemcopy.h"
#include "model/opensheets.h"
#include "model/sheet.h"
#include "model/skinpicture.h"
#include "model/undostack.h"
#include "modeltesting.h"
#include "support/dialogseam.h"

namespace {

// Zeroed memory makes each pointer null and each count zero, so a test sets only what it needs.
// The symbol table is still missing until initNewSheet runs, and fillList and fillDialog need it.
Sheet* newSheet()
{
    auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    sheet->tag = liveSheetTag;
    sheet->kind = FILE_CHARSHEET;
    return sheet;
}

// An undo stack that records what was done to it.
struct CountingUndoStack : UndoStack {
    // The counters belong to the test, because freeSheet deletes the stack before the test reads
    // them.
    int* cleared;
    int* deleted;
    CountingUndoStack(int* c, int* d) : cleared(c), deleted(d) {}
    ~CountingUndoStack() override { (*deleted)++; }
    void clear(Sheet*) override { (*cleared)++; }
};

// Returns a global memory handle, not a pointer: a moveable block has to be locked to get an
// address to write to. The size includes the closing zero.
HGLOBAL globalText(const char* text)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
    strcpy(static_cast<char*>(GlobalLock(block)), text);
    GlobalUnlock(block);
    return block;
}

// Fills a list in use with items (a sublist among them) whose variables live in the
// sheet's table, and every owned text.
void fillList(Sheet* sheet, SheetList* list, const char* name)
{
    // The variables take their names from the list, so each list in one sheet needs a different
    // name: "Skills" gives Skills_a, Skills_ac, Skills_rope, Skills_total and Skills_change.
    list->flags = LIST_IN_USE;
    list->sheet = sheet;
    strcpy(list->name, name);
    Item* a = makeItem("Sword", "2", 10);
    Item* b = makeItem("Dagger", "1", 3);
    Item* sub = makeSublist("Packs", {makeItem("Rope", "1", 1)});
    // The second item gets no variables, so freeing also meets items whose variable pointers are
    // null. The rope sits one level down and is reached only through the sublist.
    list->items = chain({a, b, sub});
    std::string prefix = name;
    a->levelVariable = defineVariable(sheet->symbols, (prefix + "_a").c_str(), "2", nullptr, nullptr, a);
    a->costVariable = defineVariable(sheet->symbols, (prefix + "_ac").c_str(), "10", nullptr, nullptr, a);
    sub->firstChild->levelVariable = defineVariable(sheet->symbols, (prefix + "_rope").c_str(), "1", nullptr, nullptr,
                                                    sub->firstChild);
    list->variable = defineVariable(sheet->symbols, (prefix + "_total").c_str(), "0", nullptr, nullptr, nullptr);
    list->changeVariable = defineVariable(sheet->symbols, (prefix + "_change").c_str(), "1", nullptr, nullptr, nullptr);
    list->changeExp = own("x = 1");
    // Pointers to members let one loop fill all these texts, each with a separate call of own, so
    // that no two members share a block.
    for (auto text : {&SheetList::help, &SheetList::listHeader, &SheetList::checkExp, &SheetList::checkMsg,
                      &SheetList::defCheckMsg, &SheetList::format, &SheetList::dataFile})
        list->*text = own("text");
    list->bonuses = new CategoryBonus("Weapons:*");
    list->bonuses->next = new CategoryBonus("Armor:*");
    list->altFormats = new AltFormatList();
    list->altFormats->add(own("Short"), own("Name"), own("%name"));
}

// A dialog field of a kind, with every text it can own.
DlgItem* makeField(SheetDialog* dialog, int kind, const char* name)
{
    // Zeroed like the sheet, so members that belong to other kinds of field stay null and next
    // ends the chain.
    auto* field = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
    field->dialog = dialog;
    field->kind = kind;
    for (auto text : {&DlgItem::value, &DlgItem::defaultValue, &DlgItem::checkExp, &DlgItem::checkMsg, &DlgItem::script,
                      &DlgItem::tooltip, &DlgItem::fontExp})
        field->*text = own("t");
    field->name = own(name);
    field->font = CreateFontA(-8, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    return field;
}

// Builds one field for each of seven kinds, every one with a different set of extra members beyond
// the texts makeField gives. The sheet must already have its symbol table, since the formula and
// the list field define variables in it.
void fillDialog(Sheet* sheet, SheetDialog* dialog, const char* title)
{
    dialog->flags = DIALOG_IN_USE;
    dialog->sheet = sheet;
    strcpy(dialog->title, title);
    for (auto text : {&SheetDialog::help, &SheetDialog::checkExp, &SheetDialog::checkMsg, &SheetDialog::defCheckExp,
                      &SheetDialog::defCheckMsg, &SheetDialog::skin})
        dialog->*text = own("text");
    dialog->fontCount = 2;
    // Each entry gets a font in a different slot and the other slots stay null, so freeing has to
    // look through the slots and skip the empty ones.
    dialog->fonts = static_cast<DlgFontEntry*>(calloc(2, sizeof(DlgFontEntry)));
    dialog->fonts[0].fonts[0] = CreateFontA(-8, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    dialog->fonts[1].fonts[1] = CreateFontA(-9, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    dialog->background = CreateSolidBrush(RGB(1, 2, 3));

    std::string t = title;
    DlgItem* formula = makeField(dialog, 17, (t + "_f").c_str());
    formula->variable = defineVariable(sheet->symbols, formula->name, "1+1", nullptr, nullptr, nullptr);
    DlgItem* list = makeField(dialog, 13, (t + "_l").c_str());
    // This list is a heap block of its own, unlike the ones embedded in the sheet, so the field's
    // teardown has to free the record as well as its contents.
    list->list = static_cast<SheetList*>(calloc(1, sizeof(SheetList)));
    fillList(sheet, list->list, (t + "_fieldlist").c_str());
    // The field and its list now point to the same table entry. Teardown comes across it twice and
    // may delete it only once.
    list->variable = list->list->variable;
    DlgItem* combo = makeField(dialog, 54, (t + "_c").c_str());
    combo->comboValues = own("Low;1;High;2");
    DlgItem* editvar = makeField(dialog, 36, (t + "_e").c_str());
    editvar->format = own("%d");
    editvar->formula = own("x");
    DlgItem* picture = makeField(dialog, 84, (t + "_p").c_str());
    picture->picture.bytes = static_cast<unsigned char*>(malloc(16));
    picture->picture.byteCount = 16;
    DlgItem* button = makeField(dialog, 155, (t + "_b").c_str());
    button->bitmap = own("up.bmp");
    button->pressedBitmap = own("down.bmp");
    DlgItem* dispbm = makeField(dialog, 157, (t + "_d").c_str());
    dispbm->bitmapCount = 2;
    // The three arrays run in parallel and bitmapCount gives the length of each. The pictures stay
    // null, as if no bitmap had been loaded yet.
    dispbm->bitmapFiles = static_cast<char**>(calloc(2, sizeof(char*)));
    dispbm->bitmapFiles[0] = own("a.bmp");
    dispbm->bitmapFiles[1] = own("b.bmp");
    dispbm->bitmapPictures = static_cast<SkinPicture**>(calloc(2, sizeof(SkinPicture*)));
    dispbm->bitmapState = static_cast<int*>(calloc(2, sizeof(int)));
    // Links the fields in the order they were made. The last one keeps the null next from
    // makeField, which ends the chain.
    formula->next = list;
    list->next = combo;
    combo->next = editvar;
    editvar->next = picture;
    picture->next = button;
    button->next = dispbm;
    dialog->items = formula;
}

// A null time gives a fixed stamp. Otherwise the stamp is month/day/year and a 24-hour time with
// leading zeros, 19 characters and the closing zero.
TEST(SheetRecords, CreationStamp)
{
    char out[32];
    formatCreationStamp(out, nullptr);
    EXPECT_STREQ(out, "01/01/1997 01:00:00");
    tm t{};
    // tm counts years from 1900 and months from 0, so 104 and 2 must come out as 2004 and 03.
    t.tm_year = 2004 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    formatCreationStamp(out, &t);
    EXPECT_STREQ(out, "03/07/2004 09:05:03");
}

TEST(SheetRecords, InitNewSheetPreparesTheRecord)
{
    Sheet* sheet = newSheet();
    // The fields start with values other than zero, so that the checks below prove initNewSheet
    // resets them and does not merely find them clear.
    sheet->flags = SHEET_CHANGED | SHEET_BINARY;
    sheet->io.position = 17;
    sheet->io.fill = 99;
    sheet->pixInX = 120;
    sheet->pixInY = 120;
    ASSERT_EQ(initNewSheet(sheet), 1);
    // Only the shape of the stamp is checked, as its value is not known beforehand.
    EXPECT_TRUE(std::regex_match(sheet->created, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"))) << sheet->created;
    EXPECT_EQ(sheet->flags & SHEET_CHANGED, 0u);
    EXPECT_EQ(sheet->io.position, 0);
    EXPECT_EQ(sheet->io.fill, 0);
    EXPECT_EQ(sheet->pixInX, 0);
    EXPECT_EQ(sheet->pixInY, 0);
    ASSERT_NE(sheet->symbols, nullptr);
    // The table points back to its sheet, so the two have to stay paired.
    EXPECT_EQ(sheet->symbols->owner, sheet);
    EXPECT_EQ(freeSheet(sheet), 1);
}

TEST(SheetRecords, TagIsNIIFUntilTheContentsAreFreed)
{
    // Compares the tag as it lies in memory. On a little-endian machine these four bytes are the
    // integer 0x4649494E.
    EXPECT_EQ(memcmp(&liveSheetTag, "NIIF", 4), 0);
    Sheet* sheet = newSheet();
    sheet->title = own("title");
    sheet->undoStack = nullptr;
    // Unlike freeSheet, this leaves the record itself allocated, which is why the cleared tag can
    // be read afterwards and the test calls free. The sheet never went through initNewSheet, so a
    // null symbol table has to be accepted too.
    freeSheetContents(sheet);
    EXPECT_EQ(sheet->tag, 0u);
    EXPECT_EQ(sheet->title, nullptr);
    free(sheet);
}

TEST(SheetRecords, FreeingAnEmptySheetSucceeds)
{
    for (int round = 0; round < 2; round++) {   // the first round warms up what stays for good
        // Taken anew in each round, but compared only in the second, when the lasting allocations
        // are already part of the count.
        long before = heapBlocksInUse();
        Sheet* sheet = newSheet();
        ASSERT_EQ(initNewSheet(sheet), 1);
        EXPECT_EQ(freeSheet(sheet), 1);
        if (round) {
            EXPECT_EQ(heapBlocksInUse(), before);
        }
    }
}

// Gives a sheet one of nearly everything it can own and expects the heap count to return to its
// starting value. A new owned member of Sheet, SheetList, SheetDialog or DlgItem should be filled
// here or in the helpers, or its leak goes unnoticed.
TEST(SheetRecords, FreeSheetFreesEverythingItOwns)
{
    // Warm up what the first use of the modules allocates for good.
    {
        // Goes through registration and a filled list as well, because a sheet that was only
        // prepared would not touch those modules.
        Sheet* warm = newSheet();
        initNewSheet(warm);
        warm->sheetId = 1;
        registerOpenSheet(warm);
        fillList(warm, &warm->lists[0], "warm");
        warm->listCount = 1;
        freeSheet(warm);
    }
    long before = heapBlocksInUse();
    int cleared = 0, deleted = 0;
    Sheet* sheet = newSheet();
    ASSERT_EQ(initNewSheet(sheet), 1);
    sheet->sheetId = 4711;
    registerOpenSheet(sheet);
    for (auto text : {&Sheet::title, &Sheet::copyright, &Sheet::totalCostFormula, &Sheet::description, &Sheet::script,
                      &Sheet::shortcuts, &Sheet::ruleSet, &Sheet::definitionFile})
        sheet->*text = own("text");
    sheet->undoStack = new CountingUndoStack(&cleared, &deleted);
    sheet->assocFiles = new AssocFileMap();
    (*sheet->assocFiles)["picture.bmp"] = "";
    // The count has to match the length of the array allocated next to it.
    sheet->pageInfo.text.tabCount = 3;
    sheet->pageInfo.text.tabs = static_cast<TabStop*>(calloc(3, sizeof(TabStop)));
    sheet->dataFiles = newDataFileEntry("core.cds");
    sheet->dataFiles->next = newDataFileEntry("extra.cds");
    // Notes and details are global memory handles, so they are released with GlobalFree and not
    // with free.
    sheet->notes = globalText("notes");
    sheet->details = globalText("{\\rtf1 details}");
    sheet->defines = newDefineValue(DEFINE_VAR, "Strength", "10", 0);
    // The define points to a variable that lives in the sheet's table. Teardown has to deal with
    // both without deleting the variable twice.
    sheet->defines->variable = defineVariable(sheet->symbols, "Strength", "10", nullptr, nullptr, nullptr);
    // A second table, separate from sheet->symbols, which has to be freed as well.
    sheet->scriptContext = newSymbolTable();
    fillList(sheet, &sheet->lists[0], "Skills");
    fillList(sheet, &sheet->lists[1], "Gear");
    sheet->listCount = 2;
    fillDialog(sheet, &sheet->dialogs[0], "Main");
    fillDialog(sheet, &sheet->dialogs[1], "Second");
    sheet->dialogCount = 2;
    // Proves that the sheet is registered now, so that the null result after freeSheet means it
    // was taken out of the map.
    ASSERT_EQ(findOpenSheet(4711), sheet);

    EXPECT_EQ(freeSheet(sheet), 1);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(findOpenSheet(4711), nullptr);
    EXPECT_EQ(heapBlocksInUse(), before);
}

// listCount decides which lists are freed, not what they hold. With a count of 1 only lists[0] is
// visited, so the item in lists[1] survives and the test frees it.
TEST(SheetRecords, OnlyListsInUseAreFreed)
{
    Sheet* sheet = newSheet();
    ASSERT_EQ(initNewSheet(sheet), 1);
    sheet->listCount = 1;
    Item* spare = makeItem("Not in use");
    sheet->lists[1].items = spare;
    freeSheet(sheet);
    // The item of the list beyond the count is still there.
    EXPECT_STREQ(spare->name, "Not in use");
    freeItem(spare, 1);
}

TEST(SheetRecords, FreeSheetListDeletesTheListsVariables)
{
    Sheet* sheet = newSheet();
    ASSERT_EQ(initNewSheet(sheet), 1);
    fillList(sheet, &sheet->lists[0], "Skills");
    sheet->listCount = 1;
    // The names cover an item's level and cost, an item inside a sublist, and the list's own two
    // variables. They must exist first, or their absence after the call would prove nothing.
    for (const char* name : {"Skills_a", "Skills_ac", "Skills_rope", "Skills_total", "Skills_change"})
        EXPECT_NE(findVariable(sheet->symbols, name), nullptr) << name;
    EXPECT_EQ(freeSheetList(&sheet->lists[0]), 1);
    for (const char* name : {"Skills_a", "Skills_ac", "Skills_rope", "Skills_total", "Skills_change"})
        EXPECT_EQ(findVariable(sheet->symbols, name), nullptr) << name;
    EXPECT_EQ(sheet->lists[0].items, nullptr);
    EXPECT_EQ(sheet->lists[0].variable, nullptr);
    EXPECT_EQ(sheet->lists[0].altFormats, nullptr);
    // Takes the freed list out of the count, so that freeSheet does not go through it again.
    sheet->listCount = 0;
    freeSheet(sheet);
}

TEST(SheetRecords, SheetDialogContentsAreFreedAndTheDialogReusable)
{
    Sheet* sheet = newSheet();
    ASSERT_EQ(initNewSheet(sheet), 1);
    {
        // Lives on the stack, which works because freeSheetDialogContents frees what the dialog
        // holds and not the dialog itself.
        SheetDialog warm{};
        fillDialog(sheet, &warm, "Warm");
        freeSheetDialogContents(sheet, &warm);
    }
    // Measured while the sheet and its table are alive, so the comparison at the end has to come
    // before freeSheet.
    long before = heapBlocksInUse();
    SheetDialog dialog{};
    fillDialog(sheet, &dialog, "Stats");
    EXPECT_NE(findVariable(sheet->symbols, "Stats_f"), nullptr);
    freeSheetDialogContents(sheet, &dialog);
    EXPECT_EQ(findVariable(sheet->symbols, "Stats_f"), nullptr);
    // This variable belongs to the list inside the list field, so its absence shows that teardown
    // went down into that list.
    EXPECT_EQ(findVariable(sheet->symbols, "Stats_fieldlist_total"), nullptr);
    EXPECT_EQ(dialog.items, nullptr);
    EXPECT_EQ(dialog.fonts, nullptr);
    EXPECT_EQ(dialog.fontCount, 0);
    EXPECT_EQ(dialog.defCheckExp, nullptr);
    EXPECT_EQ(dialog.background, nullptr);
    EXPECT_EQ(heapBlocksInUse(), before);
    freeSheet(sheet);
}

TEST(SheetRecords, SkinPicturesAreReleasedByReference)
{
    auto* skin = static_cast<SkinPicture*>(calloc(1, sizeof(SkinPicture)));
    skin->fileName = own("marble.bmp");
    // Two references: the dialog gives one back, leaving 1 and the picture still linked, and the
    // direct release takes the count to 0 and unlinks it.
    skin->refCount = 2;
    // Pushed on the front of the global list. The final check for null also relies on that list
    // being empty when the test starts.
    skin->next = skinPictures;
    skinPictures = skin;
    SheetDialog dialog{};
    dialog.skinPicture = skin;
    // No sheet is needed here, as the dialog has no fields and so no variables to delete.
    freeSheetDialogContents(nullptr, &dialog);
    EXPECT_EQ(skinPictures, skin);
    EXPECT_EQ(skin->refCount, 1);
    releaseSkinPicture(skin);
    EXPECT_EQ(skinPictures, nullptr);
}

TEST(SheetRecords, AltFormatListsCopyDeep)
{
    auto* list = new AltFormatList();
    list->add(own("Short"), own("Name"), own("%name"));
    list->add(own("Long"), nullptr, own("%name %cost"));
    AltFormatList copy(*list);
    ASSERT_EQ(copy.count(), 2);
    EXPECT_NE(copy.at(0).name, list->at(0).name);
    // Deleting the original before reading the copy shows that the copy has texts of its own. The
    // missing header has to stay null in the copy.
    delete list;
    EXPECT_STREQ(copy.at(0).name, "Short");
    EXPECT_STREQ(copy.at(0).header, "Name");
    EXPECT_EQ(copy.at(1).header, nullptr);
    EXPECT_STREQ(copy.at(1).format, "%name %cost");
}

// A frame with an MDI client, whose children freeSheet must close.
struct MdiWindows {
    HWND frame = nullptr;
    HWND client = nullptr;

    MdiWindows()
    {
        WNDCLASSA wc{};
        // One class record is registered twice with a different procedure and name. MDI children
        // need DefMDIChildProcA as their default procedure.
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SheetTestFrame";
        RegisterClassA(&wc);
        wc.lpfnWndProc = DefMDIChildProcA;
        wc.lpszClassName = "SheetTestChild";
        RegisterClassA(&wc);
        frame = CreateWindowA("SheetTestFrame", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
        // The MDICLIENT class expects this structure as its creation parameter, even when it is
        // all zero.
        CLIENTCREATESTRUCT ccs{};
        client = CreateWindowA("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, frame, nullptr,
                               GetModuleHandleA(nullptr), &ccs);
    }
    // Destroying the frame also destroys the client and any children still open, the sheet window
    // among them.
    ~MdiWindows() { DestroyWindow(frame); }
    HWND child(const char* title)
    {
        // MDI children are made by asking the client, which answers WM_MDICREATE with the new
        // window's handle.
        MDICREATESTRUCTA mcs{};
        mcs.szClass = "SheetTestChild";
        mcs.szTitle = title;
        mcs.hOwner = GetModuleHandleA(nullptr);
        mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
        return (HWND)SendMessageA(client, WM_MDICREATE, 0, (LPARAM)&mcs);
    }
};

TEST(SheetRecords, FreeSheetClosesTheSheetsOtherWindows)
{
    MdiWindows mdi;
    ASSERT_NE(mdi.client, nullptr);
    Sheet* sheet = newSheet();
    ASSERT_EQ(initNewSheet(sheet), 1);
    HWND sheetWindow = mdi.child("sheet");
    HWND notes = mdi.child("notes");
    HWND details = mdi.child("details");
    HWND list0 = mdi.child("list 0");
    HWND dialog1 = mdi.child("dialog 1");
    sheet->window = sheetWindow;
    // The first dialog shares the character-sheet window, so a loop that closes dialog windows has
    // to leave this one alone. The second dialog has its own window, which must go.
    sheet->dialogs[0].window = sheetWindow;
    sheet->notesWindow = notes;
    sheet->detailsWindow = details;
    sheet->lists[0].window = list0;
    sheet->lists[0].sheet = sheet;
    sheet->listCount = 1;
    sheet->dialogs[1].window = dialog1;
    sheet->dialogs[1].sheet = sheet;
    sheet->dialogCount = 2;
    // The handles were kept in locals because the record no longer exists after this call.
    freeSheet(sheet);
    EXPECT_FALSE(IsWindow(notes));
    EXPECT_FALSE(IsWindow(details));
    EXPECT_FALSE(IsWindow(list0));
    EXPECT_FALSE(IsWindow(dialog1));
    // The character-sheet window is its caller's to destroy.
    EXPECT_TRUE(IsWindow(sheetWindow));
}

// The map stores pointers to sheets it does not own, here two on the stack, so each has to be
// unregistered before it goes out of scope. Removal compares the sheet as well as the id.
TEST(SheetRecords, OpenSheetMap)
{
    Sheet a{}, b{};
    a.sheetId = 10;
    b.sheetId = 11;
    registerOpenSheet(&a);
    registerOpenSheet(&b);
    EXPECT_EQ(findOpenSheet(10), &a);
    EXPECT_EQ(findOpenSheet(11), &b);
    EXPECT_EQ(findOpenSheet(12), nullptr);
    Sheet other{};
    other.sheetId = 10;
    unregisterOpenSheet(&other);   // another sheet of the same id leaves the entry
    EXPECT_EQ(findOpenSheet(10), &a);
    unregisterOpenSheet(&a);
    unregisterOpenSheet(&b);
    EXPECT_EQ(findOpenSheet(10), nullptr);
}

}   // namespace
