// The copy of an option that every option dialog edits, with fixed text sizes, and the
// conversions between it and an option. Its flag bits are its own and are mapped field
// by field to and from the option's.
#pragma once
#include "model/item.h"

// OptionEditRecord::flags.
enum : unsigned {
    OER_NOPRINT = 1u << 0,
    OER_NOEDIT = 1u << 1,
    OER_KEEPOLD = 1u << 2,
    OER_USEMSG = 1u << 3,
    OER_NOINHERIT = 1u << 4,
    OER_EDITDLG_SHIFT = 5,   // bits 5-7: the value type
};

// The kind newOptionDlg gives for an option folder.
constexpr int kOptionFolderKind = 13;

struct OptionEditRecord {
    int kind;         // OPT_..., or kOptionFolderKind
    unsigned flags;   // OER_...
    char value[2000];
    char name[128];   // for a folder, the folder's name
    char original[128];
    char exp[512];
    char checkexp[512];
    char itemref[64];
    char itemrefcat[128];
    char dispexp[2000];
    char alias[256];
    char cat[64];
    char qual[2000];
    char selitem[128];
};

inline int recordEditDlg(const OptionEditRecord& r) { return (int)((r.flags >> OER_EDITDLG_SHIFT) & 7); }

// Clears the record and copies the option into it; absent texts stay empty.
void optionToEditRecord(const OptionLeaf* option, OptionEditRecord* record);
// Sets the option's kind and flags from the record and gives it fresh copies of the
// value and name (always) and of every other text that is not empty; the option's old
// texts are not freed. 1, or 0 after "Insufficient memory." (what was copied stays).
int optionFromEditRecord(const OptionEditRecord* record, OptionLeaf* option);
// The option flags (OPT_...) the record's flags stand for, and back.
unsigned optionFlagsFromRecord(unsigned recordFlags);
unsigned recordFlagsFromOption(unsigned optionFlags);
