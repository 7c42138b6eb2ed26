// Parses arbitrary bytes as an expression file. The parser's own EExpFileError is an accepted
// outcome; any other exception, a crash or a leak is a finding. A file that parsed must write
// without complaint and read back to the same entries (for a DOS file: the same entries as they
// come through the OEM character set), and writing that again must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/strutil.h"
#include "expressions/expfile.h"
#include "platform/stream.h"

namespace {

std::string Fold(const std::string &S, bool Dos)
{
    return Dos ? OemToAnsiStr(AnsiToOemStr(S)) : S;
}

int SectionIndex(const TExpFile &F, const TExpInfo &E)
{
    for (int i = 0; i < F.Count(); ++i)
        if (E.Section == &F.Entry(i))
            return i;
    return -1;
}

void Check(bool Ok)
{
    if (!Ok)
        std::abort();
}

void SameEntries(const TExpFile &A, const TExpFile &B, bool Dos)
{
    Check(A.Count() == B.Count());
    Check(A.HasHeader == B.HasHeader);
    for (int i = 0; i < A.Count(); ++i) {
        const TExpInfo &a = A.Entry(i), &b = B.Entry(i);
        Check(Fold(A.Entries().Strings(i), Dos) == B.Entries().Strings(i));
        Check(Fold(a.Text, Dos) == b.Text);
        Check(Fold(a.SectionName, Dos) == b.SectionName);
        Check(Fold(a.Alias, Dos) == b.Alias);
        Check(a.IsExpression == b.IsExpression && a.Tagged == b.Tagged && a.PC == b.PC && a.PD == b.PD);
        Check(a.Subtype == b.Subtype && a.Derivable == b.Derivable);
        Check(SectionIndex(A, a) == SectionIndex(B, b));
    }
}

std::string Saved(const TExpFile &F)
{
    TMemoryStream s;
    F.SaveToStream(s);
    return std::string(s.Data().begin(), s.Data().end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    // The input is the file itself; how it is loaded follows from its bytes, so that the seeds can
    // be plain expression files.
    unsigned sum = 0;
    for (size_t i = 0; i < Size; ++i)
        sum += Data[i];
    const unsigned mode = sum % 64;
    const bool viaStrings = mode & 1, forceWin = mode & 2, forceDos = mode & 4, dosBefore = mode & 8;
    const std::string bytes(reinterpret_cast<const char *>(Data), Size);

    TExpFile f;
    f.CharSetWin = !dosBefore;
    TStringList lines;
    try {
        if (viaStrings) {
            size_t start = 0;
            for (size_t i = 0; i <= bytes.size(); ++i)
                if (i == bytes.size() || bytes[i] == '\n') {
                    lines.Add(bytes.substr(start, i - start));
                    start = i + 1;
                }
            f.LoadFromStrings(lines, forceWin, forceDos);
        } else {
            TReadOnlyMemoryStream s(bytes.data(), bytes.size());
            f.LoadFromStream(s, forceWin, forceDos);
        }
    } catch (const EExpFileError &) {
        return 0;
    }

    // Tagging never changes what the file is, only which expressions are marked.
    if (mode & 16)
        f.TagAll();
    if (mode & 32)
        f.UntagEntry(0);

    if (viaStrings) {
        TStringList out;
        f.SaveToStrings(out);
        TExpFile g;
        g.CharSetWin = f.CharSetWin;
        g.LoadFromStrings(out);
        SameEntries(f, g, false);
    }

    const bool dos = !f.CharSetWin;
    std::string w1;
    try {
        w1 = Saved(f);
    } catch (const EExpFileError &) {
        // Lines that were never read from a file may hold characters that the OEM set turns into
        // delimiters; such a save is refused. A file's own lines always write.
        if (viaStrings && dos)
            return 0;
        throw;
    }
    TExpFile g;
    g.CharSetWin = f.CharSetWin;
    TReadOnlyMemoryStream s1(w1.data(), w1.size());
    g.LoadFromStream(s1);
    SameEntries(f, g, dos);
    Check(g.CharSetWin == f.CharSetWin);
    Check(Saved(g) == w1);
    return 0;
}
