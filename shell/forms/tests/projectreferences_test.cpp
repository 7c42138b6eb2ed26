// References between project entries: removing an entry moves its children up with the new
// parent's reference, an open diagram follows its reference to the active grammar or is detached,
// and a grammar saved under a new name is referred to by that name.
#include <gtest/gtest.h>

#include <filesystem>

#include <QTreeWidget>

#include "diagram/forms/designerwindow.h"
#include "expressions/forms/fexprvw.h"
#include "shell/forms/documentwindows.h"
#include "shell/forms/mainform.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/projectwindow.h"
#include "shell/forms/startup.h"
#include "support/shelltest.h"

namespace fs = std::filesystem;

namespace {

class ProjectReferences : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WriteTestConfig(false, false);
        InitModules();
        main = new TMainForm();
        main->Initialize();
        main->Starting = false;
    }
    static void TearDownTestSuite()
    {
        delete main;
        main = nullptr;
        DoneModules(false);
    }
    void SetUp() override
    {
        dir = (fs::path(TestHome()) / ("refs-" + std::to_string(std::rand()))).string();
        fs::create_directories(dir);
        SetUserDialogs(&dialogs);
        ProjectManager->NewProjectDialog = [](TProjectHeader &, std::string &, std::string &) { return true; };
        ProjectManager->FileDialog = [this](const TFileDialogRequest &, std::string &Chosen) {
            if (fileAnswers.empty())
                return false;
            Chosen = fileAnswers.front();
            fileAnswers.erase(fileAnswers.begin());
            return true;
        };
        // A saved project with its saved grammar orders.ig in the IG viewer.
        ProjectManager->NewProject();
        viewer = dynamic_cast<TShellIGViewer *>(ExpressionViewer);
        ASSERT_NE(viewer, nullptr);
        fileAnswers = {P("orders.ig")};
        ProjectManager->SaveDocument(*viewer);
        orders = ProjectManager->FindEntry(P("orders.ig"));
        ASSERT_NE(orders, nullptr);
        ProjectManager->SaveProject(P("shop.prj"));
        ASSERT_EQ(ProjectManager->FileName(), P("shop.prj"));
        w = ProjectManager->ProjectWindow;
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override
    {
        dialogs.Answers = {mrNo, mrNo, mrNo, mrNo};
        try {
            ProjectManager->CloseProject(true);
        } catch (...) {
        }
        ProcessEvents();
        SetUserDialogs(nullptr);
        fs::remove_all(dir);
    }
    std::string P(const std::string &Name) const { return dir + "/" + Name; }
    int ParentOf(TProjectNode *Entry) const { return ProjectManager->Items()[ProjectManager->IndexOf(Entry) - 1].Parent; }
    static std::string Ref(TProjectNode *Entry) { return *Entry->ReferenceField(); }
    void Remove(TProjectNode *Entry)
    {
        ProjectManager->SelectEntry(Entry);
        ASSERT_EQ(w->SelectedEntry(), Entry);
        w->miRemoveFile->trigger();
    }

    static TMainForm *main;
    THeadlessDialogs dialogs;
    std::string dir;
    std::vector<std::string> fileAnswers;
    TShellIGViewer *viewer = nullptr;
    TProjectNode *orders = nullptr;
    TFProjectWindow *w = nullptr;
};
TMainForm *ProjectReferences::main = nullptr;

} // namespace

