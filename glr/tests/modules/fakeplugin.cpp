// A stand-in plug-in for the binding tests, built in variants by compile definitions:
//   FAKE_NAME, FAKE_IDENT, FAKE_VERSION, FAKE_KIND, FAKE_MAJOR, FAKE_MINOR  identification values
//   FAKE_NO_DLLINFO    the identification export DLLINFO is missing
//   FAKE_NO_LOGLINE    every relational export but LOGLINE
//   FAKE_RELATIONAL    the relational exports, recording every schema call as a log line
//   FAKE_DIRECTORY     asks for a directory instead of a file; one whose name ends in "refused" is
//                      refused
//   FAKE_REPOSITORY    the repository exports, writing every call to the file set by SETFILENAME
//                      when FINISH is called
#include <cstdint>
#include <cstring>

#ifndef FAKE_NAME
#define FAKE_NAME "Fake"
#endif
#ifndef FAKE_IDENT
#define FAKE_IDENT "Tarvek RIRAREZE"
#endif
#ifndef FAKE_VERSION
#define FAKE_VERSION 1
#endif
#ifndef FAKE_KIND
#define FAKE_KIND 1
#endif
#ifndef FAKE_MAJOR
#define FAKE_MAJOR 3
#endif
#ifndef FAKE_MINOR
#define FAKE_MINOR 14
#endif

// C linkage keeps the plain upper-case name in the symbol table, so a lookup by name finds it. The
// visibility attribute keeps the symbol exported even when the build hides symbols by default.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Writes a length-prefixed string with no terminating zero: "Fake" becomes the byte 4 followed by
// its four letters. Text longer than Max is cut, so Out needs Max + 1 bytes. Max must stay within
// 0 to 255, since the length has to fit in one byte.
void Put(uint8_t *Out, const char *S, int Max = 255)
{
    std::size_t n = std::strlen(S);
    if (n > static_cast<std::size_t>(Max))
        n = static_cast<std::size_t>(Max);
    Out[0] = static_cast<uint8_t>(n);
    std::memcpy(Out + 1, S, n);
}
} // namespace

EXPORT void IDENTIFICATION(uint8_t *Out) { Put(Out, FAKE_IDENT); }
EXPORT int16_t INTERFACEVERSION() { return FAKE_VERSION; }
EXPORT void MANUFACTURERNAME(uint8_t *Out) { Put(Out, "Fake Maker"); }
EXPORT void MANUFACTURERADDRESS1(uint8_t *Out) { Put(Out, "Street 1"); }
EXPORT void MANUFACTURERADDRESS2(uint8_t *Out) { Put(Out, ""); }
EXPORT void MANUFACTURERADDRESS3(uint8_t *Out) { Put(Out, "Town"); }
#ifndef FAKE_NO_DLLINFO
// The caller's maximum lengths bound both strings through Put. The four numbers are written
// without a null check, so each pointer must be valid.
EXPORT void DLLINFO(uint8_t *Name, int16_t NameMax, uint8_t *Description, int16_t DescriptionMax, int16_t *Major,
                    int16_t *Minor, int16_t *Kind, int16_t *TextLines)
{
    Put(Name, FAKE_NAME, NameMax);
    Put(Description, "Fake plug-in", DescriptionMax);
    *Major = FAKE_MAJOR;
    *Minor = FAKE_MINOR;
    *Kind = FAKE_KIND;
    *TextLines = 1;
}
#endif
// Index counts from 0, which agrees with the single text line that DLLINFO reports.
EXPORT void DLLTEXTLINE(uint8_t *Out, int16_t Index) { Put(Out, Index == 0 ? "Line one" : "ILLEGAL LINE NR"); }
#ifdef FAKE_DIRECTORY
EXPORT uint8_t REQUIREFILENAME() { return 0; }
EXPORT uint8_t REQUIREDIRECTORY() { return 1; }
#else
EXPORT uint8_t REQUIREFILENAME() { return 1; }
EXPORT uint8_t REQUIREDIRECTORY() { return 0; }
#endif
EXPORT void FILEWITHEXT(uint8_t *Out) { Put(Out, "TXT"); }

#if defined(FAKE_RELATIONAL) || defined(FAKE_NO_LOGLINE)
// The relational exports record every schema call as a log line: bytes below 32 and from 127 up
// are written as \xx in hex. A table named "Broken" is refused (-30).
#include <string>
#include <vector>

