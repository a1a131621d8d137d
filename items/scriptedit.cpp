/*
 * Defines the one shared edit record, empty until filled in elsewhere.
 */
#include "items/scriptedit.h"

ScriptEdit scriptEdit;
