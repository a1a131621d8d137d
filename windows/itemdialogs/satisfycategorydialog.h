// The satisfy-category dialog (template satisfyItemCat): the items of a category that
// a '#n,list:category' requirement still wants, added one at a time until n are
// present.
#pragma once
#include <windows.h>

#include "items/satisfy.h"

// Runs the dialog that lets the user add items of the category until n are present: 1
// when it closed normally (the term's satisfied flag tells whether n were reached), 0
// after a failure or a circular requirement.
INT_PTR runSatisfyCategoryDialog(HWND owner, SatisfyCategoryContext& context);
