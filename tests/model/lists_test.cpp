/*
 * Checks the linked list functions that work on records carrying their own link: append, count,
 * get, remove, insert and replace. Each takes the address of the head pointer, since the first
 * record can change. Most tests build a Chain, make one call at a position, and compare the ids
 * left in the chain with a comma-separated text. Positions count from 0, and the tables put the
 * ends, the empty chain and positions past the end next to the ordinary cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/lists.h"
#include "support/dialogseam.h"

namespace {

// The link is part of the record, so the list functions only rewire pointers and need no memory of
// their own.
struct Rec {
    Rec* next;
    int id;
};

// A chain of records with ids 0 .. n-1; the records live as long as the fixture.
struct Chain {
    std::vector<Rec> recs;
    Rec* head = nullptr;
    Rec extra{reinterpret_cast<Rec*>(0x1), 99};   // a record to link in; its link is garbage

    // The vector gets its full size here and is not resized later. That matters because the links
    // and the head point straight at its elements.
    explicit Chain(int n) : recs(n)
    {
        for (int i = 0; i < n; i++)
            recs[i] = {i + 1 < n ? &recs[i + 1] : nullptr, i};
        head = n ? &recs[0] : nullptr;
    }
    // Follows the links up to the null at the end, so a wrong link shows up in the text. A chain
    // of three gives "0,1,2" and an empty one gives "".
    std::string ids() const
    {
        std::string s;
        for (Rec* p = head; p; p = p->next)
            s += (s.empty() ? "" : ",") + std::to_string(p->id);
        return s;
    }
};

TEST(LinkedList, AppendReturnsFormerCountAndLinksLast)
{
    Chain empty(0);
    Rec a{nullptr, 7};
    // Appending to an empty chain has to change the head itself, and the former count of 0 is also
    // the new record's position.
    EXPECT_EQ(appendListNode(&empty.head, &a), 0);
    EXPECT_EQ(empty.head, &a);

    Chain three(3);
    Rec b{nullptr, 7};
    EXPECT_EQ(appendListNode(&three.head, &b), 3);
    EXPECT_EQ(three.ids(), "0,1,2,7");
    EXPECT_EQ(countListNodes(&three.head), 4);
}

TEST(LinkedList, CountAndGet)
{
    Chain c(3);
    EXPECT_EQ(countListNodes(&c.head), 3);
    Chain none(0);
    EXPECT_EQ(countListNodes(&none.head), 0);
    EXPECT_EQ(getListNode(&none.head, 0), nullptr);

    // A position below 0 gives the first record, while one at or past the count gives null.
    struct Case {
        int position;
        int id;   // -1: null
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, -1}, {10, -1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.position);
        Rec* r = getListNode(&c.head, k.position);
        if (k.id < 0) {
            EXPECT_EQ(r, nullptr);
        } else {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->id, k.id);
        }
    }
}

TEST(LinkedList, RemoveUnlinksAtPosition)
{
    struct Case {
        int length, position;
        int removed;   // -1: null
        const char* left;
    } cases[] = {
        {1, 0, 0, ""},       {3, 0, 0, "1,2"},    {3, 1, 1, "0,2"}, {3, 2, 2, "0,1"},
        {3, 3, -1, "0,1,2"}, {3, 7, -1, "0,1,2"}, {0, 0, -1, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.length) + " at " + std::to_string(k.position));
        Chain c(k.length);
        Rec* r = removeListNode(&c.head, k.position);
        if (k.removed < 0) {
            EXPECT_EQ(r, nullptr);
        } else {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->id, k.removed);
        }
        EXPECT_EQ(c.ids(), k.left);
    }
}

TEST(LinkedList, InsertGivesTheRecordItsPosition)
{
    struct Case {
        int length, position;
        const char* result;
    } cases[] = {
        {0, 0, "99"},       {3, 0, "99,0,1,2"}, {3, 1, "0,99,1,2"},
        {3, 3, "0,1,2,99"}, {3, 5, "0,1,2,99"},   // past the end: appended, never lost
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.length) + " at " + std::to_string(k.position));
        Chain c(k.length);
        // The record comes in with a garbage link, so the function must set it in each case, also
        // to null when the record becomes the last.
        EXPECT_EQ(insertListNode(&c.head, k.position, &c.extra), 1);
        EXPECT_EQ(c.ids(), k.result);
    }
}

TEST(LinkedList, ReplaceSwapsTheRecordAndReturnsTheOldOne)
{
    struct Case {
        int length, position;
        int replaced;   // -1: null (appended)
        const char* result;
    } cases[] = {
        {3, 0, 0, "99,1,2"}, {3, 1, 1, "0,99,2"}, {3, 2, 2, "0,1,99"}, {3, 3, -1, "0,1,2,99"}, {0, 0, -1, "99"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.length) + " at " + std::to_string(k.position));
        Chain c(k.length);
        Rec* before = k.replaced >= 0 ? &c.recs[k.replaced] : nullptr;
        // Saved before the call, because afterwards there would be nothing to compare the old
        // record's link with.
        Rec* oldNext = before ? before->next : nullptr;
        Rec* r = replaceListNode(&c.head, k.position, &c.extra);
        EXPECT_EQ(r, before);
        EXPECT_EQ(c.ids(), k.result);
        if (before) {
            EXPECT_EQ(before->next, oldNext);   // the replaced record's link is left alone
        }
    }
}

// Replacing at the count appends, as the row {3, 3} above shows. One further, position 4 in a
// chain of 3, is refused with a message. insertListNode differs here: it appends at any position
// past the end.
TEST(LinkedList, ReplacePastTheEndReportsAndChangesNothing)
{
    Chain c(3);
    DialogSeam seam;
    seam.expectMessage("Bad replace list").press(IDOK);
    EXPECT_EQ(replaceListNode(&c.head, 4, &c.extra), nullptr);
    EXPECT_EQ(c.ids(), "0,1,2");
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].text, "Bad replace list");
}

// The functions also accept the plain ListNode type, without any data behind the link.
TEST(LinkedList, BareListNodeChains)
{
    ListNode a{nullptr}, b{nullptr};
    ListNode* head = nullptr;
    appendListNode(&head, &a);
    appendListNode(&head, &b);
    EXPECT_EQ(getListNode(&head, 1), &b);
    EXPECT_EQ(removeListNode(&head, 0), &a);
    EXPECT_EQ(head, &b);
}

}   // namespace
