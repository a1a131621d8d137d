/*
 * Defines the one hook table, whose pointers start out null.
 */
#include "items/hooks.h"

ItemHooks itemHooks;
