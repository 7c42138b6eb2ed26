/*
 * Tests the installer windows by running the real code with scripted answers. ExecDialog replaces
 * the modal loops and a recording TUserDialogs replaces the message boxes, so nothing waits for a
 * user. The installation tests build their medium and destination in a temporary directory and
 * point XDG_DATA_HOME into it, which keeps the menu entries out of the user's own folder.
 */
#include "installer/forms/setupforms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "installer/forms/background.h"
#include "ui/hgauge.h"

namespace fs = std::filesystem;

namespace {

// One application for the run, deleted at its end.
struct QtEnv : ::testing::Environment {
    // QApplication keeps references to argc and argv, so they are members that live as long as it
    // does.
    int argc = 1;
    char name[16] = "setupforms_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override { app = new QApplication(argc, argv); }
    void TearDown() override
    {
        // Handles events still queued by the tests while the application exists.
        QApplication::processEvents();
        delete app;
    }
};
// GoogleTest takes ownership of the environment. Registering it during static initialisation makes
// its SetUp run before the first test, and widgets need the application by then.
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);


// Keeps each message text in order and gives the same answer to all of them, yes unless a test
// changes it.
struct Recorder : TUserDialogs {
    std::vector<std::string> shown;
    int answer = mrYes;
    int MessageDlg(const TMessageRequest &R) override
    {
        shown.push_back(R.Text);
        return answer;
    }
    bool InputQuery(const std::string &, const std::string &, std::string &) override { return false; }
};

} // namespace

TEST(SetupForms, ProgressLampsLabelsAndGauges)
{
    TFormProgress p;
    p.Reset(4678642);
    EXPECT_EQ(p.GaugeAllFiles->MaxValue(), 4678642);
    EXPECT_EQ(p.LampColor(p.imgFD), QColor(0x80, 0x80, 0x80));
    p.ReadingLamps();
    EXPECT_EQ(p.LampColor(p.imgFD), QColor(0, 255, 0));
    EXPECT_EQ(p.LampColor(p.imgHD), QColor(0x80, 0x80, 0x80));
    p.WritingLamps();
    EXPECT_EQ(p.LampColor(p.imgFD), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(p.LampColor(p.imgHD), QColor(0, 255, 0));
    p.SetSource("/MEDIUM/DISK1/README.TXT");
    EXPECT_EQ(p.lblSourceFile->text(), "/medium/disk1/readme.txt");
    p.SetDestination("/home/user/ORVANDE/LESSEN/STAPPEN/STAP01A.IGD");
    // The path has 45 characters. The first 8, "/home/us", give way to the mark in front, and the
    // rest is in lower case.
    EXPECT_EQ(p.lblDestinationFile->text(), QString("\\...") + QString("/home/user/ORVANDE/LESSEN/STAPPEN/STAP01A.IGD").mid(8).toLower());
}

// Refusing the disk dialog must end the run with the error message, bring back the main window and
// leave a state in which closing asks.
TEST(SetupForms, MissingMediumEndsIncompleteAndExitAsks)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/setupformsXXXXXX";
    fs::path dir = mkdtemp(tmpl);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    Recorder dialogs;
    TFormMain main((dir / "medium").string(), dialogs);
    std::vector<std::string> opened;
    main.ExecDialog = [&](QDialog &D) {
        opened.push_back(D.windowTitle().toStdString());
        // The trailing slash is deliberate: DestinationDir is expected without it below.
        if (auto *g = dynamic_cast<TFormGetDir *>(&D))
            g->SetText((dir / "dest/").string());
        if (auto *d = dynamic_cast<TFormDiskChange *>(&D)) {
            EXPECT_EQ(d->lblDiskNr->text(), "1");
            EXPECT_EQ(d->lblFilename->text(), "orvande.ex_");
            return int(QDialog::Rejected);
        }
        // Both returns are cast to int so that the lambda has a single return type.
        return int(QDialog::Accepted);
    };
    main.show();
    main.btnInstallClick();
    // The first title belongs to the agreement, which uses the product title as its caption.
    // Nothing may open after the refused disk dialog.
    EXPECT_EQ(opened, (std::vector<std::string>{ProductTitle, "Destination Directory", "Disk Change"}));
    EXPECT_EQ(main.Setup().DestinationDir, (dir / "dest").string());
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"Installation incomplete!"});
    EXPECT_TRUE(main.isVisible());
    // With no as the answer, closeEvent ignores the close and the window stays.
    dialogs.answer = mrNo;
    main.close();
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(dialogs.shown.back(), std::string(ProductTitle) + " has not been installed correctly!\rDo you really want to exit?");
    fs::remove_all(dir);
    unsetenv("XDG_DATA_HOME");
}

