// The expression edit control, driven through the keyboard, the mouse and the clipboard as a person
// would drive it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "expressions/forms/expedbx.h"
#include "support/uitest.h"
#include "ui/uitext.h"

namespace {

const std::string P(1, TExpEditBox::PlaceholderByte);

TStringList &PartList(std::initializer_list<const char *> Texts)
{
    static TStringList list;
    list.Clear();
    for (const char *t : Texts)
        list.Add(t);
    return list;
}

// An editor holding Text with the given part texts.
struct Box {
    explicit Box(const std::string &Text, std::initializer_list<const char *> Parts = {})
    {
        box.SetParts(PartList(Parts));
        box.SetText(Text);
        box.OnChange = [this](TExpEditBox *) { ++changes; };
    }
    void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(&box, K, M); }
    void Type(const QString &S) { QTest::keyClicks(&box, S); }
    // Characters without a key of their own on the test keyboard, as an input method sends them.
    void TypeChars(const QString &S)
    {
        for (QChar c : S) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&box, &press);
        }
    }
    void Caret(int Pos) { box.SetCaretPosition(Pos, true); }
    TExpEditBox box;
    int changes = 0;
};

} // namespace

TEST(ExpEditBox, PlaceholderIsOneUnitForTheCaret)
{
    // "a", a placeholder shown as "<P>", "b": five display characters, caret stops 0, 1, 4, 5.
    Box b("a" + P + "b", {"<P>"});
    EXPECT_EQ(b.box.DisplayText(), "a<P>b");
    struct Case {
        int From;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int To;
    };
    const std::vector<Case> cases = {
        {0, Qt::Key_Right, Qt::NoModifier, 1}, {1, Qt::Key_Right, Qt::NoModifier, 4},
        {4, Qt::Key_Right, Qt::NoModifier, 5}, {5, Qt::Key_Right, Qt::NoModifier, 5},
        {5, Qt::Key_Left, Qt::NoModifier, 4},  {4, Qt::Key_Left, Qt::NoModifier, 1},
        {1, Qt::Key_Left, Qt::NoModifier, 0},  {0, Qt::Key_Left, Qt::NoModifier, 0},
        {2, Qt::Key_Home, Qt::NoModifier, 0},  {0, Qt::Key_End, Qt::NoModifier, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.From) + " key " + std::to_string(c.Key));
        b.Caret(c.From);
        b.Key(c.Key, c.Mods);
        EXPECT_EQ(b.box.CaretPos(), c.To);
    }
    // positions in both systems
    EXPECT_EQ(b.box.CaretPosOfTextPos(2), 4);
    EXPECT_EQ(b.box.TextPosOfCaretPos(2), 2); // inside the part text: the whole placeholder counts
    EXPECT_EQ(b.box.TextPosOfCaretPos(1), 1);
    EXPECT_EQ(b.box.PlaceholdersUpTo(3), 1);
}

TEST(ExpEditBox, CtrlArrowsMoveByWordsAndPlaceholders)
{
    // "the big ", placeholder "<X>", " dog": display "the big <X> dog"
    Box b("the big " + P + " dog", {"<X>"});
    b.Caret(0);
    b.Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(b.box.CaretPos(), 4); // over "the" and the blank behind it
    b.Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(b.box.CaretPos(), 8);
    b.Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(b.box.CaretPos(), 11); // the placeholder
    b.Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(b.box.CaretPos(), 15); // over the blank, then the word
    b.Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(b.box.CaretPos(), 12);
    b.Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(b.box.CaretPos(), 8); // the placeholder
    b.Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(b.box.CaretPos(), 4); // the blank, then the word
}

