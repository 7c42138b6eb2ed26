#pragma once
// The grammar written out as text: an expression file of every resolved example sentence, one
// section per object/fact type, that classify/qualify can read again; and a text report of the
// sentences for users and the expression types for analysts (OTL, LTL and LL renderings). Also the
// template of a new expression file. Lines are Windows-1252 text; files are written with CR LF.
#include <string>
#include <vector>

class TExpCache;
class TIntExpRel;
class TMG;

// What the report holds.
struct TExpReportOptions {
    bool UserExps = true;    // expressions for users
    bool AnalistExps = false; // expression types for analysts, in the renderings below
    bool NoOTEs = true;      // OTL
    bool OTEs = true;        // LTL
    bool Labels = true;      // LL
    bool ShowExp = false;    // object/fact types without expressions are listed too
};

// A quoted fact type sentence as an expression file line: the text between its two quote
// characters with every quote doubled, quoted again. Two quotes for a text of two characters or
// fewer.
std::string ExpFileLine(const std::string &Text);
// The expression code padded with blanks to a 7-character column ("*" for a derivable type); a
// longer code is kept whole.
std::string CodeColumn(const TIntExpRel &ExpRel);
// The description as lines: the first with FirstPrefix, each further one (after a CR LF) with
// NextPrefix; other CRs and LFs are dropped. A last line that is the bare NextPrefix is left out.
void AppendDescriptionLines(std::vector<std::string> &Lines, const std::string &Description,
                            const std::string &FirstPrefix, const std::string &NextPrefix);

// The lines of the expression file of the grammar (Today: the date written into the header). Shows
// progress through the shell services. The lines are read back as an expression file first; one
// that would not read back unchanged (a name with a bracket, comma or parenthesis, a sentence too
// long for its quotes) raises EExpFileError naming it.
std::vector<std::string> ExpressionFileLines(TMG &IG, TExpCache &ExpCache, bool ShowExp, const std::string &Today);
// The lines of the text report.
std::vector<std::string> TextReportLines(TMG &IG, TExpCache &ExpCache, const TExpReportOptions &Options,
                                         const std::string &Today);
// Writes the lines with CR LF line ends; atomically: the old file stays when anything fails.
void WriteTextLines(const std::string &FileName, const std::vector<std::string> &Lines);

void WriteExpressionFile(const std::string &FileName, TMG &IG, TExpCache &ExpCache, bool ShowExp,
                         const std::string &Today);
void WriteTextReport(const std::string &FileName, TMG &IG, TExpCache &ExpCache, const TExpReportOptions &Options,
                     const std::string &Today);

// The lines of a new expression file.
std::vector<std::string> ExpFileTemplate(const std::string &Author, const std::string &Today);
