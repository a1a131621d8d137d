// The tabbed editor's search engine over a macro data sheet's tree: document order
// through nested folders and round the end, Replace All visiting each cell once from
// any start, and starts no longer in the document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/macrodatasheet.h"
#include "model/mdselements.h"
#include "model/mdssearch.h"
#include "model/tokenfile.h"
#include "support/dialogseam.h"

namespace {

// Indexes in document order, used by the tests below: 0 Alpha, 1 Beta, 2 Gamma, 3 to 6 the rows g,
// b, a and "a two", 7 Empty, 8 Delta, 9 the row d. The rows lie at different depths, g being three
// folders down, and the "end" after g, b and "a two" closes Gamma, Beta and Alpha in turn. The
// last "end" closes the game system.
const char kTree[] =
    "\"Macro Data Sheet file v. 1\"\r\ngamesystem Reach\r\n"
    "cat Alpha\r\n"
    "sublist Beta\r\nmemlist\r\n"
    "sublist Gamma\r\nmemlist\r\ntextline g one x\r\nend\r\n"
    "textline b one x\r\nend\r\n"
    "textline a one x\r\ncomment \"a two x\"\r\nend\r\n"
    "cat Empty\r\nend\r\n"
    "cat Delta\r\ntextline d one x\r\nend\r\nend\r\n";

class MdsSearchTree : public ::testing::Test {
protected:
    // Reads kTree through a zeroed Sheet that serves only as the reading context, then flattens
    // the result into order. The names are asserted because the tests address elements by index,
    // so a changed tree has to fail here first.
    void SetUp() override
    {
        MemorySheetFile in(kTree);
        Sheet* context = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        context->io.handle = sheetFileObjectHandle;
        context->io.fileObject = &in;
        int read = ds.read(context, false);
        // The context and its defines are released before the first assertion, since a failed
        // ASSERT returns from SetUp at once.
        freeDefineValueList(context->defines);
        free(context);
        ASSERT_EQ(read, 1);
        collect(ds.elements);
        ASSERT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta", "Gamma", "g one x", "b one x", "a one x",
                                                     "a two x", "Empty", "Delta", "d one x"}));
    }

    // Pre-order walk: a folder is listed before its children, so Alpha, Beta and Gamma all precede
    // the row "g one x".
    void collect(const std::vector<MdsElement*>& elements)
    {
        for (MdsElement* element : elements) {
            order.push_back(element);
            if (element->isFolder())
                collect(static_cast<MdsFolder*>(element)->children);
        }
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (MdsElement* element : order) {
            std::string name;
            element->getName(name);
            out.push_back(name);
        }
        return out;
    }

    // Fixes the remaining findNext arguments, so that a test varies just the text, its kind, the
    // start and the stop.
    MdsElement* find(const char* text, bool regex, MdsElement* start, MdsElement* stop, bool& error)
    {
        MdsSearch search;
        search.findText = text;
        search.regularExpression = regex;
        return findNext(ds, search, start, 0, false, stop, 0, error);
    }

    MacroDataSheet ds;
    std::vector<MdsElement*> order;   // every element in document order
};

TEST_F(MdsSearchTree, EachElementLeadsToTheNextInDocumentOrderAndTheLastToTheFirst)
{
    for (size_t i = 0; i < order.size(); i++) {
        // The modulo closes the round: for the last index, (9 + 1) % 10 gives 0, which is Alpha.
        MdsElement* expected = order[(i + 1) % order.size()];
        EXPECT_EQ(nextInDocument(ds, order[i]), expected) << i;
        // Starts as true so that the check below proves the search cleared it.
        bool error = true;
        // The pattern "." matches any name that has a character, so the hit must be the very next
        // element, folder or row.
        EXPECT_EQ(find(".", true, order[i], order[i], error), expected) << "a search from " << i;
        EXPECT_FALSE(error);
    }
}

TEST_F(MdsSearchTree, ASearchGoesRoundTheEndAndStopsAtItsStop)
{
    // The walk begins after start and ends on reaching stop. From 8 it runs 9, 0, 1 and onwards:
    // with stop 5 it ends before "a two x" at 6, with stop 7 it still gets there.
    struct Case {
        const char* text;
        size_t start, stop;
        int found;   // index in document order, -1 for none
    } cases[] = {
        {"g one", 9, 9, 3},    // from the last row round to the deepest folder's row
        {"d one", 3, 3, 9},    // out of two folders and over an empty one
        {"d one", 9, 9, -1},   // the only hit is the start itself
        {"two", 8, 5, -1},     // the stop comes before the hit
        {"two", 8, 7, 6},
    };
    for (const Case& c : cases) {
        bool error = true;
        MdsElement* found = find(c.text, false, order[c.start], order[c.stop], error);
        EXPECT_EQ(found, c.found < 0 ? nullptr : order[(size_t)c.found]) << c.text << " from " << c.start;
        EXPECT_FALSE(error);
    }
}

