#include "model/skinpicture.h"

#include <cstdlib>

SkinPicture* skinPictures = nullptr;

void releaseSkinPicture(SkinPicture* skin)
{
    if (!skin)
        return;
    if (--skin->refCount > 0)
        return;
    for (SkinPicture** link = &skinPictures; *link; link = &(*link)->next) {
        if (*link == skin) {
            *link = skin->next;
            free(skin->fileName);
            freePicture(&skin->picture);
            free(skin);
            return;
        }
    }
}
