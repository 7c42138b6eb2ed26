// Renders each window and control of the framework to a PNG in the build folder, so that it can be
// looked at.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QVBoxLayout>

#include "support/uitest.h"
#include "ui/arrowbox.h"
#include "ui/fchild.h"
#include "ui/finput.h"
#include "ui/flbdlg.h"
#include "ui/fseldir.h"
#include "ui/hgauge.h"
#include "ui/listboxes.h"
#include "ui/morelessbtn.h"
#include "ui/nicecombo.h"
#include "ui/resources.h"
#include "ui/sizepnl.h"
#include "ui/tinycap.h"
#include "ui/wmf.h"

namespace {

// mkpath also succeeds when the folder is already there, so a test can ask for the path without
// depending on another having run first.
QString Dir()
{
    QString d = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(d);
    return d;
}

// Shows the widget and runs pending events before grabbing it, so that layouts and child windows
// have settled. The ASSERT macros return from this function alone: after a failed image the
// calling test goes on to its next one. The widget stays visible and stays the caller's to delete.
void Save(QWidget *W, const char *Name)
{
    W->show();
    ProcessEvents();
    QPixmap pm = W->grab();
    ASSERT_FALSE(pm.isNull()) << Name;
    QString file = Dir() + "/" + Name + ".png";
    ASSERT_TRUE(pm.save(file)) << file.toStdString();
}

class SampleForm : public TFBasic {
public:
    SampleForm() : TFBasic(nullptr, -1)
    {
        setWindowTitle("Population Editor");
        setGeometry(40, 40, 360, 220);
        auto *l = new QVBoxLayout(this);
        l->addWidget(new QLabel("A resizable window with its placement kept under its id.", this));
        auto *g = new THGauge(this);
        g->SetProgress(40);
        g->setFixedHeight(14);
        l->addWidget(g);
    }
};

class SampleChild : public TFFileMDIChild {
public:
    SampleChild(const char *Title, const QRect &R) : TFFileMDIChild(nullptr, -1)
    {
        setWindowTitle(Title);
        setGeometry(R);
        auto *l = new QVBoxLayout(this);
        auto *list = new THListbox(this);
        for (const char *s : {"Person\thas Name", "Person\tworks for Company", "Company\tis located in City"})
            list->AddString(s);
        l->addWidget(list);
    }
};

// The designed corner (300, 100) is off the origin, so TTinyCaptionBox::Loaded leaves the palette
// there, and the designed height of 170 becomes the height it rolls down to.
class SamplePalette : public TTinyCaptionBox {
public:
    SamplePalette() : TTinyCaptionBox(nullptr, -1)
    {
        setWindowTitle("Constraints");
        setGeometry(300, 100, 160, 170);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(4, 4, 4, 4);
        auto *panel = new QLabel("Uniqueness\nTotality\nSubset\nEquality\nExclusion\nValue", this);
        // Loaded finds the roll panel by this exact object name. Under another name RollPanel
        // would be null and the label would not be hidden while the window rolls.
        panel->setObjectName("PanelRoll_UpAndDown");
        l->addWidget(panel);
    }
};

} // namespace

TEST(Screenshots, Windows)
{
    auto *form = TFBasic::Create<SampleForm>();
    Save(form, "TFBasic");
    delete form;

    {
        // The block ends the frame's life before the palettes are made: its destructor clears the
        // global MDI frame and deletes the main window.
        TTestMDIFrame frame;
        frame.main->resize(640, 420);
        frame.main->setWindowTitle("ORVANDE");
        auto *a = TFBasic::Create<SampleChild>("IG Viewer", QRect(10, 10, 330, 220));
        auto *b = TFBasic::Create<SampleChild>("Expression File", QRect(200, 120, 330, 200));
        a->FormFrame()->show();
        b->FormFrame()->show();
        Save(frame.main, "TFMDIChild");
    }

    for (bool newLook : {true, false}) {
        // Set before Create, because the palette's constructor picks its button images by this
        // flag.
        WindowsNewLook = newLook;
        auto *pal = TFBasic::Create<SamplePalette>();
        pal->show();
        // Loaded leaves a palette rolled up, so it has to be rolled down for the first picture.
        pal->SetRolledUp(false);
        Save(pal, newLook ? "TTinyCaptionBox" : "TTinyCaptionBox_OldLook");
        pal->SetRolledUp(true);
        Save(pal, newLook ? "TTinyCaptionBox_RolledUp" : "TTinyCaptionBox_OldLook_RolledUp");
        delete pal;
    }
    // The flag is a global that outlives this test, so it goes back to its initial value.
    WindowsNewLook = true;
}

