// The lines the automated-test mode adds to the game log when play changes a gameplay object, so
// that a test of the real program can tell which props broke and which articles the players hit.
#pragma once

#include <cstdint>

// "breakable <id> (<type name>) <what>", e.g. "broken" or "cracked".
void ObjectPlayLog_Prop(int32_t id, const char* typeName, const char* what);
// "article <id> (<type name>) hit by player <n>", with " and shot down" when the hit destroyed it;
// players are counted from 1.
void ObjectPlayLog_ArticleHit(int32_t id, const char* typeName, int32_t player, bool shotDown);
