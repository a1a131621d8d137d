#include "model/itemdata.h"

#include "model/services/messages.h"

// Until the item attribute store can hold them, idata blocks cannot be read.
int readItemData(Sheet*, int*, char*, int, SheetList*, Category*, int)
{
    showMessage("Unable to read idata.");
    return 0;
}
