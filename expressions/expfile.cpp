/*
 * Turns expression file text into a list of TExpInfo entries and back. The three load methods wrap
 * their input in a line source and hand it to Parse, which takes the first line as a switch:
 * without a header the lines become plain entries, with one they are split into sections and
 * expressions. The parsing methods share a cursor (currentLine_, column_, lineNo_) that the
 * scanning helpers advance and that error messages report. Blank and comment lines become entries
 * too, so saving keeps the order of the lines. Saving first checks that the entries would read
 * back, then rebuilds their lines from the fields, not from the display texts.
 */
#include "expressions/expfile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/strutil.h"
#include "platform/atomicfile.h"
#include "platform/stream.h"

namespace {

// Placeholders are filled strictly in order, and %d takes a ready-made string like %s does.
// Messages with a leading %s need the Fail overload with an argument; with the other one the line
// number would land in the %s.
const char *const kExpected = "'%s' expected at line %d character %d";
const char *const kUnknownKeyword = "Unknown keyword '%s' at line %d character %d";
const char *const kLineIncorrectlyTerminated = "Line incorrectly terminated (line %d character %d).";
const char *const kDuplicateAlias = "Duplicate alias '%s' is not allowed (line %d character %d).";
const char *const kEndOfLineExpected = "End of line expected (line %d character %d).";
const char *const kTooManyLines = "Too many lines in expression file (line %d).";

const char *const kCannotWriteText = "Expression longer than 255 characters cannot be written (line %d).";
const char *const kCannotWriteName = "Section name '%s' cannot be written (line %d).";
const char *const kCannotWriteAlias = "Alias '%s' cannot be written (line %d).";
const char *const kCannotWriteLineBreak = "Line %d holds a line break and cannot be written.";
const char *const kCannotWriteHeaderLike = "Line %d would be read as a header and cannot be written.";

const char *const kHeaderWin = "[EXPFILE, WIN]";
const char *const kHeaderDos = "[EXPFILE, DOS]";

// Replaces each %s or %d of Format, in order, by the next argument.
std::string Format(const char *Format, std::initializer_list<std::string> Args)
{
    // Inserted arguments are not scanned again, so a name that itself contains "%s" comes out as
    // it is. Placeholders beyond the last argument stay in the text.
    std::string r;
    auto arg = Args.begin();
    for (const char *p = Format; *p; ++p) {
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd') && arg != Args.end()) {
            r += *arg++;
            ++p;
        } else {
            r += *p;
        }
    }
    return r;
}

bool IsDelimiter(char C)
{
    // These characters end a word in ScanWord, so a name or alias that contains one could not be
    // read back; IsWritableSectionWord relies on the same set.
    return C == '(' || C == ')' || C == ',' || C == '[' || C == ']';
}

char UpperAscii(char C)
{
    // Changes a to z and leaves other bytes alone, so the result does not depend on a locale.
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}

std::string UpperAscii(const std::string &S)
{
    std::string r(S);
    for (char &c : r)
        c = UpperAscii(c);
    return r;
}

bool SameKeyword(const std::string &Word, const char *Keyword)
{
    size_t n = Word.size();
    // The test for the keyword's end comes first and keeps a longer Word from reading past it. The
    // final test refuses mere prefixes: "Sub" does not match "Subtype".
    for (size_t i = 0; i < n; ++i)
        if (Keyword[i] == '\0' || LowerCaseChar(Word[i]) != LowerCaseChar(Keyword[i]))
            return false;
    return Keyword[n] == '\0';
}

std::string Cut(std::string S, size_t Max)
{
    if (S.size() > Max)
        S.resize(Max);
    return S;
}

// A section name or alias: cut to its limit, without the blank the cut may leave at its end.
std::string CutWord(const std::string &Word, size_t Max)
{
    // Trimming after the cut matters for a blank at the limit: with Max 60 and a blank as
    // character 60, the result has 59 characters and still passes IsWritableSectionWord.
    return Word.size() > Max ? TrimSpaces(Word.substr(0, Max)) : Word;
}

