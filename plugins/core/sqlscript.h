// The body of the SQL scripts (domains, tables with keys, foreign keys and subset constraints,
// exclusions), shared by the SQL generators.
#pragma once

#include <string>

#include "plugins/core/dllcore.h"
#include "plugins/core/txtfile.h"

namespace plugins {

// Longest line the script writers build; lists break over continuation lines before it.
inline constexpr std::size_t kMaxLineLength = 255;

// Writes prefix, the items joined by ", ", and suffix. When the line would grow beyond
// kMaxLineLength it breaks after a separator and goes on with indent.
void WriteListLines(TTxtFile &f, const std::string &prefix, const TStringList &items, const std::string &suffix,
                    const std::string &indent);

// A string literal between quote characters, the quote character doubled inside and zero
// bytes left out.
std::string QuotedLiteral(const std::string &value, char quote);
// A type text as it may stand in a script: words, optionally followed by "(n)" or "(n,m)". Any
// other text (a type name the target does not know) keeps only letters, digits, blanks and
// underscores; every other character becomes '_'.
std::string SafeTypeText(const std::string &text);
// True for a plain decimal number (sign, digits, point, exponent).
bool IsNumericLiteral(const std::string &value);

struct TSqlScriptStyle {
  char LiteralQuote = '"';  // quote of character and date values in value constraints
};

void WriteSqlDomains(TDLLCore &core, TTxtFile &f, const TSqlScriptStyle &style);
void WriteSqlTables(TDLLCore &core, TTxtFile &f);
void WriteSqlForeignKeys(TDLLCore &core, TTxtFile &f);
void WriteSqlExclusions(TDLLCore &core, TTxtFile &f);
// The whole script body: domains, tables, foreign keys and exclusions, in that order.
void WriteSqlSchema(TDLLCore &core, TTxtFile &f, const TSqlScriptStyle &style);

}  // namespace plugins
