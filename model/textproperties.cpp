/*
 * Frees and deep-copies text style records, which own two malloc arrays. The copy first empties
 * its target through freeTextProperties, so the target must already be a valid record, zeroed or
 * filled, and not raw memory.
 */
#include "model/textproperties.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "services/messages.h"

void freeTextProperties(TextProperties* props)
{
    if (!props)
        return;
    free(props->tabs);
    props->tabs = nullptr;
    props->tabCount = 0;
    free(props->vlines);
    props->vlines = nullptr;
    props->vlineCount = 0;
}

bool copyTextProperties(TextProperties* target, const TextProperties* source)
{
    if (target == source)
        return true;
    freeTextProperties(target);
    *target = *source;
    // The assignment above made both records point at the source's arrays. These are cleared
    // before anything can fail, or both records would later free the same memory.
    target->tabs = nullptr;
    target->vlines = nullptr;
    target->tabCount = 0;
    target->vlineCount = 0;
    // The arrays decide, not the counts alone: a record whose count outlived its array
    // must not be read past its end.
    bool ok = true;
    if (source->tabs && source->tabCount > 0) {
        size_t bytes = sizeof(TabStop) * (size_t)source->tabCount;
        target->tabs = static_cast<TabStop*>(malloc(bytes));
        if (target->tabs) {
            memcpy(target->tabs, source->tabs, bytes);
            target->tabCount = source->tabCount;
        } else {
            ok = false;
        }
    }
    if (source->vlines && source->vlineCount > 0) {
        // vlineCount is an int, so with a 32-bit size_t the product could wrap: 0x40000000 entries
        // of 4 bytes come to 0.
        bool fits = (size_t)source->vlineCount <= SIZE_MAX / sizeof(VerticalLine);
        size_t bytes = sizeof(VerticalLine) * (size_t)source->vlineCount;
        target->vlines = fits ? static_cast<VerticalLine*>(malloc(bytes)) : nullptr;
        if (target->vlines) {
            memcpy(target->vlines, source->vlines, bytes);
            target->vlineCount = source->vlineCount;
        } else {
            ok = false;
        }
    }
    if (!ok)
        showOutOfMemory();
    return ok;
}