TEST_F(ProjectReferences, RemoveFileMovesTheChildrenUpWithTheNewParentsReference)
{
    TProjectNode *copy = ProjectManager->AddEntry(CreateProjectEntry(P("copy.ig"), "orders.ig", pkIG), orders);
    TProjectNode *diagram = ProjectManager->AddEntry(CreateProjectEntry(P("d.igd"), "copy.ig", pkIGD), copy);
    TProjectNode *text = ProjectManager->AddEntry(CreateProjectEntry(P("notes.txt"), "", pkTextFile), copy);
    TProjectNode *later = ProjectManager->AddEntry(CreateProjectEntry(P("later.txt"), "", pkTextFile), orders);
    ProjectManager->Modified = false;

    Remove(copy);
    EXPECT_EQ(ProjectManager->IndexOf(copy), 0);
    EXPECT_EQ(ParentOf(diagram), ProjectManager->IndexOf(orders));
    EXPECT_EQ(ParentOf(text), ProjectManager->IndexOf(orders));
    EXPECT_EQ(Ref(diagram), "orders.ig");
    // The children come behind the parent's other children, in their order.
    EXPECT_LT(ProjectManager->IndexOf(later), ProjectManager->IndexOf(diagram));
    EXPECT_LT(ProjectManager->IndexOf(diagram), ProjectManager->IndexOf(text));
    EXPECT_TRUE(ProjectManager->Modified);
    EXPECT_EQ(w->olProject->topLevelItem(0)->child(0)->childCount(), 3);

    // The grammar goes (its viewer closes unsaved): the diagram is under the root with no reference.
    dialogs.Answers = {mrNo};
    Remove(orders);
    EXPECT_EQ(ProjectManager->IndexOf(orders), 0);
    EXPECT_EQ(ParentOf(diagram), 1);
    EXPECT_EQ(Ref(diagram), "");
    EXPECT_EQ(w->olProject->topLevelItem(0)->childCount(), 3);
}

TEST_F(ProjectReferences, UpdateReferenceBindsAnOpenDiagramToTheActiveGrammarOrDetachesIt)
{
    TProjectNode *diagram = ProjectManager->NewFile(pkIGD);
    ASSERT_NE(diagram, nullptr);
    auto *designer = dynamic_cast<TDiagramDesignerWindow *>(ProjectManager->FindWindowOfEntry(diagram));
    ASSERT_NE(designer, nullptr);
    ASSERT_EQ(designer->IG, ProjectManager->ActiveIG());
    ASSERT_EQ(Ref(diagram), "orders.ig");

    *diagram->ReferenceField() = "other.ig";
    w->UpdateReference(diagram);
    EXPECT_EQ(designer->IG, nullptr);
    EXPECT_TRUE(designer->Detached());
    if (designer->Document)
        EXPECT_EQ(designer->Document->IGFileName, "other.ig");

    *diagram->ReferenceField() = "orders.ig";
    designer->SetModified(false);
    w->UpdateReference(diagram);
    EXPECT_EQ(designer->IG, ProjectManager->ActiveIG());
    EXPECT_FALSE(designer->Detached());
    EXPECT_TRUE(designer->GetModified());
    if (designer->Document) {
        EXPECT_EQ(designer->Document->IGFileName, "orders.ig");
        EXPECT_EQ(designer->Document->BaseDirectory, ""); // a never saved diagram has no directory
    }

    // The root's header takes its directory and the project is marked modified.
    ProjectManager->Modified = false;
    w->UpdateReference(ProjectManager->RootNode());
    EXPECT_TRUE(ProjectManager->Modified);
    EXPECT_EQ(ProjectManager->Header()->BaseDirectory, dir + "/");
}

TEST_F(ProjectReferences, AGrammarSavedUnderANewNameIsReferredToByThatName)
{
    TProjectNode *diagram = ProjectManager->AddEntry(CreateProjectEntry(P("d.igd"), "orders.ig", pkIGD), orders);
    TProjectNode *copy = ProjectManager->AddEntry(CreateProjectEntry(P("copy.ig"), "orders.ig", pkIG), orders);
    TProjectNode *text = ProjectManager->AddEntry(CreateProjectEntry(P("notes.txt"), "", pkTextFile), orders);

    fileAnswers = {P("sales.ig")};
    ProjectManager->SaveDocumentAs(*viewer);
    EXPECT_EQ(orders->FileName, P("sales.ig"));
    EXPECT_EQ(Ref(diagram), "sales.ig");
    EXPECT_EQ(Ref(copy), "sales.ig");
    EXPECT_EQ(text->ReferenceField(), nullptr);
    EXPECT_EQ(w->olProject->topLevelItem(0)->child(0)->text(0), "sales.ig");

    // A renamed entry that is not a grammar leaves its children without a reference.
    TProjectNode *under = ProjectManager->AddEntry(CreateProjectEntry(P("e.igd"), "x.ig", pkIGD), text);
    w->RenameEntry(text, P("readme.txt"));
    EXPECT_EQ(Ref(under), "");
    EXPECT_EQ(text->FileName, P("readme.txt"));
}

