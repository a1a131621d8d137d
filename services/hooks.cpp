/*
 * Defines the shared hook table; as a global it starts null.
 */
#include "services/hooks.h"

ServiceHooks serviceHooks;
