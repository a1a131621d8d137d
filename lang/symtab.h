// Symbol tables and variables of the expression language. Every sheet, game system and
// script run keeps its named values in a SymbolTable: a table of Variables sorted by
// name without regard to case. A variable is a scalar with the compiled code of its
// expression, a user function with its compiled body, or an indexed array of
// constants. When a variable gets a new expression or value, every variable whose code
// refers to it is evaluated again, in dependency order, each exactly once per change,
// and each variable's change callback tells its owner about the new value.
//
// Failures set the expression error state (lang/exprerror.h); callers read it with
// getExprErrorText right after the failing call.
#pragma once
#include "lang/exprvalue.h"

struct Sheet;
struct Item;
struct ArrayTable;
struct SymbolTable;

// Variable::kind: the opcode of the instructions that refer to such a variable.
enum VariableKind : int {
    VAR_SCALAR = 7,
    VAR_FUNCTION = 28,
    VAR_ARRAY = 30,
};

// Variable::flags.
enum VariableFlag : unsigned {
    VAR_VALID = 1u << 0,         // value up to date
    VAR_CONSTANT = 1u << 1,      // value not computed from code
    VAR_PLACEHOLDER = 1u << 2,   // exists only because something refers to it
    VAR_ADJUSTED = 1u << 3,      // has an adjustment
    VAR_IN_CALLBACK = 1u << 4,   // its change callback is running
    VAR_DELETED = 1u << 5,       // removed from its table during a change; freed when the change ends
};

// Called after a scalar's value changed; the result is ignored.
using VariableCallback = int (*)(Variable* variable, void* userData);
// Asked by the compiler for names before the table's own variables; non-zero when it
// supplies a value for the name (the callback keeps ownership of any text).
using LookupCallback = int (*)(const char* name, ExprValue* value);

// One node of a variable's dependents list.
struct DependentNode {
    Variable* variable;   // a variable whose code refers to the owner of the list
    DependentNode* next;
};

struct Variable {
    char* name;                  // heap text, at most 64 characters from the define operations
    DependentNode* dependents;   // the variables whose code refers to this one, in order
    int kind;                    // a VariableKind
    unsigned flags;              // VariableFlag bits
    int depth;                   // nesting of change notifications of this variable
    char* code;                  // compiled code (heap); none for a constant scalar
    int codeLength;              // 0 for an array (whose code is one end instruction)
    ExprValue value;             // scalar: the current value
    int count;                   // array: number of elements
    ExprValue* elements;         // array: heap block of elements (integer, real or owned text)
    int argCount;                // user function: number of parameters
    double adjustment;           // added by adjustments; read by ~name and &name
    VariableCallback callback;   // scalar change callback, or none
    void* userData;              // handed to the callback
    Item* item;                  // owning item of a scalar: the current item of its code
    unsigned walkMark;           // scratch of the recursion check; not meaningful outside it
};

struct SymbolTable {
    Variable** slots;                         // sorted by name, letters compared as lower case
    int count;                                // number of variables
    int capacity;                             // length of the slot array (100 at creation)
    LookupCallback lookup;                    // asked before the table's own variables; none by default
    Sheet* owner;                             // the sheet whose variables these are, or none
    Item* itemContext;                        // the item an expression is evaluated for (parseItemExp)
    Item* itemContext2;                       // the second item handed to the built-in functions
    SymbolTable* localTable;                  // the running subroutine's table, searched first
    ArrayTable* arrayTable;                   // associative arrays; none until first used
    void (*freeArrays)(ArrayTable* arrays);   // set with arrayTable; frees it with the table
    // Renewed whenever a variable is added to or removed from the table (and at its
    // creation), from one program-wide count, so that no two states of any tables share
    // a number: code compiled earlier for the table may be reused while it is unchanged.
    unsigned long long generation;
};

// Names keep at most this many characters when defined.
constexpr int kMaxVariableName = 64;
// Arguments of a user function.
constexpr int kMaxFunctionArgs = 20;

// Tables ------------------------------------------------------------------------------

// An empty table with 100 free slots; none when out of memory.
SymbolTable* newSymbolTable();
// Renewed whenever a variable of any table changes its kind (scalar, function, array).
extern unsigned long long kindEpochCount;
inline unsigned long long variableKindEpoch() { return kindEpochCount; }
// While on, the records of freed variables are kept for the variables made next (a
// script run makes and frees the locals of every call); turning it off frees them.
void keepSpareVariableRecords(bool on);
// Frees every variable, the slot array, the array table and the table; accepts none.
// Returns 0.
int freeSymbolTable(SymbolTable* table);
// Frees every variable and sets the count to 0 (all go together: dependents lists are
// not unlinked one by one).
void freeAllVariables(SymbolTable* table);
// True and the slot of the name, or false and the slot where it would be inserted.
bool findVariableSlot(const SymbolTable* table, const char* name, int* slot);
// The variable of that name from the local table when it has it, else from the table
// itself; none when absent. Only one level of local table is consulted.
Variable* findVariable(const SymbolTable* table, const char* name);
// Installs the lookup callback and returns the previous one (none for no table).
LookupCallback setLookupCallback(SymbolTable* table, LookupCallback callback);

// Defining: each returns the variable, or none with lastExprError set -----------------