namespace {
std::vector<std::string> Calls;
// Tables, Columns and Keys are incremented before being returned, so their numbers start at 1.
// ForeignKeys and Domains are incremented afterwards, so theirs start at 0.
int16_t Tables = 0, Columns = 0, Keys = 0, ForeignKeys = 0, Domains = 0;

// Turns a length-prefixed string into printable text. The backslash is escaped too, so a literal
// one can't be mistaken for the start of an escape. Byte 0xE9 gives \E9: the high half, 14, picks
// E and the low half picks 9. A backslash gives \5C.
std::string S(const uint8_t *P)
{
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    for (int i = 1; i <= P[0]; ++i) {
        const uint8_t c = P[i];
        if (c < 32 || c >= 127 || c == '\\') {
            out += '\\';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
// Taking an int makes the uint8_t flags print as digits instead of characters.
std::string N(int V) { return std::to_string(V); }
void Rec(const std::string &Line) { Calls.push_back(Line); }
} // namespace

EXPORT int16_t CREATETABLE(const uint8_t *Name)
{
    // The call is logged before the outcome is decided, so a refused table still appears in the
    // log.
    Rec("CREATETABLE " + S(Name));
    // A refused table uses up a number as well: if "Broken" comes second, the caller gets -30 and
    // the next table gets 3.
    ++Tables;
    // Column and key numbers restart for each table. They follow the table created last, not the T
    // passed to ADDCOLUMN or ADDKEY.
    Columns = Keys = 0;
    return S(Name) == "Broken" ? -30 : Tables;
}
EXPORT int16_t ADDCOLUMN(int16_t T, const uint8_t *Name, const uint8_t *Domain, uint8_t Mandatory, int16_t Position)
{
    Rec("ADDCOLUMN " + N(T) + " " + S(Name) + " " + S(Domain) + " " + N(Mandatory) + " " + N(Position));
    // A negative table number, such as the -30 from CREATETABLE, yields -11. The increment is then
    // skipped, so no column number is lost.
    return T < 0 ? -11 : ++Columns;
}
EXPORT int16_t ADDCOLUMNPOPULATION(int16_t T, int16_t C, const uint8_t *Value)
{
    Rec("POP " + N(T) + " " + N(C) + " " + S(Value));
    return T < 0 ? -11 : 0;
}
EXPORT int16_t ADDEXPTYPE(int16_t T, const uint8_t *Text)
{
    Rec("ADDEXPTYPE " + N(T) + " " + S(Text));
    return T < 0 ? -11 : 0;
}
EXPORT int16_t CREATEDOMAIN(const uint8_t *Name, const uint8_t *Type, int16_t Length, int16_t Scale)
{
    Rec("CREATEDOMAIN " + S(Name) + " " + S(Type) + " " + N(Length) + " " + N(Scale));
    return Domains++;
}
EXPORT int16_t ADDVALUECONSTRAINTVALUE(const uint8_t *Domain, const uint8_t *Value)
{
    Rec("VALUE " + S(Domain) + " " + S(Value));
    return 0;
}
EXPORT int16_t ADDKEY(int16_t T, uint8_t Primary)
{
    Rec("ADDKEY " + N(T) + " " + N(Primary));
    return T < 0 ? -11 : ++Keys;
}
EXPORT int16_t ADDKEYCOLUMN(int16_t T, int16_t K, const uint8_t *Name)
{
    Rec("ADDKEYCOLUMN " + N(T) + " " + N(K) + " " + S(Name));
    return 0;
}
EXPORT int16_t CREATEFOREIGNKEY(const uint8_t *Table, const uint8_t *Ref, uint8_t SubsetOnly)
{
    Rec("CREATEFOREIGNKEY " + S(Table) + " " + S(Ref) + " " + N(SubsetOnly));
    return ForeignKeys++;
}
EXPORT int16_t ADDFOREIGNKEYCOLUMNFROMTABLE(int16_t F, const uint8_t *Name)
{
    Rec("FKFROM " + N(F) + " " + S(Name));
    return 0;
}
EXPORT int16_t ADDFOREIGNKEYCOLUMNFROMREFTABLE(int16_t F, const uint8_t *Name)
{
    Rec("FKTO " + N(F) + " " + S(Name));
    return 0;
}
// These three accept the call and return 0 without adding a log line, so a test can't see them in
// the log.
EXPORT int16_t CREATEEXCLUSION(const uint8_t *, const uint8_t *) { return 0; }
EXPORT int16_t ADDCOLUMNFROMTABLE(int16_t, const uint8_t *) { return 0; }
EXPORT int16_t ADDCOLUMNFROMEXCLUDETABLE(int16_t, const uint8_t *) { return 0; }
EXPORT int16_t GENERATEDATABASE()
{
    Rec("GENERATEDATABASE");
    return 0;
}
EXPORT void SPAWNWHENREADY(uint8_t *Out) { Put(Out, "VIEWER"); }
EXPORT void DOMAINPREFIX(uint8_t *Out) { Put(Out, ""); }
EXPORT uint8_t ALLUNDERSCORED() { return 0; }
EXPORT uint8_t ALLUPCASED() { return 0; }
EXPORT uint8_t MAYCHANGEDOMAINPREFIX() { return 0; }
EXPORT uint8_t MAYCHANGEALLUNDERSCORED() { return 0; }
EXPORT uint8_t MAYCHANGEALLUPCASED() { return 0; }
EXPORT int16_t GETNRDATATYPES() { return 1; }
// The type index is ignored: GETNRDATATYPES reports one type, and any index gets the same answer.
EXPORT int16_t GETDATATYPE(int16_t, uint8_t *Name, int16_t NameMax, int16_t *a, int16_t *b, int16_t *c, int16_t *d)
{
    Put(Name, "TEXT", NameMax);
    *a = *b = *c = *d = 0;
    return 0;
}
// Returns 0 and leaves its arguments untouched, so the caller's values stay as they were.
EXPORT int16_t CONVERTDATATYPE(uint8_t *, int16_t, int16_t *, int16_t *) { return 0; }
EXPORT int16_t SETDATABASENAME(const uint8_t *Name)
{
    Rec("SETDATABASENAME " + S(Name));
    return 0;
}
EXPORT int16_t SETFILENAME(const uint8_t *Name)
{
    Rec("SETFILENAME " + S(Name));
    return 0;
}
EXPORT int16_t SETDIRECTORY(const uint8_t *Name)
{
    Rec("SETDIRECTORY " + S(Name));
    // The test runs on the escaped text, which is harmless because "refused" has no character that
    // gets escaped. The call has already been logged by then.
    return S(Name).ends_with("refused") ? -1 : 0;
}
EXPORT uint8_t IGNEEDSTOBELEXICALISED() { return 0; }
EXPORT int16_t NRLOGLINES() { return static_cast<int16_t>(Calls.size()); }
#ifndef FAKE_NO_LOGLINE
EXPORT void LOGLINE(uint8_t *Out, int16_t Index)
{
    // Valid indexes run from 0 to NRLOGLINES() - 1. With three lines, index 3 gets the error text
    // instead of reading past the vector.
    if (Index < 0 || Index >= static_cast<int16_t>(Calls.size()))
        Put(Out, "ILLEGAL LINE NR");
    else
        Put(Out, Calls[Index].c_str());
}
#endif
#elif defined(FAKE_REPOSITORY)
#include <cstdio>
#include <string>
#include <vector>

namespace {
std::vector<std::string> Calls;
std::string FileName;
// Copies the bytes unescaped, taking the length from the first byte.
std::string S(const uint8_t *P) { return std::string(reinterpret_cast<const char *>(P + 1), P[0]); }
// The leading space is part of the suffix, so callers append it directly, as in "SETFIELDVALUE abc
// last".
std::string B(uint8_t V) { return V ? " last" : ""; }
} // namespace

EXPORT int16_t SETFILENAME(const uint8_t *Name)
{
    // Only remembers the name; nothing is opened or logged here. It must be called before FINISH,
    // and a later call replaces the name.
    FileName = S(Name);
    return 0;
}
EXPORT int16_t SETDIRECTORY(const uint8_t *) { return 0; }
EXPORT uint8_t REQUIREMETADATA() { return 1; }
EXPORT void INITIALIZE(int16_t Count) { Calls.push_back("INITIALIZE " + std::to_string(Count)); }
EXPORT void STARTTABLEDEF(const uint8_t *Name) { Calls.push_back("STARTTABLEDEF " + S(Name)); }
EXPORT void SETCOLUMN(const uint8_t *Name, const uint8_t *Type, int16_t Width, uint8_t IsLast)
{
    Calls.push_back("SETCOLUMN " + S(Name) + " " + S(Type) + " " + std::to_string(Width) + B(IsLast));
}
EXPORT void ENDTABLEDEF() { Calls.push_back("ENDTABLEDEF"); }
EXPORT uint8_t REQUIREDATA() { return 1; }
EXPORT void STARTTABLEDATA(const uint8_t *Name, int16_t Count)
{
    Calls.push_back("STARTTABLEDATA " + S(Name) + " " + std::to_string(Count));
}
EXPORT void STARTTUPLEDATA() { Calls.push_back("STARTTUPLEDATA"); }
EXPORT void SETFIELDVALUE(const uint8_t *Text, uint8_t IsLast) { Calls.push_back("SETFIELDVALUE " + S(Text) + B(IsLast)); }
EXPORT void ENDTUPLEDATA() { Calls.push_back("ENDTUPLEDATA"); }
EXPORT void ENDTABLEDATA() { Calls.push_back("ENDTABLEDATA"); }
EXPORT void FINISH()
{
    // Added before writing, so the file's last line shows that FINISH was reached.
    Calls.push_back("FINISH");
    // Mode "wb" replaces an earlier file and keeps line ends as plain \n. If opening fails,
    // nothing is written and the caller isn't told. Calls is not cleared, so a second FINISH
    // writes the whole list again.
    if (std::FILE *f = std::fopen(FileName.c_str(), "wb")) {
        for (const std::string &c : Calls)
            std::fprintf(f, "%s\n", c.c_str());
        std::fclose(f);
    }
}
#else
// With neither the relational nor the repository exports, both setters still exist and accept any
// name.
EXPORT int16_t SETFILENAME(const uint8_t *) { return 0; }
EXPORT int16_t SETDIRECTORY(const uint8_t *) { return 0; }
#endif
