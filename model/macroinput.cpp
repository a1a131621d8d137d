/*
 * Turns raw text into the stream the reader sees: pending characters come first, then expansion
 * output still waiting, then raw characters, where "$(" and "$$" start a reference or a directive.
 * What these produce goes to the output, which the next turn of the reading loop hands out. Runs
 * of plain text are left in `ready`, so the reader takes them without a call. The other functions
 * release what a record owns or move a record aside around a nested read, together with the
 * program-wide values.
 */
#include "model/macroinput.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <vector>

#include "model/macroargtype.h"
#include "model/macrodefine.h"
#include "model/macrodirectives.h"
#include "model/macroexpand.h"
#include "resources/resource.h"

namespace {

// After a character of the main text: the plain text that follows it in the source, up
// to the next '$' and at most to the end of the line, is made ready.
void readyPlainSource(MacroInput* mi)
{
    // In these states the next raw character does not come from the span, so handing out the span
    // would break the order of the text.
    if (mi->pushback || mi->depth > 0 || mi->include)
        return;
    if (mi->sourceSpan.next >= mi->sourceSpan.end && !takeSourceSpan(mi))
        return;
    const unsigned char* start = mi->sourceSpan.next;
    const unsigned char* end = findMacroByte(start, mi->sourceSpan.end, '$');
    mi->ready.next = start;
    mi->ready.end = end;
    // The run now belongs to `ready`, and raw reading goes on at the '$'.
    mi->sourceSpan.next = end;
}

}   // namespace

int readNextMacroChar(MacroInput* mi)
{
    // `ready` may point into the output, which an expansion below can move when it grows.
    mi->ready.next = mi->ready.end = nullptr;
    for (;;) {
        if (mi->pendingPos < mi->pendingCount) {
            unsigned char c = (unsigned char)mi->pending[mi->pendingPos++];
            if (mi->pendingPos >= mi->pendingCount)
                mi->pendingPos = mi->pendingCount = 0;
            return c;
        }
        if (mi->output && *mi->outputPos) {
            // The rest of the expansion is handed out as it stands, up to its recorded
            // length. Nothing appended holds a zero, so the output has none before that
            // length: the run needs no measuring.
            const char* end = mi->output + mi->outputLength;
            const char* q = mi->outputPos + 1;
            if (q < end)
                q = end;
            auto* p = reinterpret_cast<const unsigned char*>(mi->outputPos);
            mi->outputPos = const_cast<char*>(q);
            mi->ready.next = p + 1;
            mi->ready.end = reinterpret_cast<const unsigned char*>(q);
            return *p;
        }
        int c = readSkippingLineEnds(mi);
        if (c != '$') {
            // After a line feed nothing is readied: that could take the next line from the source
            // before the reader has dealt with this one.
            if (c > 0 && c != '\n')
                readyPlainSource(mi);
            return c;
        }
        int next = readRawMacroChar(mi);
        if (next < 0)
            return '$';
        // "$5" is plain text: '$' now, '5' on the next call. `pending` can also hold a zero, which
        // `pushback` cannot, as zero means none there.
        if (next != '$' && next != '(') {
            mi->pending[0] = (char)next;
            mi->pendingCount = 1;
            mi->pendingPos = 0;
            return '$';
        }
        int r;
        int nesting = macroArgumentNesting;
        try {
            r = next == '(' ? expandMacroReference(mi, "Main File", 1, 0) : handleMacroDirective(mi, nullptr, 1);
        } catch (const std::bad_alloc&) {
            showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
            // The throw may have left frames open; without this, raw reading would go on in the
            // text of an abandoned expansion.
            mi->depth = 0;
            macroArgumentNesting = nesting;
            r = -1;
        }
        if (r < 0) {
            // Nothing of a failed directive reaches the reader.
            if (mi->output) {
                mi->outputLength = 0;
                mi->output[0] = '\0';
                mi->outputPos = mi->output;
            }
            return -1;
        }
    }
}

void freeMacroInput(MacroInput* mi)
{
    if (mi->macros) {
        for (auto& entry : mi->macros->entries)
            freeMacroDefinition(entry.second);
        delete mi->macros;
        mi->macros = nullptr;
    }
    delete mi->defineIndex;
    mi->defineIndex = nullptr;
    while (mi->defines) {
        MacroDefine* d = mi->defines;
        mi->defines = d->next;
        free(d->text);
        free(d);
    }
    free(mi->output);
    mi->output = nullptr;
    mi->outputPos = nullptr;
    mi->ready.next = mi->ready.end = nullptr;
    mi->sourceSpan.next = mi->sourceSpan.end = nullptr;
    mi->outputCapacity = mi->outputLength = 0;
    delete mi->includeStack;
    mi->includeStack = nullptr;
    mi->include = nullptr;
    // Definitions point at these types without owning them, so the types go after the macros.
    if (mi->argTypes) {
        for (ArgType* type : *mi->argTypes)
            delete type;
        delete mi->argTypes;
        mi->argTypes = nullptr;
    }
}

void saveMacroInput(MacroInput* live, MacroInputKeeper* keeper)
{
    // A plain copy hands over ownership. The include pointer stays valid, since it points into the
    // vector's heap storage and not into the record.
    keeper->input = *live;
    keeper->skipLineEnds = macroSkipLineEnds;
    keeper->argumentNesting = macroArgumentNesting;
    keeper->evaluating = evaluatingMacroInput;
    // Without this both records would own the same blocks, and the nested read would free those of
    // the outer one.
    memset(live, 0, sizeof *live);
    macroSkipLineEnds = 0;
    macroArgumentNesting = 0;
    evaluatingMacroInput = nullptr;
}

void restoreMacroInput(MacroInput* live, MacroInputKeeper* keeper)
{
    // Must come before the assignment, which overwrites the only pointers to what the nested read
    // allocated.
    freeMacroInput(live);
    *live = keeper->input;
    macroSkipLineEnds = keeper->skipLineEnds;
    macroArgumentNesting = keeper->argumentNesting;
    evaluatingMacroInput = keeper->evaluating;
    memset(&keeper->input, 0, sizeof keeper->input);
}
