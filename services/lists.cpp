/*
 * Keeps the message call out of the header's list templates.
 */
#include "services/lists.h"

#include "services/messages.h"

namespace listdetail {

void reportBadReplaceList() { showMessage("Bad replace list"); }

}   // namespace listdetail
