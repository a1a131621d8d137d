/*
 * Holds the one state record and resets it.
 */
#include "setup/setupstate.h"

SetupState setupState;

void resetSetupState()
{
    // Closed first, because the assignment overwrites the log's record.
    closeInstallLog(setupState.log);
    setupState = SetupState();
}
