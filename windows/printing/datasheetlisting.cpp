/*
 * Builds a plain text listing of a data sheet by appending to one string that the caller owns.
 * appendDataSheetListing writes the header and walks the top items of the first list;
 * appendDataSheetEntry recurses through sublists and puts any other item on one line that starts
 * with a tab. Attributes that are empty or zero leave nothing behind, because each is tested
 * before its label is written.
 */
#include "windows/printing/datasheetlisting.h"

#include "model/item.h"
#include "model/sheet.h"
#include "services/numformat.h"

namespace {

void appendLine(std::string& out, const char* label, const char* text)
{
    out += label;
    out += text ? text : "";
    out += "\r\n";
}

void appendNumber(std::string& out, const char* label, double value)
{
    char number[kNumberTextSize];
    formatNumber(number, value);
    appendLabeled(out, label, number);
}

// An option without a value still keeps its name and colon: Size with Large, then Silent with no
// value, gives "; Options: Size: Large, Silent: ".
void appendOptions(std::string& out, const OptionLeaf* option)
{
    if (!option)
        return;
    out += "; Options: ";
    for (; option; option = option->next) {
        out += option->name ? option->name : "";
        out += ": ";
        if (option->value && *option->value)
            out += option->value;
        if (option->next)
            out += ", ";
    }
}

}   // namespace

void appendLabeled(std::string& out, const char* label, const char* text)
{
    if (!text || !*text)
        return;
    out += "; ";
    out += label;
    out += ": ";
    out += text;
}

void appendDataSheetEntry(const Item* item, std::string& out)
{
    // A sublist gives only its name, without a tab and without its own attributes. The recursion
    // adds no indentation, so items have one tab at any depth.
    if (item->kind == ITEM_SUBLIST) {
        appendLine(out, "", item->name);
        for (const Item* child = item->firstChild; child; child = child->next)
            appendDataSheetEntry(child, out);
        return;
    }
    out += "\t";
    out += item->name ? item->name : "";
    appendLabeled(out, "Category", item->cat);
    appendLabeled(out, "Class", item->className);
    appendLabeled(out, "Format", item->format);
    appendLabeled(out, "Selection Format", item->sformat);
    appendLabeled(out, "Variable Name", item->varName);
    appendLabeled(out, "Check Expression", item->checkExp);
    appendLabeled(out, "Default Value", item->defaultValue);
    appendLabeled(out, "Default Formula", item->defFormula);
    appendLabeled(out, "Total Cost Formula", item->totalCostFormula);
    if (item->cost != 0)
        appendNumber(out, "Cost", item->cost);
    // Cost 5 with total 5 prints only Cost; cost 5 with total 12 prints both; cost 0 with total 12
    // prints only Total Cost.
    if (item->totalCost != 0 && item->totalCost != item->cost)
        appendNumber(out, "Total Cost", item->totalCost);
    appendLabeled(out, "Adjustments", item->adj);
    appendLabeled(out, "Requirements", item->prereq);
    appendLabeled(out, "Automatic Items", item->autoItems);
    appendOptions(out, item->options);
    out += "\r\n";
}

void appendDataSheetListing(const Sheet* sheet, std::string& out)
{
    appendLine(out, "Datasheet: ", sheet->name);
    appendLine(out, "Title: ", sheet->title);
    appendLine(out, "Copyright: ", sheet->copyright);
    appendLine(out, "Game System: ", sheet->gameSystemName);
    // The four lines above appear even when their text is null or empty; this one is dropped when
    // empty.
    if (sheet->help[0])
        appendLine(out, "Help File: ", sheet->help);
    for (const Item* item = sheet->lists[0].items; item; item = item->next)
        appendDataSheetEntry(item, out);
}
