/*
 * Duplicates a picture field's undecoded bytes and description from one dialog item to another.
 */
#include "model/dlgitempicture.h"

#include <cstdlib>
#include <cstring>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/messages.h"
#include "services/picture.h"

int copyDlgItemPicture(const DlgItem* source, DlgItem* target)
{
    const PictureData& from = source->picture;
    if (!from.bytes)
        return 1;
    auto* copy = static_cast<unsigned char*>(malloc((size_t)from.byteCount));
    if (!copy) {
        showMessageId(MB_ICONEXCLAMATION, IDS_NO_MEMORY);
        return 0;
    }
    memcpy(copy, from.bytes, (size_t)from.byteCount);
    // Only now is the target touched, as the copy can no longer fail. The reset clears whatever
    // the old picture left in fields that are not assigned below.
    freePicture(&target->picture);
    target->picture = PictureData{};
    target->picture.bytes = copy;
    target->picture.byteCount = from.byteCount;
    target->picture.kind = from.kind;
    target->picture.width = from.width;
    target->picture.height = from.height;
    target->picture.bitDepth = from.bitDepth;
    return 1;
}