TEST(ExpEditBox, TypingInsertsOverwritesAndKeepsPlaceholders)
{
    Box b("a" + P + "b", {"<P>"});
    b.Caret(4);
    b.Type("xy");
    EXPECT_EQ(b.box.Text(), "a" + P + "xyb");
    EXPECT_EQ(b.box.DisplayText(), "a<P>xyb");
    EXPECT_EQ(b.box.CaretPos(), 6);
    EXPECT_EQ(b.changes, 2);

    // Windows-1252 letters are typed as their bytes; the placeholder byte is swallowed, a character
    // without a byte is not typed
    b.TypeChars(QString::fromUtf8("\xC3\xA9\xC3\xBE\xE4\xB8\x80"));
    EXPECT_EQ(b.box.Text(), "a" + P + "xy\xE9" + "b");

    // Insert toggles overwrite: characters are replaced, a placeholder is not
    b.Key(Qt::Key_Insert);
    EXPECT_FALSE(b.box.InsertMode);
    b.Caret(0);
    b.Type("Z");
    EXPECT_EQ(b.box.Text(), "Z" + P + "xy\xE9" + "b");
    b.Type("Q");
    EXPECT_EQ(b.box.Text(), "Z" + P + "xy\xE9" + "b");
    EXPECT_EQ(b.box.CaretPos(), 1);
    b.Key(Qt::Key_End);
    b.Type("!");
    EXPECT_EQ(b.box.Text(), "Z" + P + "xy\xE9" + "b!"); // appended at the end

    // read-only: nothing changes
    b.box.ReadOnly = true;
    b.Type("w");
    b.Key(Qt::Key_Backspace);
    EXPECT_EQ(b.box.Text(), "Z" + P + "xy\xE9" + "b!");
}

TEST(ExpEditBox, TypingStopsAtTheMaximumLength)
{
    Box b("abc");
    b.box.SetMaxLength(3);
    b.Caret(3);
    b.Type("d");
    EXPECT_EQ(b.box.Text(), "abc");
    // before the end the character goes in and the text is cut
    b.Caret(1);
    b.Type("x");
    EXPECT_EQ(b.box.Text(), "axb");
    // the cut never takes a placeholder
    Box p("ab" + P, {"<P>"});
    p.box.SetMaxLength(3);
    p.Caret(0);
    p.Type("x");
    EXPECT_EQ(p.box.Text(), "ab" + P);
}

TEST(ExpEditBox, BackspaceAndDeleteTakePlaceholdersOnlyWhenAllowed)
{
    Box b("a" + P + "bcd", {"<P>"});
    b.Caret(4);
    b.Key(Qt::Key_Backspace);
    EXPECT_EQ(b.box.Text(), "a" + P + "bcd");
    EXPECT_EQ(b.box.Parts().Count(), 1);
    EXPECT_EQ(b.box.CaretPos(), 4);
    b.Caret(1);
    b.Key(Qt::Key_Delete);
    EXPECT_EQ(b.box.Text(), "a" + P + "bcd");

    b.box.MayDeleteExpParts = true;
    b.Caret(4);
    b.Key(Qt::Key_Backspace);
    EXPECT_EQ(b.box.Text(), "abcd");
    EXPECT_EQ(b.box.Parts().Count(), 0);
    EXPECT_EQ(b.box.CaretPos(), 1); // where the placeholder stood

    Box d("a" + P + P + "b", {"<P>", "<Q>"});
    d.box.MayDeleteExpParts = true;
    d.Caret(4);
    d.Key(Qt::Key_Delete); // the second placeholder goes, the caret stays between the units
    EXPECT_EQ(d.box.DisplayText(), "a<P>b");
    EXPECT_EQ(d.box.CaretPos(), 4);
    d.Key(Qt::Key_Delete);
    EXPECT_EQ(d.box.DisplayText(), "a<P>");
    d.Key(Qt::Key_Backspace);
    EXPECT_EQ(d.box.DisplayText(), "a");
    d.Key(Qt::Key_Backspace);
    EXPECT_EQ(d.box.Text(), "");
    EXPECT_EQ(d.box.CaretPos(), 0);
}

