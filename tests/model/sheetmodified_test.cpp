/*
 * Checks how marking a sheet as changed affects its flags and its undo stack. setSheetModified
 * takes the mark from bit 0 of its second argument and lets the kind of change decide whether the
 * stack is emptied, while markSheetModified empties it whichever way the mark goes. The changed
 * flag of a dialog field is tested in the same way.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "model/sheet.h"
#include "model/undostack.h"

namespace {

// An undo stack that records which sheets it was cleared for.
struct RecordingUndoStack : UndoStack {
    std::vector<Sheet*> clearedFor;
    void clear(Sheet* sheet) override { clearedFor.push_back(sheet); }
};

// The sheet points to the stack next to it, so a copy would still use the original's stack.
// Neither is on the heap, so this sheet must not go to freeSheet.
struct SheetWithStack {
    Sheet sheet = {};
    RecordingUndoStack stack;
    SheetWithStack()
    {
        sheet.tag = liveSheetTag;
        sheet.undoStack = &stack;
    }
};

TEST(SheetModified, OnlyChangesTheUndoStackDoesNotRecordEmptyIt)
{
    struct Case {
        // Kinds 2 and 4 to 8 keep the stack; the others listed, 9 and -1 among them, empty it.
        int kind;
        bool keepsUndo;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true},  {5, true},
                 {6, true},  {7, true},  {8, true}, {9, false}, {-1, false}};
    for (const Case& c : cases) {
        // A new pair for each case, so that clears do not add up from one kind to the next.
        SheetWithStack s;
        setSheetModified(&s.sheet, 1, c.kind);
        std::vector<Sheet*> expected;
        if (!c.keepsUndo)
            expected.push_back(&s.sheet);
        EXPECT_EQ(s.stack.clearedFor, expected) << "kind " << c.kind;
        EXPECT_TRUE(s.sheet.flags & SHEET_CHANGED) << "kind " << c.kind;
    }
}

TEST(SheetModified, TheChangedBitFollowsBitZeroAndLeavesTheOtherFlags)
{
    SheetWithStack s;
    s.sheet.flags = SHEET_BINARY | SHEET_UNTITLED;
    setSheetModified(&s.sheet, 3, 5);   // only bit 0 counts
    EXPECT_EQ(s.sheet.flags, static_cast<DWORD>(SHEET_BINARY | SHEET_UNTITLED | SHEET_CHANGED));
    // 2 is not zero, but its bit 0 is clear, so the mark goes off.
    setSheetModified(&s.sheet, 2, 5);
    EXPECT_EQ(s.sheet.flags, static_cast<DWORD>(SHEET_BINARY | SHEET_UNTITLED));
}

TEST(SheetModified, MarkingEmptiesTheUndoStackAndSavingClearsTheMark)
{
    SheetWithStack s;
    markSheetModified(&s.sheet, 1);
    EXPECT_TRUE(s.sheet.flags & SHEET_CHANGED);
    EXPECT_EQ(s.stack.clearedFor.size(), 1u);
    markSheetModified(&s.sheet, 0);
    EXPECT_FALSE(s.sheet.flags & SHEET_CHANGED);
    // The count adds up over both calls: clearing the mark emptied the stack a second time.
    EXPECT_EQ(s.stack.clearedFor.size(), 2u);
}

TEST(SheetModified, ASheetWithoutAStackOrNoSheetAtAll)
{
    // Has no undo stack and a zero tag, and is still marked.
    Sheet sheet = {};
    markSheetModified(&sheet, 1);
    EXPECT_TRUE(sheet.flags & SHEET_CHANGED);
    // Nothing to do, and nothing must fail.
    setSheetModified(nullptr, 1, 1);
    markSheetModified(nullptr, 0);
}

TEST(FieldValueChanged, TheFlagIsSetAndClearedAloneAndNullIsIgnored)
{
    DlgItem field = {};
    field.flags = DLGITEM_SORT | DLGITEM_NOBORDER;
    EXPECT_FALSE(fieldValueChanged(&field));
    setFieldValueChanged(&field, true);
    EXPECT_TRUE(fieldValueChanged(&field));
    EXPECT_EQ(field.flags, static_cast<DWORD>(DLGITEM_SORT | DLGITEM_NOBORDER | DLGITEM_CHANGED));
    setFieldValueChanged(&field, false);
    EXPECT_FALSE(fieldValueChanged(&field));
    EXPECT_EQ(field.flags, static_cast<DWORD>(DLGITEM_SORT | DLGITEM_NOBORDER));
    setFieldValueChanged(nullptr, true);
    EXPECT_FALSE(fieldValueChanged(nullptr));
}

}   // namespace
