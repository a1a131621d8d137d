/*
 * The one table of calls, all null until filled in.
 */
#include "model/hooks.h"

ModelHooks modelHooks;
