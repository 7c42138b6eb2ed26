// Plug-in binding: identification of the real plug-ins and of stand-ins that break the rules, the
// scan of a modules folder, the binders with their errors, and unloading after every use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/services.h"
#include "glr/pluginbind.h"

namespace {

const std::string kModules = ORV_MODULES_DIR;
const std::string kFakes = ORV_FAKE_MODULES_DIR;

std::string Module(const std::string &Name) { return kModules + "/" + Name + ".so"; }
std::string Fake(const std::string &Name) { return kFakes + "/" + Name + ".so"; }

// A private folder removed with its contents at the end.
struct TTempDir {
    TTempDir()
    {
        // mkdtemp overwrites the six X characters in place, so the template is held in a writable
        // string; the result is copied into Path before that string goes.
        std::string t = (std::filesystem::temp_directory_path() / "pluginbindXXXXXX").string();
        Path = ::mkdtemp(t.data());
    }
    ~TTempDir() { std::filesystem::remove_all(Path); }
    std::string File(const std::string &Name) const { return Path + "/" + Name; }
    void Copy(const std::string &From, const std::string &Name) const
    {
        std::filesystem::copy_file(From, File(Name));
    }
    // The temporary stream is closed at the end of the statement, so the bytes are written out
    // before the next statement loads the file.
    void Write(const std::string &Name, const std::string &Bytes) const { std::ofstream(File(Name)) << Bytes; }
    std::string Path;
};

// Installs headless dialogs for one scope so that a test can look at what was shown. The global
// pointer goes back to null before the Dialogs member is destroyed, because a destructor body runs
// before the members go; an outer scope's dialogs are not restored.
struct TDialogsScope {
    TDialogsScope() { SetUserDialogs(&Dialogs); }
    ~TDialogsScope() { SetUserDialogs(nullptr); }
    THeadlessDialogs Dialogs;
};

std::vector<std::string> Names(const std::vector<std::unique_ptr<TInfoWrapper>> &Modules)
{
    std::vector<std::string> out;
    for (const auto &m : Modules)
        out.push_back(m->Info.Name);
    return out;
}

struct TRealModule {
    const char *File;
    const char *Name;
    const char *Description;
};

const TRealModule kReal[] = {
    {"PELNIK1", "Borland Interbase SQL 4.x", "Borland Interbase 4.x SQL Script Generator"},
    {"TRAVOSK1", "SQL'92", "SQL'92 DDL code generator"},
    {"ZUMBEL1", "Borland Paradox 5.0", "Borland Paradox 5.0 ObjectPAL code generator"},
    {"RODWINA", "MS-Access 7.0", "Microsoft Access 7.0 visual basic code generator"},
    {"RODWINB", "MS-Access 2.0", "Microsoft Access 2.0 visual basic code generator"},
    {"FELTRAM", "Borland dBase 5.0 (Win)", "Borland dBase 5.0 (Win) code generator"},
    {"KOMDRA1", "Default Application v1.0", "Morrelt Software Default Application Generator"},
};

} // namespace

TEST(PluginBindIdentify, EveryRealPluginIdentifiesItselfAndIsUnloadedAgain)
{
    for (const TRealModule &m : kReal) {
        SCOPED_TRACE(m.File);
        const std::string path = Module(m.File);
        // A new record per plug-in, so a field left unset cannot pass with the previous plug-in's
        // value.
        TLibraryInfoRec info;
        ASSERT_TRUE(IdentifyModule(path, info));
        EXPECT_EQ(info.Identification, "Tarvek RIRAREZE");
        EXPECT_EQ(info.InterfaceVersion, 1);
        EXPECT_EQ(info.Name, m.Name);
        EXPECT_EQ(info.Description, m.Description);
        EXPECT_EQ(info.Path, path);
        EXPECT_EQ(info.Kind, 1);
        EXPECT_EQ(info.VersionMajor, 1);
        EXPECT_EQ(info.VersionMinor, 0);
        EXPECT_EQ(info.VersionText, "1.0");
        // Identification has to load the library to call it, so this shows that the load was
        // undone once the record was filled.
        EXPECT_FALSE(TDynLib::IsLoaded(path));
    }
}

