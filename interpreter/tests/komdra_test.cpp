// The default application end to end: KOMDRA1 writes the memory database file through its exports,
// the interpreter opens it, checks it, lists its tables and renders its expression types.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "engine/mdbinterp.h"
#include "engine/mdbview.h"
#include "plugins/core/abi.h"
#include "support/interptest.h"
#include "ui/uitext.h"

using namespace plugins;

namespace {

// Length-prefixed copy of a text.
struct P {
    // The first byte holds the length, so "Shop" becomes 4 followed by its four letters. One byte
    // can describe at most 255 characters; a text of 256 would get the prefix 0.
    explicit P(const std::string &S) : b(1, uint8_t(S.size()))
    {
        b.insert(b.end(), S.begin(), S.end());
    }
    // Points into b, so it is valid only while this P lives. A temporary P in a call lasts until
    // the call has returned, which is all Generate relies on.
    operator PString() const { return b.data(); }
    std::vector<uint8_t> b;
};

class Komdra {
public:
    // RTLD_NOW resolves the library's undefined functions at once, so a missing one shows up in
    // Loaded() rather than in the middle of Generate. RTLD_LOCAL keeps its symbols from serving
    // libraries loaded later.
    Komdra() : handle_(dlopen(ORV_MODULES_DIR "/KOMDRA1.so", RTLD_NOW | RTLD_LOCAL)) {}
    ~Komdra()
    {
        if (handle_)
            dlclose(handle_);
    }
    bool Loaded() const { return handle_ != nullptr; }
    // Nothing checks F against the export: it must be the exact function pointer type declared for
    // that name.
    template <class F> F Fn(const char *Name) const { return reinterpret_cast<F>(dlsym(handle_, Name)); }

    // Customer (Id key, Name) and Order (No key, Customer referring to Customer.Id).
    int16_t Generate(const std::string &File, const std::vector<std::string> &OrderCustomers)
    {
        Fn<FnSETFILENAME>("SETFILENAME")(P(File));
        Fn<FnSETDATABASENAME>("SETDATABASENAME")(P("Shop"));
        auto domain = Fn<FnCREATEDOMAIN>("CREATEDOMAIN");
        auto table = Fn<FnCREATETABLE>("CREATETABLE");
        auto column = Fn<FnADDCOLUMN>("ADDCOLUMN");
        auto key = Fn<FnADDKEY>("ADDKEY");
        auto keyColumn = Fn<FnADDKEYCOLUMN>("ADDKEYCOLUMN");
        auto pop = Fn<FnADDCOLUMNPOPULATION>("ADDCOLUMNPOPULATION");
        domain(P("Code"), P("CHAR"), 5, 0);
        domain(P("Text"), P("CHAR"), 20, 0);
        domain(P("Num"), P("NUMERIC"), 6, 0);
        table(P("Customer"));
        // Tables and columns are addressed by number from 1, in the order they were added:
        // Customer is 1, Order is 2.
        column(1, P("Id"), P("Code"), 1, 0);
        column(1, P("Name"), P("Text"), 0, 1);
        keyColumn(1, key(1, 1), P("Id"));
        // Populations are filled column by column. The n-th value of each column belongs to the
        // n-th record, giving (c1, Ann) and (c2, Bob).
        for (const char *v : {"c1", "c2"})
            pop(1, 1, P(v));
        for (const char *v : {"Ann", "Bob"})
            pop(1, 2, P(v));
        // The explicit length 3 keeps the zero bytes, which would otherwise end the literal. The
        // last byte of each marker picks the column from 0, unlike the exports: 0 renders the Id
        // and 1 the Name.
        Fn<FnADDEXPTYPE>("ADDEXPTYPE")(1, P("Customer " + std::string("\xFF\x00\x00", 3) + " is called " + std::string("\xFF\x00\x01", 3) + "."));
        table(P("Order"));
        column(2, P("No"), P("Num"), 1, 0);
        column(2, P("Customer"), P("Code"), 1, 1);
        keyColumn(2, key(2, 1), P("No"));
        // Order numbers count from 1, so {"c2", "c1"} gives the orders (1, c2) and (2, c1).
        int n = 1;
        for (const std::string &c : OrderCustomers) {
            pop(2, 1, P(std::to_string(n++)));
            pop(2, 2, P(c));
        }
        int16_t fk = Fn<FnCREATEFOREIGNKEY>("CREATEFOREIGNKEY")(P("Order"), P("Customer"), 0);
        Fn<FnADDFOREIGNKEYCOLUMNFROMTABLE>("ADDFOREIGNKEYCOLUMNFROMTABLE")(fk, P("Customer"));
        Fn<FnADDFOREIGNKEYCOLUMNFROMREFTABLE>("ADDFOREIGNKEYCOLUMNFROMREFTABLE")(fk, P("Id"));
        return Fn<FnGENERATEDATABASE>("GENERATEDATABASE")();
    }

private:
    void *handle_;
};

} // namespace

TEST(InterpreterDefaultApplication, GeneratedFileOpensChecked)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    const std::string file = dir.File("shop.mdf");
    {
        // The block unloads the library before the interpreter starts, so the file alone carries
        // the database over.
        Komdra k;
        ASSERT_TRUE(k.Loaded()) << dlerror();
        ASSERT_EQ(k.Generate(file, {"c2", "c1"}), 0);
    }
    const std::string generated = ReadBytes(file);
    TTestMainForm form({file});
    ASSERT_TRUE(form.LoadDatabase());
    EXPECT_EQ(form.Warnings, 0);
    EXPECT_FALSE(ViewOnly);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Shop"));
    ASSERT_EQ(form.TableLabels().size(), 2u);
    EXPECT_EQ(form.TableLabels()[0]->text(), QStringLiteral("Customer"));
    EXPECT_EQ(form.TableLabels()[1]->text(), QStringLiteral("Order"));
    TMTable *customer = form.Database()->Tables(0);
    ASSERT_TRUE(customer->ExpressionTypes);
    auto view = TMTableView::Create("Customer", customer);
    RenderExpressionTypes(*view, *customer->ExpressionTypes);
    ASSERT_EQ(customer->ExpressionTypes->Work.Count(), 1);
    EXPECT_EQ(customer->ExpressionTypes->Work.Strings(0), "Customer c1 is called Ann.");
    // The view goes before SaveDatabase, which releases the database and the table under the view.
    view.reset();
    EXPECT_TRUE(form.SaveDatabase());
    EXPECT_TRUE(ReadBytes(file) == generated);
    EXPECT_TRUE(dialogs.Texts().empty());
}

TEST(InterpreterDefaultApplication, OrderOfAMissingCustomerAsksViewOrClear)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    const std::string file = dir.File("shop.mdf");
    {
        Komdra k;
        ASSERT_TRUE(k.Loaded()) << dlerror();
        // No customer c9 exists, yet generating still returns 0: the broken reference is found
        // only when the interpreter loads the file.
        ASSERT_EQ(k.Generate(file, {"c1", "c9"}), 0);
    }
    TTestMainForm form({file});
    form.WarningAnswers = {mrOk};
    ASSERT_TRUE(form.LoadDatabase());
    EXPECT_EQ(form.Warnings, 1);
    EXPECT_TRUE(ViewOnly);
    // Viewing keeps both orders, the one with the broken reference included.
    EXPECT_EQ(form.Database()->Tables(1)->RecordCount(), 2);
    EXPECT_TRUE(form.SaveDatabase());
    // ViewOnly is not part of the form and outlives it, so it is put back for the tests that
    // follow.
    ViewOnly = false;
}
