// Helpers of the expression engine tests: compiling into an owned buffer and reading
// compiled code back as text ("8 1, 8 2, 2, 11"; variables by name).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lang/bytecode.h"
#include "lang/exprengine.h"
#include "lang/symtab.h"

// Owns the buffer that compileInto fills and frees it once at the end of the scope. Copying is
// deleted because two objects holding the same pointer would both free it.
struct CompiledText {
    char* code = nullptr;
    int capacity = 0;
    int length = 0;   // compileExp's result
    int constant = -1;

    CompiledText() = default;
    CompiledText(const CompiledText&) = delete;
    CompiledText& operator=(const CompiledText&) = delete;
    ~CompiledText() { free(code); }
};

// The parameters come by value because compileExp wants writable char pointers; names points into
// these local strings, so the pointers end with this call. An empty list is passed as a null
// pointer with count 0.
inline void compileInto(CompiledText& out, SymbolTable* table, const char* text, std::vector<std::string> params = {})
{
    std::vector<char*> names;
    for (std::string& p : params)
        names.push_back(p.data());
    out.length = compileExp(table, text, out.code, out.capacity, names.empty() ? nullptr : names.data(),
                            static_cast<int>(names.size()), out.constant);
}

// The instructions of compiled code, each as its opcode and operands.
inline std::string disassemble(const char* code, int length)
{
    std::string s;
    char buf[128];
    // There is no separator between instructions, so each step relies on opcodeLength to land on
    // the next opcode. In "8 1, 8 2, 2, 11" the integers take five bytes each, which puts the
    // opcodes at 0, 5, 10 and 11.
    for (int pos = 0; pos < length;) {
        const char* at = code + pos;
        int op = static_cast<unsigned char>(*at);
        // Without a known opcode the length of its operands is unknown too, so reading stops here
        // and returns what was decoded so far.
        if (op >= kOpcodeLimit)
            return s + (s.empty() ? "" : ", ") + "bad " + std::to_string(op);
        const char* operand = at + 1;
        switch (op) {
        case OP_VARIABLE:
        case OP_ARRAY:
        case OP_TILDE:
        case OP_AMPERSAND: {
            Variable* v = readOperand<Variable*>(operand);
            snprintf(buf, sizeof buf, "%d %s", op, v && v->name ? v->name : "?");
            break;
        }
        case OP_CALL: {
            Variable* v = readOperand<Variable*>(operand);
            // The byte behind the pointer is read as unsigned; otherwise a value of 200 would
            // print as -56 where char is signed.
            snprintf(buf, sizeof buf, "%d %s %d", op, v && v->name ? v->name : "?",
                     static_cast<unsigned char>(operand[kPointerBytes]));
            break;
        }
        case OP_INTEGER: snprintf(buf, sizeof buf, "%d %d", op, readOperand<int32_t>(operand)); break;
        case OP_REAL: snprintf(buf, sizeof buf, "%d %g", op, readOperand<double>(operand)); break;
        // A long text is cut to fit buf in the listing, but the position still advances by the
        // full length of the instruction.
        case OP_STRING: snprintf(buf, sizeof buf, "%d '%s'", op, operand); break;
        case OP_JUMP_IF_FALSE:
        case OP_JUMP: snprintf(buf, sizeof buf, "%d @%d", op, readOperand<int32_t>(operand)); break;
        case OP_BUILTINN:
            snprintf(buf, sizeof buf, "%d %d %d", op, static_cast<unsigned char>(operand[0]),
                     static_cast<unsigned char>(operand[1]));
            break;
        case OP_ITEM: snprintf(buf, sizeof buf, "%d item", op); break;
        default:
            if (kOperandBytes[op] == 1)
                snprintf(buf, sizeof buf, "%d %d", op, static_cast<unsigned char>(operand[0]));
            else
                snprintf(buf, sizeof buf, "%d", op);
            break;
        }
        s += (s.empty() ? "" : ", ") + std::string(buf);
        pos += opcodeLength(at);
    }
    return s;
}

// A fresh table, freed with the object.
struct TestTable {
    SymbolTable* table = newSymbolTable();
    TestTable() = default;
    TestTable(const TestTable&) = delete;
    TestTable& operator=(const TestTable&) = delete;
    ~TestTable() { freeSymbolTable(table); }
    // Lets a TestTable stand wherever a SymbolTable pointer is expected. Ownership stays here, so
    // the pointer must not outlive the object.
    operator SymbolTable*() const { return table; }
    SymbolTable* operator->() const { return table; }
};
