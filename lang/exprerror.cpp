/*
 * Holds the last error of the expression engine and turns it into text for the user. setExprError
 * stores a code and, where there is one, the name concerned; getExprErrorText later picks the
 * message by the negated code and fills in that name. The state is global, so a newer error
 * replaces an older one and the text has to be fetched before that happens.
 */
#include "lang/exprerror.h"

#include <cstdio>
#include <cstring>

#include "resources/resource.h"
#include "services/messages.h"

int lastExprError = 0;
char lastExprErrorName[65] = "";
// Used only in the text for -31; setExprError does not change it.
int lastExprErrorElement = 0;

namespace {

// Indexed by -code.
const char* const kErrorTexts[] = {
    "No error",
    "Symbol undefined %s",
    "Variable redefined %s",
    "No memory",
    "Variable recursively defined",
    "Stack underflow or missing argument",
    "Variable of wrong type for indexing or array undefined",
    "Stack overflow or missing argument",
    "Expression incomplete",
    "Expression too complicated",
    "Ill-formed string",
    "Error in array definition",
    "Bad operator",
    "Duplicate argument: %s",
    "Comma or parenthesis expected in function definition",
    "Incomplete function definition",
    "Symbol expected for argument",
    "Function name expected",
    "Bad format invocation",
    "Only constants allowed",
    "Bad procedure declaration",
    "Illegal symbol for local variable name: %s",
    "No return in procedure: must be last statement before }",
    "Parenthesis missing around if",
    "Unrecognized statement: %s",
    "Semicolon missing",
    "Internal error",
    "Local variable '%s' redefined",
    "Local variable '%s' undefined",
    "Assignment missing",
    "Empty expression",
    "Error in array %s, element %d",
    "Missing parenthesis around while expression",
    "Name is a reserved word: %s",
    "Odd number of elements in associative array: %s",
    "User interrupt in %s",
    "Bad default value",
    "Variable in default value missing",
    "Recursive optValue reference",
    "Number too large",
    "Unable to format expression option.",
    "Incorrect parameter passed to getmap",
    "Array required",
};
constexpr int kErrorCount = sizeof kErrorTexts / sizeof kErrorTexts[0];
// Rows are found by position, so a new code needs its text at exactly that index; adding or losing
// a row stops the build here.
static_assert(kErrorCount == 43, "the error table has 43 rows, codes 0 to -42");

}   // namespace

void getExprErrorText(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    int code = lastExprError;
    // Valid codes run from 0 to -42. A positive value, such as the code length left by a
    // successful compilation, is shown as a number and not used as an index.
    if (code > 0 || code <= -kErrorCount) {
        snprintf(buffer, size, "Unknown error %d", code);
        return;
    }
    const char* text = kErrorTexts[-code];
    // The one text that takes an element number besides the name, so it cannot share the call for
    // texts with a single name.
    if (code == -31)
        snprintf(buffer, size, text, lastExprErrorName, lastExprErrorElement);
    else if (strstr(text, "%s"))
        snprintf(buffer, size, text, lastExprErrorName);
    else
        snprintf(buffer, size, "%s", text);
}

// Returns the code unchanged so that it can be used in a return statement. Without a name the
// previous one stays stored, so codes whose text shows a name should be given one.
int setExprError(int code, const char* name)
{
    lastExprError = code;
    if (name) {
        // strncpy writes no closing zero when the name has 64 or more characters, hence the next
        // line.
        strncpy(lastExprErrorName, name, 64);
        lastExprErrorName[64] = '\0';
    }
    return code;
}

int showExpressionError(const char* expression)
{
    // Large enough for the longest case: the text for -34 has 45 characters before its name, which
    // with 64 more makes 109.
    char errorText[128];
    getExprErrorText(errorText, sizeof errorText);
    return showMessageId(0x30, IDS_EXPRESSION_ERROR, errorText, expression ? expression : "");
}
