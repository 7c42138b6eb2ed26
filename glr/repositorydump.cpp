/*
 * Takes a plug-in through one export of the grammar, and gathers what a plug-in says about itself.
 * DumpRepository settles the output file and directory first, then calls the plug-in in a fixed
 * order: INITIALIZE with the table count, a definition and data for the tables as requested,
 * FINISH. Definition and data share one list of visible column indexes, so a tuple's fields line
 * up with the columns announced. ReadTextLines fills the item that LibraryInfoLines later lays
 * out.
 */
#include "glr/repositorydump.h"

#include <array>
#include <cstring>

#include "engine/mdbcolumn.h"
#include "engine/mdbdatabase.h"
#include "engine/mdbrecord.h"
#include "engine/mdbtable.h"
#include "engine/pathutil.h"
#include "engine/services.h"
#include "engine/strutil.h"
#include "glr/implschema.h"

namespace {

// A length-prefixed copy of S, cut to 255 characters.
struct TArg {
    explicit TArg(const std::string &S)
    {
        // The length has to fit the one byte in front: "ABC" becomes 3, 'A', 'B', 'C' and zeros,
        // while 300 characters become 255 and fill the array exactly.
        const std::size_t n = std::min<std::size_t>(S.size(), 255);
        Bytes[0] = static_cast<uint8_t>(n);
        std::memcpy(Bytes.data() + 1, S.data(), n);
    }
    // Points into this object, so it is valid only while the TArg lives; a temporary lasts until
    // the plug-in call it is passed to has returned.
    const uint8_t *Get() const { return Bytes.data(); }
    std::array<uint8_t, 256> Bytes{};
};

} // namespace

void DumpRepository(TMDataBase &Grammar, TDLLRepositoryExportLibrary &Library)
{
    if (Library.RequireFileName()) {
        const TSaveFileRequest request = OutputFileRequest(Library.FileWithExt(), false);
        std::string name;
        if (!ExportDialogs().SaveFile(request, name))
            return;
        name = MakeShortFileName(name, request.DefaultExt);
        // The length is tested first, so an overlong name does not reach the plug-in. Leaving here
        // comes before INITIALIZE, so FINISH is not called either.
        if (name.size() > 255 || Library.SetFileName(name) < 0) {
            UserDialogs().MessageDlg("Cannot create file", mtError, mbOK);
            return;
        }
    }
    if (Library.RequireDirectory()) {
        std::string dir = ExportDialogs().ExportDirectory();
        if (!DirExists(dir))
            dir.clear();
        if (!ExportDialogs().SelectDirectory(dir))
            return;
        if (dir.size() > 255 || Library.SetDirectory(dir) < 0) {
            UserDialogs().MessageDlg("Cannot create directory '" + dir + "'", mtError, mbOK);
            return;
        }
    }

    // Collected before anything is sent, because INITIALIZE needs the final count.
    std::vector<TMTable *> tables;
    for (int16_t i = 0; i < Grammar.TableCount(); ++i)
        if (Grammar.Tables(i)->HasListedColumns())
            tables.push_back(Grammar.Tables(i));
    Library.INITIALIZE(static_cast<int16_t>(tables.size()));
    for (TMTable *table : tables) {
        std::vector<int16_t> visible;
        for (int16_t c = 0; c < table->ColumnCount(); ++c)
            if (table->Columns(c)->Visible)
                visible.push_back(c);
        if (Library.REQUIREMETADATA()) {
            Library.STARTTABLEDEF(TArg(table->Name).Get());
            const TArg character("CHARACTER");
            for (std::size_t k = 0; k < visible.size(); ++k) {
                const TMColumn *column = table->Columns(visible[k]);
                // The last argument is 1 for the last visible column only: visible indexes 0, 2, 5
                // give 0, 0, 1, even if a hidden column 6 follows.
                Library.SETCOLUMN(TArg(column->Name).Get(), character.Get(), column->Size,
                                  k + 1 == visible.size() ? 1 : 0);
            }
            Library.ENDTABLEDEF();
        }
        if (Library.REQUIREDATA()) {
            Library.STARTTABLEDATA(TArg(table->Name).Get(), table->RecordCount());
            for (int16_t r = 0; r < table->RecordCount(); ++r) {
                const TMRecord *record = table->Records(r);
                Library.STARTTUPLEDATA();
                for (std::size_t k = 0; k < visible.size(); ++k)
                    Library.SETFIELDVALUE(TArg(DotsToSpaces(record->GetFieldText(visible[k]))).Get(),
                                          k + 1 == visible.size() ? 1 : 0);
                Library.ENDTUPLEDATA();
            }
            Library.ENDTABLEDATA();
        }
    }
    Library.FINISH();
}

void RunRepositoryExport(TMDataBase &Grammar, const TLibraryInfoRec &Info)
{
    auto library = TDLLRepositoryExportLibrary::Create(Info.Path);
    DumpRepository(Grammar, *library);
}

void ReadTextLines(TInfoWrapper &Item)
{
    // Loading comes before clearing, so a load that throws leaves the old lines in place.
    auto dll = TDLL::Create(Item.Info.Path);
    Item.TextLines.clear();
    for (int16_t i = 0; i < dll->TextLineCount; ++i)
        Item.TextLines.push_back(dll->DllTextLine(i));
}

std::string LibraryInfoTitle(const TInfoWrapper &Item)
{
    return Item.Info.Description + " v" + LibraryVersionText(Item.Info.VersionMajor, Item.Info.VersionMinor);
}

std::vector<std::string> LibraryInfoLines(const TInfoWrapper &Item)
{
    std::vector<std::string> lines;
    if (!Item.Info.ManufacturerName.empty()) {
        lines.push_back("Manufactured by:");
        lines.push_back(Item.Info.ManufacturerName);
    }
    for (const std::string *a :
         {&Item.Info.ManufacturerAddress1, &Item.Info.ManufacturerAddress2, &Item.Info.ManufacturerAddress3})
        if (!a->empty())
            lines.push_back(*a);
    // Added even when nothing precedes it, so the result has at least one line.
    lines.emplace_back();
    lines.insert(lines.end(), Item.TextLines.begin(), Item.TextLines.end());
    return lines;
}
