/*
 * Tests reading, editing and writing expression files made of a header line, sections, comments
 * and expressions with options. Text goes in as bytes or as string lists, becomes one entry per
 * line, and comes out in a normalised form that must read back to the same entries. Streams and
 * files are converted between the DOS and Windows character sets, string lists are not. The
 * character set left by one load stays in the object and decides how a later file without a header
 * is read, unless a force flag is given.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>
#include <unistd.h>

#include "expressions/expfile.h"
#include "platform/stream.h"

namespace {

std::unique_ptr<TStringList> Lines(std::initializer_list<const char *> L)
{
    auto r = std::make_unique<TStringList>();
    for (const char *s : L)
        r->Add(s);
    return r;
}

// The bytes come as a std::string so that NUL bytes survive, which the C strings of Lines cannot
// offer. This path also converts character sets, which LoadFromStrings does not.
void LoadBytes(TExpFile &F, const std::string &Bytes, bool ForceWin = false, bool ForceDos = false)
{
    TReadOnlyMemoryStream s(Bytes.data(), Bytes.size());
    F.LoadFromStream(s, ForceWin, ForceDos);
}

std::string SavedBytes(const TExpFile &F)
{
    TMemoryStream s;
    F.SaveToStream(s);
    return std::string(s.Data().begin(), s.Data().end());
}

// Every field of every entry, with the section as an entry index.
using EntryFields = std::tuple<std::string, std::string, bool, bool, uint8_t, uint8_t, std::string,
                               std::string, bool, bool, int>;
// Lets two files be compared with ==. Section is a pointer into its own file and would differ
// between equal files, so the entry it points at is turned into its index, or -1 when none
// matches.
std::vector<EntryFields> Fields(const TExpFile &F)
{
    std::vector<EntryFields> r;
    for (int i = 0; i < F.Count(); ++i) {
        const TExpInfo &e = F.Entry(i);
        int section = -1;
        for (int j = 0; j < F.Count(); ++j)
            if (e.Section == &F.Entry(j))
                section = j;
        r.emplace_back(F.Entries().Strings(i), e.Text, e.IsExpression, e.Tagged, e.PC, e.PD, e.SectionName,
                       e.Alias, e.Subtype, e.Derivable, section);
    }
    return r;
}

// Returns a marker text when parsing succeeds, so the caller's comparison still shows which
// message was expected. An exception of another type is not caught here and fails the calling
// test.
std::string ParseError(std::initializer_list<const char *> L)
{
    TExpFile f;
    try {
        f.LoadFromStrings(*Lines(L));
    } catch (const EExpFileError &e) {
        return e.what();
    }
    return "(no error)";
}

class TempDir {
public:
    TempDir()
    {
        std::string t = ::testing::TempDir() + "expfileXXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and it
        // returns a pointer into t. path_ takes a copy before t goes away.
        path_ = ::mkdtemp(t.data());
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string File(const std::string &Name) const { return path_ + "/" + Name; }

private:
    std::string path_;
};

std::string ReadFile(const std::string &Name)
{
    std::ifstream in(Name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string &Name, const std::string &Bytes)
{
    std::ofstream(Name, std::ios::binary) << Bytes;
}

} // namespace

TEST(ExpFile, ParserMessagesWithLineAndColumn)
{
    struct Case {
        std::initializer_list<const char *> Lines;
        const char *Message;
    };
    const Case cases[] = {
        // header
        {{"[EXPFILE, WIN"}, "']' expected at line 1 character 14"},
        {{"[EXPFILE(WIN)]"}, "']' expected at line 1 character 9"},
        {{"[EXPFILE, XYZ]"}, "Unknown keyword 'XYZ' at line 1 character 14"},
        {{"[EXPFILE, dos x]"}, "Unknown keyword 'DOS X' at line 1 character 16"},
        {{"[EXPFILE,]"}, "Unknown keyword '' at line 1 character 10"},
        // before the first section
        {{"[EXPFILE]", "; c", "", "  expr"}, "'[' expected at line 4 character 3"},
        {{"[EXPFILE]", "  ; no comment"}, "'[' expected at line 2 character 3"},
        // section lines
        {{"[EXPFILE]", "[A, Alias(x), AL(y)]"}, "Duplicate alias 'y' is not allowed (line 2 character 19)."},
        {{"[EXPFILE]", "[A, Foo]"}, "Unknown keyword 'Foo' at line 2 character 8"},
        {{"[EXPFILE]", "[A, Alias]"}, "'(' expected at line 2 character 10"},
        {{"[EXPFILE]", "[A, Alias(x]"}, "')' expected at line 2 character 12"},
        {{"[EXPFILE]", "[A, Subtype"}, "']' expected at line 2 character 12"},
        {{"[EXPFILE]", "[A,"}, "Line incorrectly terminated (line 2 character 4)."},
        {{"[EXPFILE]", "[A, SU,   "}, "Line incorrectly terminated (line 2 character 11)."},
        {{"[EXPFILE]", "[Person (employee)]"}, "']' expected at line 2 character 9"},
        // expression lines
        {{"[EXPFILE]", "[A]", "\"abc"}, "' \" ' expected at line 3 character 5"},
        {{"[EXPFILE]", "[A]", "\"say \"\"hi\"\""}, "' \" ' expected at line 3 character 12"},
        {{"[EXPFILE]", "[A]", "\"abc\", Tag,"}, "Line incorrectly terminated (line 3 character 12)."},
        {{"[EXPFILE]", "[A]", "\"abc\" xyz"}, "End of line expected (line 3 character 7)."},
        {{"[EXPFILE]", "[A]", "\"abc\", Tag (x)"}, "End of line expected (line 3 character 12)."},
        {{"[EXPFILE]", "[A]", "\"abc\", Foo"}, "Unknown keyword 'Foo' at line 3 character 11"},
        {{"[EXPFILE]", "[A]", "ok", "", "; c", "\"x\", PD, Tagg"}, "Unknown keyword 'Tagg' at line 6 character 14"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseError(c.Lines), c.Message) << *c.Lines.begin() << " ... " << *(c.Lines.end() - 1);
}

TEST(ExpFile, EntriesBeforeAnErrorStay)
{
    TExpFile f;
    EXPECT_THROW(f.LoadFromStrings(*Lines({"[EXPFILE]", "; c", "[A]", "x", "[B, Foo]", "y"})), EExpFileError);
    ASSERT_EQ(f.Count(), 4);
    EXPECT_EQ(f.Entries().Strings(3), "x");
    EXPECT_EQ(f.LineNo() - 1, 5);
}

TEST(ExpFile, Headers)
{
    struct Case {
        const char *First;
        bool DosBefore, ForceWin, ForceDos;
        bool HasHeader, Win;
        const char *Entry0;
    };
    // The character set is settled in steps, later ones winning: the object's own setting, a
    // keyword in the header, ForceWin, ForceDos. A header needs EXPFILE in brackets and capitals,
    // with a comma before a keyword. The last three cases lack that, so WIN in the line has no
    // effect and the result is simply the object's own setting.
    const Case cases[] = {
        {"[EXPFILE, WIN]", true, false, false, true, true, "[EXPFILE, WIN]"},
        {"[EXPFILE, dos]", false, false, false, true, false, "[EXPFILE, DOS]"},
        {"  [ EXPFILE ,  Win ] anything", true, false, false, true, true, "[EXPFILE, WIN]"},
        {"[EXPFILE]", true, false, false, true, false, "[EXPFILE, DOS]"}, // the object's set stays
        {"[EXPFILE]", false, false, false, true, true, "[EXPFILE, WIN]"},
        {"[EXPFILE]", true, true, false, true, true, "[EXPFILE, WIN]"},
        {"[EXPFILE, WIN]", false, false, true, true, false, "[EXPFILE, DOS]"},
        {"[EXPFILE, DOS]", false, true, false, true, true, "[EXPFILE, WIN]"},
        {"[EXPFILE, WIN]", false, true, true, true, false, "[EXPFILE, DOS]"}, // ForceDos last
        {"[expfile, WIN]", false, false, false, false, true, "[expfile, WIN]"},
        {"[EXPFILE WIN]", false, false, false, false, true, "[EXPFILE WIN]"},
        {"EXPFILE", false, false, false, false, true, "EXPFILE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.First);
        TExpFile f;
        f.CharSetWin = !c.DosBefore;
        f.LoadFromStrings(*Lines({c.First, "[A]", "x"}), c.ForceWin, c.ForceDos);
        EXPECT_EQ(f.HasHeader, c.HasHeader);
        EXPECT_EQ(f.CharSetWin, c.Win);
        ASSERT_EQ(f.Count(), 3);
        // With a header, entry 0 is rebuilt from the final character set, so it can differ from
        // the line read: a forced Windows load shows WIN for a file that says DOS. Without one the
        // line stays as typed.
        EXPECT_EQ(f.Entries().Strings(0), c.Entry0);
        EXPECT_FALSE(f.Entry(0).IsExpression);
        EXPECT_EQ(f.Entry(2).IsExpression, c.HasHeader);
    }
}

TEST(ExpFile, WithoutHeaderEveryLineIsPlain)
{
    TExpFile f;
    f.LoadFromStrings(*Lines({"hello, Tag", "", "[A]", "\"q"}));
    EXPECT_FALSE(f.HasHeader);
    ASSERT_EQ(f.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(f.Entry(i).IsExpression);
        EXPECT_EQ(f.Entry(i).Text, f.Entries().Strings(i));
    }
    EXPECT_EQ(f.Entry(2).Text, "[A]");
    EXPECT_EQ(f.Entry(2).SectionName, "");

    // Tag operations do nothing without a header.
    f.TagAll();
    f.TagEntry(0);
    EXPECT_FALSE(f.IsTagged(0));
    EXPECT_FALSE(f.Entry(0).Tagged);

    TExpFile empty;
    empty.LoadFromStrings(TStringList());
    EXPECT_EQ(empty.Count(), 0);
    LoadBytes(empty, "");
    EXPECT_EQ(empty.Count(), 0);
}

TEST(ExpFile, SectionsExpressionsAndOptions)
{
    TExpFile f;
    f.LoadFromStrings(*Lines({
        "[EXPFILE, WIN]",
        "; comment",
        "[ Person , su, DE , al( Emp )]  ignored",
        "\"Person \"\"Ann\"\" works\", Tag, PC, -PD",
        "   unquoted, Tag   ",
        "\"a\", +pc, -PC, pd, TAG",
        "",
        "[Company, Derivable, Subtype]",
        "\"\"",
        "  ; no comment",
    }));
    ASSERT_EQ(f.Count(), 10);
    // The leading blanks keep this line from being a comment, and trimming then leaves a text that
    // begins with a semicolon. IsExpression is what tells it from the real comment in entry 1.
    // Before the first section the same line would be an error.
    EXPECT_TRUE(f.Entry(9).IsExpression);
    EXPECT_EQ(f.Entry(9).Text, "; no comment");
    const TExpInfo &sec = f.Entry(2);
    EXPECT_FALSE(sec.IsExpression);
    EXPECT_EQ(sec.SectionName, "Person");
    EXPECT_TRUE(sec.Subtype);
    EXPECT_TRUE(sec.Derivable);
    EXPECT_EQ(sec.Alias, "Emp");
    // Rebuilt in the fixed order subtype, derivable, alias and with the long keywords, whatever
    // order and short forms were typed. The text after the closing bracket is dropped.
    EXPECT_EQ(sec.Text, "[Person, Subtype, Derivable, Alias(Emp)]");
    EXPECT_EQ(f.Entries().Strings(2), sec.Text);

    const TExpInfo &e1 = f.Entry(3);
    EXPECT_TRUE(e1.IsExpression);
    EXPECT_EQ(e1.Text, "Person \"Ann\" works");
    EXPECT_TRUE(e1.Tagged);
    EXPECT_EQ(e1.PC, eoOn);
    EXPECT_EQ(e1.PD, eoOff);
    EXPECT_EQ(e1.Section, &sec);
    // The display string holds the plain text with PC and PD but without the tag. AsText(true)
    // gives the line as a file holds it: quoted, inner quotes doubled, and Tag in front of the
    // other options.
    EXPECT_EQ(f.Entries().Strings(3), "Person \"Ann\" works, +PC, -PD");
    EXPECT_EQ(e1.AsText(true), "\"Person \"\"Ann\"\" works\", Tag, +PC, -PD");

    const TExpInfo &e2 = f.Entry(4);
    // Options are read after a closing quote, so in an unquoted line ", Tag" is part of the text.
    EXPECT_EQ(e2.Text, "unquoted, Tag");
    EXPECT_FALSE(e2.Tagged);
    EXPECT_EQ(e2.PC, eoNotGiven);
    EXPECT_EQ(e2.PD, eoNotGiven);

    const TExpInfo &e3 = f.Entry(5); // repeated options: the last one wins
    EXPECT_EQ(e3.PC, eoOff);
    EXPECT_EQ(e3.PD, eoOn);
    EXPECT_TRUE(e3.Tagged);

    EXPECT_EQ(f.Entry(7).Text, "[Company, Subtype, Derivable]");
    EXPECT_EQ(f.Entry(8).Text, "");
    EXPECT_EQ(f.Entry(8).Section, &f.Entry(7));
    EXPECT_EQ(f.Entry(6).Text, "");
    EXPECT_EQ(f.Entry(1).Text, "; comment");
}

TEST(ExpFile, TagOperations)
{
    TExpFile f;
    f.LoadFromStrings(*Lines({"[EXPFILE]", "[A]", "x", "\"y\", Tag", "; c"}));
    EXPECT_FALSE(f.IsTagged(2));
    EXPECT_TRUE(f.IsTagged(3));
    f.TagEntry(1); // a section: nothing
    f.TagEntry(4); // a comment: nothing
    EXPECT_FALSE(f.Entry(1).Tagged);
    EXPECT_FALSE(f.Entry(4).Tagged);
    f.TagEntry(2);
    EXPECT_TRUE(f.IsTagged(2));
    f.UntagEntry(3);
    EXPECT_FALSE(f.IsTagged(3));
    f.TagAll();
    EXPECT_TRUE(f.IsTagged(2) && f.IsTagged(3));
    EXPECT_FALSE(f.IsTagged(0) || f.IsTagged(1) || f.IsTagged(4));
    f.UntagAll();
    for (int i = 0; i < f.Count(); ++i)
        EXPECT_FALSE(f.IsTagged(i));
    // The display strings never show the tag.
    EXPECT_EQ(f.Entries().Strings(3), "y");
}

TEST(ExpFile, WrittenExactlyAndReadBackUnchanged)
{
    const std::string file = "  [EXPFILE , win]\r\n"
                             ";----\r\n"
                             "\r\n"
                             "[Person, AL(Emp), SU]\r\n"
                             "Person \"Ann\" works for Shop\r\n"
                             "\"Bob\", PC, Tag\r\n"
                             "   \r\n"
                             "[Shop]\n" // a bare LF is read too
                             "\"x\"\"y\", -pd\r\n";
    // Writing settles the loose forms: the header loses its extra blanks and gets capitals, AL and
    // PC become Alias and +PC, options take a fixed order, expressions get quotes and the bare
    // line feed gets its carriage return. The comment and the blank lines, even the one of three
    // spaces, pass through unchanged.
    const std::string want = "[EXPFILE, WIN]\r\n"
                             ";----\r\n"
                             "\r\n"
                             "[Person, Subtype, Alias(Emp)]\r\n"
                             "\"Person \"\"Ann\"\" works for Shop\"\r\n"
                             "\"Bob\", Tag, +PC\r\n"
                             "   \r\n"
                             "[Shop]\r\n"
                             "\"x\"\"y\", -PD\r\n";
    TExpFile f;
    LoadBytes(f, file);
    EXPECT_EQ(SavedBytes(f), want);

    TExpFile back;
    LoadBytes(back, want);
    EXPECT_EQ(Fields(back), Fields(f));
    EXPECT_EQ(SavedBytes(back), want);

    // Through strings the same lines, without line ends.
    TStringList lines;
    lines.Add("stale");
    f.SaveToStrings(lines);
    ASSERT_EQ(lines.Count(), 9);
    EXPECT_EQ(lines.Strings(0), "[EXPFILE, WIN]");
    EXPECT_EQ(lines.Strings(5), "\"Bob\", Tag, +PC");
    TExpFile viaStrings;
    viaStrings.LoadFromStrings(lines);
    EXPECT_EQ(Fields(viaStrings), Fields(f));
}

TEST(ExpFile, FileWithoutHeaderRoundTrip)
{
    const std::string file = "\r\n[EXPFILE]\r\nplain \"text\"\r\n\r\n";
    TExpFile f;
    // A header counts on the first line alone, so the empty line before "[EXPFILE]" makes the
    // whole file plain. Nothing is then quoted or rebuilt, and saving gives the same bytes back.
    LoadBytes(f, file);
    EXPECT_FALSE(f.HasHeader);
    ASSERT_EQ(f.Count(), 4); // the empty first line is kept
    EXPECT_EQ(f.Entry(1).Text, "[EXPFILE]");
    EXPECT_EQ(SavedBytes(f), file);
}

TEST(ExpFile, LineEnds)
{
    struct Case {
        const char *Bytes;
        std::vector<std::string> Lines;
    };
    // A line feed ends a line and takes one carriage return before it along, so "a\r\r\n" keeps
    // one of its two. Inside a line a carriage return is data. The byte 0x1A is dropped as the
    // last byte of the input and kept elsewhere. In the last case the carriage return after the
    // line feed still makes a line, an empty one, while 0x1A in that place does not.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\r\n", {"a\r"}},
        {"a\rb\r\n", {"a\rb"}},
        {"a\r\n\x1A", {"a"}},
        {"a\x1A", {"a"}},
        {"a\x1A\r\n", {"a\x1A"}},
        {"a\r\n\r", {"a", ""}},
    };
    for (const Case &c : cases) {
        TExpFile f;
        LoadBytes(f, c.Bytes);
        std::vector<std::string> got;
        for (int i = 0; i < f.Count(); ++i)
            got.push_back(f.Entry(i).Text);
        EXPECT_EQ(got, c.Lines) << c.Bytes;
    }
    // NUL bytes are ordinary characters.
    TExpFile f;
    // The length is given because a C string would end at the first NUL. The 22 bytes stop before
    // the last line feed; the carriage return left at the end is dropped, and saving writes the
    // full line end, so 28 is 16 for the header, 7 for the section and 5 for the expression.
    LoadBytes(f, std::string("[EXPFILE]\r\n[A\0B]\r\n\"\0\"\r\n", 22));
    ASSERT_EQ(f.Count(), 3);
    EXPECT_EQ(f.Entry(1).SectionName, std::string("A\0B", 3));
    EXPECT_EQ(f.Entry(2).Text, std::string(1, '\0'));
    EXPECT_EQ(SavedBytes(f), std::string("[EXPFILE, WIN]\r\n[A\0B]\r\n\"\0\"\r\n", 28));

    // A carriage return inside a line is data, also in a section name.
    TExpFile cr;
    LoadBytes(cr, "[EXPFILE]\r\n[A\r\r]\r\n\"x\r\"\r\n");
    EXPECT_EQ(cr.Entry(1).SectionName, "A\r\r");
    EXPECT_EQ(cr.Entry(2).Text, "x\r");
    TExpFile back;
    LoadBytes(back, SavedBytes(cr));
    EXPECT_EQ(Fields(back), Fields(cr));
}

TEST(ExpFile, CharacterSets)
{
    // 0x82 is e acute and 0x81 u diaeresis in the OEM set, 0xE9 and 0xFC in the Windows set.
    const std::string dos = "[EXPFILE, DOS]\r\n; caf\x82\r\n[K\x81he]\r\n\"Caf\x82\"\r\n";
    TExpFile f;
    LoadBytes(f, dos);
    EXPECT_FALSE(f.CharSetWin);
    EXPECT_EQ(f.Entry(1).Text, "; caf\xE9");
    EXPECT_EQ(f.Entry(2).SectionName, "K\xFChe");
    EXPECT_EQ(f.Entry(3).Text, "Caf\xE9");
    EXPECT_EQ(SavedBytes(f), dos);

    // Strings are never converted, in either direction.
    TStringList lines;
    f.SaveToStrings(lines);
    EXPECT_EQ(lines.Strings(0), "[EXPFILE, DOS]");
    EXPECT_EQ(lines.Strings(3), "\"Caf\xE9\"");
    TExpFile s;
    s.LoadFromStrings(*Lines({"[EXPFILE, DOS]", "[A]", "\x82"}));
    EXPECT_EQ(s.Entry(2).Text, "\x82");

    // A Windows file keeps its bytes.
    const std::string win = "[EXPFILE, WIN]\r\n[K\xFChe]\r\n\"Caf\xE9\"\r\n";
    TExpFile w;
    LoadBytes(w, win);
    EXPECT_EQ(w.Entry(2).Text, "Caf\xE9");
    EXPECT_EQ(SavedBytes(w), win);

    // The same entries written as a DOS file.
    w.CharSetWin = false;
    // The header is written from CharSetWin as it stands at saving, so changing the flag switches
    // both the header and the bytes: 0xFC goes out as 0x81 and 0xE9 as 0x82.
    EXPECT_EQ(SavedBytes(w), "[EXPFILE, DOS]\r\n[K\x81he]\r\n\"Caf\x82\"\r\n");
}

TEST(ExpFile, FileWithoutHeaderFollowsTheForceFlags)
{
    TExpFile f;
    LoadBytes(f, "[EXPFILE, DOS]\r\n[A]\r\nx\r\n");
    // This leaves the object set to DOS, which the next load has to override: without the force
    // flag, 0xE9 would be converted as a DOS byte.
    ASSERT_FALSE(f.CharSetWin);
    // Loading a Windows file without a header next, as the window does for an entry not marked DOS.
    LoadBytes(f, "Caf\xE9\r\n", true, false);
    EXPECT_TRUE(f.CharSetWin);
    EXPECT_EQ(f.Entry(0).Text, "Caf\xE9");
    // Without force flags the object's character set stays.
    f.CharSetWin = false;
    LoadBytes(f, "Caf\x82\r\n");
    EXPECT_FALSE(f.CharSetWin);
    EXPECT_EQ(f.Entry(0).Text, "Caf\xE9");
}

TEST(ExpFile, LongLinesAreNotCut)
{
    // An unquoted expression of 255 characters is written quoted with its options.
    const std::string text(255, 'w');
    const std::string comment = "; " + std::string(300, 'c');
    TExpFile f;
    f.LoadFromStrings(*Lines({"[EXPFILE]", comment.c_str(), "[A]", text.c_str()}));
    f.TagEntry(3);
    const std::string bytes = SavedBytes(f);
    // The written line has 262 characters, two quotes and ", Tag" on top of the 255, so a reader
    // that cut lines at 255 would lose the closing quote and the tag.
    EXPECT_NE(bytes.find("\"" + text + "\", Tag\r\n"), std::string::npos);

    TExpFile back;
    LoadBytes(back, bytes);
    EXPECT_EQ(Fields(back), Fields(f));
    EXPECT_EQ(back.Entry(1).Text, comment);

    // A text of many quotes doubles past 255 and still reads back.
    const std::string quotes(200, '"');
    f.Entry(3).Text = quotes;
    TExpFile q;
    // The 200 quotes are written as 400 plus the outer two. The 255 limit applies to the text
    // after undoubling, so all 200 come back.
    LoadBytes(q, SavedBytes(f));
    EXPECT_EQ(q.Entry(3).Text, quotes);
    EXPECT_TRUE(q.Entry(3).Tagged);

    // An over-long quoted text keeps 255 characters and its options are still read.
    const std::string line = "\"" + std::string(300, 'z') + "\", -PD";
    TExpFile l;
    l.LoadFromStrings(*Lines({"[EXPFILE]", "[A]", line.c_str()}));
    EXPECT_EQ(l.Entry(2).Text, std::string(255, 'z'));
    EXPECT_EQ(l.Entry(2).PD, eoOff);
}

TEST(ExpFile, SectionNamesAndAliasesReadBack)
{
    // Names are cut to 60 without leaving a blank at the end.
    const std::string name = std::string(59, 'n') + " tail";
    const std::string sec = "[" + name + ", Alias(" + std::string(70, 'a') + ")]";
    TExpFile f;
    f.LoadFromStrings(*Lines({"[EXPFILE]", sec.c_str(), "[]", "x", "[ , SU]"}));
    // The 64 characters are cut to 60, which is 59 letters and the blank, and then the blank goes.
    // The alias of 70 is simply cut to 60.
    EXPECT_EQ(f.Entry(1).SectionName, std::string(59, 'n'));
    EXPECT_EQ(f.Entry(1).Alias, std::string(60, 'a'));
    // A section without a name keeps its line.
    EXPECT_EQ(f.Entry(2).Text, "[]");
    EXPECT_EQ(f.Entry(3).Section, &f.Entry(2));
    EXPECT_EQ(f.Entry(4).Text, "[, Subtype]");
    TExpFile back;
    LoadBytes(back, SavedBytes(f));
    EXPECT_EQ(Fields(back), Fields(f));

    struct Case {
        const char *Name, *Alias, *Message;
    };
    const Case cases[] = {
        {"Person (employee)", "", "Section name 'Person (employee)' cannot be written (line 2)."},
        {"A,B", "", "Section name 'A,B' cannot be written (line 2)."},
        {"Trailing ", "", "Section name 'Trailing ' cannot be written (line 2)."},
        {"Ok", "a)b", "Alias 'a)b' cannot be written (line 2)."},
        {"Ok", " lead", "Alias ' lead' cannot be written (line 2)."},
    };
    for (const Case &c : cases) {
        TExpFile g;
        g.LoadFromStrings(*Lines({"[EXPFILE]", "[X]", "x"}));
        // The words are set on the entry directly because parsing could not produce them: brackets
        // and commas end a word and outer blanks are trimmed. The line in the message is the entry
        // index plus 1.
        g.Entry(1).SectionName = c.Name;
        g.Entry(1).Alias = c.Alias;
        try {
            g.CheckWritable(true);
            ADD_FAILURE() << c.Name;
        } catch (const EExpFileError &e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
        TStringList out;
        EXPECT_THROW(g.SaveToStrings(out), EExpFileError);
    }
    EXPECT_TRUE(IsWritableSectionWord("Person employee"));
    EXPECT_FALSE(IsWritableSectionWord(std::string(61, 'a')));
    EXPECT_FALSE(IsWritableSectionWord(""));
    EXPECT_FALSE(IsWritableSectionWord("a]"));
}

TEST(ExpFile, OtherEntriesThatWouldNotReadBackAreRefused)
{
    TExpFile f;
    f.LoadFromStrings(*Lines({"[EXPFILE]", "[X]", "x"}));
    f.Entry(2).Text = std::string(256, 'x');
    EXPECT_THROW(f.CheckWritable(true), EExpFileError);
    f.Entry(2).Text = "a\nb";
    try {
        f.CheckWritable(true);
        ADD_FAILURE();
    } catch (const EExpFileError &e) {
        EXPECT_STREQ(e.what(), "Line 3 holds a line break and cannot be written.");
    }

    // In a DOS file a typographic quote becomes a plain one, which is then doubled; a low comma
    // becomes a comma, which a section name cannot hold.
    TExpFile d;
    d.LoadFromStrings(*Lines({"[EXPFILE, DOS]", "[X]", "say \x93hi\x94"}));
    // The strings were loaded unconverted, so 0x93 and 0x94 are still Windows quotes in memory.
    // Conversion has to come before doubling: in the other order the plain quotes would go out
    // single and end the text early.
    const std::string bytes = SavedBytes(d);
    EXPECT_NE(bytes.find("\"say \"\"hi\"\"\"\r\n"), std::string::npos);
    TExpFile back;
    LoadBytes(back, bytes);
    EXPECT_EQ(back.Entry(2).Text, "say \"hi\"");
    // The literal is split so that B is not read as another hex digit of the escape.
    d.Entry(1).SectionName = "A\x82" "B";
    EXPECT_THROW(d.CheckWritable(true), EExpFileError);
    EXPECT_NO_THROW(d.CheckWritable(false)); // strings are not converted
}

TEST(ExpFile, FilesOnDisk)
{
    TempDir dir;
    const std::string name = dir.File(std::string(90, 'e') + ".exp");
    WriteFile(name, "[EXPFILE, DOS]\r\n[A]\r\n\"caf\x82\", Tag\r\n");
    TExpFile f;
    f.LoadFromFile(name);
    EXPECT_EQ(f.FileName, name); // not cut
    ASSERT_EQ(f.Count(), 3) << name;
    EXPECT_EQ(f.Entry(2).Text, "caf\xE9");

    // The window passes the entry's character-set flags.
    f.LoadFromFile(name, true, false);
    EXPECT_TRUE(f.CharSetWin);
    EXPECT_EQ(f.Entry(0).Text, "[EXPFILE, WIN]");
    EXPECT_EQ(f.Entry(2).Text, "caf\x82");

    const std::string out = dir.File("out.exp");
    f.SaveToFile(out);
    EXPECT_EQ(f.FileName, out);
    EXPECT_EQ(ReadFile(out), "[EXPFILE, WIN]\r\n[A]\r\n\"caf\x82\", Tag\r\n");

    // A save that is refused leaves the old file as it was.
    f.Entry(1).SectionName = "A(B)";
    EXPECT_THROW(f.SaveToFile(dir.File("other.exp")), EExpFileError);
    EXPECT_EQ(f.FileName, out);
    // The target exists this time. The check must run before the file is opened for writing, or
    // the old contents would be gone by the time of the refusal.
    EXPECT_THROW(f.SaveToFile(out), EExpFileError);
    EXPECT_EQ(ReadFile(out), "[EXPFILE, WIN]\r\n[A]\r\n\"caf\x82\", Tag\r\n");

    f.Entry(1).SectionName = "A";
    EXPECT_THROW(f.SaveToFile(dir.File("no/such/dir.exp")), EFCreateError);
    EXPECT_THROW(f.LoadFromFile(dir.File("missing.exp")), EFOpenError);
    // The earlier entries are not kept when opening fails: the object is empty afterwards, so a
    // caller cannot go on with the old file's lines.
    EXPECT_EQ(f.Count(), 0);
    EXPECT_THROW(f.LoadFromFile(dir.File("")), EFOpenError); // the folder itself
}

TEST(ExpFile, TooManyLinesAreRefused)
{
    std::string bytes(static_cast<size_t>(MaxExpFileLines) + 1, '\n');
    TExpFile f;
    try {
        LoadBytes(f, bytes);
        ADD_FAILURE();
    } catch (const EExpFileError &e) {
        EXPECT_EQ(std::string(e.what()), "Too many lines in expression file (line " +
                                             std::to_string(MaxExpFileLines + 1) + ").");
    }
    // The lines up to the limit stay, as they do after a parse error; the one past it is refused
    // without being added.
    EXPECT_EQ(f.Count(), MaxExpFileLines);
}
