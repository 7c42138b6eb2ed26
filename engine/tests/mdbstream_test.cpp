/*
 * Checks the stored byte form of a database against golden files in both directions. Golden reads
 * the expected bytes, LoadBytes turns bytes into a database and StoreBytes turns one back into
 * bytes, so most checks compare two byte vectors. BuildShop makes in code the database that
 * shop.mdf holds, which lets writer and reader be tested separately against the same file. The
 * remaining tests feed damaged, cut or overlong data and expect a particular exception type.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/mdbstream.h"
#include "engine/tests/genericdb.h"
#include "platform/stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened is recorded as a failure but does not stop the test: the caller
// goes on with an empty vector. Binary mode keeps platforms that translate line ends from altering
// the bytes.
Bytes Golden(const std::string &Name)
{
    std::ifstream f(std::string(ORV_TESTDATA_DIR) + "/" + Name, std::ios::binary);
    EXPECT_TRUE(f.good()) << Name;
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Exceptions from the loader pass straight through; the tests for damaged and truncated data rely
// on that.
std::unique_ptr<TMDataBase> LoadBytes(const Bytes &Data)
{
    TReadOnlyMemoryStream s(Data.data(), Data.size());
    return LoadMemoryDatabase(s);
}

// The database is not const because storing changes it: Modified is cleared, as
// WriterGivesTheGoldenBytes checks.
Bytes StoreBytes(TMDataBase &Db)
{
    TMemoryStream s;
    Db.Store(s, false);
    return s.Data();
}

class MdbStream : public testing::Test {
protected:
    void SetUp() override { InitGenericServices(); }
};

TEST_F(MdbStream, GoldenFilesReadAndWriteBackUnchanged)
{
    for (const char *name : {"empty.mdf", "shop.mdf", "simple.mdf"}) {
        Bytes golden = Golden(name);
        auto db = LoadBytes(golden);
        EXPECT_EQ(StoreBytes(*db), golden) << name;
    }
}

TEST_F(MdbStream, EmptyDatabaseIsThirteenBytes)
{
    TMDataBase db;
    db.Name = "X";
    EXPECT_EQ(StoreBytes(db), Golden("empty.mdf"));
}

// The shop database built through the engine's own calls.
std::unique_ptr<TMDataBase> BuildShop()
{
    auto db = std::make_unique<TMDataBase>();
    db->Name = "Shop";
    // Each inner list of the last argument gives an index's key columns. The false after {1} makes
    // the Name index accept duplicates; the index on No stays unique.
    TMTable *customers =
        AddGenericTable(*db, "Customers",
                        {{ctLongInt, "No", 10, 0, false}, {ctString, "Name", 20, 0, true, true}, {ctReal, "Credit", 12, 2},
                         {ctBoolean, "Active", 1}, {ctLongInt, "Region", 10}},
                        {{{0}}, {{1}, false}});
    customers->ExpressionTypes = std::make_unique<TMTableExpressionTypes>();
    // The explicit length 3 is needed because the literal contains a zero byte; without it the
    // string would end after the first character.
    customers->ExpressionTypes->Add(std::string("\xff\x00\x01", 3) + " is a customer");
    customers->ExpressionTypes->Add("");
    // Inserted as 3, 1, 2 on purpose for the reader's checks: the table's first index sorts by No,
    // so Smith ends up at position 0, jones at 1 and the nameless customer at 2.
    GenericInsert(customers, {"3", "", "0", "", "-5"});
    GenericInsert(customers, {"1", "Smith", "1234.5", "Yes", "7"});
    GenericInsert(customers, {"2", "jones", "-0.125", "No", ""});
    TMTable *orders = AddGenericTable(*db, "Orders", {{ctLongInt, "OrderNo"}, {ctLongInt, "CustomerNo"}},
                                      {{{0}}, {{1, 0}, false}});
    GenericInsert(orders, {"11", "1"});
    GenericInsert(orders, {"12", "3"});
    GenericInsert(orders, {"10", "1"});
    TMTable *scratch = AddGenericTable(*db, "Scratch", {{ctString, "Note", 5}}, {{{0}}});
    scratch->SetTransient(true);
    // Table numbers follow the order of adding: child 1 is Orders, parent 0 is Customers. The
    // field pair likewise names the child column first, so CustomerNo (1) must match No (0).
    auto rel = std::make_unique<TMTableRelation>(0, db.get(), true, "Foreign Key: 0", 1, 0);
    rel->AddFieldPair(1, 0);
    db->AddRelation(std::move(rel));
    return db;
}

TEST_F(MdbStream, WriterGivesTheGoldenBytes)
{
    auto db = BuildShop();
    // Set first, so that the check after the store shows that storing clears it.
    db->Modified = true;
    EXPECT_EQ(StoreBytes(*db), Golden("shop.mdf"));
    EXPECT_FALSE(db->Modified);
    EXPECT_FALSE(db->UndoCut);
}

TEST_F(MdbStream, LoadedDatabaseHoldsTheStoredValues)
{
    auto db = LoadBytes(Golden("shop.mdf"));
    ASSERT_EQ(db->TableCount(), 3);
    EXPECT_EQ(db->Name, "Shop");
    EXPECT_TRUE(db->UndoEnabled);
    EXPECT_FALSE(db->Modified);
    EXPECT_TRUE(db->RestoreOnFailedPost);
    TMTable *c = db->Tables(0);
    EXPECT_EQ(c->Name, "Customers");
    EXPECT_EQ(c->RecordClass, &TMGenericRecord::ClassInfo);
    ASSERT_EQ(c->RecordCount(), 3);
    EXPECT_EQ(c->Records(0)->GetFieldText(1), "Smith");
    EXPECT_EQ(c->Records(0)->GetFieldText(2), "1,234.50");
    // The text is rounded to the column's two decimals, while the stored value stays -0.125, which
    // the next line compares exactly.
    EXPECT_EQ(c->Records(1)->GetFieldText(2), "-0.13");
    EXPECT_EQ(static_cast<TMGenericRecord *>(c->Records(1))->GetReal(2), DoubleToExtended(-0.125));
    EXPECT_EQ(c->Records(2)->GetFieldText(1), "");
    EXPECT_EQ(c->Records(2)->GetFieldText(3), "");
    EXPECT_EQ(c->Records(1)->GetFieldText(4), "");
    EXPECT_TRUE(c->Columns(1)->IgnoreCase);
    EXPECT_FALSE(c->Columns(0)->AllowEmpty);
    TMIndex *byName = c->Indexes(1);
    EXPECT_EQ(byName->Name, "Index: 1");
    EXPECT_TRUE(byName->Duplicates);
    // In plain byte order "Smith" would come before "jones"; jones is first because the column
    // ignores case. The empty name sorts last.
    EXPECT_EQ(byName->Items(0), c->Records(1));
    EXPECT_EQ(byName->Items(2), c->Records(2));
    EXPECT_EQ(static_cast<TMGenericIndex *>(byName)->FieldCount(), 1);
    ASSERT_TRUE(c->ExpressionTypes);
    EXPECT_EQ(c->ExpressionTypes->Templates.Count(), 2);
    EXPECT_FALSE(db->Tables(1)->ExpressionTypes);
    EXPECT_EQ(c->IndexNames().Count(), 2);
    ASSERT_EQ(db->RelationCount(), 1);
    TMTableRelation *rel = db->Relations(0);
    EXPECT_EQ(rel->Name, "Foreign Key: 0");
    EXPECT_EQ(rel->ChildTable, 1);
    EXPECT_EQ(rel->ParentTable, 0);
    EXPECT_EQ(rel->Database, db.get());
    EXPECT_EQ(db->RelationNames.Count(), 1);
    // The loaded records work: look-ups, validation against the loaded relation, new records.
    int16_t pos = -1;
    // Only the key column is filled in, which is enough for the look-up: No 2 stands at position
    // 1.
    auto key = GenericRecord(c, {"2"});
    EXPECT_TRUE(c->Find(key.get(), pos));
    EXPECT_EQ(pos, 1);
    db->ValidateAll();
    // Customer 4 does not exist. The insertion is expected to fail, so the table gets a plain
    // pointer and orphan still frees the record.
    auto orphan = GenericRecord(db->Tables(1), {"13", "4"});
    EXPECT_THROW(db->Tables(1)->Insert(orphan.get()), EMemDBExtendedReferenceViolation);
    GenericInsert(db->Tables(1), {"13", "2"});
    EXPECT_EQ(db->Tables(1)->RecordCount(), 4);
}

TEST_F(MdbStream, TransientTableComesBackEmptyWithItsIndexes)
{
    auto db = LoadBytes(Golden("transient.mdf"));
    TMTable *t = db->Tables(0);
    EXPECT_TRUE(t->Transient);
    EXPECT_EQ(t->RecordCount(), 0);
    ASSERT_EQ(t->IndexCount(), 2);
    EXPECT_EQ(t->Indexes(0)->Capacity(), 8);
    EXPECT_EQ(t->Indexes(1)->Count(), 0);
    // Writing back is compared with a golden file of its own, not with the file just read.
    EXPECT_EQ(StoreBytes(*db), Golden("transient_reloaded.mdf"));
    // Records put into a transient table are not written.
    GenericInsert(t, {"1", "x"});
    TMemoryStream s;
    db->Store(s, false);
    // Storing leaves the position at the end, so loading must start from a rewound stream.
    s.SetPosition(0);
    auto again = LoadMemoryDatabase(s);
    EXPECT_EQ(again->Tables(0)->RecordCount(), 0);
}

TEST_F(MdbStream, StoredStringLongerThanTheColumnIsCut)
{
    auto db = LoadBytes(Golden("long_string.mdf"));
    EXPECT_EQ(db->Tables(0)->Records(0)->GetFieldText(1), "abcd");
}

TEST_F(MdbStream, BytesAfterTheDatabaseAreRefused)
{
    Bytes data = Golden("trailing.mdf");
    EXPECT_THROW(LoadBytes(data), EStreamError);
    TReadOnlyMemoryStream s(data.data(), data.size());
    std::unique_ptr<TMBase> db(TMDataBase::Load(s, nullptr, false)); // a stream reader stops after the block
    EXPECT_EQ(static_cast<TMDataBase *>(db.get())->Name, "X");
}

// The check is held as a std::function so that one list can mix cases expecting different
// exception types.
struct BadCase {
    const char *File;
    std::function<void(const Bytes &)> Check;
};

// Accepts E and types derived from it; with an empty Message the text is not compared. Any other
// exception leaves the lambda and ends the whole test, so later cases do not run. Message is
// captured by value because the lambda outlives this call.
template <class E> std::function<void(const Bytes &)> Raises(std::string Message = {})
{
    return [Message](const Bytes &Data) {
        try {
            LoadBytes(Data);
            ADD_FAILURE() << "loaded";
        } catch (const E &e) {
            if (!Message.empty())
                EXPECT_EQ(std::string(e.what()), Message);
        }
    };
}

TEST_F(MdbStream, DamagedStreamsRaiseTheirExceptions)
{
    const std::vector<BadCase> cases = {
        {"bad_unknown_class.mdf", Raises<EClassRegUnknownClass>()},
        {"bad_grammar_class.mdf", Raises<EClassRegUnknownClass>()},
        {"bad_table_class.mdf", Raises<EStreamError>()},
        {"bad_nested_database.mdf", Raises<EStreamError>()},
        {"bad_item_class.mdf", Raises<EStreamError>()},
        {"bad_relation_class.mdf", Raises<EStreamError>()},
        {"bad_position.mdf", Raises<EMemDBPosOutOfBounds>("Record not found.")},
        {"bad_repeated_position.mdf", Raises<EStreamError>()},
        {"bad_position_count.mdf", Raises<EStreamError>()},
        {"bad_duplicate_table.mdf", Raises<EMemDBIndexViolation>("Internal index violation on TMList.")},
        {"bad_table_number.mdf", Raises<EStreamError>()},
        {"bad_duplicate_key.mdf", Raises<EMemDBIndexViolation>("Internal index violation on TMList.")},
        {"bad_negative_key.mdf", Raises<EStreamError>()},
        {"bad_key_field.mdf", Raises<EStreamError>()},
        {"bad_capacity.mdf", Raises<EMemDBCapacityError>("Maximum database capacity reached.")},
        {"bad_count_over_capacity.mdf", Raises<EStreamError>()},
        {"bad_column_type.mdf", Raises<EStreamError>()},
        {"bad_relation_fields.mdf", Raises<EStreamError>()},
    };
    for (const BadCase &c : cases) {
        // Check is given only the bytes, so the trace is what puts the file name into a failure
        // report.
        SCOPED_TRACE(c.File);
        c.Check(Golden(c.File));
    }
}

TEST_F(MdbStream, EveryTruncationRaisesAStreamError)
{
    Bytes golden = Golden("shop.mdf");
    // Runs from the empty stream up to one byte short of the whole file; the full length is left
    // out because it loads.
    for (size_t n = 0; n < golden.size(); ++n) {
        Bytes part(golden.begin(), golden.begin() + long(n));
        EXPECT_THROW(LoadBytes(part), EStreamError) << n;
    }
}

TEST_F(MdbStream, HeaderOnlyDatabaseKeepsDefinitionsWithoutRelations)
{
    auto db = BuildShop();
    TMemoryStream s;
    db->Store(s, true); // tables ignore the argument; the relation list is written as its header
    s.SetPosition(0);
    // Load is called directly because it takes the header-only flag, which must match the one
    // given to Store.
    std::unique_ptr<TMBase> loaded(TMDataBase::Load(s, nullptr, true));
    auto *back = static_cast<TMDataBase *>(loaded.get());
    EXPECT_EQ(back->Tables(0)->RecordCount(), 3);
    EXPECT_EQ(back->RelationCount(), 0);
    // The capacity comes back with the list header even though no relation does.
    EXPECT_EQ(back->RelationList.Capacity(), 4);
}

} // namespace
