// Category patterns: the one test of an item's categories that bonuses, selection
// rules, filters, requirements, automatic items and expression built-ins share.
//
// A category text is a list of names separated by ';' (a leading '*' of a name is
// ignored). A pattern is a list of choices separated by '|'; a choice holds when every
// one of its ';'-separated terms holds; a term holds when some name equals it without
// regard to case, or, after a leading '!', when no name does. A leading '*' of a term is
// ignored. A choice without terms (an empty pattern) holds for every text.
//
// This header depends on nothing but the item record, so any subsystem may use it.
#pragma once

struct Item;

// Whether the category text satisfies one choice of a pattern (no '|' in it).
bool matchCategoryTerms(const char* categories, const char* choice);
// Whether the category text satisfies the pattern: the first choice that holds decides.
bool matchCategoryPattern(const char* categories, const char* pattern);
// Whether the item's own non-empty category text satisfies the pattern, or else the
// item's categories joined with those of its options (';' between) do. An item with no
// category text anywhere never matches, not even the empty pattern.
bool itemMatchesCategories(const Item* item, const char* pattern);
