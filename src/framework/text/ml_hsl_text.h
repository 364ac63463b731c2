// The text form of hierarchical string lists: its parser and its writer.
//
// A document is a list: symbols (letters, digits and '_', starting with a letter or '_') and
// data (numbers, or strings in double quotes) separated by ','. A symbol may carry one property
// list "(key = data, ...)" and a child list "{ ... }"; a symbol ends with ',' (or its child list
// or the closing '}' of its list), data may omit it. Comments are "//" to the line end and
// "/* ... */".
#pragma once

#include <cstdint>

#include "framework/text/ml_hsl_tree.h"

// A new root holding the parsed document, or null after printing the first error with its line.
MlHslRoot* MlHslParse(const char* text);

// Appends the text of every child of the tree to the output. Comment mode 0 writes a property's
// comment on lines above it; any other mode writes it after the property on the same line.
void MlHslDump(const MlHslTree* tree, MlString* output, int32_t commentMode);
