// The one numbering of expression token kinds and bytecode opcodes, and the one table
// of instruction lengths that the compiler, the interpreter and every code walker
// (recursion check, dependency recording, variable references) share.
//
// An instruction is an opcode byte followed by its operand bytes, packed without
// alignment, multi-byte operands little-endian. Variable and item references are
// pointer-sized; jump targets are signed 32-bit offsets from the start of the code.
#pragma once
#include <cstdint>
#include <cstring>

enum ExprOpcode : int {
    OP_MINUS = 1,   // binary -
    OP_PLUS = 2,    // binary +
    OP_TIMES = 3,
    OP_DIVIDE = 4,
    OP_BUILTIN2 = 5,   // built-in of two arguments: id (1 byte)
    OP_BUILTIN1 = 6,   // built-in of one argument: id (1 byte)
    OP_VARIABLE = 7,   // scalar variable: Variable*
    OP_INTEGER = 8,    // int32 constant
    OP_BAD_CHAR = 9,   // lexer only
    OP_BOTTOM = 10,    // compiler only: bottom of the operator stack
    OP_END = 11,       // end of the code; return in a block
    OP_OPEN_PAREN = 12,
    OP_CLOSE_PAREN = 13,
    OP_COMMA = 14,
    OP_NEGATE = 15,   // unary -
    OP_LESS = 16,
    OP_LESS_EQUAL = 17,
    OP_GREATER = 18,
    OP_GREATER_EQUAL = 19,
    OP_EQUAL = 20,
    OP_REAL = 21,   // double constant (8 bytes)
    OP_POWER = 22,
    OP_CONDITIONAL = 23,   // ? :
    OP_COLON = 24,
    OP_STRING = 25,   // text constant followed by its NUL
    OP_ASSIGN = 26,
    OP_PARAMETER = 27,   // parameter number from 1 (1 byte)
    OP_CALL = 28,        // user function: Variable*, argument count (1 byte)
    OP_NAME = 29,        // lexer only
    OP_ARRAY = 30,       // indexed array: Variable*
    OP_INDEX = 31,       // [ as operator; emitted at the ]
    OP_CLOSE_BRACKET = 32,
    OP_BUILTIN3 = 33,   // built-in of three arguments: id (1 byte)
    OP_NOT_EQUAL = 34,
    OP_TILDE = 35,       // ~name: Variable*
    OP_AMPERSAND = 36,   // &name: Variable*
    OP_BUILTINN = 37,    // variadic built-in: id (1 byte), argument count (1 byte)
    OP_AND = 38,
    OP_OR = 39,
    OP_NOT = 40,
    OP_MOD = 41,
    OP_LOCAL = 42,   // read local number from 0 (1 byte)
    OP_OPEN_BRACE = 43,
    OP_CLOSE_BRACE = 44,
    OP_LOCALS = 45,   // `local` line: number of locals (1 byte)
    OP_RETURN = 46,
    OP_IF = 47,
    OP_ELSEIF = 48,
    OP_ELSE = 49,
    OP_ENDIF = 50,
    OP_JUMP_IF_FALSE = 51,   // jump target (4 bytes)
    OP_JUMP = 52,            // jump target (4 bytes)
    OP_SEMICOLON = 53,
    OP_LOCAL_SLOT = 54,   // local assigned by a statement (1 byte)
    OP_BUILTIN4 = 55,     // built-in of four arguments: id (1 byte)
    OP_UNARY_PLUS = 56,
    OP_WHILE = 57,
    OP_ENDWHILE = 58,
    OP_ITEM = 59,   // item reference constant: pointer-sized
};

// Opcodes 0 to kOpcodeLimit - 1 are valid in stored code.
constexpr int kOpcodeLimit = 60;
constexpr int kPointerBytes = static_cast<int>(sizeof(void*));

// Operand bytes of each opcode; -1 marks the text constant (its text and NUL follow).
constexpr int8_t kOperandBytes[kOpcodeLimit] = {
    0,
    0,
    0,
    0,
    0,   // 0-4
    1,
    1,
    kPointerBytes,
    4,
    0,   // 5 built-in2, 6 built-in1, 7 variable, 8 integer, 9
    0,
    0,
    0,
    0,
    0,   // 10-14
    0,
    0,
    0,
    0,
    0,   // 15-19
    0,
    8,
    0,
    0,
    0,   // 20, 21 real, 22-24
    -1,
    0,
    1,
    kPointerBytes + 1,
    0,   // 25 string, 26, 27 parameter, 28 call, 29
    kPointerBytes,
    0,
    0,
    1,
    0,   // 30 array, 31, 32, 33 built-in3, 34
    kPointerBytes,
    kPointerBytes,
    2,
    0,
    0,   // 35 ~, 36 &, 37 variadic, 38, 39
    0,
    0,
    1,
    0,
    0,   // 40, 41, 42 local, 43, 44
    1,
    0,
    0,
    0,
    0,   // 45 locals, 46-49
    0,
    4,
    4,
    0,
    1,   // 50, 51 jump if false, 52 jump, 53, 54 local slot
    1,
    0,
    0,
    0,
    kPointerBytes,   // 55 built-in4, 56-58, 59 item
};
static_assert(sizeof(kOperandBytes) == kOpcodeLimit, "one operand length per opcode");

// Length in bytes of the instruction at `at` (opcode and operands). The opcode must be
// below kOpcodeLimit.
inline int opcodeLength(const char* at)
{
    int op = static_cast<unsigned char>(*at);
    int operand = kOperandBytes[op];
    if (operand < 0)
        return 2 + static_cast<int>(strlen(at + 1));
    return 1 + operand;
}

// True for the instructions whose operand begins with a Variable*.
inline bool namesVariable(int op)
{
    return op == OP_VARIABLE || op == OP_CALL || op == OP_ARRAY || op == OP_TILDE || op == OP_AMPERSAND;
}

// Unaligned little-endian operand access.
template <class T>
inline T readOperand(const char* at)
{
    T v;
    memcpy(&v, at, sizeof v);
    return v;
}
template <class T>
inline void writeOperand(char* at, T v)
{
    memcpy(at, &v, sizeof v);
}
