/*
 * Tells the user that a replace list is bad.
 */
#include "model/services/lists.h"

#include "model/services/messages.h"

namespace listdetail {

void reportBadReplaceList()
{
    showMessage("Bad replace list");
}

}  // namespace listdetail
