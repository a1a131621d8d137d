// Helpers for the tests of the sheet model: a heap check and small record builders.
#pragma once
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "model/gamesystem.h"
#include "model/item.h"
#include "model/sheet.h"

// Used blocks of the runtime heap: a region that frees everything it made leaves the
// number as it found it.
inline long heapBlocksInUse()
{
    _HEAPINFO info{};
    long used = 0;
    while (_heapwalk(&info) == _HEAPOK)
        if (info._useflag == _USEDENTRY)
            used++;
    return used;
}

// A heap-allocated copy of a text for a record's owned slot.
inline char* own(const char* text) { return text ? strdup(text) : nullptr; }

// An ordinary item with a name (and optionally a level and cost).
inline Item* makeItem(const char* name, const char* level = nullptr, double cost = 0)
{
    Item* item = newItem(ITEM_ORDINARY);
    item->name = own(name);
    item->level = own(level);
    item->cost = cost;
    return item;
}

// A sublist holding the given children in order, each parented to it.
inline Item* makeSublist(const char* name, std::initializer_list<Item*> children)
{
    Item* sub = newItem(ITEM_SUBLIST);
    sub->name = own(name);
    Item** tail = &sub->firstChild;
    for (Item* child : children) {
        child->parent = sub;
        *tail = child;
        tail = &child->next;
    }
    return sub;
}

// Links items into a chain and returns its first.
inline Item* chain(std::initializer_list<Item*> items)
{
    Item* first = nullptr;
    Item** tail = &first;
    for (Item* item : items) {
        *tail = item;
        tail = &item->next;
    }
    return first;
}

// An option of a kind with its name and value.
inline OptionLeaf* makeOption(int kind, const char* name, const char* value, const char* exp = nullptr)
{
    OptionLeaf* o = newOptionLeaf();
    o->kind = kind;
    o->name = own(name);
    o->value = own(value);
    o->exp = own(exp);
    return o;
}
