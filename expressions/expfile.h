#pragma once
// Expression files (*.exp): example expressions grouped under the object/fact types they verbalize,
// with options that steer their classification. TExpFile reads and writes the format and holds the
// file as one TExpInfo per line.
//
//   [EXPFILE, WIN]                      header (optional, first line); WIN or DOS, any case
//   ; comment                           ";" in column 1; blank lines anywhere
//   [Name, Subtype, Derivable, Alias(x)] section; options SU, DE, AL(x) too, any case
//   "text ""quoted""", Tag, +PC, -PD    expression, quoted, with options
//   text, commas included               expression, unquoted, no options
//
// Lines end with CR LF (a bare LF is read as well). A DOS file is in the OEM character set: lines
// read from a file are converted to Windows text, lines written to one converted back. Text passed
// through string lists is never converted. Without a header nothing is parsed: every line is a
// plain entry.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/exceptions.h"
#include "platform/object.h"
#include "platform/stringlist.h"

class TStream;

class EExpFileError : public Exception {
public:
    using Exception::Exception;
};

constexpr size_t MaxExpSectionName = 60;
constexpr size_t MaxExpAlias = 60;
constexpr size_t MaxExpText = 255;
// Most lines a file may have; a longer one is refused rather than exhausting memory.
constexpr int MaxExpFileLines = 1000000;

// Expression option values of PC and PD.
constexpr uint8_t eoOff = 0;
constexpr uint8_t eoOn = 1;
constexpr uint8_t eoNotGiven = 255;

// One line of an expression file.
class TExpInfo : public TObject {
public:
    TExpInfo(std::string AText, bool AIsExpression, bool ATagged)
        : IsExpression(AIsExpression), Tagged(ATagged), Text(std::move(AText)) {}

    bool Subtype = false;         // section option Subtype
    bool Derivable = false;       // section option Derivable
    std::string Alias;            // section option Alias(...), at most 60 characters; empty: not given
    uint8_t PC = eoNotGiven;      // expression option preserve capital
    uint8_t PD = eoNotGiven;      // expression option preserve dot
    TExpInfo *Section = nullptr;  // for an expression, its section entry (same file; borrowed)
    bool IsExpression;
    bool Tagged;                  // expression option Tag
    std::string SectionName;      // for a section line, the object/fact type name (at most 60)
    // Expression: the expression itself (at most 255); section: its canonical line; any other
    // line: the line as read.
    std::string Text;

    // The entry's line: an expression quoted (when Quoted) with its options Tag, PC, PD, or bare
    // with PC and PD only; a section its canonical line; any other entry its Text.
    std::string AsText(bool Quoted) const;
};

class TExpFile : public TObject {
public:
    TExpFile() = default;
    ~TExpFile() override = default;
    TExpFile(const TExpFile &) = delete;
    TExpFile &operator=(const TExpFile &) = delete;

    std::string FileName;
    bool HasHeader = false;
    bool CharSetWin = true; // False: DOS (OEM) text

    // One line per entry in file order: the display text and the TExpInfo, owned by the file.
    const TStringList &Entries() const { return entries_; }
    int Count() const { return entries_.Count(); }
    // The entry at Index (0..Count-1, else EStringListError).
    TExpInfo &Entry(int Index) const;

    // Frees every entry; LineNo and Column 0; the character set is kept.
    void Clear();

    // Reads the file. ForceWin / ForceDos set the character set (ForceDos last); the file's
    // header, when it has one, names it otherwise. Parse errors raise EExpFileError, file errors
    // EFOpenError; entries read before an error stay.
    void LoadFromFile(const std::string &Name, bool ForceWin = false, bool ForceDos = false);
    // The same from lines, without conversion.
    void LoadFromStrings(const TStringList &Strings, bool ForceWin = false, bool ForceDos = false);
    // Parses bytes as the contents of a file (with conversion).
    void LoadFromStream(TStream &Stream, bool ForceWin = false, bool ForceDos = false);

    // Writes the file atomically: the old one stays when anything fails. An entry that would not
    // read back as it is (see CheckWritable) raises EExpFileError and nothing is written. FileName
    // becomes Name once the file is written.
    void SaveToFile(const std::string &Name);
    // The file's bytes (CR LF line ends, OEM for a DOS file).
    void SaveToStream(TStream &Stream) const;
    // Replaces the lines of Strings by the file's lines, without conversion.
    void SaveToStrings(TStringList &Strings) const;
    // Raises EExpFileError for the first entry that would not read back unchanged.
    void CheckWritable(bool ForFile) const;

    // Tag operations; all do nothing without a header.
    bool IsTagged(int Index) const;
    void TagEntry(int Index);
    void UntagEntry(int Index);
    void TagAll();
    void UntagAll();

    // Parser position: lines read so far (the current line is LineNo - 1) and the 1-based column
    // of the next character of the current line.
    int LineNo() const { return lineNo_; }
    int Column() const { return column_; }

    // Where the parser takes its lines from (a file's bytes or a string list).
    class TLineSource;

private:
    void Parse(TLineSource &Source, bool ForceWin, bool ForceDos);
    bool ReadLine(TLineSource &Source, std::string &Line);
    bool ReadNextContentLine(TLineSource &Source);
    void ParseSection();
    void ParseExpression();
    void Append(std::unique_ptr<TExpInfo> Info, const std::string &Display);

    void SkipSpaces();
    bool AtEnd() const;
    char Peek() const;
    const std::string &ReadWord();
    [[noreturn]] void Fail(const std::string &Format, const std::string &Arg) const;
    [[noreturn]] void Fail(const std::string &Format) const;

    std::string LineText(const TExpInfo &Info, bool ForFile) const;

    TStringList entries_{true};
    std::string currentLine_;
    std::string word_;
    int lineNo_ = 0;
    int column_ = 0;
    TExpInfo *currentSection_ = nullptr;
};

// True when Word reads back unchanged as a section name or an alias: at most 60 characters, none of
// ( ) , [ ], no blank at either end, no line feed.
bool IsWritableSectionWord(const std::string &Word);
