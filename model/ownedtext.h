// Owned texts of the model's records: NUL-terminated copies on the runtime heap (malloc),
// null when absent. Every record frees its texts with free(); these helpers keep the
// slots consistent.
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>

// Frees the text in a slot and nulls the slot.
inline void freeText(char*& slot)
{
    free(slot);
    slot = nullptr;
}

// Replaces the text in a slot by a copy of `text` (null stays null). False when out of
// memory; the slot is then null.
inline bool replaceText(char*& slot, const char* text)
{
    free(slot);
    slot = nullptr;
    if (!text)
        return true;
    slot = strdup(text);
    return slot != nullptr;
}

// Replaces the text in a slot by a copy of `text`; out of memory, the slot keeps its old
// text.
inline void setOwnedText(char*& slot, const std::string& text)
{
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    if (!copy)
        return;
    memcpy(copy, text.c_str(), text.size() + 1);
    free(slot);
    slot = copy;
}

// Whether a text is absent or empty.
inline bool isEmptyText(const char* text) { return !text || !*text; }