TEST(PluginBindIdentify, RefusedLibrariesAndTheLinkError)
{
    TLibraryInfoRec info;
    // Identification differing only in letter case, or another interface version.
    EXPECT_FALSE(IdentifyModule(Fake("fake_lowercase"), info));
    // A refusal still leaves the values read in the record, which shows that it came from the
    // letter case and not from a failed load.
    EXPECT_EQ(info.Identification, "tarvek rirareze");
    EXPECT_FALSE(IdentifyModule(Fake("fake_version2"), info));
    EXPECT_EQ(info.InterfaceVersion, 2);
    // Not loadable: a missing file, a file that is no library, a bare name.
    TTempDir dir;
    dir.Write("junk.so", "not a library");
    EXPECT_FALSE(IdentifyModule(dir.File("missing.so"), info));
    EXPECT_FALSE(IdentifyModule(dir.File("junk.so"), info));
    // TRAVOSK1.so is the file name of a real plug-in, but without its folder it is not found; Path
    // still takes the name as passed.
    EXPECT_FALSE(IdentifyModule("TRAVOSK1.so", info));
    EXPECT_EQ(info.Path, "TRAVOSK1.so");
    // A library without DLLINFO.
    try {
        // A missing export raises instead of returning false, and the check after the handler
        // shows that the library is unloaded on that way out too.
        IdentifyModule(Fake("fake_nodllinfo"), info);
        FAIL() << "no link error";
    } catch (const ELibraryLinkError &e) {
        EXPECT_STREQ(e.what(), "Error linking method 'DLLINFO'!");
    }
    EXPECT_FALSE(TDynLib::IsLoaded(Fake("fake_nodllinfo")));
    // The stand-in's own values come through as read.
    ASSERT_TRUE(IdentifyModule(Fake("fake_alpha"), info));
    EXPECT_EQ(info.ManufacturerName, "Fake Maker");
    EXPECT_EQ(info.ManufacturerAddress1, "Street 1");
    EXPECT_EQ(info.ManufacturerAddress2, "");
    EXPECT_EQ(info.ManufacturerAddress3, "Town");
    EXPECT_EQ(info.VersionText, "3.14");
}

TEST(PluginBindIdentify, VersionTextIsCutToTenCharacters)
{
    EXPECT_EQ(LibraryVersionText(1, 0), "1.0");
    // The full text 32767.32767 has eleven characters, so the last 7 is cut off.
    EXPECT_EQ(LibraryVersionText(32767, 32767), "32767.3276");
    EXPECT_EQ(LibraryVersionText(-1, 5), "-1.5");
}

TEST(PluginBindScan, TheModulesFolderListsTheSevenPluginsSortedByName)
{
    TDialogsScope d;
    int calls = 0;
    auto modules = ScanModules(kModules, [&](const std::vector<std::unique_ptr<TInfoWrapper>> &List) {
        ++calls;
        // The callback runs after each module is added, so the list has one entry at the first
        // call and seven at the last.
        EXPECT_EQ(static_cast<int>(List.size()), calls);
    });
    EXPECT_EQ(Names(modules), (std::vector<std::string>{"Borland dBase 5.0 (Win)", "Borland Interbase SQL 4.x",
                                                        "Borland Paradox 5.0", "Default Application v1.0",
                                                        "MS-Access 2.0", "MS-Access 7.0", "SQL'92"}));
    EXPECT_EQ(calls, 7);
    EXPECT_EQ(ModulesHeaderText(static_cast<int>(modules.size())), "Modules (7)");
    EXPECT_TRUE(d.Dialogs.Shown.empty());
    for (const auto &m : modules) {
        EXPECT_TRUE(m->TextLines.empty());
        EXPECT_FALSE(TDynLib::IsLoaded(m->Info.Path));
    }
}