// Reads the word at Column (1-based): spaces skipped, up to the next delimiter or the end, trimmed.
std::string ScanWord(const std::string &Line, int &Column)
{
    // Column is left on the delimiter, which the caller must test and step over. In "[Name,
    // Subtype]" with Column 2 the word is "Name" and Column becomes 6, the comma. Blanks inside a
    // word are kept, and a delimiter right at the start gives an empty word.
    int n = static_cast<int>(Line.size());
    while (Column <= n && Line[static_cast<size_t>(Column - 1)] == ' ')
        ++Column;
    int start = Column;
    while (Column <= n && !IsDelimiter(Line[static_cast<size_t>(Column - 1)]))
        ++Column;
    return TrimSpaces(Line.substr(static_cast<size_t>(start - 1), static_cast<size_t>(Column - start)));
}

// After spaces "[" and then the word EXPFILE, in capitals.
bool StartsAsHeader(const std::string &Line)
{
    size_t i = Line.find_first_not_of(' ');
    if (i == std::string::npos || Line[i] != '[')
        return false;
    // The find result is 0-based and ScanWord wants a 1-based column, so the character after "["
    // is at i + 2.
    int column = static_cast<int>(i) + 2;
    return ScanWord(Line, column) == "EXPFILE";
}

bool IsBlankOrComment(const std::string &Line)
{
    // A semicolon counts in column 1 alone: " ;x" is content. Line[0] exists here because the
    // first test has already caught the empty line.
    return Line.find_first_not_of(' ') == std::string::npos || Line[0] == ';';
}

std::string SectionLine(const TExpInfo &Info)
{
    // The options come out in this fixed order with their long names, whatever order or short form
    // was read: "[A, AL(b), SU]" becomes "[A, Subtype, Alias(b)]".
    std::string s = "[" + Info.SectionName;
    if (Info.Subtype)
        s += ", Subtype";
    if (Info.Derivable)
        s += ", Derivable";
    if (!Info.Alias.empty())
        s += ", Alias(" + Info.Alias + ")";
    return s + "]";
}

// The text as it reads back from a DOS file.
std::string ThroughOem(const std::string &S)
{
    return OemToAnsiStr(AnsiToOemStr(S));
}

} // namespace

// ---- TExpInfo --------------------------------------------------------------------------------------

std::string TExpInfo::AsText(bool Quoted) const
{
    // An option whose value is eoNotGiven adds nothing, so it stays distinct from an explicit
    // "-PC" or "-PD" after saving and loading.
    if (IsExpression) {
        std::string s;
        if (Quoted) {
            s = "\"";
            // Doubling is what ParseExpression undoes: the text say "hi" is written as "say
            // ""hi""".
            for (char c : Text) {
                s += c;
                if (c == '"')
                    s += c;
            }
            s += "\"";
            if (Tagged)
                s += ", Tag";
        } else {
            s = Text;
        }
        if (PC == eoOff)
            s += ", -PC";
        else if (PC == eoOn)
            s += ", +PC";
        if (PD == eoOff)
            s += ", -PD";
        else if (PD == eoOn)
            s += ", +PD";
        return s;
    }
    // A section without a name falls through to its Text, which ParseSection has set to the
    // canonical line, for instance "[, Subtype]".
    if (!SectionName.empty())
        return SectionLine(*this);
    return Text;
}

bool IsWritableSectionWord(const std::string &Word)
{
    // The test for an empty word must stay ahead of front and back, which are undefined on an
    // empty string. CheckWritable does not ask about empty names and aliases, as those are allowed
    // there.
    if (Word.size() > MaxExpSectionName || Word.empty() || Word.front() == ' ' || Word.back() == ' ')
        return false;
    for (char c : Word)
        if (IsDelimiter(c) || c == '\n')
            return false;
    return true;
}

// ---- Line sources ----------------------------------------------------------------------------------

