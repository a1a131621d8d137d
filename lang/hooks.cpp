/*
 * Defines the one hook table; its pointers are null until set.
 */
#include "lang/hooks.h"

LangHooks langHooks;
