/*
 * Defines the one hook table that script code calls through.
 */
#include "script/hooks.h"

// Static storage starts zeroed, so each pointer is null until assigned.
ScriptHooks scriptHooks;
