// Items appended to a chain through its kept end, and long lists read in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charsheettesting.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "modeltesting.h"
#include "services/lists.h"

namespace {

// A null name is recorded as an empty string, so a nameless item keeps its place in the result and
// shows up in the comparison; building a std::string from null is undefined. A null first gives an
// empty vector.
std::vector<std::string> namesOf(const Item* first)
{
    std::vector<std::string> names;
    for (const Item* item = first; item; item = item->next)
        names.push_back(item->name ? item->name : "");
    return names;
}

// A sheet of one list: `before` items, a sublist of `children` children, `after` items.
std::string longListSheet(int before, int children, int after)
{
    std::string text = "\"Character Sheet file v. 1\" gamesystem Emberfall version 273 level 1\r\nlist Gear\r\n";
    // Shared by both loops of parts, so the numbering runs on across the sublist: with before at
    // 300, the first item after it is Part 300. The children count from 0 on their own.
    int n = 0;
    for (int i = 0; i < before; i++)
        text += "item \"Part " + std::to_string(n++) + "\" level " + std::to_string(1 + i % 5) + " cost 1\r\n";
    text += "sublist Kit memlist\r\n";
    for (int i = 0; i < children; i++)
        text += "item \"Child " + std::to_string(i) + "\" level 1 cost 2\r\n";
    // Closes the sublist, so that the parts after it belong to the list again; the two ends at the
    // bottom close the list and the sheet.
    text += "end cost 0\r\n";
    for (int i = 0; i < after; i++)
        text += "item \"Part " + std::to_string(n++) + "\" level 2 cost 1\r\n";
    return text + "end\r\nend\r\n";
}

}   // namespace

TEST(ItemChainEnd, AppendsCountPositionsFromTheChainAsItIs)
{
    struct Case {
        const char* name;
        int already;       // items in the chain before the end is made
        bool behindBack;   // one more appended without the end between its appends
    };
    const Case cases[] = {
        {"empty chain", 0, false},
        {"chain of three", 3, false},
        {"item appended otherwise meanwhile", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item* first = nullptr;
        std::vector<std::string> expected;
        for (int i = 0; i < c.already; i++) {
            Item* item = makeItem(("old" + std::to_string(i)).c_str());
            appendListNode(&first, item);
            expected.push_back(item->name);
        }
        ItemChainEnd end(&first);
        Item* a = makeItem("a");
        end.append(a);
        expected.push_back("a");
        EXPECT_EQ(a->position, c.already);
        int next = c.already + 1;
        if (c.behindBack) {
            // Links an item behind the one the end appended last, without going through the end.
            // The next append must still land after it: the old items take 0 and 1, a takes 2,
            // other 3 and b 4.
            appendListNode(&first, makeItem("other"));
            expected.push_back("other");
            next++;
        }
        Item* b = makeItem("b");
        end.append(b);
        expected.push_back("b");
        EXPECT_EQ(b->position, next);
        EXPECT_EQ(b->next, nullptr);
        EXPECT_EQ(namesOf(first), expected);
        freeItemList(first);
    }
}

TEST(ItemChainEnd, LongListsAndSublistsReadInOrderInBothForms)
{
    CharsheetSandbox box;
    SheetHolder text(readSheetBytes(longListSheet(300, 40, 200)));
    ASSERT_TRUE(text);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        // In the text pass this holder stays empty and s points into text; in the binary pass the
        // same sheet is written out and read back, so both passes expect the same items.
        SheetHolder sheet(binary ? readSheetBytes(writeSheetBytes(text.get(), true)) : nullptr);
        const Sheet* s = binary ? sheet.get() : text.get();
        ASSERT_TRUE(s);
        ASSERT_EQ(s->listCount, 1);
        std::vector<std::string> expected;
        for (int i = 0; i < 300; i++)
            expected.push_back("Part " + std::to_string(i));
        // Kit follows the first 300 parts at position 300, which puts Part 300 at position 301 and
        // makes 501 items in the list.
        expected.push_back("Kit");
        for (int i = 300; i < 500; i++)
            expected.push_back("Part " + std::to_string(i));
        EXPECT_EQ(namesOf(s->lists[0].items), expected);
        int position = 0;
        for (const Item* item = s->lists[0].items; item; item = item->next)
            EXPECT_EQ(item->position, position++);
        const Item* kit = s->lists[0].items;
        for (int i = 0; i < 300; i++)
            kit = kit->next;
        std::vector<std::string> children;
        for (int i = 0; i < 40; i++)
            children.push_back("Child " + std::to_string(i));
        EXPECT_EQ(namesOf(kit->firstChild), children);
        // Positions start from 0 again inside the sublist, whatever position Kit itself has.
        position = 0;
        for (const Item* child = kit->firstChild; child; child = child->next) {
            EXPECT_EQ(child->parent, kit);
            EXPECT_EQ(child->position, position++);
        }
    }
}
