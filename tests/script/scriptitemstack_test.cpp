/*
 * Tests the helpers that script item statements rest on: the item stack, item ids, searches in
 * data sheets, lookup arrays, fields and options, and the scanning of case values. Most tests
 * build a few items by hand, call one helper and compare the result. The stack and the globals
 * scriptPosition and scriptRun are shared between tests, so a test that fills them has to leave
 * them empty. One test runs a real script, to show that a deleted item disappears from all the
 * places a run remembers it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "script/dispatcher.h"
#include "script/itemstack.h"
#include "scripttestutil.h"
#include "support/dialogseam.h"

namespace {

// The caller owns the item and has to free it, unless it is linked into a chain that is freed as a
// whole.
Item* named(const char* name, int dataSheetId = 0)
{
    Item* item = newItem(ITEM_ORDINARY);
    dupOptionalText(&item->name, name);
    item->dataSheetId = dataSheetId;
    return item;
}

TEST(ScriptItemStack, PushPopAndForget)
{
    Item* a = named("a");
    Item* b = named("b");
    pushStackItem(a);
    pushStackItem(b);
    pushStackItem(a);
    // Forgetting an item does not shorten the stack. Both entries of a become null in their
    // places, so the pops give null, b, null. An empty stack gives null as well, so a null does
    // not tell which of the two it was.
    EXPECT_EQ(forgetStackItem(a), 3);
    EXPECT_EQ(popStackItem(), nullptr);
    EXPECT_EQ(popStackItem(), b);
    EXPECT_EQ(popStackItem(), nullptr);
    EXPECT_EQ(popStackItem(), nullptr);   // empty
    freeItem(a, 1);
    freeItem(b, 1);
}

TEST(ScriptItemStack, ARemovedItemIsForgottenByTheRun)
{
    ScriptSheet sheet;
    SheetList* list = sheet.addList("Skills", {{"Riding", "1"}, {"Swim", "1"}});
    Item* riding = list->items;
    Item* swim = riding->next;
    WatchingDebugger debugger;
    bool cleared = false;
    debugger.onLine = [&](int line) {
        if (line != 2 || cleared)
            return;
        scriptRun.lastItemAdded = swim;
        pushStackItem(swim);
        pushStackItem(riding);
        // What the list code does when it removes the item.
        notifyItemDeleted(riding);
        notifyItemDeleted(swim);
        // The run was started with riding and swim was set as the last item added, so each notice
        // has one of the two pointers to clear.
        cleared = scriptPosition.item == nullptr && scriptRun.lastItemAdded == nullptr;
        // Both pushed entries must be null by now. The pops also leave the stack empty for the
        // next test.
        EXPECT_EQ(popStackItem(), nullptr);
        EXPECT_EQ(popStackItem(), nullptr);
    };
    EXPECT_EQ(runText(sheet, "x = 1;\r\ny = 2;", nullptr, riding), 1);
    EXPECT_TRUE(cleared);
    // Outside a run nobody listens.
    EXPECT_EQ(setItemDeleteCallback(nullptr), nullptr);
}

TEST(ScriptItemStack, ScriptItemIds)
{
    ScriptSheet sheet;
    SheetList* list = sheet.addList("Skills", {{"Riding", ""}, {"Swim", ""}});
    // The counter holds the last number used, so the first item to ask gets 41 and the next 42.
    sheet->nextAutoId = 40;
    scriptPosition = ScriptPosition{};
    EXPECT_EQ(getScriptItemId(1), 0);
    scriptPosition.item = list->items;
    scriptRun.lastItemAdded = list->items->next;
    // Argument 1 means the current item, 0 the last item added, and any item that cannot be found
    // gives 0. The id is the negated autoId and is handed out once: asking again gives -41 and
    // uses up no number.
    EXPECT_EQ(getScriptItemId(1), -41);
    EXPECT_EQ(getScriptItemId(1), -41);
    EXPECT_EQ(list->items->autoId, 41);
    EXPECT_EQ(getScriptItemId(0), -42);
    EXPECT_EQ(getScriptItemId(2), 0);
    // Without a sheet there is no counter to take a number from, so an item that has none yet
    // gives 0.
    list->items->next->sheet = nullptr;
    list->items->next->autoId = 0;
    EXPECT_EQ(getScriptItemId(0), 0);
    // The items go away with the sheet, so the globals must drop them first.
    scriptPosition.item = nullptr;
    scriptRun.lastItemAdded = nullptr;
}

TEST(ScriptItemStack, DataSheetItemsPreferTheChosenDataSheets)
{
    Category category{};
    Item* first = named("Sword", 1);
    Item* sublist = newItem(ITEM_SUBLIST);
    dupOptionalText(&sublist->name, "Blades");
    Item* second = named("Sword", 2);
    second->parent = sublist;
    sublist->firstChild = second;
    Item* axe = named("Axe", 1);
    dupOptionalText(&axe->original, "Battleaxe");
    first->next = sublist;
    sublist->next = axe;
    category.items = first;

    clearPreferredDataSheets();
    // With no preference the first match in the chain wins, and case is ignored.
    EXPECT_EQ(findDataSheetItem(&category, "sword"), first);
    // The order of these calls counts: sheet 2 was added first, so its Sword wins, although it
    // sits in a sublist behind the Sword of sheet 1.
    addPreferredDataSheet(2);
    addPreferredDataSheet(1);
    EXPECT_EQ(findDataSheetItem(&category, "Sword"), second);
    EXPECT_EQ(findDataSheetItem(&category, "Battleaxe"), axe);
    char pointer[32];
    // An item can also be named by its address, written as "*0x" and hexadecimal digits.
    snprintf(pointer, sizeof pointer, "*0x%X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(axe)));
    EXPECT_EQ(findDataSheetItem(&category, pointer), axe);
    // A real item that is not in the category: its address must give null, so an address is
    // accepted only if the search meets it.
    Item* stranger = named("Stranger");
    snprintf(pointer, sizeof pointer, "*0x%X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(stranger)));
    EXPECT_EQ(findDataSheetItem(&category, pointer), nullptr);
    clearPreferredDataSheets();
    EXPECT_TRUE(preferredDataSheets().empty());
    freeItem(stranger, 1);
    freeItemList(first);
}

TEST(ScriptItemStack, LookupArrays)
{
    ScriptSheet sheet;
    SheetList* list = sheet.addList("Skills", {{"Riding", ""}});
    Item* item = list->items;
    ExprValue value{};
    // After the leading $ come pairs of key and value. A second $ makes the key an expression, so
    // "$$1+1" matches "2", and a $ before a value does the same there: "$2*5" gives 10.
    const struct {
        const char* array;
        const char* key;
        int result;
        const char* value;
    } cases[] = {
        {"$a;1;b;2", "b", 1, "2"},       {"$a;1;b;2", "A", 1, "1"}, {"$a;1;b;2", "c", 0, ""},
        {"$$1+1;two;x;3*4", "2", 1, ""},   // "two" names nothing: the value is an expression
        {"$a;1;b;$2*5", "b", 1, "10"},   {"no dollar", "a", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.array);
        // The item owns its array, so the old string is freed before the new one takes its place.
        free(item->lookupArray);
        item->lookupArray = _strdup(c.array);
        value = ExprValue{};
        EXPECT_EQ(lookupArrayValue(item, c.key, &value), c.result);
        // An empty expected text means that the value is not checked, as in the row whose value
        // names nothing.
        if (c.result == 1 && *c.value) {
            std::string text;
            formatValueString(value, text);
            EXPECT_EQ(text, c.value);
        }
        freeValue(value);
    }
    DialogSeam seam;
    seam.expectMessage("Missing value in lookup array: $a").press(IDOK);
    free(item->lookupArray);
    item->lookupArray = _strdup("$a");
    // Three results are possible: 1 for a match, 0 for none, and -1 with a message for a key that
    // has no value after it.
    EXPECT_EQ(lookupArrayValue(item, "a", &value), -1);
}

TEST(ScriptItemStack, FieldOptionAndListLookups)
{
    ScriptSheet sheet;
    SheetDialog* dialog = &sheet->dialogs[sheet->dialogCount++];
    snprintf(dialog->title, sizeof dialog->title, "%s", "Stats");
    auto* label = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
    label->kind = 29;   // text: no variable
    label->name = _strdup("str");
    auto* field = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
    field->kind = 36;
    field->name = _strdup("Str");
    label->next = field;
    dialog->items = label;
    // The label comes first and its name matches too, but it has no variable and is passed over.
    // The search by plain name below takes it.
    EXPECT_EQ(findDlgItemByVarName(sheet, "STR"), field);
    EXPECT_EQ(findDlgItemByName(dialog, "str"), label);
    EXPECT_EQ(findDlgItemByVarName(sheet, "dex"), nullptr);

    SheetList* list = sheet.addList("Skills", {{"Riding", ""}});
    Item* item = list->items;
    OptionLeaf* option = newOptionLeaf();
    dupOptionalText(&option->name, "Speed");
    dupOptionalText(&option->alias, "Fast");
    dupOptionalText(&option->value, "1");
    item->options = option;
    // An option is found by its alias as well as by its name, whatever the case.
    EXPECT_EQ(findItemOption(item, "fast"), option);
    EXPECT_EQ(findItemOption(item, "speed"), option);
    EXPECT_EQ(findItemOption(item, "slow"), nullptr);

    Item* child = named("Child");
    Item* parent = newItem(ITEM_SUBLIST);
    parent->list = list;
    // Linked upwards only: the parent does not list the child, so each is freed by its own call
    // below.
    child->parent = parent;
    EXPECT_EQ(findParentList(child), list);
    EXPECT_EQ(findParentList(item), list);
    parent->list = nullptr;
    DialogSeam seam;
    seam.expectMessage("Unable to find parent list window for Child.").press(IDOK);
    EXPECT_EQ(findParentList(child), nullptr);
    freeItem(child, 1);
    freeItem(parent, 1);

    EXPECT_TRUE(firstTwoCharsEqual("?+1", "?+0"));
    EXPECT_FALSE(firstTwoCharsEqual("?+1", "?:1"));
    // Two characters are needed on both sides, so even equal strings of one character do not
    // match.
    EXPECT_FALSE(firstTwoCharsEqual("?", "?"));
}

TEST(ScriptItemStack, CaseValuesAndCollectors)
{
    scriptPosition = ScriptPosition{};
    char buffer[64];
    int code;
    // The comma inside the parentheses belongs to the value; the one after them ends it. The
    // ending token is reported in code and left out of the buffer, and the returned position lies
    // behind it, so the next call can go on from there.
    const char* pos = scanCaseValue(" max(1, 2), 3 ~", buffer, sizeof buffer, {TOKEN_COMMA, TOKEN_TILDE}, &code);
    ASSERT_NE(pos, nullptr);
    EXPECT_STREQ(buffer, " max(1, 2)");
    EXPECT_EQ(code, TOKEN_COMMA);
    pos = scanCaseValue(pos, buffer, sizeof buffer, {TOKEN_COMMA, TOKEN_TILDE}, &code);
    EXPECT_STREQ(buffer, " 3 ");
    EXPECT_EQ(code, TOKEN_TILDE);
    DialogSeam seam;
    seam.expectMessage("Expression too long").press(IDOK);
    char small[4];
    // The value takes 8 characters and the buffer holds 4 bytes, so the scan stops with a message
    // instead of cutting it.
    EXPECT_EQ(scanCaseValue("1 2 3 4 ~", small, sizeof small, {TOKEN_TILDE}, &code), nullptr);

    ItemCollector items;
    TextCollector texts;
    Item* a = named("a");
    // Called through the base types, as code that knows only the visitor interface would do it.
    ItemVisitor& visitor = items;
    EXPECT_TRUE(visitor.visit(a));
    TextVisitor& textVisitor = texts;
    textVisitor.visit("x");
    // A null text is kept as an empty string, so the number of entries still equals the number of
    // visits.
    textVisitor.visit(nullptr);
    EXPECT_EQ(items.items, std::vector<Item*>{a});
    EXPECT_EQ(texts.texts, (std::vector<std::string>{"x", ""}));
    freeItem(a, 1);
}

}   // namespace