TEST(PluginBindScan, BrokenFilesAreSkippedOrReportedAndTheScanGoesOn)
{
    TDialogsScope d;
    TTempDir dir;
    // Scanned in file-name order: the broken library comes first and must not hide the others.
    dir.Copy(Fake("fake_nodllinfo"), "a_broken.so");
    // A file that does not load is passed over without a message, unlike the missing export in
    // a_broken.so, so only one dialog is expected below.
    dir.Write("b_junk.so", "not a library");
    dir.Copy(Fake("fake_alpha"), "c_alpha.so");
    // The upper-case extension counts as a module name too, so this file has to turn up in the
    // result.
    dir.Copy(Fake("fake_alpha2"), "d_alpha.SO");
    dir.Copy(Fake("fake_lowercase"), "e_lower.so");
    dir.Copy(Fake("fake_version2"), "f_v2.so");
    dir.Copy(Module("TRAVOSK1"), "g_travosk.so");
    dir.Copy(Module("TRAVOSK1"), "h_travosk.txt"); // not a module file name
    // A folder whose name ends in .so must not be taken for a module.
    std::filesystem::create_directory(dir.File("i_dir.so"));

    auto modules = ScanModules(dir.Path);
    // "alpha" and "Alpha" compare equal and keep the order found.
    EXPECT_EQ(Names(modules), (std::vector<std::string>{"alpha", "Alpha", "SQL'92"}));
    // c_alpha.so is scanned before d_alpha.SO, so with equal names it stays first; a sort that is
    // not stable could swap them.
    EXPECT_EQ(modules[0]->Info.Path, dir.File("c_alpha.so"));
    EXPECT_EQ(modules[1]->Info.Kind, 2);
    ASSERT_EQ(d.Dialogs.Shown.size(), 1u);
    EXPECT_EQ(d.Dialogs.Shown[0].Text, "Error linking method 'DLLINFO'!");
    EXPECT_EQ(d.Dialogs.Shown[0].Type, mtError);
    EXPECT_EQ(d.Dialogs.Shown[0].Buttons, mbOK);
}

TEST(PluginBindScan, EmptyOrMissingFolderFindsNone)
{
    TDialogsScope d;
    TTempDir dir;
    EXPECT_TRUE(ScanModules(dir.Path).empty());
    // A missing folder gives an empty list like an empty one, not an exception.
    EXPECT_TRUE(ScanModules(dir.File("nothing")).empty());
    EXPECT_EQ(ModulesHeaderText(0), "Modules (none found)");
    EXPECT_EQ(ModulesHeaderText(1), "Modules (1)");
}

TEST(PluginBindScan, ModulesFolderIsBesideTheProgram)
{
    const std::string dir = ModulesDirectory();
    EXPECT_EQ(dir.front(), '/');
    EXPECT_TRUE(dir.ends_with("/MODULES/"));
}

TEST(PluginBindDLL, PlainBinderReadsTheDescriptionAndUnloads)
{
    const std::string path = Module("TRAVOSK1");
    {
        // The inner block ends the life of dll, so the check after it sees the library released by
        // the destructor.
        auto dll = TDLL::Create(path);
        EXPECT_TRUE(TDynLib::IsLoaded(path));
        EXPECT_EQ(dll->Path, path);
        EXPECT_EQ(dll->Name, "SQL'92");
        EXPECT_EQ(dll->Description, "SQL'92 DDL code generator");
        EXPECT_EQ(dll->Kind, 1);
        EXPECT_EQ(dll->VersionText(), "1.0");
        EXPECT_EQ(dll->TextLineCount, 2);
        // With two text lines the valid numbers are 0 and 1, so -1 and 2 test just outside both
        // ends.
        EXPECT_EQ(dll->DllTextLine(-1), "ILLEGAL LINE NR");
        EXPECT_EQ(dll->DllTextLine(2), "ILLEGAL LINE NR");
        EXPECT_TRUE(dll->RequireFileName());
        EXPECT_FALSE(dll->RequireDirectory());
        EXPECT_EQ(dll->FileWithExt(), "SQL");
        EXPECT_NE(dll->BindProc("CREATETABLE"), nullptr);
        try {
            dll->BindProc("NOSUCHEXPORT");
            FAIL() << "no link error";
        } catch (const ELibraryLinkError &e) {
            EXPECT_STREQ(e.what(), "Error linking method 'NOSUCHEXPORT'!");
        }
    }
    EXPECT_FALSE(TDynLib::IsLoaded(path));
}

