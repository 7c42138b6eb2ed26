/*
 * Turns the schema held by the core into SQL statements and writes them line by line to an open
 * text file. WriteSqlSchema runs four section writers in a fixed order, so that a domain is
 * defined before the columns that name it and a table before the constraints that refer to it. The
 * section writers lay out their lists through WriteListLines, while literals and type texts first
 * pass through small helpers that look only at the text they are given. The file stays open
 * afterwards; closing it is up to the caller.
 */
#include "plugins/core/sqlscript.h"

#include <algorithm>

namespace plugins {

void WriteListLines(TTxtFile &f, const std::string &prefix, const TStringList &items, const std::string &suffix,
                    const std::string &indent) {
  std::string line = prefix;
  bool lineHasItem = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool last = i + 1 == items.size();
    // The separator or suffix belongs to the token, so the length test below counts it and it
    // cannot be parted from its item.
    const std::string token = items[i] + (last ? suffix : ",");
    const std::string joined = lineHasItem ? " " + token : token;
    // With 250 characters on the line, the token "ABCDE," adds 7 with its blank; 257 is over 255,
    // so it starts a new line. The first item stays beside the prefix however long it is.
    if (lineHasItem && line.size() + joined.size() > kMaxLineLength) {
      f.WriteLn(line);
      line = indent + token;
    } else {
      line += joined;
    }
    lineHasItem = true;
  }
  if (items.empty()) line += suffix;
  f.WriteLn(line);
}

std::string QuotedLiteral(const std::string &value, char quote) {
  std::string s(1, quote);
  for (char c : value) {
    if (c == '\0') continue;  // script readers end the line at a zero byte
    if (c == quote) s += quote;
    s += c;
  }
  return s + quote;
}

bool IsNumericLiteral(const std::string &v) {
  std::size_t i = 0;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++digits;
  if (i < v.size() && v[i] == '.') {
    ++i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++digits;
  }
  // Digits on both sides of the point count together, so "5." and ".5" pass while "-" and "."
  // fail.
  if (digits == 0) return false;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    ++i;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  // Anything left over, even a trailing blank, makes the text no number.
  return i == v.size();
}

std::string SafeTypeText(const std::string &text) {
  auto word = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_';
  };
  auto digits = [](const std::string &s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Words, optionally followed by "(n)" or "(n,m)".
  std::size_t open = text.find('(');
  std::string head = text.substr(0, open);
  bool ok = std::all_of(head.begin(), head.end(), word);
  // For "NUMERIC(10,2)" open is 7 and the size 13, so args takes the 13 - 7 - 2 = 4 characters
  // "10,2". A text such as "CHAR(x)" fails the digit test and comes out as "CHAR_x_".
  if (ok && open != std::string::npos) {
    ok = text.back() == ')';
    std::string args = ok ? text.substr(open + 1, text.size() - open - 2) : std::string();
    std::size_t comma = args.find(',');
    ok = ok && digits(args.substr(0, comma)) && (comma == std::string::npos || digits(args.substr(comma + 1)));
  }
  if (ok) return text;
  std::string s = text;
  for (char &c : s)
    if (!word(c)) c = '_';
  return s;
}

void WriteSqlDomains(TDLLCore &core, TTxtFile &f, const TSqlScriptStyle &style) {
  for (auto &d : core.Domains.Items) {
    const std::string head = "CREATE DOMAIN " + d.Name + " AS " + SafeTypeText(core.TypeText(d));
    const std::string type = UpperAZ(d.DatatypeName);
    if (d.Values.empty()) {
      f.WriteLn(head + ";");
    } else if (type == "BLOB") {
      // The domain is still created without its check, because the table columns refer to it by
      // name.
      f.WriteLn(head + ";");
      core.AddLog("Cannot apply a value constraint for a BLOB datafield.");
    } else {
      f.WriteLn(head);
      const bool quoted = type == "VARCHAR" || type == "CHAR" || type == "DATE";
      TStringList values;
      for (auto &v : d.Values)
        // A value that is no number is written as a literal too, so that it stays one value.
        values.push_back(quoted || !IsNumericLiteral(v) ? QuotedLiteral(v, style.LiteralQuote) : v);
      WriteListLines(f, "   CHECK (VALUE IN (", values, "));", "      ");
    }
  }
}

