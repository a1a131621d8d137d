/*
 * Both pages move texts between edit controls and the item's string members: setActive shows them
 * and killActive stores them straight into the item. The expressions page does this in a loop over
 * a table that pairs each control with a member, while the automation page has a single script
 * field and needs no table.
 */
#include "windows/editors/itemtextpages.h"

#include "resources/resource.h"
#include "services/messages.h"
#include "services/windowutil.h"

namespace {

constexpr int kExpressionsHelp = 239;
constexpr int kAutomationHelp = 241;

struct TextField {
    int id;
    char* Item::*text;
};

// The member pointers name a field of Item without naming an item, so one table serves both
// loading and storing. A new row here covers both directions.
const TextField kExpressionFields[] = {
    {IDC_ITEMPROP_FORMULA, &Item::formula},       {IDC_ITEMPROP_CHECKEXP, &Item::checkExp},
    {IDC_ITEMPROP_CHECKMSG, &Item::checkMsg},     {IDC_ITEMPROP_DEFAULT, &Item::defaultValue},
    {IDC_ITEMPROP_DEFFORMULA, &Item::defFormula}, {IDC_ITEMPROP_TOTALCOSTFORMULA, &Item::totalCostFormula},
    {IDC_ITEMPROP_DISPEXP, &Item::dispExp},
};

// A null text is shown as an empty control.
void setText(HWND window, int id, const char* text) { SetDlgItemTextA(window, id, text ? text : ""); }

}   // namespace

ItemExpressionsPage::ItemExpressionsPage(Item* item)
    : PropertyPage("Expressions", "EditExpressions", kExpressionsHelp, 0), item(item)
{
}

INT_PTR ItemExpressionsPage::setActive(HWND window)
{
    for (const TextField& field : kExpressionFields)
        setText(window, field.id, item->*field.text);
    return TRUE;
}

INT_PTR ItemExpressionsPage::killActive(HWND window)
{
    // Storing stops at the first failure. If the third field fails, the first two already hold
    // their new texts in the item. The page stays current, so the user can try again or cancel.
    for (const TextField& field : kExpressionFields)
        if (!getDlgItemTextCopy(&(item->*field.text), window, field.id)) {
            showMessage("Can't get memory for saving changes");
            return leavePage(window, true);
        }
    return leavePage(window, false);
}

ItemAutomationPage::ItemAutomationPage(Item* item)
    : PropertyPage("Automation", "EditAutomation", kAutomationHelp, 0), item(item)
{
}

INT_PTR ItemAutomationPage::setActive(HWND window)
{
    setText(window, IDC_ITEMPROP_SCRIPT, item->script);
    return TRUE;
}

INT_PTR ItemAutomationPage::killActive(HWND window)
{
    if (!getDlgItemTextCopy(&item->script, window, IDC_ITEMPROP_SCRIPT)) {
        showMessage("Can't get memory for saving changes");
        return FALSE;
    }
    return leavePage(window, false);
}
