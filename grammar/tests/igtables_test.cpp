/*
 * Tests the in-memory grammar tables on their own, without a grammar around them: column and index
 * layout, typed look-ups, walks over matching rows, and storing and loading. Rows are mostly
 * inserted out of order, so that the order in which they come back proves which index a look-up
 * uses. Walks share a TMSearchObj that holds the position: each call returns the next match, and
 * the null at the end makes the object ready for another walk. The class registry and the radio
 * stations are global and are set up once for the whole test program.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/mdbexcept.h"
#include "engine/mdbgeneric.h"
#include "engine/radio.h"
#include "grammar/igrecords.h"
#include "grammar/igtables.h"
#include "grammar/valuetexts.h"
#include "platform/stream.h"

namespace {

// Safe to call from each test: the globals outlive a single test, so the two guards keep the
// classes from being registered twice. The registry has to exist before the record and table
// classes can be entered in it.
void InitClasses()
{
    if (!ClassTypes) {
        InitClassTypes();
        RegisterMemDBClasses();
        RegisterGrammarClasses();
    }
    if (!TableChangeStation)
        InitRadioStations();
}

// Builds a table without an owner. The constructor makes the columns only; CreateIndexes is a
// separate step, and the look-ups need it because they search the indexes. RecordClass decides
// what NewRecord creates and may be a descendant of the table's usual record class.
template <class T> std::unique_ptr<T> MakeTable(int16_t Number, const char *Name, TClassRef RecordClass)
{
    auto t = std::make_unique<T>(Number, Name, nullptr, RecordClass);
    t->CreateIndexes();
    return t;
}

std::string ColumnNames(const TMTable &T)
{
    std::string s;
    for (int16_t i = 0; i < T.ColumnCount(); ++i)
        s += (i ? "|" : "") + T.ColumnName(i);
    return s;
}

// Writes each index as its name plus /u for unique and /s for selectable. The separator is a bar
// because index names contain commas themselves: "SC/u/s" is one index, "UC, Role/u/s|Role/s" are
// two.
std::string IndexDescription(const TMTable &T)
{
    std::string s;
    for (int16_t i = 0; i < T.IndexCount(); ++i) {
        TMIndex *x = T.Indexes(i);
        s += (i ? "|" : "") + x->Name + (x->Unique ? "/u" : "") + (x->Selectable ? "/s" : "");
    }
    return s;
}

// Required columns, by number.
std::string Required(const TMTable &T)
{
    // The numbers are run together, so "012" means columns 0, 1 and 2. This stays readable only
    // while required columns have one-digit numbers.
    std::string s;
    for (int16_t i = 0; i < T.ColumnCount(); ++i)
        if (!T.ColumnAllowEmpty(i))
            s += std::to_string(i);
    return s;
}

TEST(IgTables, ColumnsAndIndexes)
{
    InitClasses();
    struct Case {
        std::unique_ptr<TMTable> Table;
        const char *Columns;
        const char *Required;
        const char *Indexes;
    };
    // The position in this vector equals the table number, and the spot checks further down rely
    // on it: cases[14] must remain the open expression table.
    std::vector<Case> cases;
    cases.push_back({MakeTable<TIntOFTypes>(0, "OTFT", &TIntOFType::ClassInfo),
                     "OTFT Name|Alias|Type|Derivable?|Subtype?|Data Type|Length|Scale|Reducable?|Reduce!|Comment|Status|"
                     "SyncLink",
                     "02", "Name/u/s|SyncLink/u"});
    cases.push_back({MakeTable<TIntRoles>(1, "Role", &TIntRole::ClassInfo),
                     "Role No.|Part of FT|Played by OT|Column Fix|Column Fix Type|Original OT|Optional?|Groupable?|"
                     "Group!|Lexicalize!|Comment|Status|SyncLink|Is Subtype Role ?",
                     "012",
                     "Role/u/s|Part Of, Played By, Role|Played By, Role/s|SyncLink/u|Part Of, Role/s"});
    cases.push_back({MakeTable<TIntExpRels>(2, "Expression", &TIntExpRel::ClassInfo), "Exp Code|OTFT|Derivable?",
                     "01", "Exp/u/s|OTFT, Exp/s"});
    cases.push_back({MakeTable<TIntExpParts>(3, "Expression Part", &TIntExpPart::ClassInfo),
                     "Exp|Exp Part No.|Role|Text", "01", "Exp, Part/u/s|Role, Exp/s|Exp, Role"});
    cases.push_back({MakeTable<TIntSubstRules>(4, "Substitution", &TIntSubstRule::ClassInfo),
                     "Exp|Non-lex Role|OTE Exp", "012", "Exp, Non-lex. Role, OTE/u/s|OTE/s|Non-lex Role, OTE/s"});
    cases.push_back({MakeTable<TIntPopulation>(5, "Population", &TIntPopulationPart::ClassInfo),
                     "Role|Tuple No.|Ref Tuple No.|Label", "01", "Role, Tuple/u/s|Role, Ref. Tuple/s"});
    cases.push_back({MakeTable<TIntUCs>(6, "UC", &TIntUC::ClassInfo), "UC No.|Primary?|IntraUC|Comment", "01",
                     "UC/u/s"});
    cases.push_back({MakeTable<TIntUCParts>(7, "UC for Role(s)", &TIntUCPart::ClassInfo), "UC|Role", "01",
                     "UC, Role/u/s|Role/s"});
    cases.push_back({MakeTable<TIntMRCs>(8, "TC", &TIntMRC::ClassInfo), "TC No.|Comment", "0", "TC/u/s"});
    cases.push_back({MakeTable<TIntMRCParts>(9, "TC for Role(s)", &TIntMRCPart::ClassInfo), "TC|Non-lex Role", "01",
                     "TC, Role/u/s|Role/s"});
    cases.push_back({MakeTable<TIntSCs>(10, "SC", &TIntSC::ClassInfo), "SC No.|Comment", "0", "SC/u/s"});
    cases.push_back({MakeTable<TIntSCParts>(11, "SC for Roles", &TIntSCPart::ClassInfo), "SC|From Role|To Role",
                     "012", "SC, From Role, To Role/u/s|SC, To Role/s"});
    // The unique index on LOT means that a label type can have at most one value constraint.
    cases.push_back({MakeTable<TIntVCs>(12, "VC", &TIntVC::ClassInfo), "VC No.|LOT|Comment", "01", "VC/u/s|LOT/u/s"});
    cases.push_back({MakeTable<TIntVCParts>(13, "VC Value(s)", &TIntVCPart::ClassInfo), "VC|Label", "01",
                     "VC, Label/u/s"});
    // No column is required here, so the second string is empty; the unique index on parent and
    // variable still keeps two children from sharing a variable number.
    cases.push_back({MakeTable<TIntOpenExps>(14, "Open Expression Table", &TIntOpenExpPart::ClassInfo),
                     "Record number|Parent record number|Variable number|Expression code|Automatic qualify|Pasted|"
                     "Objecttype/facttype|Tuple number|Role|Text|Fulltext|Qualified|StartOfExp",
                     "", "Record/u/s|Parent Record, Variable/u/s"});
    // The index is unique but not selectable, hence /u without /s; the registry table below is the
    // same.
    cases.push_back({MakeTable<TIntExpCacheItems>(15, "Expression Cache Table", &TIntExpCacheItem::ClassInfo),
                     "Expression code|Expression Level|Expression type", "012", "Code, Level, Type/u"});
    cases.push_back({MakeTable<TIntRegistry>(16, "Registry Table", &TIntRegistryEntry::ClassInfo),
                     "Entry Name|Entry Value", "0", "Entry Name/u"});
    for (const Case &c : cases) {
        // Adds the table's name to a failure, since the expectations in this loop are shared by
        // the whole list.
        SCOPED_TRACE(c.Table->Name);
        EXPECT_EQ(ColumnNames(*c.Table), c.Columns);
        EXPECT_EQ(Required(*c.Table), c.Required);
        EXPECT_EQ(IndexDescription(*c.Table), c.Indexes);
        for (int16_t i = 0; i < c.Table->ColumnCount(); ++i) {
            EXPECT_EQ(c.Table->ColumnType(i), ctCustom);
            EXPECT_EQ(c.Table->ColumnScale(i), 0);
        }
    }

    // Spot checks of captions, widths, sizes and flags.
    TMTable &otft = *cases[0].Table;
    EXPECT_TRUE(otft.ColumnIgnoreCase(0));
    EXPECT_TRUE(otft.ColumnReadOnly(8) && otft.ColumnGridReadOnly(8) && otft.ColumnVisible(8));
    EXPECT_FALSE(otft.ColumnListed(10));
    EXPECT_FALSE(otft.ColumnVisible(12) || otft.ColumnListed(12));
    EXPECT_TRUE(otft.ColumnReadOnly(12) && otft.ColumnGridReadOnly(12));
    TMTable &role = *cases[1].Table;
    EXPECT_EQ(role.ColumnSize(0), 11);
    EXPECT_EQ(role.ColumnWidth(3), 25);
    EXPECT_EQ(role.ColumnSize(4), 7);
    // The two read-only flags are independent: this column is locked in the grid but not
    // elsewhere, while columns 8 and 12 of the OTFT table are locked in both.
    EXPECT_TRUE(role.ColumnGridReadOnly(6) && !role.ColumnReadOnly(6));
    TMTable &open = *cases[14].Table;
    // Captions are set apart from column names: this column is named "Variable number".
    EXPECT_EQ(open.ColumnCaption(2), "Var. no,.");
    EXPECT_EQ(open.ColumnCaption(5), "Pasted");
    EXPECT_EQ(open.ColumnWidth(9), 80);
    EXPECT_TRUE(open.ColumnIgnoreCase(6));
    TMTable &cache = *cases[15].Table;
    EXPECT_EQ(cache.ColumnCaption(1), "Exp Level");
    EXPECT_EQ(cache.ColumnSize(1), 0);
    TMTable &registry = *cases[16].Table;
    EXPECT_EQ(registry.ColumnCaption(0), "Name");
    EXPECT_EQ(registry.ColumnSize(0), 80);
    EXPECT_FALSE(registry.ColumnVisible(1) || registry.ColumnListed(1));
}

TEST(IgTables, NameIsCutTo60Characters)
{
    // Built directly and without indexes, as only the constructor's treatment of the name matters.
    TIntUCs t(6, std::string(70, 'u'), nullptr, &TIntUC::ClassInfo);
    EXPECT_EQ(t.Name.size(), 60u);
}

// ---- look-ups on small tables

class IgLookups : public ::testing::Test {
protected:
    void SetUp() override { InitClasses(); }
};

TEST_F(IgLookups, OFTypesByNameAndSyncLink)
{
    auto t = MakeTable<TIntOFTypes>(0, "OTFT", &TIntOFType::ClassInfo);
    const char *names[] = {"Person", "car", "Age"};
    int32_t link = 10;
    for (const char *n : names) {
        auto rec = t->NewRecord();
        static_cast<TIntOFType &>(*rec).SetValues(n, ofkLabelType, 0, 0, "char", 0, 0);
        // The SyncLink index is unique, so each row needs a link of its own: Person gets 10, car
        // 11 and Age 12.
        static_cast<TIntOFType &>(*rec).SyncLink = link++;
        t->InsertOwned(rec);
    }
    ASSERT_NE(t->FindByName("PERSON"), nullptr);
    EXPECT_EQ(t->FindByName("PERSON")->Name, "Person");
    // The whole name has to match; a stored name that is only the beginning of the key is not
    // found.
    EXPECT_EQ(t->FindByName("Persons"), nullptr);
    EXPECT_EQ(t->FindBySyncLink(11)->Name, "car");
    EXPECT_EQ(t->FindBySyncLink(13), nullptr);
    // Index 0 in name order regardless of case; the SyncLink index has the highest link first.
    EXPECT_EQ(t->GetOFType(0)->Name, "Age");
    EXPECT_EQ(t->GetOFType(2)->Name, "Person");
    // Descending order: 12 was inserted last and comes first.
    EXPECT_EQ(static_cast<TIntOFType *>(t->Indexes(1)->Items(0))->SyncLink, 12);
    EXPECT_EQ(static_cast<TIntOFType *>(t->Indexes(1)->Items(2))->SyncLink, 10);
    // Names are unique regardless of case.
    auto dup = t->NewRecord();
    static_cast<TIntOFType &>(*dup).SetValues("AGE", ofkLabelType, 0, 0, "", 0, 0);
    // A link not used so far, so that the name is the only thing that can clash with an existing
    // row.
    static_cast<TIntOFType &>(*dup).SyncLink = 99;
    // Insert gets a plain pointer, and the refused record stays with dup, which frees it.
    EXPECT_THROW(t->Insert(dup.get()), EMemDB);
}

TEST_F(IgLookups, RegistryNamesAreCaseSensitive)
{
    auto t = MakeTable<TIntRegistry>(16, "Registry Table", &TIntRegistryEntry::ClassInfo);
    auto e = t->NewRecord();
    static_cast<TIntRegistryEntry &>(*e).SetValues("Main_GLRTouched");
    static_cast<TIntRegistryEntry &>(*e).EntryValue = "No";
    t->InsertOwned(e);
    ASSERT_NE(t->FindByName("Main_GLRTouched"), nullptr);
    EXPECT_EQ(t->FindByName("Main_GLRTouched")->EntryValue, "No");
    // Unlike names of object types and fact types, entry names must be spelled exactly as stored.
    EXPECT_EQ(t->FindByName("main_glrtouched"), nullptr);
}

class IgRoleWalks : public IgLookups {
protected:
    void SetUp() override
    {
        IgLookups::SetUp();
        roles = MakeTable<TIntRoles>(1, "Role", &TIntRole::ClassInfo);
        // Two fact types with two roles each, inserted out of number order and with mixed spelling
        // ("owns" and "Owns", "Person" and "person"), so the walks must both sort and ignore case.
        Add(MakeRoleNumber(2, 1), "drives", "Person", 20);
        Add(MakeRoleNumber(1, 2), "owns", "Car", 11);
        Add(MakeRoleNumber(1, 1), "Owns", "person", 10);
        Add(MakeRoleNumber(2, 2), "drives", "car", 21);
    }
    void Add(int32_t No, const char *Fact, const char *Player, int32_t Link)
    {
        auto r = roles->NewRecord();
        auto &role = static_cast<TIntRole &>(*r);
        role.RoleNo = No;
        role.SetValues(Fact, Player, "", cftNone);
        role.SyncLink = Link;
        roles->InsertOwned(r);
    }
    // Calls Next until it returns null and joins the role numbers with commas. Because the walk
    // runs to its end, the caller can use the same search object again without a reset.
    std::string Walk(const std::function<TIntRole *(TMSearchObj &)> &Next, TMSearchObj &s)
    {
        std::string out;
        while (TIntRole *r = Next(s))
            out += (out.empty() ? "" : ",") + RoleNumberToText(r->RoleNo);
        return out;
    }
    std::unique_ptr<TIntRoles> roles;
};

TEST_F(IgRoleWalks, ExactAndWalkingLookUps)
{
    EXPECT_EQ(roles->FindByNumber(MakeRoleNumber(1, 2))->PartOfFT, "owns");
    EXPECT_EQ(roles->FindByNumber(MakeRoleNumber(3, 1)), nullptr);
    EXPECT_EQ(roles->FindBySyncLink(21)->RoleNo, MakeRoleNumber(2, 2));

    TMSearchObj s;
    // Both spellings match, and 1.1 comes before 1.2 although it was inserted later.
    EXPECT_EQ(Walk([&](TMSearchObj &o) { return roles->FindNextOfFactType(o, "OWNS"); }, s), "1.1,1.2");
    // The null at the end of the walk has set FirstCall again, so the next walk starts with a
    // search of its own.
    EXPECT_TRUE(s.FirstCall);
    EXPECT_EQ(Walk([&](TMSearchObj &o) { return roles->FindNextPlayedBy(o, "Person"); }, s), "1.1,2.1");
    // The key combines fact type and player: 2.1 is also a role of "drives" but is played by
    // Person, so 2.2 alone is left.
    EXPECT_EQ(Walk([&](TMSearchObj &o) { return roles->FindNextOfFactTypePlayedBy(o, "drives", "CAR"); }, s), "2.2");
}

TEST_F(IgRoleWalks, WalkWithoutMatchesLeavesTheSearchReady)
{
    TMSearchObj s;
    // A search that finds nothing ends the walk at once, which is why the next call with another
    // name starts from scratch.
    EXPECT_EQ(roles->FindNextOfFactType(s, "sleeps"), nullptr);
    EXPECT_TRUE(s.FirstCall);
    EXPECT_EQ(roles->FindNextOfFactType(s, "drives")->RoleNo, MakeRoleNumber(2, 1));
}

TEST_F(IgRoleWalks, AbandonedWalkContinuesFromItsStoredPosition)
{
    // After its first call a walk goes on from the stored position and only tests whether the
    // record there still matches. Code that leaves a walk early must therefore call Reset before
    // it uses the object for something else.
    TMSearchObj s;
    ASSERT_NE(roles->FindNextOfFactType(s, "drives"), nullptr); // 2.1, position now at 2.2
    // Without a reset the next walk does not search: the record at the stored position is a
    // "drives" role, which is no "owns" role, so the walk ends at once.
    EXPECT_EQ(roles->FindNextOfFactType(s, "owns"), nullptr);
    EXPECT_TRUE(s.FirstCall);
    s.Reset();
    EXPECT_EQ(roles->FindNextOfFactType(s, "owns")->RoleNo, MakeRoleNumber(1, 1));
}

TEST_F(IgRoleWalks, RolesViewFindsRoles)
{
    // The view works on the fixture's table through a plain pointer, so the table has to outlive
    // it; the local view is destroyed before the fixture member.
    std::unique_ptr<TIntRolesView> view = TIntRolesView::Create("roles", roles.get());
    ASSERT_NE(view->FindRole(MakeRoleNumber(2, 2)), nullptr);
    EXPECT_EQ(view->FindRole(MakeRoleNumber(2, 2))->PlayedByOT, "car");
    EXPECT_EQ(view->FindRole(MakeRoleNumber(9, 9)), nullptr);
}

TEST_F(IgLookups, ExpressionPartsInPartOrderAndTextPartsByNullRole)
{
    auto t = MakeTable<TIntExpParts>(3, "Expression Part", &TIntExpPart::ClassInfo);
    // A part is either a role with empty text or a text with NullRoleNumber as its role.
    auto add = [&](uint16_t Code, uint8_t Part, int32_t Role, const char *Text) {
        auto r = t->NewRecord();
        static_cast<TIntExpPart &>(*r).SetValues(Code, Part, Role, Text);
        t->InsertOwned(r);
    };
    const int32_t r1 = MakeRoleNumber(1, 1);
    add(0x8001, 3, NullRoleNumber, "!");
    add(0x8001, 1, r1, "");
    add(0x8001, 2, NullRoleNumber, "owns");
    add(0x0002, 1, NullRoleNumber, "the");
    add(0x0002, 2, r1, "");

    // One search object serves the three walks below, which works because each runs until it
    // returns null.
    TMSearchObj s;
    std::string parts;
    while (TIntExpPart *p = t->FindNextOfExpression(s, 0x8001))
        parts += std::to_string(p->PartNo);
    EXPECT_EQ(parts, "123");

    std::vector<std::string> texts;
    // The null role is a key like any other and is not limited to one expression: the match from
    // code 2 comes first, then the two from 0x8001.
    while (TIntExpPart *p = t->FindNextOfRole(s, NullRoleNumber))
        texts.push_back(p->Text);
    ASSERT_EQ(texts.size(), 3u); // the text parts of every expression, in code order
    EXPECT_EQ(texts[0], "the");

    int n = 0;
    while (t->FindNextOfExpressionAndRole(s, 0x0002, r1))
        ++n;
    EXPECT_EQ(n, 1);
    EXPECT_EQ(t->FindByPart(0x8001, 2)->Text, "owns");
    EXPECT_EQ(t->FindByPart(0x8001, 4), nullptr);
}

TEST_F(IgLookups, SubstitutionRules)
{
    auto t = MakeTable<TIntSubstRules>(4, "Substitution", &TIntSubstRule::ClassInfo);
    // The rows share role ra across two expressions and code 1 across two rules, so each walk
    // below has to filter on the right fields.
    auto add = [&](uint16_t Code, int32_t Role, uint16_t OTE) {
        auto r = t->NewRecord();
        static_cast<TIntSubstRule &>(*r).SetValues(Code, Role, OTE);
        t->InsertOwned(r);
    };
    const int32_t ra = MakeRoleNumber(1, 1), rb = MakeRoleNumber(1, 2);
    add(0x8001, ra, 3);
    add(0x8001, ra, 1);
    add(0x8001, rb, 2);
    add(0x8002, ra, 1);
    EXPECT_NE(t->Find(0x8001, rb, 2), nullptr);
    EXPECT_EQ(t->Find(0x8001, rb, 3), nullptr);
    TMSearchObj s;
    std::string otes;
    // Code 3 was inserted first but 1 is returned first; code 2 belongs to rb and is skipped.
    while (TIntSubstRule *r = t->FindNextOfExpressionAndRole(s, 0x8001, ra))
        otes += std::to_string(r->OTECode);
    EXPECT_EQ(otes, "13");
    int n = 0;
    while (t->FindNextOfOTE(s, 1))
        ++n;
    EXPECT_EQ(n, 2);
    std::string codes;
    // This walk crosses expressions: code 1 from 0x8001 and from 0x8002, then code 3.
    while (TIntSubstRule *r = t->FindNextOfRole(s, ra))
        codes += std::to_string(r->OTECode);
    EXPECT_EQ(codes, "113"); // object type expression order
}

TEST_F(IgLookups, PopulationCellsInTupleOrder)
{
    auto t = MakeTable<TIntPopulation>(5, "Population", &TIntPopulationPart::ClassInfo);
    const int32_t role = MakeRoleNumber(1, 1), other = MakeRoleNumber(1, 2);
    auto add = [&](int32_t Role, uint16_t Tuple, uint16_t Ref, const char *Label) {
        auto r = t->NewRecord();
        static_cast<TIntPopulationPart &>(*r).SetValues(Role, Tuple, Ref, Label);
        t->InsertOwned(r);
    };
    // Cells with a label are given 0xFFFF as reference tuple, while the cell that refers to tuple
    // 7 has no readable label.
    add(role, 3, 0xFFFF, "c");
    add(role, 1, 0xFFFF, "a");
    add(other, 1, 7, "\xFF");
    add(role, 2, 0xFFFF, "b");
    TMSearchObj s;
    std::string labels;
    while (TIntPopulationPart *p = t->FindNextOfRole(s, role))
        labels += p->Label;
    EXPECT_EQ(labels, "abc");
    EXPECT_EQ(t->FindByRoleAndTuple(other, 1)->RefTupleNo, 7);
    EXPECT_EQ(t->FindByRoleAndTuple(other, 2), nullptr);
    // The first call returns the only match and the second one null, which also leaves the search
    // object ready again.
    EXPECT_EQ(t->FindNextOfRoleAndRefTuple(s, other, 7)->TupleNo, 1);
    EXPECT_EQ(t->FindNextOfRoleAndRefTuple(s, other, 7), nullptr);
    // The accessor counts in the order of the first index, role and tuple, so position 0 is tuple
    // 1 although tuple 3 was inserted first.
    EXPECT_EQ(t->GetPopulationPart(0)->Label, "a");
}

TEST_F(IgLookups, ConstraintRoleRows)
{
    auto ucs = MakeTable<TIntUCs>(6, "UC", &TIntUC::ClassInfo);
    auto uc = ucs->NewRecord();
    static_cast<TIntUC &>(*uc).SetValues(4, 1);
    ucs->InsertOwned(uc);
    EXPECT_EQ(ucs->FindByNumber(4)->Primary, 1);
    EXPECT_EQ(ucs->FindByNumber(5), nullptr);
    EXPECT_EQ(ucs->GetUC(0)->UCNo, 4);

    auto parts = MakeTable<TIntUCParts>(7, "UC for Role(s)", &TIntUCPart::ClassInfo);
    auto add = [&](uint16_t UC, int32_t Role) {
        auto r = parts->NewRecord();
        static_cast<TIntUCPart &>(*r).SetValues(UC, Role);
        parts->InsertOwned(r);
    };
    add(1, MakeRoleNumber(1, 2));
    add(1, MakeRoleNumber(1, 1));
    add(2, MakeRoleNumber(1, 1));
    // As a signed number this is -2147418112, which places the row before role 0 within UC 1.
    add(1, int32_t(0x80010000)); // a major number of 32768 or more is negative
    TMSearchObj s;
    std::string found;
    // The search key is UC 1 with role 0, and the walk goes upwards from there: 1.1, then 1.2,
    // ending at the row of UC 2.
    while (TIntUCPart *p = parts->FindNextOfUC(s, 1))
        found += RoleNumberToText(p->Role) + ";";
    EXPECT_EQ(found, "1.1;1.2;"); // the negative role number sorts before the key and is not returned
    int n = 0;
    // Goes by role across constraints and finds the rows of UC 1 and UC 2.
    while (parts->FindNextOfRole(s, MakeRoleNumber(1, 1)))
        ++n;
    EXPECT_EQ(n, 2);
    EXPECT_NE(parts->Find(2, MakeRoleNumber(1, 1)), nullptr);
    EXPECT_EQ(parts->Find(2, MakeRoleNumber(1, 2)), nullptr);

    auto tcs = MakeTable<TIntMRCs>(8, "TC", &TIntMRC::ClassInfo);
    auto tc = tcs->NewRecord();
    static_cast<TIntMRC &>(*tc).SetValues(3);
    tcs->InsertOwned(tc);
    EXPECT_NE(tcs->FindByNumber(3), nullptr);
    EXPECT_EQ(tcs->GetMRC(0)->TCNo, 3);

    auto tcParts = MakeTable<TIntMRCParts>(9, "TC for Role(s)", &TIntMRCPart::ClassInfo);
    for (int32_t role : {MakeRoleNumber(2, 1), MakeRoleNumber(1, 1)}) {
        auto r = tcParts->NewRecord();
        static_cast<TIntMRCPart &>(*r).SetValues(3, role);
        tcParts->InsertOwned(r);
    }
    EXPECT_EQ(tcParts->FindNextOfMRC(s, 3)->Role, MakeRoleNumber(1, 1));
    // Only one record was taken, so the walk is still open. Without the reset the next look-up,
    // which uses another index, would go on from this position.
    s.Reset();
    EXPECT_EQ(tcParts->FindNextOfRole(s, MakeRoleNumber(2, 1))->TCNo, 3);
    // Needed for the same reason: the object is used again for the SC walks below.
    s.Reset();
    EXPECT_NE(tcParts->Find(3, MakeRoleNumber(2, 1)), nullptr);
    // Position 1 in TC and role order, although this row was inserted first.
    EXPECT_EQ(tcParts->GetMRCPart(1)->Role, MakeRoleNumber(2, 1));

    auto scs = MakeTable<TIntSCs>(10, "SC", &TIntSC::ClassInfo);
    auto sc = scs->NewRecord();
    static_cast<TIntSC &>(*sc).SetValues(1);
    scs->InsertOwned(sc);
    EXPECT_NE(scs->FindByNumber(1), nullptr);

    auto pairs = MakeTable<TIntSCParts>(11, "SC for Roles", &TIntSCPart::ClassInfo);
    auto pair = [&](uint16_t SC, int32_t From, int32_t To) {
        auto r = pairs->NewRecord();
        static_cast<TIntSCPart &>(*r).SetValues(SC, From, To);
        pairs->InsertOwned(r);
    };
    const int32_t a = MakeRoleNumber(1, 1), b = MakeRoleNumber(2, 1), c = MakeRoleNumber(3, 1);
    // Three pairs for SC 1 and one for SC 2. The pair a to c occurs in both, so a walk that
    // ignored the SC number would return too many rows.
    pair(1, a, c);
    pair(1, b, c);
    pair(1, a, b);
    pair(2, a, c);
    std::string to;
    // From a, SC 1 leads to b and c, that is 2.1 and 3.1; the pair from b does not match.
    while (TIntSCPart *p = pairs->FindNextOfSCAndFromRole(s, 1, a))
        to += RoleNumberToText(p->ToRole) + ";";
    EXPECT_EQ(to, "2.1;3.1;");
    n = 0;
    // The from-roles a and b both lead to c in SC 1; the equal pair in SC 2 is not counted.
    while (pairs->FindNextOfSCAndToRole(s, 1, c))
        ++n;
    EXPECT_EQ(n, 2);
    n = 0;
    while (pairs->FindNextOfSC(s, 1))
        ++n;
    EXPECT_EQ(n, 3);
}

TEST_F(IgLookups, ValueConstraints)
{
    auto vcs = MakeTable<TIntVCs>(12, "VC", &TIntVC::ClassInfo);
    auto vc = vcs->NewRecord();
    static_cast<TIntVC &>(*vc).SetValues(1, "Colour");
    vcs->InsertOwned(vc);
    // The label type is matched regardless of case, in contrast to the values below.
    EXPECT_EQ(vcs->FindByLabelType("COLOUR")->VCNo, 1);
    EXPECT_EQ(vcs->FindByNumber(1)->LOT, "Colour");
    EXPECT_EQ(vcs->GetVC(0)->LOT, "Colour");

    auto values = MakeTable<TIntVCParts>(13, "VC Value(s)", &TIntVCPart::ClassInfo);
    // "red" and "Red" are both accepted although the index on constraint and label is unique,
    // because labels that differ in case are different values. Capitals sort before small letters,
    // so "Red" also comes before "blue".
    for (const char *label : {"red", "Red", "blue"}) {
        auto r = values->NewRecord();
        static_cast<TIntVCPart &>(*r).SetValues(1, label);
        values->InsertOwned(r);
    }
    TMSearchObj s;
    std::string order;
    while (TIntVCPart *p = values->FindNextOfVC(s, 1))
        order += p->Label + ";";
    EXPECT_EQ(order, "Red;blue;red;"); // case counts
    EXPECT_EQ(values->GetVCPart(0)->Label, "Red");
}

TEST_F(IgLookups, OpenExpressionChildrenInVariableOrderAndCacheItems)
{
    auto t = MakeTable<TIntOpenExps>(14, "Open Expression Table", &TIntOpenExpPart::ClassInfo);
    // Arguments are record, parent and variable number. Record 1 has the children 2, 3 and 5 with
    // the variables 3, 1 and 2, so in variable order they are 3, 5, 2. Record 4 hangs below record
    // 2 and must not appear.
    auto add = [&](uint16_t Rec, uint16_t Parent, uint16_t Var) {
        auto r = t->NewRecord();
        static_cast<TIntOpenExpPart &>(*r).SetValues(Rec, Parent, Var);
        t->InsertOwned(r);
    };
    add(1, 0, 0);
    add(2, 1, 3);
    add(3, 1, 1);
    add(4, 2, 1);
    add(5, 1, 2);
    TMSearchObj s;
    std::string children;
    while (TIntOpenExpPart *p = t->FindNextOfParent(s, 1))
        children += std::to_string(p->RecordNo);
    EXPECT_EQ(children, "352");
    EXPECT_EQ(t->FindByRecordNumber(4)->ParentRecordNo, 2);
    EXPECT_EQ(t->FindByParentAndVariable(1, 3)->RecordNo, 2);
    // Variable 3 exists, but under parent 1; both parts of the key have to match.
    EXPECT_EQ(t->FindByParentAndVariable(2, 3), nullptr);
    // Accessor positions follow the record number, not the variable order: position 4 is record 5.
    EXPECT_EQ(t->GetOpenExpPart(4)->RecordNo, 5);

    auto cache = MakeTable<TIntExpCacheItems>(15, "Expression Cache Table", &TIntExpCacheItem::ClassInfo);
    auto item = cache->NewRecord();
    static_cast<TIntExpCacheItem &>(*item).SetValues(0x8001, 2, 5);
    cache->InsertOwned(item);
    EXPECT_NE(cache->Find(0x8001, 2, 5), nullptr);
    // Differs in the level only: an item is found by code, level and type together.
    EXPECT_EQ(cache->Find(0x8001, 1, 5), nullptr);
}

TEST_F(IgLookups, ExpressionTypesOfAnOFType)
{
    auto t = MakeTable<TIntExpRels>(2, "Expression", &TIntExpRel::ClassInfo);
    // Codes with the top bit set belong to fact types, the others to object types. The text form
    // drops that bit, so 0x8001 becomes F1.
    for (uint16_t code : {uint16_t(0x8002), uint16_t(0x0001), uint16_t(0x8001)}) {
        auto r = t->NewRecord();
        static_cast<TIntExpRel &>(*r).SetValues(code, code & 0x8000 ? "owns" : "Person", 0);
        t->InsertOwned(r);
    }
    TMSearchObj s;
    std::string codes;
    while (TIntExpRel *e = t->FindNextOfOFType(s, "OWNS"))
        codes += ExpCodeToText(e->Code) + ";";
    EXPECT_EQ(codes, "F1;F2;");
    EXPECT_EQ(t->FindByCode(0x0001)->OFType, "Person");
    // Codes are compared as unsigned numbers, so unlike role numbers a set top bit moves them to
    // the end.
    EXPECT_EQ(t->GetExpRel(2)->Code, 0x8002); // fact type codes sort after object type codes
}

// ---- loading

TEST_F(IgLookups, StoredTableLoadsAsItsClass)
{
    auto t = MakeTable<TIntOFTypes>(0, "OTFT", &TIntOFType::ClassInfo);
    // Rows A, B and C with the links 1, 2 and 3, so a loaded row can be recognised by its name or
    // its link.
    for (int i = 0; i < 3; ++i) {
        auto r = t->NewRecord();
        static_cast<TIntOFType &>(*r).SetValues(std::string(1, char('A' + i)), ofkFactType, 0, 0, "", 0, 0);
        static_cast<TIntOFType &>(*r).SyncLink = i + 1;
        t->InsertOwned(r);
    }
    TMemoryStream out;
    t->Store(out, false);

    TReadOnlyMemoryStream in(out.Data().data(), out.Data().size());
    // Load returns a plain pointer that the caller has to free, so it is wrapped at once.
    std::unique_ptr<TMBase> loaded(TIntOFTypes::Load(in, nullptr, false));
    auto *back = dynamic_cast<TIntOFTypes *>(loaded.get());
    ASSERT_NE(back, nullptr);
    // Load must consume exactly what Store wrote; otherwise whatever follows the table in a stream
    // would be read from the wrong place.
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ(back->ColumnCount(), 13);
    EXPECT_EQ(back->IndexCount(), 2);
    EXPECT_EQ(back->RecordCount(), 3);
    EXPECT_EQ(back->IndexNames().Count(), 2);
    // A loaded record must point to the table it was loaded into. Finding "b" also shows that the
    // index works and still ignores case.
    EXPECT_EQ(back->FindByName("b")->Table, back);
    EXPECT_EQ(back->FindBySyncLink(3)->Name, "C");
    // Storing the loaded table again must give the same bytes, which covers columns, indexes and
    // rows without comparing them one by one.
    TMemoryStream again;
    back->Store(again, false);
    EXPECT_EQ(again.Data(), out.Data());

    // The class registry maps the stored table class id back to the grammar class.
    int16_t id = 0;
    ASSERT_TRUE(ClassTypes->IdOf(&TIntOFTypes::ClassInfo, id));
    // These ids are part of the stored form, so a changed number would make existing data
    // unreadable.
    EXPECT_EQ(id, 21003);
    ASSERT_TRUE(ClassTypes->IdOf(&TIntRegistryEntry::ClassInfo, id));
    EXPECT_EQ(id, 21034);
    EXPECT_EQ(ClassTypes->ClassOf(21035), &TIntRegistry::ClassInfo);
    EXPECT_EQ(ClassTypes->ClassOf(21001), nullptr);

    // Cuts the data near the start, in the middle and just before the last byte. Each time Load
    // has to throw instead of returning a partly filled table.
    for (size_t cut : {size_t(3), out.Data().size() / 2, out.Data().size() - 1}) {
        SCOPED_TRACE(cut);
        TReadOnlyMemoryStream shortIn(out.Data().data(), cut);
        EXPECT_THROW(std::unique_ptr<TMBase>(TIntOFTypes::Load(shortIn, nullptr, false)), EStreamError);
    }
}

TEST_F(IgLookups, LoadRefusesAForeignRecordClassOrColumnCount)
{
    // A table that names the generic record class, or the role record class, is no OTFT table.
    for (TClassRef recordClass : {static_cast<TClassRef>(&TMGenericRecord::ClassInfo),
                                  static_cast<TClassRef>(&TIntRole::ClassInfo)}) {
        // Neither the constructor nor Store objects to the wrong record class; it is Load that
        // compares it with the class the table expects.
        TIntOFTypes foreign(0, "OTFT", nullptr, recordClass);
        foreign.CreateIndexes();
        TMemoryStream out;
        foreign.Store(out, false);
        TReadOnlyMemoryStream in(out.Data().data(), out.Data().size());
        EXPECT_THROW(std::unique_ptr<TMBase>(TIntOFTypes::Load(in, nullptr, false)), EStreamError);
    }
    // A UC table stored with a column too few.
    TIntUCs ucs(6, "UC", nullptr, &TIntUC::ClassInfo);
    ucs.CreateIndexes();
    // Removes the last of the four UC columns, Comment, so the stored table has three where the
    // class has four.
    ucs.ColumnList.FreeAt(3);
    TMemoryStream out;
    ucs.Store(out, false);
    TReadOnlyMemoryStream in(out.Data().data(), out.Data().size());
    EXPECT_THROW(std::unique_ptr<TMBase>(TIntUCs::Load(in, nullptr, false)), EStreamError);
}

// ---- descendants: the grammar's own record classes override Clear

class TNumberingRole : public TIntRole {
public:
    // Names TIntRole's class as its parent, which is how a role table can accept these records on
    // loading while it refuses unrelated classes.
    static const TMRecordClass ClassInfo;
    TClassRef ClassType() const override { return &ClassInfo; }
    static TMBase *Load(TStream &Stream, TMBase *Owner, bool) { return LoadGrammarRecord<TNumberingRole>(Stream, Owner); }
    // The number is set after the base has cleared the fields, so 7 is what remains. A role number
    // of 7 in a record thus shows that this override has run.
    void Clear() override
    {
        TIntRole::Clear();
        RoleNo = MakeRoleNumber(7, 0);
    }
};
const TMRecordClass TNumberingRole::ClassInfo("TNumberingRole", &TIntRole::ClassInfo, &TNumberingRole::Load,
                                              &CreateRecordOf<TNumberingRole>);

TEST_F(IgLookups, DescendantRecordsAreCreatedClonedKeyedAndLoaded)
{
    int16_t id = 0;
    // The registry is global, so the class is registered only if an earlier run of this test has
    // not done so. Without an id the records could not be stored and loaded as this class.
    if (!ClassTypes->IdOf(&TNumberingRole::ClassInfo, id))
        ClassTypes->Register(&TNumberingRole::ClassInfo, 31000);
    auto roles = MakeTable<TIntRoles>(1, "Role", &TNumberingRole::ClassInfo);
    auto r = roles->NewRecord();
    EXPECT_EQ(r->ClassType(), &TNumberingRole::ClassInfo);
    EXPECT_EQ(static_cast<TIntRole &>(*r).RoleNo, MakeRoleNumber(7, 0)); // the override ran on creation
    static_cast<TIntRole &>(*r).SetValues("F", "O", "", cftNone);
    // Replaces the 7 from Clear before insertion, so a 7 seen later could only come from another
    // call of Clear.
    static_cast<TIntRole &>(*r).RoleNo = MakeRoleNumber(3, 1);
    // Taken before the insertion, because the table then takes over the record from r.
    TIntRole *inTable = static_cast<TIntRole *>(r.get());
    roles->InsertOwned(r);

    // The copy is of the descendant class and has number 3.1, not 7: cloning carries over the
    // fields and does not leave them cleared.
    std::unique_ptr<TMRecord> copy = inTable->Clone();
    EXPECT_EQ(copy->ClassType(), &TNumberingRole::ClassInfo);
    EXPECT_EQ(static_cast<TIntRole &>(*copy).RoleNo, MakeRoleNumber(3, 1));
    EXPECT_EQ(copy->State, 0);

    // Look-ups key with zeroed records of the descendant class.
    EXPECT_EQ(roles->FindByNumber(MakeRoleNumber(3, 1)), inTable);
    // No row has number 7. If the search key were filled by the overridden Clear, the look-up of
    // 3.1 above would have gone wrong.
    EXPECT_EQ(roles->FindByNumber(MakeRoleNumber(7, 0)), nullptr);

    TMemoryStream out;
    roles->Store(out, false);
    TReadOnlyMemoryStream in(out.Data().data(), out.Data().size());
    std::unique_ptr<TMBase> loaded(TIntRoles::Load(in, nullptr, false));
    auto &back = static_cast<TIntRoles &>(*loaded);
    // The test stops here if the row is missing, since the lines below use the record at position
    // 0.
    ASSERT_EQ(back.RecordCount(), 1);
    EXPECT_EQ(back.GetRole(0)->ClassType(), &TNumberingRole::ClassInfo);
    EXPECT_EQ(back.GetRole(0)->RoleNo, MakeRoleNumber(3, 1)); // loading does not clear
    // The index was filled with the loaded number, and the record belongs to the new table.
    EXPECT_EQ(back.FindByNumber(MakeRoleNumber(3, 1))->Table, &back);
}

} // namespace