TEST(Screenshots, Controls)
{
    THGauge gauge;
    gauge.resize(200, 16);
    gauge.SetMaxValue(3);
    gauge.SetProgress(1);
    Save(&gauge, "THGauge");

    TMultiScrollListBox multi;
    multi.resize(420, 160);
    multi.SetStatusWidth(60);
    for (int i = 1; i <= 12; ++i)
        multi.AddObject("Expression " + std::to_string(i) + ": The person with name <Name> works for <Company>");
    multi.ListBox()->setCurrentRow(4);
    multi.UpdateStatus("12 expressions", "1 type");
    Save(&multi, "TMultiScrollListBox");

    TSearchListBox search;
    search.resize(160, 100);
    for (const char *s : {"Apple", "About", "Abort", "Cherry"})
        search.AddString(s);
    search.setCurrentRow(1);
    Save(&search, "TSearchListBox");

    QWidget splitHost;
    splitHost.resize(300, 120);
    auto *left = new QLabel("panel", &splitHost);
    left->setGeometry(0, 0, 120, 120);
    left->setAutoFillBackground(true);
    auto *split = new TResizePanel(&splitHost);
    split->SetResizePanel(left);
    Save(&splitHost, "TResizePanel");

    QWidget buttons;
    buttons.resize(200, 40);
    auto *more = new TMoreLessButton(&buttons);
    more->setText("More");
    more->ClickedCaption = "Less";
    more->SetGlyphNotClicked(TResBitmap::CreateFromResource("BTN_MORE_BMP"));
    more->SetGlyphClicked(TResBitmap::CreateFromResource("BTN_LESS_BMP"));
    // Loaded is called by hand, after text, caption and glyphs are set, so that it finds them in
    // place.
    more->Loaded();
    more->move(4, 6);
    auto *speed = new TMoreLessSpeedButton(&buttons);
    speed->setText("Less");
    speed->SetGlyphClicked(TResBitmap::CreateFromResource("BTN_LESS_BMP"));
    speed->Loaded();
    speed->SetClickedState(true);
    speed->setGeometry(90, 6, 77, 27);
    Save(&buttons, "TMoreLessButton");

    QWidget comboHost;
    comboHost.resize(260, 60);
    auto *strip = new TNiceComboBoxPanel(&comboHost);
    auto *combo = new TNiceComboBox(strip);
    combo->addItems({"Original object type", "Current label type"});
    combo->setGeometry(0, 0, 180, 15);
    Save(&comboHost, "TNiceComboBox");

    QWidget arrowHost;
    arrowHost.resize(120, 80);
    auto *arrow = new TArrowBox(&arrowHost);
    arrow->SetArrow(10, 10, 100, 70);
    Save(&arrowHost, "TArrowBox");

    LoadDragCursors();
    // Eleven cells of 36 pixels make a width of 396. Cell n starts its image at n * 36 + 2, so a
    // 32 pixel cursor has 2 pixels of margin on each side, and a cursor that is not loaded leaves
    // its cell white.
    QPixmap sheet(11 * 36, 36);
    sheet.fill(Qt::white);
    {
        // The block ends the painter, and with it the painting on the sheet, before the sheet is
        // saved.
        QPainter p(&sheet);
        for (int n = 0; n <= 10; ++n)
            if (DragCursorLoaded(n))
                p.drawPixmap(n * 36 + 2, 2, DragCursor(n).pixmap());
    }
    ASSERT_TRUE(sheet.save(Dir() + "/DragCursors.png"));
}

// Save calls show and not exec, so the dialogs do not wait for an answer. The pointers from
// CreateDlg are owned by the test and freed through unique_ptr.
TEST(Screenshots, Dialogs)
{
    TFSelectDir dir;
    dir.SetDirectory(QDir::tempPath().toStdString());
    Save(&dir, "TFSelectDir");

    std::unique_ptr<TFListboxDlg> list(TFListboxDlg::CreateDlg(nullptr, true, true));
    list->setWindowTitle("Match Object Type");
    list->SetPrompt("Select the object type that the part refers to:");
    for (const char *s : {"Person", "Company", "City"})
        list->lbPrompt->AddString(s);
    Save(list.get(), "TFListboxDlg");

    std::unique_ptr<TFTwoListboxesDlg> two(TFTwoListboxesDlg::CreateDlg(nullptr, false));
    two->setWindowTitle("Delete Object Type");
    two->SetPrompt1("The following fact types will be removed:");
    two->SetPrompt2("The following populations will be changed:");
    two->lbPrompt1->AddString("Person works for Company");
    two->lbPrompt2->AddString("Person: Ann, Bob");
    Save(two.get(), "TFTwoListboxesDlg");

    TFInputDlg input;
    input.setWindowTitle("Rename");
    input.lblPrompt->setText("New name:");
    input.eInput->setText("Customer");
    input.resize(300, 110);
    Save(&input, "TFInputDlg");
}

// There is no widget to grab here: the drawing is recorded by the metafile canvas and written as a
// WMF file.
TEST(Screenshots, MetaFile)
{
    TEditMetaFile mf;
    mf.Width = 240;
    mf.Height = 120;
    QPainter &p = mf.GetCanvas()->Painter();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(10, 20, 70, 50));
    // Two squares side by side, sharing the edge at x 140. The line below joins them to the
    // ellipse at mid height: the ellipse spans y 20 to 70, so its middle is y 45, and the squares
    // span y 35 to 55.
    p.drawRect(QRect(120, 35, 20, 20));
    p.drawRect(QRect(140, 35, 20, 20));
    p.drawLine(80, 45, 120, 45);
    p.setPen(QPen(Qt::darkBlue, 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(180, 20, 50, 50));
    QFont f("DejaVu Sans");
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QPoint(22, 50), QString::fromUtf8("Person"));
    p.drawText(QPoint(120, 80), QString::fromUtf8("works for"));
    // Ends the recording before the file is written; the painter reference p is not to be used
    // after this.
    mf.CloseCanvas();
    mf.SaveToFile((Dir() + "/TEditMetaFile.wmf").toStdString());
}
