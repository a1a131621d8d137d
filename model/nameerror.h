// The failure of reading a rule file or drawing a name: the message to show. Thrown by
// value by the rule reader and the elements, caught by the generator that reports it.
#pragma once
#include <stdexcept>
#include <string>

class NameRuleError : public std::runtime_error {
public:
    explicit NameRuleError(const std::string& message) : std::runtime_error(message) {}
};