TEST(ExpEditBox, SelectionTakesPlaceholdersWhole)
{
    Box b("ab" + P + "cd", {"<P>"});
    b.Caret(1);
    b.Key(Qt::Key_Right, Qt::ShiftModifier);
    b.Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(b.box.HasSelection());
    EXPECT_EQ(b.box.SelAnchor(), 1);
    EXPECT_EQ(b.box.SelEnd(), 5);
    EXPECT_EQ(b.box.FirstSelectedTextPos(), 2);
    EXPECT_EQ(b.box.LastSelectedTextPos(), 3);
    EXPECT_TRUE(b.box.SelectionContainsPlaceholder());
    EXPECT_EQ(b.box.SelectedText(), "b" + P);

    // copying leaves the placeholder out; deleting is refused without MayDeleteExpParts
    QApplication::clipboard()->clear();
    b.Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "b");
    b.Key(Qt::Key_Delete);
    EXPECT_EQ(b.box.Text(), "ab" + P + "cd");
    b.Type("x"); // typing over a refused selection types nothing
    EXPECT_EQ(b.box.Text(), "ab" + P + "cd");
    b.Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(b.box.Text(), "ab" + P + "cd");

    b.box.MayDeleteExpParts = true;
    b.Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(b.box.Text(), "acd");
    EXPECT_EQ(b.box.Parts().Count(), 0);
    EXPECT_EQ(b.box.CaretPos(), 1);
    EXPECT_FALSE(b.box.HasSelection());
    EXPECT_EQ(QApplication::clipboard()->text(), "b");

    // a selection without placeholders is replaced by what is typed
    b.Key(Qt::Key_Home);
    b.Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_FALSE(b.box.SelectionContainsPlaceholder());
    b.Type("z");
    EXPECT_EQ(b.box.Text(), "z");
}

TEST(ExpEditBox, PasteGoesBehindThePlaceholderFiltered)
{
    Box b("a" + P + "b", {"<P>"});
    b.Caret(4);
    // tab, line break, the placeholder, wildcard and marker characters and a character without a
    // Windows-1252 byte are dropped
    QApplication::clipboard()->setText(QString::fromUtf8("x\ty\r\nz\xC3\xBE\xC3\xBA\xC3\xBB\xC3\xBF\xE2\x82\xAC\xE4\xB8\x80"));
    b.Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(b.box.Text(), "a" + P + "xyz\x80" + "b");
    EXPECT_EQ(b.box.CaretPos(), 8);
    EXPECT_EQ(b.box.Parts().Count(), 1);

    // pasting into a nearly full text: the pasted text is cut, the placeholder stays
    Box full("ab" + P, {"<P>"});
    full.box.SetMaxLength(5);
    full.Caret(0);
    QApplication::clipboard()->setText("12345");
    full.Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(full.box.Text(), "12ab" + P);
    EXPECT_EQ(full.box.CaretPos(), 2);
}

TEST(ExpEditBox, PartsAndTextStayApart)
{
    // more placeholders than part texts: nothing after the first placeholder without a part
    Box b("a" + P + "b" + P + "c", {"<P>"});
    EXPECT_EQ(b.box.DisplayText(), "a<P>b");
    b.Key(Qt::Key_End);
    EXPECT_EQ(b.box.CaretPos(), 5);

    // re-setting a text with the same placeholders keeps the part texts
    b.box.SetText("new " + P + " text " + P);
    EXPECT_EQ(b.box.DisplayText(), "new <P> text ");
    EXPECT_EQ(b.box.CaretPos(), 0);

    // an owning box frees its part objects and empties the list with a new text
    struct Counted : TObject {
        explicit Counted(int &N) : n(N) {}
        ~Counted() override { ++n; }
        int &n;
    };
    int freed = 0;
    {
        TStringList parts;
        parts.AddObject("<Q>", new Counted(freed));
        TExpEditBox owning;
        owning.OwnsParts = true;
        owning.SetParts(parts);
        owning.SetText(P);
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(owning.Parts().Count(), 0);
        parts.SetObject(0, nullptr);
        owning.SetParts(PartList({"<R>"}));
    }
    EXPECT_EQ(freed, 1);
}

