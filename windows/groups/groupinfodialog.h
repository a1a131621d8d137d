// Group Info: the group's game system, the template its new members are made from, and
// the filter and print template it prefers.
#pragma once
#include <windows.h>

class GroupWindow;

// Runs the dialog on the group. On OK a changed choice marks the group modified and
// stores all four; a choice the user did not touch keeps its value, even one the lists
// do not hold. Cancel changes nothing.
void runGroupInfoDialog(HWND owner, GroupWindow& group);
