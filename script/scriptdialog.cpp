/*
 * Builds and frees the heap records that describe a script dialog, and reads and writes the
 * variables behind its controls. A dialog heads a linked chain of controls and a control heads a
 * chain of list entries; the append functions walk to the tail, so both chains keep the order of
 * the calls. Records start zero-filled, so links and texts not yet set are null, and
 * freeScriptDialog can release a dialog that was only partly built.
 */
#include "script/scriptdialog.h"

#include <cstdlib>
#include <cstring>

#include "lang/symtab.h"
#include "model/gameprefs.h"
#include "script/scriptrun.h"
#include "script/subroutine.h"

int (*scriptDialogRunner)(HWND owner, ScriptDialog* dialog) = nullptr;

namespace {

char* copyText(const char* text)
{
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(n));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

}   // namespace

ScriptDialog* newScriptDialog(const char* title, Sheet* sheet, SymbolTable* symbols)
{
    auto* dialog = static_cast<ScriptDialog*>(calloc(1, sizeof(ScriptDialog)));
    if (!dialog)
        return nullptr;
    dialog->title = copyText(title ? title : "");
    if (!dialog->title) {
        free(dialog);
        return nullptr;
    }
    dialog->sheet = sheet;
    dialog->symbols = symbols;
    return dialog;
}

void freeScriptDialog(ScriptDialog* dialog)
{
    if (!dialog)
        return;
    ScriptControl* control = dialog->controls;
    while (control) {
        ScriptControl* next = control->next;
        free(control->name);
        free(control->prompt);
        free(control->valueText);
        free(control->changeExp);
        freeScriptListEntries(control->entries);
        free(control);
        control = next;
    }
    free(dialog->title);
    free(dialog);
}

ScriptControl* appendScriptControl(ScriptDialog* dialog, int kind)
{
    auto* control = static_cast<ScriptControl*>(calloc(1, sizeof(ScriptControl)));
    if (!control)
        return nullptr;
    control->kind = kind;
    ScriptControl** tail = &dialog->controls;
    while (*tail)
        tail = &(*tail)->next;
    *tail = control;
    return control;
}

bool appendScriptEntry(ScriptControl* control, const char* text, int value)
{
    auto* entry = static_cast<ScriptListEntry*>(calloc(1, sizeof(ScriptListEntry)));
    if (!entry)
        return false;
    // The entry is linked only after its text was copied, so a failed append leaves the control's
    // chain as it was.
    entry->text = copyText(text);
    if (!entry->text) {
        free(entry);
        return false;
    }
    entry->value = value;
    ScriptListEntry** tail = &control->entries;
    while (*tail)
        tail = &(*tail)->next;
    *tail = entry;
    return true;
}

bool replaceOwnedText(char** text, const char* value)
{
    char* copy = nullptr;
    // Copying comes before the free: a failure then keeps the old text, and the value may even
    // point into the text being replaced.
    if (value && !(copy = copyText(value)))
        return false;
    free(*text);
    *text = copy;
    return true;
}

int getScriptVariableValue(SymbolTable* table, const char* name, ExprValue* value)
{
    Variable* v = table && name && *name ? findVariableLocalFirst(table, name) : nullptr;
    if (!v)
        return 0;
    // getVariableValue answers 0 for success, which is turned round here into 1. A missing table,
    // a null or empty name and an unknown variable end as 0 above.
    return getVariableValue(v, value) == 0 ? 1 : 0;
}

int setScriptVariable(SymbolTable* table, const char* name, const ExprValue& value)
{
    if (!table)
        return 1;
    Variable* v = findVariableLocalFirst(table, name);
    // The new variable gets "0" only as a placeholder; both paths then store the real value
    // through setVariableValue.
    if (!v && !(v = defineVariable(table, name, "0", nullptr, nullptr, nullptr))) {
        reportScriptError("Error defining '%s'", name);
        return 0;
    }
    if (setVariableValue(table, v, value) != 0) {
        reportScriptError("Error setting '%s'", name);
        return 0;
    }
    return 1;
}

int setScriptVariableInt(SymbolTable* table, const char* name, int value)
{
    return setScriptVariable(table, name, makeIntegerValue(value));
}
