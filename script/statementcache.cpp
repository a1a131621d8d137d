/*
 * Holds the statement cache's shared state, switches the text whose positions are kept, and
 * empties the cache.
 */
#include "script/statementcache.h"

#include <cstring>

CachedText cachedText;
unsigned scriptErrorSerial = 0;
StatementCache statementCache;
unsigned statementCacheEpoch = 0;
bool statementCacheEnabled = true;

CachedText enterCachedText(const char* begin, const char* end)
{
    CachedText previous = cachedText;
    // With the cache off the range is null to null, for which isCachedPosition is false at each
    // position.
    cachedText.begin = statementCacheEnabled ? begin : nullptr;
    cachedText.end = statementCacheEnabled ? end : nullptr;
    return previous;
}

void dropStatementCache()
{
    // A step begun earlier compares this number before filling its record, which the clearing
    // below frees.
    statementCacheEpoch++;
    statementCache.tokens.clear();
    statementCache.branchSkips.clear();
    statementCache.endSkips.clear();
    statementCache.conditions.clear();
    statementCache.assignments.clear();
    statementCache.calls.clear();
    statementCache.declarations.clear();
    statementCache.returns.clear();
}

bool withoutDollar(const char* begin, const char* end)
{
    if (!begin || !end)
        return false;
    return end <= begin || !memchr(begin, '$', static_cast<size_t>(end - begin));
}