TEST(ExpEditBox, MouseNeverPutsTheCaretInsideAPart)
{
    Box b("a" + P + "b", {"<Person>"});
    b.box.show();
    ProcessEvents();
    const QFontMetrics fm(b.box.font());
    const int origin = 3 + b.box.ScrollOffset();
    // in the middle of the part text: before or behind the placeholder, never inside
    const int inside = origin + fm.horizontalAdvance("a<Pe");
    QTest::mouseClick(&b.box, Qt::LeftButton, Qt::NoModifier, QPoint(inside, 5));
    EXPECT_TRUE(b.box.CaretPos() == 1 || b.box.CaretPos() == 9) << b.box.CaretPos();
    QTest::mouseClick(&b.box, Qt::LeftButton, Qt::NoModifier, QPoint(origin + 1, 5));
    EXPECT_EQ(b.box.CaretPos(), 0);
    QTest::mouseClick(&b.box, Qt::LeftButton, Qt::NoModifier, QPoint(b.box.width() - 2, 5));
    EXPECT_EQ(b.box.CaretPos(), 10);
    // Shift+click extends the selection
    QTest::mouseClick(&b.box, Qt::LeftButton, Qt::ShiftModifier, QPoint(origin + 1, 5));
    EXPECT_TRUE(b.box.HasSelection());
    EXPECT_EQ(b.box.SelectedText(), "a" + P + "b");
}

TEST(ExpEditBox, DoubleClickSelectsTheWordOrThePlaceholder)
{
    // the first click of a double click puts the caret, the second selects around it
    Box b("big " + P + " dog", {"<X>"});
    auto doubleClick = [&](int X) {
        QTest::mouseClick(&b.box, Qt::LeftButton, Qt::NoModifier, QPoint(X, 5));
        QTest::mouseDClick(&b.box, Qt::LeftButton, Qt::NoModifier, QPoint(X, 5));
    };
    doubleClick(3 + 1);
    EXPECT_EQ(b.box.SelectedText(), "big");
    doubleClick(3 + QFontMetrics(b.box.font()).horizontalAdvance("big ") + 1);
    // from the caret before the placeholder: the blank and "big" to the left, the placeholder right
    EXPECT_EQ(b.box.SelectedText(), "big " + P);
}

TEST(ExpEditBox, SizeFollowsTheTextAndTheCaretIsReported)
{
    Box b("a" + P, {"<P>"});
    const QFontMetrics fm(b.box.font());
    EXPECT_EQ(b.box.width(), fm.horizontalAdvance("a<P>") + 7);
    EXPECT_EQ(b.box.CaretHeight(), fm.height());
    b.Type("x");
    EXPECT_EQ(b.box.width(), fm.horizontalAdvance("xa<P>") + 7);

    // spaces as dots: the blanks are drawn as middle dots, the text stays
    Box s("a b");
    s.box.SetAutoSize(false);
    s.box.resize(80, s.box.height());
    const QImage plain = s.box.grab().toImage();
    s.box.SetSpacesAsDots(true);
    EXPECT_EQ(s.box.Text(), "a b");
    EXPECT_NE(s.box.grab().toImage(), plain);

    // the caret point goes to the form in the parent's coordinates
    QWidget parent;
    auto *box = new TExpEditBox(&parent);
    box->move(20, 30);
    parent.show();
    ProcessEvents();
    std::vector<QPoint> points;
    QObject::connect(box, &TExpEditBox::CaretMoved, [&](QPoint p) { points.push_back(p); });
    box->SetText("abc");
    box->SetCaretPosition(3, false);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.back().y(), 33);
    EXPECT_GT(points.back().x(), 20 + 3);
    // PlaceholderX lies inside the part text
    box->SetParts(PartList({"<Person>"}));
    box->SetText("x" + P);
    const int px = box->PlaceholderX(0);
    EXPECT_GT(px, fm.horizontalAdvance("x"));
    EXPECT_LT(px, fm.horizontalAdvance("x<Person>"));
}

TEST(ExpEditBox, Screenshot)
{
    QWidget w;
    w.setWindowTitle("Expression edit control");
    auto *l = new QVBoxLayout(&w);
    auto *plain = new TExpEditBox(&w);
    plain->SetParts(PartList({"<Person>", "<Company>"}));
    plain->SetText(P + " works for " + P);
    auto *dots = new TExpEditBox(&w);
    dots->SetParts(PartList({"<Nr>"}));
    dots->SetText("person " + P + " has a  name");
    dots->SetSpacesAsDots(true);
    dots->SetColor2(Qt::darkGreen);
    dots->SetHideSelection(false);
    dots->Select(0, 6);
    l->addWidget(plain);
    l->addWidget(dots);
    w.resize(320, 90);
    w.show();
    ProcessEvents();
    const QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    ASSERT_TRUE(w.grab().save(dir + "/expeditbox.png"));
}
