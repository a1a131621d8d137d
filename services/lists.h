// Operations on the program's hand-made singly linked lists. A list is any chain of
// records whose first field is `next`, the pointer to the following record (Item,
// OptionLeaf, OptionDef, DlgItem and others); it is held by its head link, and the
// operations take the address of that link so that they can change the head.
// Positions are 0-based. The operations never allocate or free records.
#pragma once
#include <cstddef>
#include <type_traits>

// A bare record for code that handles chains without knowing their record type.
struct ListNode {
    ListNode* next;
};

namespace listdetail {
// The record must begin with its next link (checked where the layout allows).
template <class T>
constexpr bool checkLayout()
{
    static_assert(std::is_same_v<decltype(T::next), T*>, "a list record's next link must point to its own type");
    if constexpr (std::is_standard_layout_v<T>)
        static_assert(offsetof(T, next) == 0, "a list record must begin with its next link");
    return true;
}
// Shows "Bad replace list".
void reportBadReplaceList();
}   // namespace listdetail

// Links `node` after the last record (or as the head). Returns how many records were
// in the list before. The node's own next link is not touched: the caller nulls it.
template <class T>
int appendListNode(T** head, T* node)
{
    listdetail::checkLayout<T>();
    int n = 0;
    T** link = head;
    while (*link) {
        link = &(*link)->next;
        n++;
    }
    *link = node;
    return n;
}

// The number of records.
template <class T>
int countListNodes(T* const* head)
{
    listdetail::checkLayout<T>();
    int n = 0;
    for (T* p = *head; p; p = p->next)
        n++;
    return n;
}

// The record at `position`; a position of 0 or less gives the head; null past the end.
template <class T>
T* getListNode(T* const* head, int position)
{
    listdetail::checkLayout<T>();
    T* p = *head;
    for (int i = 0; p && i < position; i++)
        p = p->next;
    return p;
}

// Unlinks and returns the record at `position` (0 or less: the head); null for an
// empty list or a position at or past the end. The record keeps its own next link.
template <class T>
T* removeListNode(T** head, int position)
{
    listdetail::checkLayout<T>();
    T** link = head;
    for (int i = 0; *link && i < position; i++)
        link = &(*link)->next;
    T* node = *link;
    if (node)
        *link = node->next;
    return node;
}

// Links `node` in so that it has `position` (0 or less: the new head; the position may
// equal the length; a larger one appends). Returns 1.
template <class T>
int insertListNode(T** head, int position, T* node)
{
    listdetail::checkLayout<T>();
    T** link = head;
    for (int i = 0; *link && i < position; i++)
        link = &(*link)->next;
    node->next = *link;
    *link = node;
    return 1;
}

// Puts `node` in place of the record at `position` (0 or less: the head) and returns the
// replaced record, whose own next link is left as it was. At a position equal to the
// length the node is appended (its next link nulled) and null returned; for a list
// shorter than that, shows "Bad replace list" and returns null, the list unchanged.
template <class T>
T* replaceListNode(T** head, int position, T* node)
{
    listdetail::checkLayout<T>();
    T** link = head;
    if (position > 0) {
        T* before = getListNode(head, position - 1);
        if (!before) {
            listdetail::reportBadReplaceList();
            return nullptr;
        }
        link = &before->next;
    }
    T* old = *link;
    node->next = old ? old->next : nullptr;
    *link = node;
    return old;
}
