/*
 * Converts options to and from the fixed-size record that dialogs edit. Flags go through one table
 * used in both directions, and the three-bit value type is shifted separately. Texts are cut to
 * their fields on the way in and duplicated on the heap on the way out, where the option owns the
 * copies.
 */
#include "items/optioneditrecord.h"

#include <cstdlib>
#include <cstring>

#include "services/messages.h"
#include "services/strutil.h"

namespace {

struct FlagPair {
    unsigned record;
    unsigned option;
};
constexpr FlagPair kFlagPairs[] = {
    {OER_NOPRINT, OPT_NOPRINT}, {OER_NOEDIT, OPT_NOEDIT},       {OER_KEEPOLD, OPT_KEEPOLD},
    {OER_USEMSG, OPT_USEMSG},   {OER_NOINHERIT, OPT_NOINHERIT},
};

template <size_t N>
void copyField(char (&field)[N], const char* text)
{
    // The limit comes from the array's own size, so each field is bounded correctly, and an absent
    // text becomes an empty one.
    copyBounded(field, text ? text : "", (int)N);
}

// A fresh copy of the text into the slot; an empty text only when `always`.
bool storeText(char** slot, const char* text, bool always)
{
    // Success without touching the slot: an old pointer stays there, so a caller who wants an
    // emptied text gone must clear the slot first.
    if (!*text && !always)
        return true;
    char* copy = _strdup(text);
    if (!copy)
        return false;
    *slot = copy;
    return true;
}

}   // namespace

unsigned optionFlagsFromRecord(unsigned recordFlags)
{
    unsigned flags = 0;
    for (const FlagPair& f : kFlagPairs)
        if (recordFlags & f.record)
            flags |= f.option;
    // Record flags 0x61 give OPT_NOPRINT from bit 0 and value type 3 from bits 5 and 6.
    flags |= ((recordFlags >> OER_EDITDLG_SHIFT) & 7) << OPT_EDITDLG_SHIFT;
    return flags;
}

unsigned recordFlagsFromOption(unsigned optionFlags)
{
    unsigned flags = 0;
    for (const FlagPair& f : kFlagPairs)
        if (optionFlags & f.option)
            flags |= f.record;
    flags |= ((optionFlags >> OPT_EDITDLG_SHIFT) & 7) << OER_EDITDLG_SHIFT;
    return flags;
}

void optionToEditRecord(const OptionLeaf* option, OptionEditRecord* record)
{
    memset(record, 0, sizeof *record);
    record->kind = option->kind;
    record->flags = recordFlagsFromOption(option->flags);
    copyField(record->value, option->value);
    copyField(record->name, option->name);
    copyField(record->original, option->original);
    copyField(record->exp, option->exp);
    copyField(record->checkexp, option->checkExp);
    copyField(record->itemref, option->itemRef);
    copyField(record->itemrefcat, option->itemRefCat);
    copyField(record->dispexp, option->dispExp);
    copyField(record->alias, option->alias);
    copyField(record->cat, option->cat);
    copyField(record->qual, option->qual);
    copyField(record->selitem, option->selItem);
}

int optionFromEditRecord(const OptionEditRecord* record, OptionLeaf* option)
{
    option->kind = record->kind;
    // Option bits outside OPT_COPIED_FLAGS have no place in the record and are kept.
    option->flags = (option->flags & ~OPT_COPIED_FLAGS) | optionFlagsFromRecord(record->flags);
    // The chain stops at the first failed copy, so later slots keep their former pointers.
    bool ok = storeText(&option->value, record->value, true) && storeText(&option->name, record->name, true) &&
              storeText(&option->original, record->original, false) && storeText(&option->exp, record->exp, false) &&
              storeText(&option->checkExp, record->checkexp, false) &&
              storeText(&option->itemRef, record->itemref, false) &&
              storeText(&option->itemRefCat, record->itemrefcat, false) &&
              storeText(&option->dispExp, record->dispexp, false) && storeText(&option->alias, record->alias, false) &&
              storeText(&option->cat, record->cat, false) && storeText(&option->qual, record->qual, false) &&
              storeText(&option->selItem, record->selitem, false);
    if (!ok) {
        showOutOfMemory();
        return 0;
    }
    return 1;
}
