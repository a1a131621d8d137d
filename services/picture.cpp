#include "services/picture.h"

#include <cstdlib>

void freePicture(PictureData* picture)
{
    if (!picture)
        return;
    free(picture->bytes);
    picture->bytes = nullptr;
    picture->byteCount = 0;
    if (picture->decoded || picture->image) {
        if (picture->image)
            DeleteObject(picture->image);
        picture->image = nullptr;
        picture->decoded = 0;
    }
}