TEST_F(MdsSearchTree, ReplaceAllFromANestedRowReplacesEveryCellOnce)
{
    MdsSearch search;
    search.findText = "x";
    // The replacement contains the search text, so a cell visited twice would grow beyond "xx".
    search.replaceText = "xx";
    bool error = true;
    std::vector<MdsElement*> changed;
    EXPECT_EQ(replaceAll(ds, search, order[4], 0, error, [&](MdsElement* e) { changed.push_back(e); }), 5);
    EXPECT_FALSE(error);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta", "Gamma", "g one xx", "b one xx", "a one xx",
                                                 "a two xx", "Empty", "Delta", "d one xx"}));
    // The callback order shows the path: the start cell 4 first, then 5, 6 and 9, and after the
    // wrap 3.
    EXPECT_EQ(changed, (std::vector<MdsElement*>{order[4], order[5], order[6], order[9], order[3]}));
}

TEST_F(MdsSearchTree, ARegularExpressionReplacesWithItsGroupsAndABrokenOneChangesNothing)
{
    MdsSearch search;
    // The group carries the "o" over, so "g one x" becomes "g oNE x". "a two x" has no "one" and
    // stays, which leaves four replacements.
    search.findText = "(o)ne";
    search.replaceText = "\\1NE";
    search.regularExpression = true;
    bool error = true;
    EXPECT_EQ(replaceAll(ds, search, order[0], 0, error, [](MdsElement*) {}), 4);
    EXPECT_FALSE(error);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta", "Gamma", "g oNE x", "b oNE x", "a oNE x", "a two x",
                                                 "Empty", "Delta", "d oNE x"}));

    DialogSeam seam;
    seam.expectMessage("Regular expression error").press(IDOK);
    // The unclosed group makes the expression invalid: one message, a count of 0, error set, and
    // the cells as the first replacement left them.
    search.findText = "(x";
    EXPECT_EQ(replaceAll(ds, search, order[0], 0, error, [](MdsElement*) {}), 0);
    EXPECT_TRUE(error);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(static_cast<MdsTextLine*>(order[3])->text, "g oNE x");
}

TEST_F(MdsSearchTree, ReplaceAllKeepsItsPlaceWhenAFolderIsAddedAboveIt)
{
    MdsSearch search;
    search.findText = "one";
    search.replaceText = "one one";
    bool error = false;
    bool added = false;
    // From Delta's row round to Alpha's deepest row, which puts a category in front of Alpha.
    int replaced = replaceAll(ds, search, order[9], 0, error, [&](MdsElement* e) {
        // The insertion happens once, in the middle of the round, and shifts each top-level
        // element by one. A place remembered as an index would now be one off, while the pointers
        // in order still name the same elements.
        if (e != order[3] || added)
            return;
        added = true;
        ds.elements.insert(ds.elements.begin(), new MdsCategory("Added", 0));
    });
    EXPECT_TRUE(added);
    EXPECT_EQ(replaced, 4) << "d, g, b and a, each once";
    for (size_t i : {3, 4, 5, 9})
        EXPECT_EQ(static_cast<MdsTextLine*>(order[i])->text.find("one one one"), std::string::npos) << i;
}

TEST_F(MdsSearchTree, AStartNoLongerInTheDocumentEndsAfterOneRound)
{
    auto* delta = static_cast<MdsFolder*>(order[8]);
    MdsElement* gone = order[9];
    // Clearing the vector drops only the pointer, so gone stays a live element, which the test
    // itself deletes at the end.
    delta->children.clear();   // its parent is still Delta, as after a cut
    bool error = false;
    EXPECT_EQ(find("one", false, gone, gone, error), order[3]) << "on from the first element";
    // The walk never meets gone again, so the stop cannot end it; without a limit of one round it
    // would not return.
    EXPECT_EQ(find("zzz", false, gone, gone, error), nullptr);

    MdsSearch search;
    search.findText = "one";
    search.replaceText = "one one";
    EXPECT_EQ(replaceAll(ds, search, gone, 0, error, [](MdsElement*) {}), 4) << "itself, g, b and a";
    EXPECT_EQ(static_cast<MdsTextLine*>(order[5])->text, "a one one x");
    delete gone;
}

}   // namespace
