/*
 * Releases a menu tree, recursing into children but looping along siblings, so only nesting depth
 * uses stack.
 */
#include "model/scriptmenu.h"

#include <cstdlib>

void freeScriptMenu(ScriptMenuNode* node)
{
    while (node) {
        ScriptMenuNode* next = node->next;
        freeScriptMenu(node->children);
        free(node->text);
        free(node->script);
        free(node->condition);
        free(node);
        node = next;
    }
}