TEST_F(ProjectReferences, DraggingAnEntryOntoAnotherGrammarAsksAndTakesItsReference)
{
    TProjectNode *copy = ProjectManager->AddEntry(CreateProjectEntry(P("copy.ig"), "orders.ig", pkIG), orders);
    TProjectNode *diagram = ProjectManager->NewFile(pkIGD); // under orders, open on the active grammar
    ASSERT_NE(diagram, nullptr);
    auto *designer = dynamic_cast<TDiagramDesignerWindow *>(ProjectManager->FindWindowOfEntry(diagram));
    ASSERT_NE(designer, nullptr);
    TProjectNode *other = ProjectManager->AddEntry(CreateProjectEntry(P("o.igd"), "orders.ig", pkIGD), orders);
    TProjectNode *exp = ProjectManager->AddEntry(CreateProjectEntry(P("q.exp"), "", pkExpressionFile), orders);
    TProjectNode *root = ProjectManager->RootNode();

    // Targets: the root, a grammar, a diagram only for a diagram; never the entry itself or kinds 3-6.
    EXPECT_TRUE(w->CanDrop(diagram, root));
    EXPECT_TRUE(w->CanDrop(diagram, copy));
    EXPECT_TRUE(w->CanDrop(diagram, other));
    EXPECT_FALSE(w->CanDrop(exp, other));
    EXPECT_FALSE(w->CanDrop(diagram, exp));
    EXPECT_FALSE(w->CanDrop(diagram, diagram));
    EXPECT_FALSE(w->CanDrop(root, copy));

    // No keeps everything.
    dialogs.Shown.clear();
    dialogs.Answers = {mrNo};
    EXPECT_FALSE(w->DropEntry(diagram, copy));
    EXPECT_EQ(ParentOf(diagram), ProjectManager->IndexOf(orders));
    EXPECT_EQ(Ref(diagram), "orders.ig");

    // Yes: under the other grammar, detached since that is not the active one.
    dialogs.Answers = {mrYes};
    EXPECT_TRUE(w->DropEntry(diagram, copy));
    ASSERT_EQ(dialogs.Shown.size(), 2u);
    // A never saved diagram is named as the tree shows it.
    const std::string name = "<New IGD" + std::to_string(static_cast<TProjectIGDNode *>(diagram)->NewNumber) + ">";
    EXPECT_EQ(dialogs.Shown[1].Text, "You are about to alter the reference of " + name +
                                         ".\rThis diagram will be synchronized with the contents of the new "
                                         "reference.\r\rOld reference:\torders.ig\rNew reference:\tcopy.ig\r\rAre you sure?");
    EXPECT_EQ(dialogs.Shown[1].Type, mtWarning);
    EXPECT_EQ(ParentOf(diagram), ProjectManager->IndexOf(copy));
    EXPECT_EQ(Ref(diagram), "copy.ig");
    EXPECT_EQ(designer->IG, nullptr);
    EXPECT_EQ(ProjectManager->SelectedEntry(), diagram);

    // Back onto the active grammar: bound again.
    dialogs.Answers = {mrYes};
    EXPECT_TRUE(w->DropEntry(diagram, orders));
    EXPECT_EQ(designer->IG, ProjectManager->ActiveIG());

    // Onto the root: the reference is removed.
    dialogs.Shown.clear();
    dialogs.Answers = {mrYes};
    EXPECT_TRUE(w->DropEntry(other, root));
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text,
              "You are about to remove the reference of o.igd.\r\rOld reference:\torders.ig\r\rAre you sure?");
    EXPECT_EQ(ParentOf(other), 1);
    EXPECT_EQ(Ref(other), "");

    // An expression file moves without a question.
    dialogs.Shown.clear();
    EXPECT_TRUE(w->DropEntry(exp, copy));
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_EQ(ParentOf(exp), ProjectManager->IndexOf(copy));
}
