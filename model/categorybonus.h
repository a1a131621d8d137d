// The category bonuses that adjustments leave on a list: each node holds a category
// pattern and the running sum of the amounts added under it. Nodes are only added; the
// list owns its chain and deletes it when the list is freed.
#pragma once
#include <string>

class CategoryBonus {
public:
    explicit CategoryBonus(const char* patternName) : name(patternName ? patternName : "") {}

    CategoryBonus* next = nullptr;   // chain of the list, newest first
    std::string name;                // the pattern part of the bonus name
    double value = 0;                // sum of every amount added under the name
};

// Deletes every node of a chain.
inline void freeCategoryBonuses(CategoryBonus* first)
{
    while (first) {
        CategoryBonus* next = first->next;
        delete first;
        first = next;
    }
}
