// The dynamic option sets of a game system: option values that data sheets add under a
// set name. The game system owns them.
#pragma once

class DynamicOptionSets {
public:
    virtual ~DynamicOptionSets() = default;
};