// A scalar of the expression text. A name longer than 64 characters is cut. Fails with
// -33 for a reserved word, -2 for a name that has a variable other than a placeholder
// (or a placeholder of another kind that has dependents). When only the expression
// fails, the variable stays in the table as an undefined scalar.
Variable* defineVariable(SymbolTable* table, const char* name, const char* expression, VariableCallback callback,
                         void* userData, Item* item);
// An indexed array; the header is name[n] (fixed size) or name[] (open size), the
// elements constants separated by commas. Fails with -33, -2, -11 (malformed header,
// too many elements, an empty element) or -31 (an element that is not a constant,
// naming the array and the 1-based element number).
Variable* defineArray(SymbolTable* table, const char* header, const char* elements);
// A user function; the header is name(arg, ...) with at most 20 arguments; the body is
// compiled, not evaluated. Fails with the header's codes, -33, -2, or the compiler's.
Variable* defineFunction(SymbolTable* table, const char* header, const char* body);
// A new zero-filled variable with a heap copy of the name in its sorted slot; none when
// the name is there already (no error code) or out of memory (-3).
Variable* addVariable(SymbolTable* table, const char* name);
// Reads name(arg, ...): the name into the buffer, heap copies of the argument names
// (freed by the caller with freeArgumentNames), their count. 0, or -17 (no name), -16
// (an argument that is not a name), -13 (a duplicate, name kept), -14 (no '(' after
// the name, or neither ',' nor ')' after an argument), -15 (text ends after a name),
// -9 (more than `maximum` arguments).
int parseFunctionHeader(const char* header, char* name, int nameSize, char*** argNames, int* argCount, int maximum);
void freeArgumentNames(char** argNames, int argCount);
// True when the text is exactly one constant: an integer or real, optionally after
// '-', or a quoted text without a sign, with nothing after it.
bool isConstantExp(const char* text);

// Changing and reading (scalars only, else -1) ----------------------------------------

// Compiles (refusing a definition that depends on itself, -4), evaluates, records the
// dependencies and recomputes the dependents. 0, or -1 with the variable unchanged.
int setVariableExpression(SymbolTable* table, Variable* variable, const char* expression);
// Sets a copy of the value as a constant (the expression dropped) and recomputes the
// dependents. 0 or -1.
int setVariableValue(SymbolTable* table, Variable* variable, const ExprValue& value);
// setVariableValue for a scalar just made (no code, value, dependents or callback yet),
// which leaves it as setVariableValue would without walking for dependents; any other
// variable goes through setVariableValue.
int setNewVariableValue(SymbolTable* table, Variable* variable, const ExprValue& value);
// A plain copy of the value record; a text stays the variable's.
int getVariableValue(const Variable* variable, ExprValue* value);
int setVariableCallback(Variable* variable, VariableCallback callback, void* userData);
int getVariableCallback(const Variable* variable, VariableCallback* callback, void** userData);
int setVariableItem(Variable* variable, Item* item);

// Any kind ----------------------------------------------------------------------------

// Stores the adjustment, marks the variable adjusted, evaluates it again when it has
// code and recomputes the dependents. 0, or -1 when the evaluation failed with -1.
int setVariableAdjustment(SymbolTable* table, Variable* variable, double adjustment);
// 0, with 0.0 for none.
int getVariableAdjustment(const Variable* variable, double* adjustment);
void getVariableName(const Variable* variable, char* buffer, int size);
// Removes the variable: 1 when done, 0 when not. One that others depend on, or that is
// adjusted, stays as a placeholder (a scalar of value 0, a function returning 0, an
// empty array) and its dependents are recomputed.
int deleteVariable(SymbolTable* table, Variable* variable);
// From a byte position of the variable's code, the next instruction that names a
// variable: the position after it and the named variable; -1 and none at the end, for
// a negative position or when the variable has no code.
int nextVariableReference(const Variable* variable, int position, Variable** found);

// The single entry of a change: runs the change callback (unless it is running
// already), then recomputes every dependent once, in order. A change nested three deep
// on the same variable is dropped. 0, or -1 when a recomputation failed with -1.
int notifyVariableChange(SymbolTable* table, Variable* variable);

// Arrays (kind 30 only, else 0) -------------------------------------------------------

// Frees the text elements and the element block; count 0.
int clearArrayVariable(Variable* variable);
// n elements, all integer 0; 1, or 0 when out of memory (the array then empty).
int sizeArrayVariable(Variable* variable, int n);
// Frees element i (0-based) and takes the value over without copying; 0 when i is
// outside 0 to count - 1 (the value is then not taken over).
int setArrayVariableElement(Variable* variable, int i, const ExprValue& value);
// For the interpreter: inserts a copy of the value before the 1-based position (held
// at 1 or more); beyond the end it stores there as storeArrayElement does. 1, or 0 with
// -3 (the array then empty).
int insertArrayElement(Variable* variable, int position, const ExprValue& value);
// For the interpreter: element n (1-based, 1 to 65536) gets a copy of the value, the
// array growing with integer 0 elements as needed; result is the integer n, or integer 0
// when n is out of range (nothing changed). 1, or 0 when out of memory.
int storeArrayElement(Variable* variable, int n, const ExprValue& value, ExprValue* result);
