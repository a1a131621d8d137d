/*
 * Flattens a game system into text so tests can compare two states as plain strings.
 * describeGameSystem walks the categories first, then option definitions, defines, symbols,
 * strings, dynamic option sets and loaded sheets, appending to one string in list order, so a
 * change of order shows as a difference. Items and options go through two recursive helpers that
 * add to the same string and indent by depth. Data-sheet ids are written in every case and cut out
 * at the end if unwanted.
 */
#include "datasheetenv.h"

#include <cstdio>

#include "model/item.h"

namespace {

void describeItems(std::string& out, const Item* first, int depth)
{
    for (const Item* i = first; i; i = i->next) {
        char line[512];
        // The width depth * 2 pads an empty string, which makes the indent: at depth 1 an item
        // reads "  item Rope [Tool;Knot] cost=1 level=1 ds=3". The id must stay last on the line,
        // because describeGameSystem strips from " ds=" to the newline.
        snprintf(line, sizeof line, "%*s%s %s [%s] cost=%g level=%s ds=%d\n", depth * 2, "",
                 i->kind == ITEM_SUBLIST ? "sublist" : "item", i->name ? i->name : "", i->cat ? i->cat : "", i->cost,
                 i->level ? i->level : "-", i->dataSheetId);
        out += line;
        for (const OptionLeaf* o = i->options; o; o = o->next)
            out += std::string(depth * 2 + 2, ' ') + "opt " + (o->name ? o->name : "") + "=" +
                   (o->value ? o->value : "") + "\n";
        if (i->kind == ITEM_SUBLIST)
            describeItems(out, i->firstChild, depth + 1);
    }
}

void describeOptions(std::string& out, const OptionDef* first, int depth)
{
    for (const OptionDef* d = first; d; d = d->next) {
        out += std::string(depth * 2, ' ');
        // Folder name and children are read only for a folder, the leaf fields only otherwise.
        if (isOptionFolder(d)) {
            out += "folder " + std::string(d->folderName ? d->folderName : "") + "\n";
            describeOptions(out, d->children, depth + 1);
        } else {
            out += "option " + std::to_string(d->leaf.kind) + " " + (d->leaf.name ? d->leaf.name : "") + "=" +
                   (d->leaf.value ? d->leaf.value : "") + " ds=" + std::to_string(d->leaf.dataSheetId) + "\n";
        }
    }
}

}   // namespace

std::string describeGameSystem(const GameSystem* gs, bool withIds)
{
    std::string out;
    // A null game system gives an empty text.
    if (!gs)
        return out;
    for (const Category* c = gs->categories; c; c = c->next) {
        out += "cat " + std::string(c->name) + " sort=" + std::to_string(c->sort) + "\n";
        describeItems(out, c->items, 1);
        if (c->keywordIndex) {
            std::vector<std::string> keys;
            c->keywordIndex->listKeywords(keys);
            for (const std::string& k : keys) {
                out += "  key " + k + ":";
                KeywordIterator it;
                // findItems sets up the iterator that nextItem then advances until it returns
                // false.
                c->keywordIndex->findItems(k.c_str(), it);
                Item* item = nullptr;
                while (KeywordIndex::nextItem(it, &item))
                    out += " " + std::string(item->name);
                out += "\n";
            }
        }
        if (c->itemData) {
            // Holds the array that receives the table names; freed at the end of this block.
            ArrayTable arrays;
            Variable* names = arrays.array("names");
            c->itemData->getTableNames(names);
            for (const std::string& n : elements(names)) {
                // elements() marks strings with "s:", so "s:Ropes" becomes "Ropes" here.
                const ItemDataTable* t = c->itemData->findTable(n.substr(2).c_str());
                out += "  idata " + n.substr(2) + ":";
                for (int e = 0; t && e < t->entryCount(); e++) {
                    std::string text, prereq;
                    out += " {";
                    for (const ItemDataPair& p : t->entryAt(e)->pairs()) {
                        // The same buffer serves key and value, so the key must be appended before
                        // the value is fetched.
                        getItemDataString(p.key, text);
                        out += text + "=";
                        getItemDataString(p.value, text);
                        out += text + ";";
                    }
                    if (t->entryAt(e)->getPrereq(prereq))
                        out += "prereq=" + prereq;
                    out += "}";
                }
                out += "\n";
            }
        }
    }
    describeOptions(out, gs->optionDefs, 0);
    for (const DefineValue* d = gs->defines; d; d = d->next)
        out += "define " + std::to_string(d->kind) + " " + d->name + "=" + d->value +
               (d->variable ? " defined" : " undefined") + "\n";
    if (gs->symbols)
        for (int i = 0; i < gs->symbols->count; i++)
            out += std::string("symbol ") + gs->symbols->slots[i]->name + "\n";
    for (const StringDef* s = gs->stringDefs; s; s = s->next)
        out += std::string("string ") + s->name + "=" + s->value + "\n";
    if (gs->dynamicOptions)
        for (const auto& s : gs->dynamicOptions->sets()) {
            out += "set " + s.second->name() + ":";
            for (int i = 0; i < s.second->count(); i++)
                out += " " + s.second->at(i)->name + "/" + s.second->at(i)->valueText;
            out += "\n";
        }
    for (const DataFileEntry* e = gs->dataSheets; e; e = e->next)
        out += std::string("loaded ") + e->fileName + " level=" + std::to_string(e->level) + "\n";
    // Ids can differ between loads of the same content. Erasing stops before the newline, so
    // "level=1 ds=3" leaves "level=1" with its line intact, and the search goes on from there.
    if (!withIds)
        for (size_t at = out.find(" ds="); at != std::string::npos; at = out.find(" ds=", at)) {
            size_t end = out.find('\n', at);
            out.erase(at, end - at);
        }
    return out;
}
