#pragma once
// What the editor dialog tests share: the application object, scripted message boxes, driving a
// modal dialog, a dump of every grammar table and a screenshot of a dialog.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/services.h"
#include "grammar/igdatabase.h"
#include "grammar/tests/support/igfixture.h"

namespace editortest {

// The application object for the test program: made before the first test when none exists yet,
// and freed after the last one.
struct ApplicationEnvironment : ::testing::Environment {
    int argc = 1;
    char name[19] = "grammar_forms_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override
    {
        if (QApplication::instance())
            return;
        app = new QApplication(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    void TearDown() override
    {
        QApplication::processEvents();
        delete app;
        app = nullptr;
    }
};
inline ::testing::Environment *const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

inline void EnsureApplication() { ASSERT_NE(QApplication::instance(), nullptr); }

// Message boxes answered headlessly and recorded for the lifetime of the object.
struct ScriptedDialogs : THeadlessDialogs {
    ScriptedDialogs() { SetUserDialogs(this); }
    ~ScriptedDialogs() override { SetUserDialogs(nullptr); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const TMessageRequest &r : Shown)
            t.push_back(r.Text);
        return t;
    }
};

// Runs Action on the modal dialog as soon as it shows.
inline void WhenModal(std::function<void(QWidget *)> Action)
{
    QTimer::singleShot(0, [Action] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        // Focus changes reach the widgets only in the active window.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w, 2000));
        Action(w);
    });
}

// Every record of every stored table as its field texts, table by table.
inline std::vector<std::string> Dump(TMG &G)
{
    std::vector<std::string> rows;
    for (int16_t t = 0; t < G.TableCount(); ++t) {
        TMTable *table = G.Tables(t);
        if (t == igOpenExps || t == igExpCacheItems)
            continue;
        for (int16_t i = 0; i < table->RecordCount(); ++i) {
            std::string row = std::to_string(t) + ":";
            for (int16_t c = 0; c < table->ColumnCount(); ++c)
                row += table->Records(i)->GetFieldText(c) + "|";
            rows.push_back(row);
        }
    }
    return rows;
}

// The dialog as a PNG in the build folder's screenshots.
inline void Screenshot(QWidget *W, const char *Name)
{
    QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    bool shown = W->isVisible();
    W->show();
    QApplication::processEvents();
    QPixmap pm = W->grab();
    if (!shown)
        W->hide(); // a dialog shown modally later must not be visible before

    ASSERT_FALSE(pm.isNull()) << Name;
    ASSERT_TRUE(pm.save(dir + "/" + Name + ".png"));
}

} // namespace editortest
