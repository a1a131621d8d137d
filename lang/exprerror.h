// The evaluator's error state: the last error code with the name and array element
// its message may show. Written by the compiler, the interpreter and the symbol-table
// operations; read right after a failing call.
#pragma once

extern int lastExprError;            // 0 after success, a negative code after a failure
extern char lastExprErrorName[65];   // the name the error concerns (up to 64 characters)
extern int lastExprErrorElement;     // 1-based array element named by error -31

// Writes the text of lastExprError into the buffer, cut to size - 1 characters.
void getExprErrorText(char* buffer, int size);

// Sets the error state; the name is cut to 64 characters. Returns the code.
int setExprError(int code, const char* name = nullptr);

// The warning "Expression error: %s (%s)" with the last expression error's text.
int showExpressionError(const char* expression);