TEST(PluginBindDLL, RelationalBinderTalksToAFreshlyLoadedPlugin)
{
    const std::string path = Module("TRAVOSK1");
    // The second run must get domain 0 and table 1 again. Had the library stayed loaded after the
    // first run, its counters could have carried on and given other numbers.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto lib = TDLLRelationalExportLibrary::Create(path);
        // A fresh core: the first domain is 0, the first table 1.
        EXPECT_EQ(lib->CreateDomain("Name", "VARCHAR", 20, 0), 0);
        EXPECT_EQ(lib->CreateTable("PERSON"), 1);
        EXPECT_EQ(lib->AddColumn(1, "NAME", "Name", true, 0), 1);
        // Table 9 was never created, so the plug-in answers with an error code in place of a
        // column number.
        EXPECT_EQ(lib->AddColumn(9, "X", "Name", true, 1), plugins::prTableUnknown);
        EXPECT_EQ(lib->AddKey(1, true), 1);
        EXPECT_TRUE(lib->IGNeedsToBeLexicalised());
        EXPECT_EQ(lib->SpawnWhenReady(), "NOTEPAD.EXE");
        EXPECT_EQ(lib->NrLogLines(), 0);
        EXPECT_EQ(lib->LogLine(0), "ILLEGAL LINE NR");
        std::string type = "char";
        int16_t length = 12, decimals = 3;
        // The arguments are both input and output: char with length 12 and 3 decimals comes back
        // as VARCHAR with 12 and 0.
        lib->ConvertDataType(type, length, decimals);
        EXPECT_EQ(type, "VARCHAR");
        EXPECT_EQ(length, 12);
        EXPECT_EQ(decimals, 0);
        std::string name;
        int16_t a, b, c, e;
        lib->GetDataType(0, name, a, b, c, e);
        EXPECT_EQ(name, "VARCHAR");
        EXPECT_EQ(b, 32765);
    }
    EXPECT_FALSE(TDynLib::IsLoaded(path));
}

TEST(PluginBindDLL, LoadAndLinkErrorsLeaveNothingLoaded)
{
    // One expected failure; Kind picks the binder and Link says which of the two exception types
    // must arrive.
    struct TCase {
        std::string Path;
        int Kind; // 0 plain, 1 relational, 2 repository
        std::string Message;
        bool Link;
    };
    const std::string missing = kFakes + "/missing.so";
    const std::vector<TCase> cases = {
        {missing, 0, "Error loading DLL called '" + missing + "'!", false},
        {"TRAVOSK1.so", 1, "Error loading DLL called 'TRAVOSK1.so'!", false},
        {Fake("fake_nodllinfo"), 0, "Error linking method 'DLLINFO'!", true},
        {Fake("fake_nologline"), 1, "Error linking method 'LOGLINE'!", true},
        {Fake("fake_alpha2"), 1, "Error linking method 'CREATETABLE'!", true},
        {Module("TRAVOSK1"), 2, "Error linking method 'REQUIREMETADATA'!", true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Path);
        try {
            if (c.Kind == 0)
                TDLL::Create(c.Path);
            else if (c.Kind == 1)
                TDLLRelationalExportLibrary::Create(c.Path);
            else
                TDLLRepositoryExportLibrary::Create(c.Path);
            FAIL() << "no exception";
        } catch (const ELibraryLinkError &e) {
            EXPECT_TRUE(c.Link);
            EXPECT_EQ(e.what(), c.Message);
        } catch (const ELibraryLoadError &e) {
            EXPECT_FALSE(c.Link);
            EXPECT_EQ(e.what(), c.Message);
        }
        // In the link cases the library was already loaded when binding failed, so the binder has
        // to unload it before the exception leaves.
        EXPECT_FALSE(TDynLib::IsLoaded(c.Path));
    }
}