class TExpFile::TLineSource {
public:
    virtual ~TLineSource() = default;
    // Gives the next line without its line end, or returns false once there are no more.
    virtual bool Next(std::string &Line) = 0;
    // Lines of a file are in the file's character set; lines of a string list are not converted.
    virtual bool Converts() const = 0;
};

namespace {

class TStringsSource : public TExpFile::TLineSource {
public:
    explicit TStringsSource(const TStringList &Strings) : strings_(Strings) {}
    bool Next(std::string &Line) override
    {
        if (index_ >= strings_.Count())
            return false;
        Line = strings_.Strings(index_++);
        return true;
    }
    bool Converts() const override { return false; }

private:
    // Borrowed: the list must outlive the source, which it does because the source lives within
    // LoadFromStrings.
    const TStringList &strings_;
    int index_ = 0;
};

// Lines end with LF, one CR before it is dropped; a 0x1A as the very last byte ends the data.
class TStreamSource : public TExpFile::TLineSource {
public:
    explicit TStreamSource(TStream &Stream) : stream_(Stream) {}
    bool Next(std::string &Line) override
    {
        for (;;) {
            // The search resumes at scan_, not at the start of the line, so a line spanning many
            // chunks is not searched from its beginning after each read.
            size_t nl = buf_.find('\n', scan_);
            if (nl != std::string::npos) {
                Line.assign(buf_, pos_, nl - pos_);
                pos_ = scan_ = nl + 1;
                DropCR(Line);
                return true;
            }
            if (eof_) {
                // Data that ends with a line feed yields no extra empty line here.
                if (pos_ >= buf_.size())
                    return false;
                Line.assign(buf_, pos_, std::string::npos);
                pos_ = scan_ = buf_.size();
                // Taken off before the CR, and a line that held nothing else is not reported:
                // "abc" followed by 0x1A gives "abc", while a lone 0x1A after the last line feed
                // gives no line.
                if (Line.back() == '\x1A')
                    Line.pop_back();
                if (Line.empty())
                    return false;
                DropCR(Line);
                return true;
            }
            // Consumed lines are dropped before more is read, so the buffer holds little beyond
            // the unfinished line. What remains has no line feed, hence scan_ moves to its end.
            buf_.erase(0, pos_);
            pos_ = 0;
            scan_ = buf_.size();
            char chunk[65536];
            int32_t n = stream_.Read(chunk, sizeof chunk);
            if (n <= 0)
                eof_ = true;
            else
                buf_.append(chunk, static_cast<size_t>(n));
        }
    }
    bool Converts() const override { return true; }

private:
    static void DropCR(std::string &Line)
    {
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
    }

    TStream &stream_;
    std::string buf_;
    // pos_ is the start of the next line to return and scan_ the place where the search goes on;
    // no line feed lies between the two.
    size_t pos_ = 0;
    size_t scan_ = 0;
    bool eof_ = false;
};

} // namespace

// ---- TExpFile: entries -----------------------------------------------------------------------------

TExpInfo &TExpFile::Entry(int Index) const
{
    // The cast holds because Append, which takes a TExpInfo, is where objects enter the list.
    return *static_cast<TExpInfo *>(entries_.Objects(Index));
}

void TExpFile::Clear()
{
    entries_.Clear();
    lineNo_ = 0;
    column_ = 0;
    // Must be reset along with the list, since it points to one of the entries just freed.
    currentSection_ = nullptr;
    currentLine_.clear();
    word_.clear();
}

void TExpFile::Append(std::unique_ptr<TExpInfo> Info, const std::string &Display)
{
    // Ownership is released after the list has taken the pointer; if AddObject throws, Info still
    // frees the entry.
    entries_.AddObject(Display, Info.get());
    Info.release();
}

bool TExpFile::IsTagged(int Index) const
{
    return HasHeader && Entry(Index).Tagged;
}