void WriteSqlTables(TDLLCore &core, TTxtFile &f) {
  for (auto &t : core.Tables.Items) {
    f.WriteEmptyLine();
    f.WriteLn("CREATE TABLE " + t.Name + " (");
    const bool hasKeys = t.KeptKeyCount() > 0;
    for (std::size_t i = 0; i < t.Columns.Count(); ++i) {
      const TColumn &c = t.Columns[i];
      std::string line = "   " + c.Name + " " + c.DomainName;
      if (c.Mandatory) line += " NOT NULL";
      // The last column takes a comma only if a key that is not ignored follows it.
      if (i + 1 < t.Columns.Count() || hasKeys) line += ",";
      f.WriteLn(line);
    }
    if (hasKeys) {
      f.WriteEmptyLine();
      for (std::size_t i = 0; i < t.Keys.Count(); ++i) {
        const TKey &k = t.Keys[i];
        if (k.Ignored) continue;
        // Ignored keys behind this one do not count, so the last key written ends without a comma.
        WriteListLines(f, k.IsPrimary ? "   PRIMARY KEY (" : "   UNIQUE (", k.ColumnNames,
                       t.HasKeptKeyAfter(static_cast<int>(i)) ? ")," : ")", "      ");
      }
    }
    f.WriteLn(");");
  }
}

void WriteSqlForeignKeys(TDLLCore &core, TTxtFile &f) {
  for (auto &fk : core.ForeignKeys.Items) {
    const std::string &table = fk.Table->Name;
    const std::string &ref = fk.RefTable->Name;
    f.WriteEmptyLine();
    f.WriteLn("ALTER TABLE " + table);
    if (!fk.SubsetOnly) {
      WriteListLines(f, "   ADD FOREIGN KEY (", fk.TableColumns, ")", "      ");
      WriteListLines(f, "   REFERENCES " + ref + " (", fk.RefTableColumns, ");", "      ");
      continue;
    }
    // Columns are paired by position; surplus names in the longer list are left out.
    const std::size_t pairs = std::min(fk.TableColumns.size(), fk.RefTableColumns.size());
    if (pairs == 0) throw EPluginError("Subset constraint without columns");
    if (pairs == 1) {
      f.WriteLn("   ADD CHECK (" + fk.TableColumns[0] + " ");
      f.WriteLn("      IN (SELECT " + fk.RefTableColumns[0] + " FROM " + ref + "));");
      continue;
    }
    f.WriteLn("   ADD CHECK (EXISTS");
    f.WriteLn("       (SELECT *");
    f.WriteLn("        FROM   " + ref);
    // Two pairs give a WHERE line and an AND line. The referenced column stands bare and resolves
    // inside the subquery, while the other one carries its table name to reach the outer row. The
    // last line closes both the SELECT and the CHECK.
    for (std::size_t k = 0; k < pairs; ++k) {
      std::string line = (k == 0 ? "        WHERE  " : "        AND    ") + fk.RefTableColumns[k] + " = " + table +
                         "." + fk.TableColumns[k];
      if (k + 1 == pairs) line += "));";
      f.WriteLn(line);
    }
  }
}

void WriteSqlExclusions(TDLLCore &core, TTxtFile &f) {
  for (auto &e : core.Exclusions.Items) {
    f.WriteEmptyLine();
    WriteListLines(f, "EXCLUDE " + e.Table->Name + " (", e.TableColumns, ")", "      ");
    WriteListLines(f, "AGAINST " + e.ExcludeTable->Name + " (", e.ExcludeTableColumns, ");", "      ");
  }
}

void WriteSqlSchema(TDLLCore &core, TTxtFile &f, const TSqlScriptStyle &style) {
  WriteSqlDomains(core, f, style);
  WriteSqlTables(core, f);
  WriteSqlForeignKeys(core, f);
  WriteSqlExclusions(core, f);
}

}  // namespace plugins
