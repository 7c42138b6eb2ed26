/*
 * Takes a grammar object from creation through storing, loading, validating, editing and undoing,
 * and checks what each step leaves behind. Helpers turn a grammar into a byte string and back, so
 * a test can cut or alter single bytes and watch how LoadGrammar reacts. Two global objects matter
 * throughout: EditorLocker, whose read-only state follows a mark in the grammar's registry table,
 * and DatabaseStation, which sends out codes when a grammar appears, goes away or locks the
 * editors. The fixture therefore resets the lock and pins the clock around each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/fileheader.h"
#include "engine/mdbexcept.h"
#include "engine/mdbgeneric.h"
#include "engine/radio.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"
#include "platform/stream.h"

namespace {

// A constant time, so anything taken from the clock while a grammar is built comes out the same on
// each run; the byte comparison with the golden file needs that.
TDateTime FixedClock() { return EncodeDateTime(2026, 12, 21, 12, 0, 0); }

class IGDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        // SetNowClock hands back the clock it replaces, which TearDown must put back because the
        // clock setting outlives this fixture.
        previousClock_ = SetNowClock(&FixedClock);
        EditorLocker->ClearReadOnly();
    }
    void TearDown() override
    {
        SetNowClock(previousClock_);
        // The locker is shared by the whole process, so a test that ends with read-only editors
        // would otherwise pass that state on to the next one.
        EditorLocker->ClearReadOnly();
    }
    TNowClock previousClock_ = nullptr;
};

// Builds the string from iterators rather than from a C string, so the zero bytes in the stored
// form are kept.
std::string Bytes(TMG &G)
{
    TMemoryStream s;
    G.Store(s, false);
    return std::string(s.Data().begin(), s.Data().end());
}

// Exceptions from LoadGrammar pass straight through; the tests on damaged data rely on that. The
// caller owns the grammar returned.
std::unique_ptr<TMG> FromBytes(const std::string &Bytes)
{
    TReadOnlyMemoryStream s(Bytes.data(), Bytes.size());
    return TMG::LoadGrammar(s);
}

// Joins the registry rows in table order as name=value; so one comparison covers names, values and
// order.
std::string RegistryText(TMG &G)
{
    std::string s;
    for (int16_t i = 0; i < G.Tables(igRegistry)->RecordCount(); ++i) {
        auto *e = static_cast<TIntRegistryEntry *>(G.Tables(igRegistry)->Records(i));
        s += e->EntryName + "=" + e->EntryValue + ";";
    }
    return s;
}

// Collects the station's codes in the order they arrive. It registers under its own address, so
// Detach has to run before the object goes out of scope, or the station would keep a callback into
// dead memory.
struct Listener {
    std::vector<int16_t> Codes;
    void Attach()
    {
        DatabaseStation->AddListener(this, [this](TRadioStation &, int16_t &Msg, void *) { Codes.push_back(Msg); });
    }
    void Detach() { DatabaseStation->RemoveListener(this); }
};

TEST_F(IGDatabaseTest, NewGrammarHasItsTablesFlagsAndRegistryDefaults)
{
    // The argument is not the new state: SetReadOnly(false) still makes the editors read-only, and
    // ClearReadOnly ends it. The IsReadOnly check further down thus shows that Create lifts a
    // state left by an earlier grammar.
    EditorLocker->SetReadOnly(false); // a previous grammar was read-only
    std::unique_ptr<TMG> g = TMG::Create();
    // Stops the test on a wrong count, because the loop below indexes tables 0 to 16.
    ASSERT_EQ(g->TableCount(), 17);
    const char *names[] = {"OTFT", "Role", "Expression", "Expression Part", "Substitution", "Population", "UC",
                           "UC for Role(s)", "TC", "TC for Role(s)", "SC", "SC for Roles", "VC", "VC Value(s)",
                           "Open Expression Table", "Expression Cache Table", "Registry Table"};
    for (int16_t k = 0; k < 17; ++k) {
        TMTable *t = g->Tables(k);
        EXPECT_EQ(t->Number, k);
        EXPECT_EQ(t->Name, names[k]);
        int16_t tableId = 0, recordId = 0;
        ASSERT_TRUE(ClassTypes->IdOf(t->ClassType(), tableId));
        ASSERT_TRUE(ClassTypes->IdOf(t->RecordClass, recordId));
        // Class ids run in pairs, the record id even and its table id one higher: table 0 has
        // 21002 and 21003, table 16 has 21034 and 21035. Stored files contain these ids, so
        // renumbering would break loading.
        EXPECT_EQ(tableId, 21003 + 2 * k);
        EXPECT_EQ(recordId, 21002 + 2 * k);
        // Tables 14 to 16 are silent, only 15 skips undo, and 14 and 15 are transient. The
        // registry is silent but not transient, so its rows are stored.
        EXPECT_EQ(t->Silent, k >= 14) << k;
        EXPECT_EQ(t->NoUndo, k == 15) << k;
        EXPECT_EQ(t->Transient, k == 14 || k == 15) << k;
        // Table 16 is left out because a new registry already holds its three default entries.
        if (k < 16)
            EXPECT_EQ(t->RecordCount(), 0) << k;
    }
    // The named members are typed pointers to the same tables as the numbered list, not separate
    // tables.
    EXPECT_EQ(static_cast<TMTable *>(g->OFTypes), g->Tables(0));
    EXPECT_EQ(static_cast<TMTable *>(g->Registry), g->Tables(16));
    EXPECT_EQ(RegistryText(*g), "Main_GLRTouched=No;Main_OFTypesSyncLink=0;Main_RolesSyncLink=0;");
    EXPECT_FALSE(g->Modified);
    EXPECT_FALSE(g->IsGLRTouched());
    EXPECT_FALSE(EditorLocker->IsReadOnly());
    EXPECT_EQ(g->Header->FileKind, 1);
    EXPECT_EQ(g->Header->Name, "<New IG>");
    EXPECT_EQ(g->Header->ExcludeOptionalRoles, 1);
    EXPECT_TRUE(g->NotificationsOn);
}

// The expected bytes come from make_ig.py, which computes them from the file format.
TEST_F(IGDatabaseTest, NewGrammarFileMatchesTheGoldenFile)
{
    std::ifstream in(std::string(ORV_TESTDATA_DIR) + "/new_grammar.ig", std::ios::binary);
    ASSERT_TRUE(in) << "new_grammar.ig";
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<TMG> g = TMG::Create();
    // Emptied so that the bytes do not depend on the author Create may have filled in.
    g->Header->Author.clear();
    const std::string written = Bytes(*g);
    // Equal sizes are required first because the loop uses one index for both strings.
    ASSERT_EQ(written.size(), golden.size());
    for (size_t i = 0; i < golden.size(); ++i)
        if (written[i] != golden[i]) {
            ADD_FAILURE() << "first difference at offset " << i;
            // One offset is enough to find the fault; later bytes would only flood the output.
            break;
        }
    EXPECT_NO_THROW(FromBytes(golden));
}

TEST_F(IGDatabaseTest, CreatingAndDestroyingAnnounceTheGrammar)
{
    Listener l;
    l.Attach();
    {
        // The inner scope destroys the grammar while the listener is still attached, so the
        // deactivation code is caught.
        std::unique_ptr<TMG> g = TMG::Create();
        ASSERT_FALSE(l.Codes.empty());
        EXPECT_EQ(l.Codes.back(), rmDatabaseActivated);
        // Drops the codes sent during creation, so the final comparison sees only what destruction
        // sent.
        l.Codes.clear();
    }
    l.Detach();
    EXPECT_EQ(l.Codes, std::vector<int16_t>{rmDatabaseDeactivated});
}

TEST_F(IGDatabaseTest, StoreAndLoadKeepEverythingButTheWorkTables)
{
    std::unique_ptr<TMG> g = BuildSampleGrammar();
    {
        // Both work tables get a row first; otherwise finding them empty after loading would prove
        // nothing.
        std::unique_ptr<TMRecord> r = g->Tables(igOpenExps)->NewRecord();
        static_cast<TIntOpenExpPart &>(*r).RecordNo = 1;
        g->Tables(igOpenExps)->InsertOwned(r);
        std::unique_ptr<TMRecord> c = g->Tables(igExpCacheItems)->NewRecord();
        static_cast<TIntExpCacheItem &>(*c).SetValues(1, 0, 1);
        g->Tables(igExpCacheItems)->InsertOwned(c);
    }
    const std::string first = Bytes(*g);
    EXPECT_FALSE(g->Modified);

    std::unique_ptr<TMG> loaded = FromBytes(first);
    for (int16_t k = 0; k < 17; ++k) {
        // Only the open expressions and the expression cache are expected to come back empty; the
        // other fifteen tables keep their record counts.
        const int16_t expected = (k == igOpenExps || k == igExpCacheItems) ? 0 : g->Tables(k)->RecordCount();
        EXPECT_EQ(loaded->Tables(k)->RecordCount(), expected) << k;
        EXPECT_EQ(loaded->Tables(k)->IndexCount(), g->Tables(k)->IndexCount()) << k;
        EXPECT_EQ(loaded->Tables(k)->Silent, g->Tables(k)->Silent) << k;
        EXPECT_EQ(loaded->Tables(k)->ClassType(), g->Tables(k)->ClassType()) << k;
        for (int16_t i = 0; i < loaded->Tables(k)->RecordCount(); ++i)
            EXPECT_EQ(loaded->Tables(k)->Records(i)->ClassType(), g->Tables(k)->RecordClass);
    }
    EXPECT_EQ(RegistryText(*loaded), RegistryText(*g));
    EXPECT_FALSE(loaded->Modified);
    EXPECT_EQ(loaded->LastError, "");
    EXPECT_EQ(loaded->ColumnNameAlgo, 0);
    // The lower-case search text finds "Person", so the name lookup ignores case, also on indexes
    // rebuilt by loading.
    EXPECT_EQ(loaded->OFTypes->FindByName("person")->Name, "Person");

    // The grammar file starts with the 628-byte header; what was loaded stores as it loads.
    const std::string again = Bytes(*loaded);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
    EXPECT_TRUE(Bytes(*FromBytes(again)) == again);
    EXPECT_EQ(uint8_t(again[14]), 1);   // file kind
    EXPECT_EQ(uint8_t(again[627]), 1);  // ExcludeOptionalRoles
    // The explicit length 4 keeps the leading zero byte in the string. The count is stored low
    // byte first: 11 00 is 17.
    EXPECT_EQ(again.substr(628, 4), std::string("\x00\x01\x11\x00", 4)); // name, undo, 17 tables
}

// Writes one line per record with its fields split by bars, so a mismatch shows readable field
// texts instead of bytes.
std::string TableText(TMTable &T)
{
    std::string s;
    for (int16_t i = 0; i < T.RecordCount(); ++i) {
        for (int16_t c = 0; c < T.ColumnCount(); ++c)
            s += T.Records(i)->GetFieldText(c) + "|";
        s += "\n";
    }
    return s;
}

TEST_F(IGDatabaseTest, SampleGrammarIsValidAndReloadsUnchanged)
{
    std::unique_ptr<TMG> g = BuildSampleGrammar();
    EXPECT_NO_THROW(g->ValidateAll());
    EXPECT_EQ(g->OFTypes->RecordCount(), 7);
    EXPECT_EQ(g->Roles->RecordCount(), 6);
    EXPECT_EQ(g->MRCs->RecordCount(), 1);
    EXPECT_EQ(g->SCs->RecordCount(), 1);
    std::unique_ptr<TMG> loaded = FromBytes(Bytes(*g));
    for (int16_t k = 0; k < 17; ++k)
        EXPECT_EQ(TableText(*loaded->Tables(k)), TableText(*g->Tables(k))) << k;
    EXPECT_NO_THROW(loaded->ValidateAll());
}

TEST_F(IGDatabaseTest, SavedFileLoadsBackWholeAndBadPathsRaise)
{
    const std::string dir = ::testing::TempDir();
    const std::string name = dir + "/h15_sample.ig";
    std::unique_ptr<TMG> g = BuildSampleGrammar();
    g->SaveToFile(name);
    std::unique_ptr<TMG> loaded = TMG::LoadFromFile(name);
    EXPECT_TRUE(Bytes(*loaded) == Bytes(*g));

    {
        // Appends one byte after a complete grammar. LoadFromFile must refuse it, so a file has to
        // end exactly where the grammar does.
        std::ofstream out(name, std::ios::binary | std::ios::app);
        out << 'x';
    }
    EXPECT_THROW(TMG::LoadFromFile(name), EStreamError);
    EXPECT_THROW(TMG::LoadFromFile(dir + "/h15_missing.ig"), EFOpenError);
    EXPECT_THROW(g->SaveToFile(dir + "/no/such/dir/x.ig"), Exception);
    std::remove(name.c_str());
}

// Bad input: every damaged or foreign stream raises its format's exception and no grammar is kept.
TEST_F(IGDatabaseTest, DamagedAndForeignFilesAreRefused)
{
    std::unique_ptr<TMG> g = BuildSampleGrammar();
    const std::string good = Bytes(*g);

    // The cuts cover an empty stream, two places inside the 628-byte header, the header alone, a
    // few bytes into the tables, the middle, and a single missing last byte.
    for (size_t cut : {size_t(0), size_t(100), size_t(627), size_t(628), size_t(640), good.size() / 2,
                       good.size() - 1})
        EXPECT_THROW(FromBytes(good.substr(0, cut)), Exception) << cut;

    std::string damaged = good;
    damaged[40] ^= 0x55; // inside the checksummed header
    EXPECT_THROW(FromBytes(damaged), EStreamCorrupt);

    // Table 0 stored as an engine table of generic records.
    std::string foreign = good;
    int16_t genericTable = 0;
    ASSERT_TRUE(ClassTypes->IdOf(&TMTable::ClassInfo, genericTable));
    // Four bytes for name, undo and table count follow the 628-byte header, so table 0 begins at
    // 632 with its class id, low byte first. Its record class id follows at 634.
    foreign[632] = char(genericTable & 0xFF);
    foreign[633] = char(genericTable >> 8);
    try {
        FromBytes(foreign);
        ADD_FAILURE() << "loaded";
    } catch (const EInvalidStream &e) {
        EXPECT_STREQ(e.what(), "Invalid file format.");
    } catch (const Exception &) {
        // a plain table refusing the grammar's record class is as good
    }

    // Table 0 holding role records, table 1 OTFT records: each table reads its own rows, so the
    // swapped record class ids are caught by the class check.
    std::string swapped = good;
    ASSERT_EQ(uint8_t(swapped[634]), 21002 & 0xFF);
    // Changing the low byte is enough: 21002 is 82 * 256 + 10 and 21004 is 82 * 256 + 12, so the
    // high byte is the same.
    swapped[634] = char(21004 & 0xFF);
    EXPECT_THROW(FromBytes(swapped), Exception);

    // Fewer than seventeen tables.
    std::unique_ptr<TMG> short16 = TMG::Create();
    short16->TableList.FreeAt(16);
    // Registry points to the table just removed from the list, so it must not be left dangling
    // while the grammar is stored and destroyed.
    short16->Registry = nullptr;
    const std::string sixteen = Bytes(*short16);
    try {
        FromBytes(sixteen);
        ADD_FAILURE() << "loaded";
    } catch (const EMemDBPosOutOfBounds &e) {
        EXPECT_STREQ(e.what(), "Record not found.");
    }
}

TEST_F(IGDatabaseTest, RegistryValuesAreSilentUndoableEdits)
{
    std::unique_ptr<TMG> g = TMG::Create();
    // Groups both registry edits, so the single Undo below takes back the counter and the added
    // entry together.
    g->BeginAtomicAction("Counters");
    g->SetOFTypesSyncLink(41);
    g->SetRegistryValue("Other", "x");
    EXPECT_EQ(g->GetOFTypesSyncLink(), 41);
    EXPECT_EQ(g->GetRegistryValue("Other"), "x");
    // Entry names are case-sensitive, and a name that is not found reads as an empty string.
    EXPECT_EQ(g->GetRegistryValue("other"), "");
    EXPECT_FALSE(g->Modified);
    g->Undo();
    EXPECT_EQ(g->GetOFTypesSyncLink(), 0);
    EXPECT_EQ(g->GetRegistryValue("Other"), "");

    g->SetRegistryValue(RegRolesSyncLink, "");
    EXPECT_EQ(g->GetRolesSyncLink(), 0);
    g->SetRegistryValue(RegRolesSyncLink, "\xFF");
    EXPECT_EQ(g->GetRegistryValue(RegRolesSyncLink), "\xFF"); // as stored
    g->SetRegistryValue(RegOFTypesSyncLink, "12a");
    EXPECT_THROW(g->GetOFTypesSyncLink(), EConvertError);
}

TEST_F(IGDatabaseTest, EmptyCounterReadsAsZero)
{
    std::unique_ptr<TMG> g = TMG::Create();
    TIntRegistryEntry *e = g->Registry->FindByName(RegOFTypesSyncLink);
    // Edits the record directly, so the empty text reaches the counter getter without passing
    // through SetRegistryValue.
    e->BeginEdit();
    e->EntryValue = "";
    e->Post();
    EXPECT_EQ(g->GetOFTypesSyncLink(), 0);
}

TEST_F(IGDatabaseTest, ReadOnlyStateFollowsTheGLRMark)
{
    std::unique_ptr<TMG> g = TMG::Create();
    g->BeginAtomicAction("GLR");
    g->SetGLRTouched(true);
    EXPECT_TRUE(g->IsGLRTouched());
    EXPECT_TRUE(EditorLocker->IsReadOnly());
    EXPECT_NO_THROW(g->SetGLRTouched(true)); // already "Yes": nothing happens
    // Taken before the Undo, so these bytes still hold the mark for the loading test below.
    const std::string touched = Bytes(*g);

    // Undo must restore the lock as well as the registry entry; otherwise the editors would stay
    // read-only for an untouched grammar.
    g->Undo();
    EXPECT_FALSE(g->IsGLRTouched());
    EXPECT_FALSE(EditorLocker->IsReadOnly());

    // Loading a touched grammar makes the editors read-only before the grammar announces itself.
    Listener l;
    l.Attach();
    std::unique_ptr<TMG> loaded = FromBytes(touched);
    l.Detach();
    EXPECT_TRUE(EditorLocker->IsReadOnly());
    EXPECT_EQ(l.Codes, (std::vector<int16_t>{rmEditorLocked, rmDatabaseActivated}));

    // Setting it again on a read-only editor writes "Yes" and refuses.
    loaded->SetGLRTouched(false);
    // The mark was cleared first because setting an existing "Yes" does nothing. With the lock
    // read-only again, the call below raises, yet the entry has already been written.
    EditorLocker->SetReadOnly(false);
    EXPECT_THROW(loaded->SetGLRTouched(true), EEdCouldNotReserveLock);
    EXPECT_EQ(loaded->GetRegistryValue(RegGLRTouched), "Yes");

    // Only exactly "Yes" counts.
    loaded->SetRegistryValue(RegGLRTouched, "yes");
    EXPECT_FALSE(loaded->IsGLRTouched());
    loaded->ApplyReadOnlyState();
    EXPECT_FALSE(EditorLocker->IsReadOnly());
}

TEST_F(IGDatabaseTest, MissingMarkIsCreatedAsNotTouched)
{
    std::unique_ptr<TMG> g = TMG::Create();
    g->Registry->Delete(g->Registry->FindByName(RegGLRTouched));
    EditorLocker->SetReadOnly(false);
    // With the entry deleted, the call creates it as "No" although true was passed, and the
    // read-only state set above is lifted.
    g->SetGLRTouched(true);
    EXPECT_EQ(g->GetRegistryValue(RegGLRTouched), "No");
    EXPECT_FALSE(EditorLocker->IsReadOnly());
}

TEST_F(IGDatabaseTest, ResumingChecksNeverValidatesEveryRecord)
{
    std::unique_ptr<TMG> g = TMG::Create();
    g->SuspendChecks();
    TIntRole *role = igfixture::AddRole(*g, 1 << 16, "F", "O");
    // Assigned without BeginEdit and Post, so no table check sees the change. ResumeChecks(false)
    // does not look for it either; only ValidateAll reports it.
    role->PartOfFT = "\xFF"; // a required field emptied behind the table's back
    EXPECT_NO_THROW(g->ResumeChecks(false));
    EXPECT_FALSE(g->ChecksSuspended);
    EXPECT_THROW(g->ValidateAll(), EMemDBInvalidRecord);
}

} // namespace