void TExpFile::TagEntry(int Index)
{
    // Sections, comments and blank lines are passed over, so a tag stays a property of
    // expressions.
    if (HasHeader && Entry(Index).IsExpression)
        Entry(Index).Tagged = true;
}

void TExpFile::UntagEntry(int Index)
{
    if (HasHeader)
        Entry(Index).Tagged = false;
}

void TExpFile::TagAll()
{
    if (HasHeader)
        for (int i = 0; i < Count(); ++i)
            if (Entry(i).IsExpression)
                Entry(i).Tagged = true;
}

void TExpFile::UntagAll()
{
    if (HasHeader)
        for (int i = 0; i < Count(); ++i)
            Entry(i).Tagged = false;
}

// ---- TExpFile: loading -----------------------------------------------------------------------------

void TExpFile::LoadFromFile(const std::string &Name, bool ForceWin, bool ForceDos)
{
    // Set before anything can fail, so the name remains even when the load raises an error.
    FileName = Name;
    Clear();
    // A folder or a pipe would read as an empty file or wait for ever.
    std::error_code ec;
    // A missing file or a failed status query is not reported here but left to the TFileStream
    // constructor below.
    auto status = std::filesystem::status(Name, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw EFOpenError("Cannot open file " + Name + ": " +
                          (std::filesystem::is_directory(status) ? std::strerror(EISDIR) : "not a regular file"));
    TFileStream stream(Name, fmOpenRead);
    TStreamSource source(stream);
    Parse(source, ForceWin, ForceDos);
}

void TExpFile::LoadFromStream(TStream &Stream, bool ForceWin, bool ForceDos)
{
    Clear();
    TStreamSource source(Stream);
    Parse(source, ForceWin, ForceDos);
}

void TExpFile::LoadFromStrings(const TStringList &Strings, bool ForceWin, bool ForceDos)
{
    Clear();
    TStringsSource source(Strings);
    Parse(source, ForceWin, ForceDos);
}

bool TExpFile::ReadLine(TLineSource &Source, std::string &Line)
{
    if (!Source.Next(Line))
        return false;
    if (lineNo_ > MaxExpFileLines)
        throw EExpFileError(Format(kTooManyLines, {std::to_string(lineNo_)}));
    ++lineNo_;
    // Decided line by line, so the character set named in the header takes effect from the second
    // line on.
    if (Source.Converts() && !CharSetWin)
        Line = OemToAnsiStr(Line);
    return true;
}

bool TExpFile::ReadNextContentLine(TLineSource &Source)
{
    currentLine_.clear();
    column_ = 1;
    std::string line;
    while (ReadLine(Source, line)) {
        if (IsBlankOrComment(line)) {
            // Stored at once, ahead of the content line that follows, which keeps the entries in
            // file order.
            Append(std::make_unique<TExpInfo>(line, false, false), line);
            continue;
        }
        currentLine_ = line;
        return true;
    }
    return false;
}

void TExpFile::Parse(TLineSource &Source, bool ForceWin, bool ForceDos)
{
    // The force flags apply before the first line is read, so that a file without a header is
    // read in the character set its caller names too; a header's own choice comes next and the
    // force flags override it again.
    if (ForceWin)
        CharSetWin = true;
    // Comes second, so DOS wins when both flags are given.
    if (ForceDos)
        CharSetWin = false;

    HasHeader = false;
    currentSection_ = nullptr;
    // Starts at 1 and is raised after each line read, so the current line is lineNo_ - 1, the
    // number that Fail reports.
    lineNo_ = 1;
    std::string first;
    bool haveFirst = ReadLine(Source, first);
    currentLine_ = first;
    column_ = 1;

    if (!haveFirst || !StartsAsHeader(currentLine_)) {
        // Not parsed: every line a plain entry. A first line that is empty is kept as well, so that
        // a file saved again does not move its next line to the top, where it could read as a header.
        if (haveFirst)
            Append(std::make_unique<TExpInfo>(first, false, false), first);
        std::string line;
        while (ReadLine(Source, line))
            Append(std::make_unique<TExpInfo>(line, false, false), line);
        return;
    }

    SkipSpaces();
    ++column_; // "["
    ReadWord();  // EXPFILE
    SkipSpaces();
    // The character set is optional: after "[EXPFILE]" CharSetWin keeps the value it had.
    if (!AtEnd() && Peek() == ',') {
        ++column_;
        std::string charset = UpperAscii(ReadWord());
        if (charset == "DOS")
            CharSetWin = false;
        else if (charset == "WIN")
            CharSetWin = true;
        else
            Fail(kUnknownKeyword, charset);
        SkipSpaces();
    }
    if (AtEnd() || Peek() != ']')
        Fail(kExpected, "]");
    if (ForceWin)
        CharSetWin = true;
    if (ForceDos)
        CharSetWin = false;
    // The entry gets the normalised header, with the set that holds after the force flags. It is
    // entry 0, which the save methods skip because they write the header from CharSetWin.
    std::string header = CharSetWin ? kHeaderWin : kHeaderDos;
    HasHeader = true;
    Append(std::make_unique<TExpInfo>(header, false, false), header);

    bool more = ReadNextContentLine(Source);
    while (more) {
        ParseSection();
        more = ReadNextContentLine(Source);
        // The search cannot come back empty, since ReadNextContentLine returns lines with
        // something other than blanks. A leading "[" starts a section, so an expression that
        // begins with one has to be quoted. The first content line after the header goes to
        // ParseSection and must therefore be a section.
        while (more && currentLine_[currentLine_.find_first_not_of(' ')] != '[') {
            ParseExpression();
            more = ReadNextContentLine(Source);
        }
    }
}

void TExpFile::ParseSection()
{
    column_ = 1;
    SkipSpaces();
    if (AtEnd() || Peek() != '[')
        Fail(kExpected, "[");
    ++column_;
    // The entry joins the list at the end of the method, so a line that fails to parse leaves none
    // behind.
    auto info = std::make_unique<TExpInfo>(std::string(), false, false);
    info->SectionName = CutWord(ReadWord(), MaxExpSectionName);
    bool aliasSeen = false;
    SkipSpaces();
    while (!AtEnd() && Peek() == ',') {
        ++column_;
        SkipSpaces();
        if (AtEnd())
            Fail(kLineIncorrectlyTerminated);
        ReadWord();
        if (SameKeyword(word_, "Subtype") || SameKeyword(word_, "SU")) {
            info->Subtype = true;
        } else if (SameKeyword(word_, "Derivable") || SameKeyword(word_, "DE")) {
            info->Derivable = true;
        } else if (SameKeyword(word_, "Alias") || SameKeyword(word_, "AL")) {
            SkipSpaces();
            if (AtEnd() || Peek() != '(')
                Fail(kExpected, "(");
            ++column_;
            ReadWord();
            // Tracked by a flag rather than by Alias being non-empty, so that a second alias is
            // refused after an empty "Alias()" as well.
            if (aliasSeen)
                Fail(kDuplicateAlias, word_);
            aliasSeen = true;
            info->Alias = CutWord(word_, MaxExpAlias);
            SkipSpaces();
            if (AtEnd() || Peek() != ')')
                Fail(kExpected, ")");
            ++column_;
        } else {
            Fail(kUnknownKeyword, word_);
        }
        SkipSpaces();
    }
    if (AtEnd() || Peek() != ']')
        Fail(kExpected, "]");
    ++column_;
    // The canonical line, also for a section without a name, which therefore reads back as one.
    info->Text = SectionLine(*info);
    currentSection_ = info.get();
    // Copied beforehand because arguments may be evaluated in any order: info could already be
    // moved from when its Text is read.
    std::string display = info->Text;
    Append(std::move(info), display);
}

void TExpFile::ParseExpression()
{
    auto info = std::make_unique<TExpInfo>(std::string(), true, false);
    column_ = 1;
    SkipSpaces();
    if (Peek() == '"') {
        ++column_;
        std::string text;
        for (;;) {
            if (AtEnd())
                Fail(kExpected, " \" ");
            if (Peek() != '"') {
                text += Peek();
                ++column_;
                continue;
            }
            // A run of quotes is taken as a whole: each pair stands for one quote, and an odd one
            // left over closes the text. With a ""b""" the run of 2 gives a quote and goes on, the
            // run of 3 gives a quote and ends, leaving a "b".
            int run = 0;
            while (!AtEnd() && Peek() == '"') {
                ++run;
                ++column_;
            }
            text.append(static_cast<size_t>(run / 2), '"');
            if (run % 2 == 1)
                break;
        }
        // The limit applies to the text with its quotes already undoubled, the same length
        // CheckWritable measures.
        info->Text = Cut(std::move(text), MaxExpText);
        SkipSpaces();
        if (!AtEnd() && Peek() == ',') {
            for (;;) {
                // Steps over the comma, both the first and the one that sent the loop round again.
                // When an option is repeated, the last one holds: "+PC, -PC" ends as eoOff.
                ++column_;
                SkipSpaces();
                if (AtEnd())
                    Fail(kLineIncorrectlyTerminated);
                ReadWord();
                if (SameKeyword(word_, "Tag"))
                    info->Tagged = true;
                else if (SameKeyword(word_, "PC") || SameKeyword(word_, "+PC"))
                    info->PC = eoOn;
                else if (SameKeyword(word_, "-PC"))
                    info->PC = eoOff;
                else if (SameKeyword(word_, "PD") || SameKeyword(word_, "+PD"))
                    info->PD = eoOn;
                else if (SameKeyword(word_, "-PD"))
                    info->PD = eoOff;
                else
                    Fail(kUnknownKeyword, word_);
                SkipSpaces();
                if (AtEnd() || Peek() != ',')
                    break;
            }
        }
        // Catches whatever follows the closing quote or the last option, such as a second word or
        // a bracket.
        if (!AtEnd())
            Fail(kEndOfLineExpected);
    } else {
        // Commas and quotes are ordinary characters here, so options cannot be given. When saved,
        // the entry is written in quoted form.
        info->Text = Cut(TrimRightSpaces(currentLine_.substr(static_cast<size_t>(column_ - 1))), MaxExpText);
    }
    // Set for expressions in Parse's section loop, which runs ParseSection first, so the pointer
    // is not null here.
    info->Section = currentSection_;
    std::string display = info->AsText(false);
    Append(std::move(info), display);
}

// ---- TExpFile: scanning ----------------------------------------------------------------------------

void TExpFile::SkipSpaces()
{
    while (!AtEnd() && Peek() == ' ')
        ++column_;
}

bool TExpFile::AtEnd() const
{
    return column_ > static_cast<int>(currentLine_.size());
}

char TExpFile::Peek() const
{
    // The zero at the end lets callers compare without a separate test, though a zero byte within
    // the line looks the same.
    return AtEnd() ? '\0' : currentLine_[static_cast<size_t>(column_ - 1)];
}

const std::string &TExpFile::ReadWord()
{
    // The returned reference is to word_, which the next call overwrites; copy it to keep it.
    word_ = ScanWord(currentLine_, column_);
    return word_;
}

void TExpFile::Fail(const std::string &Fmt, const std::string &Arg) const
{
    // The column is where scanning stopped, so for an unknown keyword it lies just behind the
    // word.
    throw EExpFileError(Format(Fmt.c_str(), {Arg, std::to_string(lineNo_ - 1), std::to_string(column_)}));
}

void TExpFile::Fail(const std::string &Fmt) const
{
    throw EExpFileError(Format(Fmt.c_str(), {std::to_string(lineNo_ - 1), std::to_string(column_)}));
}

// ---- TExpFile: writing -----------------------------------------------------------------------------

std::string TExpFile::LineText(const TExpInfo &Info, bool ForFile) const
{
    if (!ForFile || CharSetWin)
        return Info.AsText(true);
    // Quote the text as it will read back, so that a character that turns into a quote in the OEM
    // set is doubled like any other.
    TExpInfo folded(Info);
    // The folded fields go through AsText before the conversion to OEM. Converting the finished
    // line instead would leave a character that becomes a quote undoubled, and it would end the
    // text early on reading.
    folded.Text = ThroughOem(Info.Text);
    folded.SectionName = ThroughOem(Info.SectionName);
    folded.Alias = ThroughOem(Info.Alias);
    return AnsiToOemStr(folded.AsText(true));
}

void TExpFile::CheckWritable(bool ForFile) const
{
    bool fold = ForFile && !CharSetWin;
    // Entry 0 is skipped when there is a header, as it is regenerated on saving. The reported
    // number is i + 1, the entry's line in the written file.
    for (int i = HasHeader ? 1 : 0; i < Count(); ++i) {
        const TExpInfo &e = Entry(i);
        std::string line = std::to_string(i + 1);
        if (e.IsExpression) {
            if (e.Text.size() > MaxExpText)
                throw EExpFileError(Format(kCannotWriteText, {line}));
        } else {
            // Judged in the form they will read back in, because folding could turn a character
            // into a delimiter. The messages still show the name as the caller knows it.
            std::string name = fold ? ThroughOem(e.SectionName) : e.SectionName;
            std::string alias = fold ? ThroughOem(e.Alias) : e.Alias;
            if (!name.empty() && !IsWritableSectionWord(name))
                throw EExpFileError(Format(kCannotWriteName, {e.SectionName, line}));
            if (!alias.empty() && !IsWritableSectionWord(alias))
                throw EExpFileError(Format(kCannotWriteAlias, {e.Alias, line}));
        }
        std::string text = LineText(e, ForFile);
        if (text.find('\n') != std::string::npos)
            throw EExpFileError(Format(kCannotWriteLineBreak, {line}));
        // Without a header the first line decides how the whole file is read, so one that looks
        // like a header would switch parsing on. LineText has returned OEM text for a DOS file,
        // hence the conversion back.
        if (!HasHeader && i == 0 && StartsAsHeader(fold ? OemToAnsiStr(text) : text))
            throw EExpFileError(Format(kCannotWriteHeaderLike, {line}));
    }
}

void TExpFile::SaveToStream(TStream &Stream) const
{
    CheckWritable(true);
    auto put = [&Stream](const std::string &Line) {
        std::string s = Line + "\r\n";
        Stream.WriteBuffer(s.data(), static_cast<int32_t>(s.size()));
    };
    if (HasHeader)
        put(CharSetWin ? kHeaderWin : kHeaderDos);
    for (int i = HasHeader ? 1 : 0; i < Count(); ++i)
        put(LineText(Entry(i), true));
}

void TExpFile::SaveToFile(const std::string &Name)
{
    // Runs ahead of the atomic save, so an entry that cannot be written is reported before any
    // file is created.
    CheckWritable(true);
    try {
        // Callers see one type for stream failures: an EFCreateError passes unchanged and other
        // stream errors are turned into one that names the file.
        SaveFileAtomically(Name, [this](TStream &Stream) { SaveToStream(Stream); });
    } catch (const EFCreateError &) {
        throw;
    } catch (const EStreamError &) {
        throw EFCreateError("Cannot write file " + Name);
    }
    // Only a file that was written becomes the file's name.
    FileName = Name;
}

void TExpFile::SaveToStrings(TStringList &Strings) const
{
    // Checked before Strings is cleared, so a refused entry leaves the caller's lines as they
    // were.
    CheckWritable(false);
    Strings.Clear();
    if (HasHeader)
        Strings.Add(CharSetWin ? kHeaderWin : kHeaderDos);
    for (int i = HasHeader ? 1 : 0; i < Count(); ++i)
        Strings.Add(LineText(Entry(i), false));
}
