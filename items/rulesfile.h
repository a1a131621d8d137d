// Rules files: the *.rules files (profile-file format) that hold a game system's
// selection rules. They lie in the directories of the search paths, under the source
// directory; [Configuration] "GameSystem" names the game system a file belongs to and
// "Rulesets" rule-set names it adds; [DefaultValues] gives defaults in named rule sets
// to rules of any file of the game system; every other section is one rule, named
// "Category:Rule" or "Rule". The states of the rules are kept in the settings, not
// here (items/selectionrules.h).
#pragma once
#include <string>
#include <vector>

#include "model/ruletable.h"

// Reads the rules files of every search directory (each directory once) into the
// loaded game systems they name, for the unnamed rule set.
void loadAllRules();
// Reads each "*.rules" file of the directory whose game system is loaded; other files
// are passed over without a message.
void loadRulesDirectory(const char* directory, const char* ruleSet);
// Reads one rules file into the game system: its rule-set names into the settings, its
// rules (complete sections only; a name already in its table is reported and the first
// rule kept; out of memory stops reading, and so do more messages than readMessageLimit,
// services/messages.h), each rule's state in the rule set from the
// settings, then its [DefaultValues] entries, applied at once to every rule read so far
// and kept for later files otherwise.
void readRulesFile(GameSystem* gameSystem, const char* path, const char* ruleSet);
// Splits a rule reference at its first ':' (when there is one after the first
// character, both sides trimmed; else the whole text names a rule of the whole game
// system), sets the rule's settings section, and gives the table the rule belongs in
// (a missing category is made); null when out of memory.
RuleTable* resolveRuleSection(GameSystem* gameSystem, const std::string& reference, std::string& name,
                              std::string& category, std::string& section);
// Makes sure the rule's file belongs to the game system, creating it with its
// [Configuration] "GameSystem" when missing. False after "Incompatible Game System"
// when it names another one. The file's full path goes to `path` when given.
bool prepareRulesFile(Rule* rule, GameSystem* gameSystem, std::string* path);
// Writes the rule's section into its rules file (prepareRulesFile first) through a copy
// that takes the file's place only once every key is in it, so that a failed write leaves
// the file as it was. With `retiredSection` (the section of the rule's former name, when
// the file has it) that section is blanked in the same write, as a deleted rule's is, so
// that it is not read again. False after a message when nothing was written.
bool writeRuleSection(Rule* rule, GameSystem* gameSystem, const char* retiredSection);
// The section a rule's file holds it under: "Category:Name", or the name alone.
std::string ruleSectionName(const Rule& rule);
// One value of a profile file, cut to 1999 characters; `defaultText` when missing.
void readIniString(const char* section, const char* key, const char* defaultText, std::string& out, const char* path);
// Appends the trimmed ';'-separated names of the text that are not empty and not
// already held (compared without regard to case).
void splitRuleSetNames(const char* text, std::vector<std::string>& names);
