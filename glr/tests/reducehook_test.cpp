// The GLR reduction behind the editing operation that reduces one nominalized fact type.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/igediting.h"
#include "glr/reducehook.h"
#include "grammar/editlock.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"

namespace {

using namespace sample;

TEST(ReduceHookTest, ReducingPersonThroughTheEditingOperationIsOneUndoableAction)
{
    InitGrammarTestEnvironment();
    EditorLocker->ClearReadOnly();
    THeadlessDialogs dialogs;
    SetUserDialogs(&dialogs);
    auto cache = std::make_unique<TExpCache>();
    std::unique_ptr<TMG> g = BuildSampleGrammar();
    g->SuspendChecks();
    for (int16_t i = 0; i < g->Roles->RecordCount(); ++i)
        g->Roles->GetRole(i)->Optional = 0;
    g->ResumeChecks(true);

    // The hook goes in before the call because the editing operation reaches the GLR reduction
    // through it.
    InstallReduceFactTypeHook();
    ReduceNominalizedFactType(g.get(), cache.get(), "Person");
    EXPECT_TRUE(dialogs.Shown.empty());
    // Asserted, because Strings(0) on the next line needs an entry; one level means that a single
    // Undo takes the whole reduction back.
    ASSERT_EQ(g->Level, 1);
    EXPECT_EQ(g->LevelNames.Strings(0), "Reduce 'Person'");
    EXPECT_EQ(g->OFTypes->FindByName("Person"), nullptr);
    // The role that Person played has passed to Nr, and the Undo below must hand it back.
    EXPECT_EQ(g->Roles->FindByNumber(HasNamePerson)->PlayedByOT, "Nr");
    EXPECT_EQ(g->ExpRels->FindByCode(PersonExp), nullptr);
    g->Undo();
    EXPECT_NE(g->OFTypes->FindByName("Person"), nullptr);
    EXPECT_EQ(g->Roles->FindByNumber(HasNamePerson)->PlayedByOT, "Person");

    // The hook and the dialogs are global; the dialogs pointer must be cleared before the local
    // dialogs object goes out of scope.
    SetReduceFactTypeHook(nullptr);
    g.reset();
    cache.reset();
    SetUserDialogs(nullptr);
}

} // namespace
