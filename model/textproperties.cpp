#include "model/textproperties.h"

#include <cstdlib>

void freeTextProperties(TextProperties* props)
{
    if (!props)
        return;
    free(props->tabs);
    props->tabs = nullptr;
    props->tabCount = 0;
}