// Accepts every dialog and expects the whole path to succeed: copy, engine installer, menu entries
// and a close without a question.
TEST(SetupForms, CompleteRunStartsTheEngineInstallerAndMakesTheGroup)
{
    char tmpl[] = "/tmp/setupformsXXXXXX";
    fs::path dir = mkdtemp(tmpl);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // A medium in disk folders with every file of the table (plain files are copied as they are).
    for (const TInstallFileRecord &r : InstallFileTable) {
        fs::path p = dir / ("DISK" + std::to_string(r.DiskNumber)) / r.SourceName;
        fs::create_directories(p.parent_path());
        // The contents are just the installed name, enough to give each source file some bytes.
        std::ofstream(p) << r.DestName;
    }
    const fs::path bde = dir / "DISK3" / "setupbde";
    // A script that leaves a marker file, the proof that RunSetupBDE started it and waited for its
    // end.
    std::ofstream(bde) << "#!/bin/sh\ntouch \"" << (dir / "bde-ran").string() << "\"\n";
    // RunSetupBDE skips a file without execute permission.
    fs::permissions(bde, fs::perms::owner_all);
    Recorder dialogs;
    TFormMain main((dir / "DISK1").string(), dialogs);
    main.ExecDialog = [&](QDialog &D) {
        if (auto *g = dynamic_cast<TFormGetDir *>(&D))
            g->SetText((dir / "dest").string());
        return int(QDialog::Accepted);
    };
    main.show();
    main.btnInstallClick();
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"Installation complete!"});
    EXPECT_EQ(main.Setup().State, isComplete);
    EXPECT_TRUE(fs::exists(dir / "bde-ran"));
    EXPECT_TRUE(fs::exists(dir / "dest" / "BOEK" / "ZAAL" / "ZAAL.IGD"));
    EXPECT_TRUE(fs::exists(dir / "dest" / "lib" / "CTL3DV2.DLL"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data" / "applications"), fs::directory_iterator()), 4);
    // The state is isComplete by the time of the close, so the window goes without a second
    // message.
    EXPECT_FALSE(main.isVisible());
    fs::remove_all(dir);
    unsetenv("XDG_DATA_HOME");
}

TEST(SetupForms, BackgroundGradientAndPictures)
{
    EXPECT_EQ(TFormBackground::GradientColor(43, 480), QColor(255, 255, 255));
    EXPECT_EQ(TFormBackground::GradientColor(479, 480), QColor(103, 103, 230));
    TFormBackground b;
    b.resize(640, 480);
    QImage img = b.grab().toImage();
    // Compares the painted band with the value GradientColor gives for the same line. The logo
    // ends 7 lines above the bottom, so this pixel is not covered.
    EXPECT_EQ(img.pixelColor(100, 479), QColor(103, 103, 230));
    EXPECT_EQ(img.pixelColor(20, 300), QColor(Qt::white));
    b.ResetPictures();
    // The window is never shown, so isVisible() would be false for every picture; isVisibleTo
    // leaves that out of account.
    EXPECT_FALSE(b.ImageFactsht->isVisibleTo(&b));
    EXPECT_TRUE(b.ImageFactSht2->isVisibleTo(&b));
    b.NextPicture();
    EXPECT_TRUE(b.ImageFactsht->isVisibleTo(&b));
    b.NextPicture();
    EXPECT_TRUE(b.ImageFactSht3->isVisibleTo(&b));
    EXPECT_EQ(b.PictureIndex(), 1);
}
